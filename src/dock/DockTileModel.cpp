/*
 * Brings a list of tile maps in line with each new list through row changes, matching tiles by
 * their "widgetID". The first non-empty list resets the model and fixes the roles. Later lists
 * remove, update and append rows, so a tile that stays is never taken out and put back.
 */
#include "DockTileModel.h"

namespace {
QString idOf(const QVariant& tile)
{
    return tile.toMap().value(QStringLiteral("widgetID")).toString();
}
} // namespace

void DockTileModel::setTiles(const QVariantList& tiles)
{
    if (m_roles.isEmpty() && !tiles.isEmpty()) {
        beginResetModel();
        // Roles are taken once, so a key that first appears in a later list gets no role and can't
        // be read through data().
        for (const QString& key : tiles.first().toMap().keys())
            m_roles << key.toUtf8();
        m_tiles = tiles;
        endResetModel();
        return;
    }
    // Tiles that left go, those that stay are updated in place, new ones
    // come last: the grid places tiles by their frames, not by row order.
    for (int row = int(m_tiles.size()) - 1; row >= 0; --row) {
        // Rows are visited from the end, so a removal doesn't shift those still to be checked.
        const QString id = idOf(m_tiles[row]);
        const bool stays = std::any_of(tiles.cbegin(), tiles.cend(), [&](const QVariant& t) { return idOf(t) == id; });
        if (!stays) {
            beginRemoveRows({}, row, row);
            m_tiles.removeAt(row);
            endRemoveRows();
        }
    }
    for (const QVariant& tile : tiles) {
        const QString id = idOf(tile);
        // The search includes rows appended in this same loop, so a repeated id updates the
        // earlier row instead of adding another.
        const auto it = std::find_if(m_tiles.begin(), m_tiles.end(), [&](const QVariant& t) { return idOf(t) == id; });
        if (it == m_tiles.end()) {
            const int row = int(m_tiles.size());
            beginInsertRows({}, row, row);
            m_tiles << tile;
            endInsertRows();
        } else if (*it != tile) {
            *it = tile;
            const QModelIndex changed = index(int(it - m_tiles.begin()));
            // No roles are named, which tells views to reread all of them for this row.
            emit dataChanged(changed, changed);
        }
    }
}

int DockTileModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_tiles.size());
}

QVariant DockTileModel::data(const QModelIndex& index, int role) const
{
    // Roles count up from Qt::UserRole: UserRole + 2 reads the third key, while Qt::DisplayRole
    // gives a negative number and so an empty value.
    const int key = role - Qt::UserRole;
    if (!index.isValid() || index.row() >= m_tiles.size() || key < 0 || key >= m_roles.size())
        return {};
    return m_tiles[index.row()].toMap().value(QString::fromUtf8(m_roles[key]));
}

QHash<int, QByteArray> DockTileModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roles.size(); ++i)
        names.insert(Qt::UserRole + i, m_roles[i]);
    return names;
}
