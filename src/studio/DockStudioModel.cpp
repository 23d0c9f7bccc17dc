/*
 * Connects the dock studio's view to the app model and the dock state. Pages, widths and notices
 * are read from the dock on each call; kept here are the page last shown, the text of its name
 * field, and the selected widget and the one whose settings are open. Changes go to the dock,
 * whose signals come back through selectedPageMaybeChanged and widgetsMaybeChanged to refresh the
 * view and drop a stale selection. Drops are parsed first, then added or moved by handleDrop or
 * handleCellDrop. Both inputs may be null, and the getters then give defaults.
 */
#include "DockStudioModel.h"

#include "AppModel.h"
#include "DockDragPayload.h"
#include "DockStudioGeometry.h"
#include "DockStudioRules.h"

#include <QFile>
#include <QVariantMap>

#include <algorithm>

using UtilityDock::Tab;
namespace Geometry = DockStudioGeometry;

namespace {
QString idText(const std::optional<QUuid>& id)
{
    return id ? UtilityDock::uuidText(*id) : QString();
}

std::optional<QUuid> idFrom(const QString& text)
{
    return DockDragPayload::identifier(text);
}

QSet<QUuid> widgetIDs(const UtilityDock::Page* page)
{
    // A null page gives an empty set, so callers can pass the result of page() unchecked.
    QSet<QUuid> ids;
    if (page) {
        for (const UtilityDock::Widget& w : page->widgets)
            ids.insert(w.id);
    }
    return ids;
}
} // namespace

DockStudioModel::DockStudioModel(QObject* parent) : DockStudioModel(nullptr, nullptr, parent) {}

DockStudioModel::DockStudioModel(AppModel* appModel, UtilityDockState* dock, QObject* parent)
    : QObject(parent)
{
    // The functions look up m_dock when they run, not now, so they can be set before any dock is
    // known and keep working after setDock changes it. Remove and configure go through the text
    // versions, so the preview and callers that pass text ids share one path.
    m_callbacks.setFunctions({
        .removeWidget = [this](const QUuid& id) { removeWidget(UtilityDock::uuidText(id)); },
        .resizeWidget =
            [this](const QUuid& id, UtilityDock::WidgetSize size) {
                // A refusal comes back as the dock's notice.
                if (m_dock)
                    m_dock->resizeWidget(id, size);
            },
        .dropWidget = [this](const QStringList& strings,
                             int index) { return m_dock && handleDrop(strings, m_dock->selectedPageID(), index); },
        .dropWidgetInCell = [this](const QStringList& strings, int column,
                                   int row) { return handleCellDrop(strings, column, row); },
        .selectWidget = [this](const QUuid& id) { setSelectedWidget(id); },
        .configureWidget = [this](const QUuid& id) { configureWidget(UtilityDock::uuidText(id)); },
    });
    setAppModel(appModel);
    setDock(dock);
}

QObject* DockStudioModel::appModelObject() const
{
    return m_appModel.data();
}

void DockStudioModel::setAppModelObject(QObject* model)
{
    // An object of another type casts to null, which detaches the current model and leaves the
    // geometry on its defaults.
    setAppModel(qobject_cast<AppModel*>(model));
}

void DockStudioModel::setAppModel(AppModel* model)
{
    // Without this test, setting the same model again would announce changes that did not happen.
    if (model == m_appModel)
        return;
    // Removes every connection from the old model to this object; otherwise its changes would
    // still trigger geometryChanged here.
    if (m_appModel)
        disconnect(m_appModel, nullptr, this, nullptr);
    m_appModel = model;
    if (m_appModel) {
        // These three are the inputs that durevSize and the screen limits are computed from.
        for (const auto signal : {&AppModel::displaysChanged, &AppModel::selectedDisplayChanged, &AppModel::draftChanged})
            connect(m_appModel, signal, this, &DockStudioModel::geometryChanged);
    }
    emit inputsChanged();
    emit geometryChanged();
}

void DockStudioModel::setDock(UtilityDockState* dock)
{
    // Null means the shared dock, if one has been set. With none, m_dock ends up null and the
    // methods below do nothing or return defaults.
    if (!dock)
        dock = UtilityDockState::sharedIfSet();
    if (dock == m_dock)
        return;
    if (m_dock)
        disconnect(m_dock, nullptr, this, nullptr);
    m_dock = dock;
    if (m_dock) {
        connect(m_dock, &UtilityDockState::selectedPageIDChanged, this, &DockStudioModel::selectedPageMaybeChanged);
        connect(m_dock, &UtilityDockState::pagesChanged, this, &DockStudioModel::widgetsMaybeChanged);
        // The width decides the column count and so the stage height, not just the dock's width,
        // hence the second signal.
        connect(m_dock, &UtilityDockState::dockWidthChanged, this, [this] {
            emit dockWidthChanged();
            emit geometryChanged();
        });
        connect(m_dock, &UtilityDockState::layoutNoticeChanged, this, &DockStudioModel::noticeChanged);
        // The field starts with the tab shown; nothing is renamed by it.
        m_shownPageID = m_dock->selectedPage().id;
        setPageName(m_dock->selectedPage().title);
    }
    // A selected widget belonged to the previous dock, so the selection is cleared even when the
    // new dock is null.
    setSelectedWidget(std::nullopt);
    emit inputsChanged();
    emit pagesChanged();
    emit dockWidthChanged();
    emit geometryChanged();
    emit noticeChanged();
}

void DockStudioModel::selectedPageMaybeChanged()
{
    // Sent before the test below, so that a repeated assignment of the same page still refreshes
    // the view.
    emit pagesChanged();
    emit geometryChanged();
    // The dock announces every assignment, also of the same page.
    const UtilityDock::Page& shown = m_dock->selectedPage();
    // Going on for the same page would overwrite the name being typed and drop the widget
    // selection.
    if (shown.id == m_shownPageID)
        return;
    // Changes together with the name field, because editPageName renames the page with this id.
    m_shownPageID = shown.id;
    setPageName(shown.title);
    setSelectedWidget(std::nullopt);
}

void DockStudioModel::widgetsMaybeChanged()
{
    emit pagesChanged();
    emit geometryChanged();
    // A removed page can change the selected one without a new assignment.
    if (m_dock->selectedPage().id != m_shownPageID) {
        // That method clears the selection itself, so the check below is needed only when the page
        // stayed the same.
        selectedPageMaybeChanged();
        return;
    }
    // The selected widget may have been removed or moved to another page while the shown page
    // stayed.
    if (m_selectedWidget && !onSelectedPage(*m_selectedWidget))
        setSelectedWidget(std::nullopt);
}

QString DockStudioModel::selectedWidgetID() const
{
    return idText(m_selectedWidget);
}

void DockStudioModel::setSelectedWidgetID(const QString& id)
{
    // Text that does not parse as an id gives no value, which clears the selection.
    setSelectedWidget(idFrom(id));
}

bool DockStudioModel::inspectorShown() const
{
    // Asks the dock again instead of relying on the stored id alone, so the inspector is hidden as
    // soon as the widget has left the page.
    return m_selectedWidget && onSelectedPage(*m_selectedWidget);
}

QString DockStudioModel::settingsWidgetID() const
{
    return idText(m_settingsWidget);
}

bool DockStudioModel::onSelectedPage(const QUuid& id) const
{
    return m_dock && widgetIDs(&m_dock->selectedPage()).contains(id);
}

const UtilityDock::Page* DockStudioModel::page(const QUuid& id) const
{
    if (!m_dock)
        return nullptr;
    const auto it = std::ranges::find(m_dock->pages(), id, &UtilityDock::Page::id);
    // The pointer leads into the dock's own list, so use it at once and do not hold it across a
    // call that changes the pages.
    return it != m_dock->pages().end() ? &*it : nullptr;
}

// Geometry.

QString DockStudioModel::displayID() const
{
    return m_appModel ? m_appModel->selectedDisplay() : QString();
}

QSizeF DockStudioModel::durevSize() const
{
    // Without an app model there are no displays to look in, so the size follows from a default
    // Appearance.
    if (!m_appModel)
        return Geometry::durevSize({}, {}, Appearance());
    return Geometry::durevSize(m_appModel->displays(), m_appModel->selectedDisplay(), m_appModel->draft());
}

double DockStudioModel::liveHeightLimit() const
{
    // An empty value, from a missing model or a display id not in the list, makes the geometry use
    // its fixed limit in place of the screen's height.
    const auto screen = m_appModel ? Geometry::screenSize(m_appModel->displays(), m_appModel->selectedDisplay())
                                   : std::nullopt;
    return Geometry::liveHeightLimit(durevSize(), screen);
}

double DockStudioModel::liveWidthLimit() const
{
    const auto screen = m_appModel ? Geometry::screenSize(m_appModel->displays(), m_appModel->selectedDisplay())
                                   : std::nullopt;
    return Geometry::liveWidthLimit(durevWidth(), screen);
}

double DockStudioModel::previewStageHeight() const
{
    // Static so that the reference below stays valid; without a dock the stage is measured for a
    // page with no widgets at the Standard width.
    static const UtilityDock::Page empty{};
    const UtilityDock::Page& shown = m_dock ? m_dock->selectedPage() : empty;
    const auto width = m_dock ? m_dock->dockWidth() : UtilityDock::DockWidth::Standard;
    return Geometry::previewStageHeight(durevHeight(), shown, width, liveHeightLimit());
}

double DockStudioModel::currentDockWidth() const
{
    const auto width = m_dock ? m_dock->dockWidth() : UtilityDock::DockWidth::Standard;
    return Geometry::currentDockWidth(durevWidth(), width, liveWidthLimit());
}

double DockStudioModel::stageWidth() const
{
    return Geometry::stageWidth(durevWidth(), liveWidthLimit());
}

// The tabs card.

QVariantList DockStudioModel::pages() const
{
    QVariantList out;
    if (!m_dock)
        return out;
    const QUuid selected = m_dock->selectedPage().id;
    for (const UtilityDock::Page& p : m_dock->pages()) {
        // The id is written as text in the form that selectPage, dropOnChip and pagePayload read
        // back through idFrom.
        out << QVariantMap{{QStringLiteral("id"), UtilityDock::uuidText(p.id)},
                           {QStringLiteral("title"), p.title},
                           {QStringLiteral("icon"), p.icon},
                           {QStringLiteral("selected"), p.id == selected},
                           {QStringLiteral("widgetCount"), int(p.widgets.size())}};
    }
    return out;
}

QString DockStudioModel::selectedPageID() const
{
    return m_dock ? UtilityDock::uuidText(m_dock->selectedPage().id) : QString();
}

QString DockStudioModel::selectedPageTitle() const
{
    return m_dock ? m_dock->selectedPage().title : QString();
}

QString DockStudioModel::selectedPageIcon() const
{
    return m_dock ? m_dock->selectedPage().icon : QString();
}

bool DockStudioModel::canMovePageLeft() const
{
    // Compares ids, not positions: the page can move left unless it is the first. first() needs a
    // non-empty list, so this relies on the dock holding at least one page.
    return m_dock && m_dock->pages().first().id != m_dock->selectedPage().id;
}

bool DockStudioModel::canMovePageRight() const
{
    return m_dock && m_dock->pages().last().id != m_dock->selectedPage().id;
}

bool DockStudioModel::canDeletePage() const
{
    return m_dock && m_dock->pages().size() > 1;
}

int DockStudioModel::dockWidthIndex() const
{
    // This is the enum's value, while setDockWidth takes a position in allDockWidths(). The two
    // agree only while that list follows the enum's order from zero.
    return m_dock ? int(m_dock->dockWidth()) : 0;
}

QStringList DockStudioModel::dockWidthLabels()
{
    QStringList labels;
    for (const auto width : UtilityDock::allDockWidths())
        labels << DockStudioRules::dockWidthLabel(width);
    return labels;
}

QVariantList DockStudioModel::iconMenu()
{
    QVariantList out;
    for (const QString& symbol : UtilityDockState::pageIcons())
        out << QVariantMap{{QStringLiteral("symbol"), symbol}, {QStringLiteral("title"), DockStudioRules::iconTitle(symbol)}};
    return out;
}

QVariantList DockStudioModel::widgetGroups()
{
    QVariantList out;
    for (const auto& group : DockStudioRules::widgetGroups()) {
        QVariantList kinds;
        for (const Tab kind : group.kinds) {
            // The raw value is what addFromLibrary and widgetPayload turn back into a Tab, so it
            // must stay the identifier and not the displayed title.
            kinds << QVariantMap{{QStringLiteral("kind"), UtilityDock::rawValue(kind)},
                                 {QStringLiteral("title"), UtilityDock::title(kind)},
                                 {QStringLiteral("icon"), UtilityDock::icon(kind)}};
        }
        out << QVariantMap{{QStringLiteral("title"), group.title}, {QStringLiteral("kinds"), kinds}};
    }
    return out;
}

QVariantList DockStudioModel::playbackSampleBars()
{
    QVariantList out;
    for (int i = 0; i < DockStudioRules::playbackSampleBarCount; ++i) {
        const auto bar = DockStudioRules::playbackSampleBar(i);
        out << QVariantMap{{QStringLiteral("height"), bar.height}, {QStringLiteral("opacity"), bar.opacity}};
    }
    return out;
}

int DockStudioModel::libraryColumns(double width)
{
    return DockStudioGeometry::libraryColumns(width);
}

// The overflow alert.

bool DockStudioModel::noticeShown() const
{
    return m_dock && m_dock->layoutNotice().has_value();
}

QString DockStudioModel::noticeText() const
{
    return m_dock ? m_dock->layoutNoticeText() : QString();
}

QString DockStudioModel::noticeActionTitle() const
{
    return DockStudioRules::noticeActionTitle(m_dock ? m_dock->pendingOverflow() : std::nullopt);
}

void DockStudioModel::useNewTabForOverflow()
{
    if (m_dock)
        m_dock->useNewTabForOverflow();
}

void DockStudioModel::dismissLayoutNotice()
{
    if (m_dock)
        m_dock->dismissLayoutNotice();
}

// Drops and adds.

bool DockStudioModel::addAndSelectWidget(Tab kind, QUuid pageID, std::optional<int> index,
                                         std::optional<int> column, std::optional<int> row)
{
    if (!m_dock)
        return false;
    // addWidget reports success but not the new widget's id, so the ids present beforehand are
    // copied to tell the new one apart afterwards. This has to happen before the call; afterwards
    // the new id would already be in the set.
    const QSet<QUuid> before = widgetIDs(page(pageID));
    const bool added = m_dock->addWidget(kind, pageID, index, column, row);
    // A widget added to another page is not selected, since the inspector shows only widgets of
    // the selected page.
    if (added && pageID == m_dock->selectedPageID()) {
        if (const auto fresh = DockStudioRules::firstNewWidget(m_dock->selectedPage(), before))
            setSelectedWidget(fresh);
    }
    return added;
}

bool DockStudioModel::handleDrop(const QStringList& strings, QUuid pageID, int index)
{
    const auto payload = DockDragPayload::parse(strings);
    // Unreadable strings and a missing dock both count as a refused drop.
    if (!payload || !m_dock)
        return false;
    if (const auto* add = std::get_if<DockDragPayload::NewWidget>(&*payload))
        return addAndSelectWidget(add->kind, pageID, index);
    // A moved widget keeps its id, so it can be selected directly, without the before-and-after
    // comparison that a new one needs.
    if (const auto* placed = std::get_if<DockDragPayload::PlacedWidget>(&*payload)) {
        const bool moved = m_dock->moveWidget(placed->id, pageID, index);
        if (moved && pageID == m_dock->selectedPageID())
            setSelectedWidget(placed->id);
        return moved;
    }
    // Reached for a page payload, which only dropOnChip can handle.
    return false;
}

bool DockStudioModel::handleCellDrop(const QStringList& strings, int column, int row)
{
    const auto payload = DockDragPayload::parse(strings);
    if (!payload || !m_dock)
        return false;
    const QUuid pageID = m_dock->selectedPageID();
    // The widget count is the position after the last one: with three widgets the index is 3. The
    // order in the list is thus the end, while column and row name the cell.
    const int index = int(m_dock->selectedPage().widgets.size());
    if (const auto* add = std::get_if<DockDragPayload::NewWidget>(&*payload))
        return addAndSelectWidget(add->kind, pageID, index, column, row);
    if (const auto* placed = std::get_if<DockDragPayload::PlacedWidget>(&*payload)) {
        // A refused move leaves the current selection as it was.
        if (!m_dock->moveWidget(placed->id, pageID, index, column, row))
            return false;
        setSelectedWidget(placed->id);
        return true;
    }
    return false;
}

bool DockStudioModel::dropOnChip(const QStringList& strings, QUuid pageID)
{
    if (strings.isEmpty() || !m_dock)
        return false;
    if (const auto payload = DockDragPayload::parse(strings)) {
        if (const auto* dragged = std::get_if<DockDragPayload::Page>(&*payload)) {
            // Without an offset the drop falls through to handleDrop, which refuses a page
            // payload, so the result is false.
            if (const auto offset = DockStudioRules::pageDropOffset(m_dock->pages(), dragged->id, pageID)) {
                m_dock->movePage(dragged->id, *offset);
                return true;
            }
        }
    }
    const UtilityDock::Page* target = page(pageID);
    // A widget dropped on a tab goes after that tab's last widget. An id that matches no page is
    // still passed on, with index 0, and the dock decides.
    return handleDrop(strings, pageID, target ? int(target->widgets.size()) : 0);
}

bool DockStudioModel::addFromLibrary(const QString& kind)
{
    const auto tab = UtilityDock::tabFromRawValue(kind);
    // An unknown kind gives no tab and returns false before the dock is touched.
    return tab && m_dock && addAndSelectWidget(*tab, m_dock->selectedPageID());
}

bool DockStudioModel::dropOnStage(const QStringList& strings)
{
    return m_dock && handleDrop(strings, m_dock->selectedPageID(), int(m_dock->selectedPage().widgets.size()));
}

bool DockStudioModel::dropOnChip(const QStringList& strings, const QString& pageID)
{
    const auto id = idFrom(pageID);
    return id && dropOnChip(strings, *id);
}

QUrl DockStudioModel::hostedView(const QString& file)
{
    const QString path = QStringLiteral(":/Zorvane/Studio/") + file;
    // QFile wants the ":/" form and QML a qrc: URL, so "X.qml" is looked up as
    // ":/Zorvane/Studio/X.qml" and returned as "qrc:/Zorvane/Studio/X.qml". A file that does not
    // exist gives an empty URL, which the caller can test before loading.
    return QFile::exists(path) ? QUrl(QStringLiteral("qrc") + path) : QUrl();
}

bool DockStudioModel::wideLayout(double width, double height)
{
    return DockStudioGeometry::wideLayout({width, height});
}

double DockStudioModel::previewColumnWidth(double availableWidth) const
{
    return DockStudioGeometry::previewColumnWidth(availableWidth, stageWidth());
}

double DockStudioModel::stageScale(double columnWidth, double columnHeight) const
{
    // Uses the unscaled stage size, so the result changes with the dock's width and page as well
    // as with the column.
    return DockStudioGeometry::stageScale({columnWidth, columnHeight}, {stageWidth(), previewStageHeight()});
}

QString DockStudioModel::widgetPayload(const QString& kind) const
{
    const auto tab = UtilityDock::tabFromRawValue(kind);
    return tab ? DockDragPayload::widget(*tab) : QString();
}

QString DockStudioModel::pagePayload(const QString& pageID) const
{
    const auto id = idFrom(pageID);
    return id ? DockDragPayload::page(*id) : QString();
}

// Tabs.

void DockStudioModel::selectPage(const QString& pageID)
{
    const auto id = idFrom(pageID);
    // An id that is no longer among the pages is ignored, so the dock is not asked to select a
    // page it does not have.
    if (m_dock && id && page(*id))
        m_dock->setSelectedPageID(*id);
}

void DockStudioModel::addPage()
{
    if (m_dock)
        m_dock->addPage();
}

void DockStudioModel::deleteSelectedPage()
{
    if (m_dock)
        m_dock->removePage(m_dock->selectedPageID());
}

void DockStudioModel::moveSelectedPage(int offset)
{
    if (m_dock)
        m_dock->movePage(m_dock->selectedPageID(), offset);
}

void DockStudioModel::setSelectedPageIcon(const QString& icon)
{
    if (m_dock)
        m_dock->setPageIcon(m_dock->selectedPageID(), icon);
}

void DockStudioModel::editPageName(const QString& text)
{
    // Stored before the dock is told, and kept as typed: the dock's pagesChanged does not reload
    // the field while the same page is shown.
    m_pageName = text;
    emit pageNameChanged();
    // Renames the page the field was loaded from, not whichever is selected now, so an edit cannot
    // land on another tab.
    if (m_dock)
        m_dock->renamePage(m_shownPageID, text);
}

bool DockStudioModel::setDockWidth(int index)
{
    const auto& widths = UtilityDock::allDockWidths();
    // Guards the list access below; -1, as a picker without a choice may send, is refused like an
    // index past the end.
    if (!m_dock || index < 0 || index >= widths.size())
        return false;
    const bool taken = m_dock->setDockWidth(widths[index]);
    // The picker shows the width the dock kept.
    if (!taken)
        emit dockWidthChanged();
    return taken;
}

// The preview's callbacks.

void DockStudioModel::removeWidget(const QString& id)
{
    const auto uuid = idFrom(id);
    if (!m_dock || !uuid)
        return;
    m_dock->removeWidget(*uuid);
    // uuid holds a value here, so an empty selection never matches. If the dock's signal has
    // already cleared the selection, nothing more is done.
    if (m_selectedWidget == uuid)
        setSelectedWidget(std::nullopt);
}

void DockStudioModel::resizeWidget(const QString& id, const QString& size)
{
    const auto uuid = idFrom(id);
    const auto s = UtilityDock::widgetSizeFromRawValue(size);
    // A size text that is not a known raw value is ignored, like a bad id.
    if (m_dock && uuid && s)
        m_dock->resizeWidget(*uuid, *s);
}

void DockStudioModel::configureWidget(const QString& id)
{
    const auto uuid = idFrom(id);
    // Settings open only for a widget on the selected page; without a dock onSelectedPage is
    // false, so nothing opens.
    if (uuid && onSelectedPage(*uuid))
        setSettingsWidget(uuid);
}

void DockStudioModel::closeSettings()
{
    setSettingsWidget(std::nullopt);
}
