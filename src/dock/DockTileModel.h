#pragma once

#include <QAbstractListModel>
#include <QVariantList>

// The placed tiles of the shown page as a list whose rows keep their
// identity: a tile that stays on the page keeps its row, so its card and
// the body inside it are not made again when the layout changes.
class DockTileModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Each tile a map with at least "widgetID"; the roles are the first tile's keys.
    void setTiles(const QVariantList& tiles);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QVariantList m_tiles;
    QList<QByteArray> m_roles;
};
