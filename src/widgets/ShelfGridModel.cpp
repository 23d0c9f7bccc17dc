/*
 * Presents the store's entries to the shelf card and turns row actions into calls on the store,
 * the presenter or the sharing service. No entries are cached: the getters read the store afresh,
 * and a single changed signal, raised by a store change, another store or another size, tells
 * bindings to read again. The default constructor picks up the shared services once, so they have
 * to be set before such a model is built.
 */
#include "ShelfGridModel.h"

#include "FilePresenter.h"
#include "SharingService.h"
#include "ShelfDropImporter.h"
#include "ShelfStore.h"
#include "UtilityDockTypes.h"

#include <QUuid>

namespace {
// Nothing here deletes these two. Models copy the pointers, so the objects must outlive the models
// that took them.
FilePresenter* g_presenter = nullptr;
SharingService* g_sharing = nullptr;

// An unknown raw value counts as the smallest card.
UtilityDock::WidgetSize widgetSize(const QString& size)
{
    return UtilityDock::widgetSizeFromRawValue(size).value_or(UtilityDock::WidgetSize::Half);
}

bool twoRows(const QString& size)
{
    return UtilityDock::rows(widgetSize(size)) == 2;
}
} // namespace

int shelfVisibleItemCount(const QString& size)
{
    if (twoRows(size))
        return 6;
    return widgetSize(size) == UtilityDock::WidgetSize::Half ? 1 : 2;
}

QString shelfMoreCaption(int hidden)
{
    return QObject::tr("+%1 more files").arg(hidden);
}

ShelfGridModel::ShelfGridModel(QObject* parent) : QObject(parent)
{
    static UnavailableSharingService unavailable;
    static MemoryFilePresenter nowhere;
    m_presenter = g_presenter ? g_presenter : &nowhere;
    m_sharing = g_sharing ? g_sharing : &unavailable;
    setStore(ShelfStore::sharedIfSet());
}

ShelfGridModel::ShelfGridModel(ShelfStore* store, FilePresenter& presenter, SharingService& sharing, QObject* parent)
    : QObject(parent), m_presenter(&presenter), m_sharing(&sharing)
{
    setStore(store);
}

void ShelfGridModel::setSharedServices(FilePresenter* presenter, SharingService* sharing)
{
    g_presenter = presenter;
    g_sharing = sharing;
}

void ShelfGridModel::setStore(ShelfStore* store)
{
    if (m_store == store)
        return;
    // Without this the old store would go on raising changed here. A destroyed store has already
    // cleared the QPointer and dropped its connections.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store)
        connect(m_store, &ShelfStore::itemsChanged, this, &ShelfGridModel::changed);
    emit changed();
}

void ShelfGridModel::setSize(const QString& size)
{
    // The exchange stores the new size and compares the old one in a single step, so an equal size
    // raises no signal.
    if (std::exchange(m_size, size) != size)
        emit changed();
}

bool ShelfGridModel::empty() const
{
    return !m_store || m_store->items().isEmpty();
}

QVariantList ShelfGridModel::rows() const
{
    QVariantList list;
    if (!m_store)
        return list;
    const auto& items = m_store->items();
    for (qsizetype i = 0; i < std::min<qsizetype>(items.size(), shelfVisibleItemCount(m_size)); ++i) {
        list.append(QVariantMap{{QStringLiteral("id"), items[i].stored.id.toString(QUuid::WithoutBraces)},
                                {QStringLiteral("name"), items[i].stored.displayName}});
    }
    return list;
}

int ShelfGridModel::hiddenCount() const
{
    // With 5 entries in a card that lists 2, this gives 3; a card with room to spare gives 0
    // rather than a negative number.
    return m_store ? std::max(0, m_store->count() - shelfVisibleItemCount(m_size)) : 0;
}

int ShelfGridModel::emptyMinimumHeight() const
{
    return twoRows(m_size) ? 180 : 80;
}

std::optional<QString> ShelfGridModel::pathFor(const QString& id) const
{
    if (!m_store)
        return std::nullopt;
    // Asked anew for each action, because a file can disappear after its row was drawn.
    const auto url = m_store->accessibleURL(QUuid::fromString(id));
    return url ? std::optional(url->toLocalFile()) : std::nullopt;
}

void ShelfGridModel::quickLook(const QString& id)
{
    if (const auto path = pathFor(id))
        m_presenter->preview(*path);
}

void ShelfGridModel::open(const QString& id)
{
    if (const auto path = pathFor(id))
        m_presenter->open(*path);
}

void ShelfGridModel::reveal(const QString& id)
{
    if (const auto path = pathFor(id))
        m_presenter->reveal(*path);
}

void ShelfGridModel::airDrop(const QString& id)
{
    const auto path = pathFor(id);
    if (!path)
        return;
    // A path can only have come from a store, so m_store is not tested again. Success clears
    // whatever message an earlier attempt left.
    if (m_sharing->send(*path))
        m_store->setMessage(std::nullopt, false);
    else
        m_store->setMessage(sendUnavailableText, true);
}

void ShelfGridModel::remove(const QString& id)
{
    if (m_store)
        m_store->remove(QUuid::fromString(id));
}

bool ShelfGridModel::dropUriList(const QString& list)
{
    if (!m_store)
        return false;
    return ShelfDropImporter::importUriList(list.toUtf8(), *m_store);
}
