/*
 * Presents one display's dock to the view. Sizes, tiles, tabs and the status line are computed on
 * request from UtilityDockState and the layout rules, and signals tell the view when to ask again.
 * A changed input emits inputsChanged, which refills the tile model and announces the new layout
 * and gesture state. Hovering, paging and gestures act on the state directly, whereas widget edits
 * are handed to the callbacks object. Without a state the getters fall back to plain defaults and
 * the actions do nothing.
 */
#include "UtilityDockViewModel.h"

#include "AppNotifications.h"
#include "Defaults.h"
#include "DockActivitySources.h"
#include "DockDragPayload.h"
#include "DockWidgetBodies.h"
#include "DurevGeometry.h"
#include "LiveState.h"
#include "UtilityDockEditCallbacks.h"
#include "UtilityDockState.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace Rules = UtilityDockViewRules;
using UtilityDock::Tab;
using UtilityDock::Widget;

namespace {
// Reads a limit that may be absent. An invalid or null variant, text that is no number, and NaN
// all mean no limit. Zero and infinity are passed on as they are, since only NaN is filtered out.
std::optional<double> limitFrom(const QVariant& value)
{
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!value.isValid() || value.isNull() || !ok || std::isnan(d))
        return std::nullopt;
    return d;
}

QList<QUuid> pageIDs(const UtilityDockState& state)
{
    QList<QUuid> ids;
    for (const auto& page : state.pages())
        ids << page.id;
    return ids;
}

// Listens to `source` in place of whatever `held` pointed to before.
template <typename Source, typename Signal, typename Slot>
void follow(UtilityDockViewModel* listener, QPointer<Source>& held, Source* source, Signal changed, Slot slot)
{
    // Drops every connection from the old source to this listener, not just the one made below. A
    // second connection made elsewhere between the same two objects would be lost here. It also
    // means that setting the same source twice does not leave two connections behind.
    if (held)
        QObject::disconnect(held, nullptr, listener, nullptr);
    held = source;
    if (source)
        QObject::connect(source, changed, listener, slot);
}

// Pages are reordered on the studio's tab chips only.
bool placesWidget(const QStringList& strings)
{
    const auto payload = DockDragPayload::parse(strings);
    return payload && DockDragPayload::placesWidget(*payload);
}
} // namespace

UtilityDockViewModel::UtilityDockViewModel(QObject* parent) : QObject(parent)
{
    // Slots run in the order they were connected, so the layout is already up to date when
    // gesturesChanged goes out.
    connect(this, &UtilityDockViewModel::inputsChanged, this, &UtilityDockViewModel::relayout);
    connect(this, &UtilityDockViewModel::inputsChanged, this, &UtilityDockViewModel::gesturesChanged);
    setBodies(&DockWidgetBodies::shared());
    setActivities(&DockActivitySources::shared());
}

UtilityDockViewModel::~UtilityDockViewModel() = default;

void UtilityDockViewModel::setLive(LiveState* live)
{
    // The status line reads the focus fields from m_live, so it can change with the source itself.
    // That is why the signal is also emitted right away and not only on the next focusChanged.
    follow(this, m_live, live, &LiveState::focusChanged, &UtilityDockViewModel::statusLineChanged);
    emit statusLineChanged();
}

void UtilityDockViewModel::setActivities(DockActivitySources* activities)
{
    follow(this, m_activities, activities, &DockActivitySources::changed, &UtilityDockViewModel::statusLineChanged);
    emit statusLineChanged();
}

void UtilityDockViewModel::setBodies(DockWidgetBodies* bodies)
{
    // body() looks up registered bodies in this object, so both a swap and a later registration
    // are announced as a layout change.
    follow(this, m_bodies, bodies, &DockWidgetBodies::changed, &UtilityDockViewModel::layoutChanged);
    emit layoutChanged();
}

void UtilityDockViewModel::setState(UtilityDockState* state)
{
    if (state == m_state)
        return;
    // Has to be stored before connectState(), which reads m_state, and before inputsChanged, which
    // makes relayout() compute everything from it.
    m_state = state;
    connectState();
    emit inputsChanged();
}

void UtilityDockViewModel::connectState()
{
    // Connections are dropped by handle because one of them comes from the state's Defaults
    // object; disconnecting the state as sender would leave that one alive. The list must be
    // emptied as well, or stale handles would pile up with each new state.
    for (const auto& c : std::as_const(m_stateConnections))
        disconnect(c);
    m_stateConnections.clear();
    if (!m_state)
        return;
    UtilityDockState* s = m_state;
    m_stateConnections << connect(s, &UtilityDockState::expandedDisplaysChanged, this,
                                  &UtilityDockViewModel::updateOpen);
    // These three can alter both the grid and the tab strip. The tiles are rebuilt first, then the
    // strip is brought back to the selected page, replacing any position the user had scrolled to.
    for (const auto signal : {&UtilityDockState::pagesChanged, &UtilityDockState::selectedPageIDChanged,
                              &UtilityDockState::dockWidthChanged}) {
        m_stateConnections << connect(s, signal, this, [this] {
            relayout();
            scrollToSelected();
        });
    }
    m_stateConnections << connect(s, &UtilityDockState::enabledTabsChanged, this, [this] {
        // Only the playback activity follows the enabled kinds while the view lives.
        if (m_activities)
            m_activities->setPlaybackEnabled(m_state->enabledTabs().contains(Tab::Playback));
        emit statusLineChanged();
    });
    // Only the on/off key needs a signal. Which action belongs to a swipe or double click is read
    // from the defaults at the moment it happens.
    m_stateConnections << connect(&s->defaults(), &Defaults::valueChanged, this, [this](const QString& key) {
        // Every open dock follows the settings page at once.
        if (key == DockGestures::enabledKey)
            emit gesturesChanged();
    });
    for (const auto signal : {&UtilityDockState::keepLidClosedAwakeChanged, &UtilityDockState::keepSystemAwakeChanged,
                              &UtilityDockState::keepDisplayAwakeChanged})
        m_stateConnections << connect(s, signal, this, &UtilityDockViewModel::statusLineChanged);
}

void UtilityDockViewModel::updateOpen()
{
    ItemProperty::assign(this, m_wasOpen, open(), &UtilityDockViewModel::openChanged);
}

// The tile model is filled before layoutChanged, so whoever reacts to that signal finds tiles that
// match the new sizes. tabScrollChanged is emitted even though m_tabScrollID stays as it is,
// because tabPosition() is worked out from the page list and the selection too.
void UtilityDockViewModel::relayout()
{
    updateOpen();
    m_tileModel.setTiles(tiles());
    emit layoutChanged();
    emit tabScrollChanged();
}

void UtilityDockViewModel::scrollToSelected()
{
    if (!m_state)
        return;
    m_tabScrollID = m_state->selectedPageID();
    emit tabScrollChanged();
}

void UtilityDockViewModel::setHeightLimit(const QVariant& limit)
{
    setInput(m_heightLimit, limitFrom(limit));
}

void UtilityDockViewModel::setWidthLimit(const QVariant& limit)
{
    setInput(m_widthLimit, limitFrom(limit));
}

void UtilityDockViewModel::setCallbacks(UtilityDockEditCallbacks* callbacks)
{
    // Setting the same object again must not cause a relayout, which inputsChanged below would
    // trigger.
    if (callbacks == m_callbacks)
        return;
    follow(this, m_callbacks, callbacks, &UtilityDockEditCallbacks::callbacksChanged,
           &UtilityDockViewModel::layoutChanged);
    emit inputsChanged();
}

bool UtilityDockViewModel::open() const
{
    // A preview counts as open whatever the state says, and even without one. Otherwise the answer
    // belongs to this display alone.
    return m_previewMode || (m_state && m_state->isExpanded(m_displayID));
}

double UtilityDockViewModel::openWidth() const
{
    const auto width = m_state ? m_state->dockWidth() : UtilityDock::DockWidth::Standard;
    return Rules::openWidth(m_durevWidth, width, m_widthLimit);
}

double UtilityDockViewModel::openHeight() const
{
    // With no page to measure the height is simply m_durevHeight, and the height limit is not
    // applied.
    if (!m_state)
        return m_durevHeight;
    return Rules::openHeight(m_durevHeight, m_state->selectedPage(), m_state->dockWidth(), m_heightLimit);
}

double UtilityDockViewModel::closedTopRadius() const
{
    return DurevGeometry::closedRadii(m_durevWidth, m_durevHeight).top;
}

double UtilityDockViewModel::closedBottomRadius() const
{
    return DurevGeometry::closedRadii(m_durevWidth, m_durevHeight).bottom;
}

double UtilityDockViewModel::pageAreaHeight() const
{
    return Rules::pageAreaHeight(openHeight(), m_durevHeight);
}

double UtilityDockViewModel::contentWidth() const
{
    return Rules::contentWidth(openWidth());
}

int UtilityDockViewModel::columns() const
{
    // The column count follows from the dock width: Standard gives 2, Wide 3 and ExtraWide 4.
    // Placements, cell width and tile frames must all use this same number, or tiles and drop
    // cells would no longer line up.
    return UtilityDock::columns(m_state ? m_state->dockWidth() : UtilityDock::DockWidth::Standard);
}

double UtilityDockViewModel::cellWidth() const
{
    return Rules::cellWidth(contentWidth(), columns());
}

// Depends on the selected page: the widgets are placed first, and the number of rows they use then
// goes into the height together with openHeight(). Adding or moving a widget can therefore change
// the height of every cell.
double UtilityDockViewModel::cellHeight() const
{
    if (!m_state)
        return 1;
    const auto placed = UtilityDockLayout::placements(m_state->selectedPage().widgets, columns());
    return UtilityDockLayout::cellHeight(openHeight(), m_durevHeight, Rules::usedRows(placed));
}

double UtilityDockViewModel::gridHeight() const
{
    if (!m_state)
        return 0;
    const auto placed = UtilityDockLayout::placements(m_state->selectedPage().widgets, columns());
    return UtilityDockLayout::gridHeight(placed, cellHeight());
}

QVariantList UtilityDockViewModel::tiles() const
{
    QVariantList out;
    if (!m_state)
        return out;
    const QList<Widget>& widgets = m_state->selectedPage().widgets;
    // Taken once before the loop. cellHeight() runs the whole placement again, so asking for it
    // per tile would repeat that work for each widget.
    const int c = columns();
    const double cw = contentWidth();
    const double h = cellHeight();
    for (const auto& p : UtilityDockLayout::placements(widgets, c)) {
        const QRectF frame = UtilityDockLayout::gridFrame(p, cw, c, h);
        // listIndex is the widget's position in the page's own list, found by id, since the loop
        // runs over placements and not over that list.
        qsizetype index = 0;
        for (qsizetype i = 0; i < widgets.size(); ++i) {
            if (widgets[i].id == p.widget.id) {
                index = i;
                break;
            }
        }
        const QString id = UtilityDock::uuidText(p.widget.id);
        // The selected flag compares texts, so m_selectedWidgetID has to be in the form uuidText
        // produces. Outside edit mode no tile is marked, even if an id is still set.
        out << QVariantMap{
            {QStringLiteral("widgetID"), id},
            {QStringLiteral("kind"), UtilityDock::rawValue(p.widget.kind)},
            {QStringLiteral("size"), UtilityDock::rawValue(p.widget.size)},
            {QStringLiteral("title"), UtilityDock::title(p.widget.kind)},
            {QStringLiteral("icon"), UtilityDock::icon(p.widget.kind)},
            {QStringLiteral("listIndex"), int(index)},
            {QStringLiteral("frameX"), frame.x()},
            {QStringLiteral("frameY"), frame.y()},
            {QStringLiteral("frameWidth"), frame.width()},
            {QStringLiteral("frameHeight"), frame.height()},
            {QStringLiteral("selected"), m_editMode && id == m_selectedWidgetID},
            {QStringLiteral("widthHandle"), DockWidgetResizeHandle::canResize(p.widget)},
            {QStringLiteral("heightHandle"), DockWidgetVerticalResizeHandle::shown(p.widget)},
        };
    }
    return out;
}

// Drop targets exist only while editing; in normal use the list is empty.
QVariantList UtilityDockViewModel::emptyCells() const
{
    QVariantList out;
    if (!m_state || !m_editMode)
        return out;
    const int c = columns();
    const auto placed = UtilityDockLayout::placements(m_state->selectedPage().widgets, c);
    const double cw = cellWidth();
    const double h = cellHeight();
    for (const QPoint cell : Rules::freeDropCells(placed, c)) {
        // A cell starts after all the cells and gaps before it. With a cell width of 100 and a gap
        // of 8, column 2 would start at 2 × 108 = 216.
        out << QVariantMap{{QStringLiteral("column"), cell.x()},
                           {QStringLiteral("row"), cell.y()},
                           {QStringLiteral("x"), (UtilityDockLayout::gridGap + cw) * cell.x()},
                           {QStringLiteral("y"), (UtilityDockLayout::gridGap + h) * cell.y()},
                           {QStringLiteral("width"), cw},
                           {QStringLiteral("height"), h}};
    }
    return out;
}

QVariantList UtilityDockViewModel::pages() const
{
    QVariantList out;
    if (!m_state)
        return out;
    for (const auto& page : m_state->pages()) {
        out << QVariantMap{{QStringLiteral("id"), UtilityDock::uuidText(page.id)},
                           {QStringLiteral("title"), page.title},
                           {QStringLiteral("icon"), page.icon},
                           {QStringLiteral("selected"), page.id == m_state->selectedPageID()}};
    }
    return out;
}

QString UtilityDockViewModel::selectedPageID() const
{
    return m_state ? UtilityDock::uuidText(m_state->selectedPageID()) : QString();
}

bool UtilityDockViewModel::tabOverflow() const
{
    return m_state && Rules::tabStripOverflows(openWidth(), int(m_state->pages().size()));
}

int UtilityDockViewModel::tabPosition() const
{
    if (!m_state)
        return 0;
    return Rules::tabPosition(pageIDs(*m_state), m_tabScrollID, m_state->selectedPageID());
}

// Gathers everything the status line depends on. A source that is not set leaves its fields at
// their defaults, so the line can be built before live data or activities arrive. Anything added
// here also needs a connection that emits statusLineChanged, or the line goes stale.
Rules::StatusInputs UtilityDockViewModel::statusInputs() const
{
    Rules::StatusInputs in;
    if (!m_state)
        return in;
    const auto& enabled = m_state->enabledTabs();
    in.playbackEnabled = enabled.contains(Tab::Playback);
    in.focusEnabled = enabled.contains(Tab::Focus);
    in.remindersEnabled = enabled.contains(Tab::Reminders);
    if (m_activities) {
        if (const auto& track = m_activities->track())
            in.track = Rules::StatusInputs::Track{track->playing, track->title};
        in.remindersCompleted = m_activities->remindersCompleted();
        in.remindersRemaining = m_activities->remindersRemaining();
    }
    if (m_live) {
        // There is no separate running flag: a focus session counts as running while it has an end
        // time.
        in.focusRunning = m_live->focusEnd().has_value();
        in.focusRemaining = m_live->focusRemaining();
        in.focusLabel = m_live->focusLabel();
    }
    in.keepLidClosedAwake = m_state->keepLidClosedAwake();
    in.keepSystemAwake = m_state->keepSystemAwake();
    in.keepDisplayAwake = m_state->keepDisplayAwake();
    return in;
}

QString UtilityDockViewModel::statusLine() const
{
    return Rules::statusLine(statusInputs());
}

// Brings the activities in line with the enabled kinds when the view appears, since the
// enabledTabsChanged handler reacts only to later changes. The strip is scrolled to the selected
// page even when no activities object is set.
void UtilityDockViewModel::appeared()
{
    if (!m_state)
        return;
    if (m_activities) {
        m_activities->setPlaybackEnabled(m_state->enabledTabs().contains(Tab::Playback));
        if (m_state->enabledTabs().contains(Tab::Charging))
            m_activities->startCharging();
    }
    scrollToSelected();
}

// Entering expands at once, while leaving only schedules a collapse after hoverCollapseDelay. The
// preview ignores hovering, so it cannot open or close the real dock.
void UtilityDockViewModel::hoverChanged(bool hovered)
{
    if (m_previewMode || !m_state)
        return;
    if (hovered)
        m_state->expand(m_displayID);
    else
        m_state->scheduleCollapse(m_displayID, hoverCollapseDelay);
}

void UtilityDockViewModel::closeDock()
{
    if (!m_previewMode && m_state)
        m_state->collapse(m_displayID);
}

void UtilityDockViewModel::selectPage(const QString& pageID)
{
    const auto id = UtilityDock::uuidFromText(pageID);
    if (!m_state || !id)
        return;
    m_state->setSelectedPageID(*id);
    // Moves the strip even when the page was already selected, a case in which the state may have
    // no change to announce. If the selection did change, the strip is already there and this call
    // emits nothing more.
    setTabScrollID(pageID);
}

void UtilityDockViewModel::setTabScrollID(const QString& pageID)
{
    const auto id = UtilityDock::uuidFromText(pageID);
    if (!id || m_tabScrollID == id)
        return;
    m_tabScrollID = id;
    emit tabScrollChanged();
}

// Scrolls the strip without touching the selection. The empty check comes first because the target
// is used as an index into the page list, which needs at least one page.
void UtilityDockViewModel::shiftTabScroll(int offset)
{
    if (!m_state || m_state->pages().isEmpty())
        return;
    const int target = Rules::shiftedTabPosition(tabPosition(), offset, int(m_state->pages().size()));
    m_tabScrollID = m_state->pages().at(target).id;
    emit tabScrollChanged();
}

void UtilityDockViewModel::movePage(int offset)
{
    if (!m_state)
        return;
    // Edit mode is passed along and the rules may give no target, in which case the selection
    // stays. The strip needs no call here: it follows through selectedPageIDChanged.
    if (const auto target = Rules::movedPageIndex(pageIDs(*m_state), m_state->selectedPageID(), offset, m_editMode))
        m_state->setSelectedPageID(m_state->pages().at(*target).id);
}

bool UtilityDockViewModel::gesturesEnabled() const
{
    return m_state && DockGestures::enabled(m_state->defaults());
}

bool UtilityDockViewModel::gestureSurfaceShown() const
{
    return !m_editMode && gesturesEnabled();
}

qint64 UtilityDockViewModel::gestureTimeMs() const
{
    // Monotonic time does not jump when the system clock is set, so differences between two
    // readings stay meaningful. The value is not a time of day.
    return m_state ? m_state->clock().monotonicMs() : 0;
}

bool UtilityDockViewModel::gesturesActive() const
{
    // The surface can be shown while the dock is closed, but swipes and double clicks count only
    // when it is open as well.
    return open() && gestureSurfaceShown();
}

void UtilityDockViewModel::handleDockSwipe(DockSwipeDirection direction)
{
    if (gesturesActive())
        perform(DockGestures::action(m_state->defaults(), DockGestures::setting(direction)));
}

void UtilityDockViewModel::doubleClicked()
{
    if (gesturesActive())
        perform(DockGestures::action(m_state->defaults(), DockGestures::doubleClickSetting()));
}

void UtilityDockViewModel::headerDragEnded(double translationX, double translationY)
{
    if (!gestureSurfaceShown())
        return;
    // Vertical movement grows downward in view coordinates, and the recognizer is given the
    // opposite sign: a drag of 40 upward arrives as -40 and is passed on as 40. A drag without a
    // recognized direction does nothing. handleDockSwipe() then checks that the dock is open.
    if (const auto direction =
            DockSwipeRecognizer::direction(QPointF(translationX, -translationY), DockSwipeRecognizer::dragThreshold))
        handleDockSwipe(*direction);
}

// Carries out the configured action. Paging works in the preview too, whereas closing is skipped
// there because it would collapse the dock of the real display.
void UtilityDockViewModel::perform(DockGestureAction action)
{
    if (!m_state)
        return;
    switch (action) {
    case DockGestureAction::None:
        return;
    case DockGestureAction::PreviousTab:
        movePage(-1);
        return;
    case DockGestureAction::NextTab:
        movePage(1);
        return;
    case DockGestureAction::Close:
        if (!m_previewMode)
            m_state->collapse(m_displayID);
        return;
    case DockGestureAction::OpenZorvane:
        // The preview sits inside the main window already.
        if (m_previewMode)
            return;
        // The dock is collapsed before the gallery is requested, so it does not stay expanded over
        // the window.
        m_state->collapse(m_displayID);
        emit AppNotifications::shared().openGallery();
        return;
    }
}

// Searches the selected page only, so an id from another page gives nothing, as does malformed
// text. The result is a copy and stays valid if the page list changes afterwards.
std::optional<Widget> UtilityDockViewModel::findWidget(const QString& id) const
{
    const auto uuid = UtilityDock::uuidFromText(id);
    if (!m_state || !uuid)
        return std::nullopt;
    const auto& widgets = m_state->selectedPage().widgets;
    const auto it = std::ranges::find(widgets, *uuid, &UtilityDock::Widget::id);
    return it != widgets.end() ? std::optional(*it) : std::nullopt;
}

void UtilityDockViewModel::selectWidget(const QString& id)
{
    // Selecting, removing, configuring and resizing are passed on and not applied here. Without
    // callbacks they do nothing, and changes become visible once the inputs or the state report
    // them.
    if (m_callbacks)
        m_callbacks->selectWidget(id);
}

void UtilityDockViewModel::removeWidget(const QString& id)
{
    if (m_callbacks)
        m_callbacks->removeWidget(id);
}

void UtilityDockViewModel::configureWidget(const QString& id)
{
    if (m_callbacks)
        m_callbacks->configureWidget(id);
}

void UtilityDockViewModel::resizeWidget(const QString& id, const QString& size)
{
    if (m_callbacks)
        m_callbacks->resizeWidget(id, size);
}

void UtilityDockViewModel::widthDragEnded(const QString& id, double translationX)
{
    const auto widget = findWidget(id);
    if (!widget)
        return;
    // A drag that leads to no new size ends here without a resize. Otherwise the size travels as
    // its raw name, the same text the tiles carry.
    if (const auto size = DockWidgetResizeHandle::widthDragEnded(*widget, translationX))
        resizeWidget(id, UtilityDock::rawValue(*size));
}

void UtilityDockViewModel::heightDragEnded(const QString& id, double translationY)
{
    const auto widget = findWidget(id);
    if (!widget)
        return;
    if (const auto size = DockWidgetVerticalResizeHandle::heightDragEnded(*widget, translationY))
        resizeWidget(id, UtilityDock::rawValue(*size));
}

bool UtilityDockViewModel::dropOnTile(const QStringList& strings, int index)
{
    // The payload is checked before the callbacks see it, so a dragged page or foreign text is
    // refused with false. The same test guards dropInCell().
    if (!m_callbacks || !placesWidget(strings))
        return false;
    return m_callbacks->dropWidget(strings, index);
}

bool UtilityDockViewModel::dropInCell(const QStringList& strings, int column, int row)
{
    if (!m_callbacks || !placesWidget(strings))
        return false;
    return m_callbacks->dropWidgetInCell(strings, column, row);
}

QString UtilityDockViewModel::dragPayload(const QString& id) const
{
    // Only the form of the id is checked, not whether such a widget is on the page. Malformed text
    // gives an empty payload.
    const auto uuid = UtilityDock::uuidFromText(id);
    return uuid ? DockDragPayload::instance(*uuid) : QString();
}

QVariantList UtilityDockViewModel::sizeMenu(const QString& id) const
{
    const auto widget = findWidget(id);
    return widget ? Rules::sizeMenu(widget->kind, widget->size) : QVariantList();
}

QVariantMap UtilityDockViewModel::body(const QString& kind, const QString& size) const
{
    const auto tab = UtilityDock::tabFromRawValue(kind);
    const auto widgetSize = UtilityDock::widgetSizeFromRawValue(size);
    // Both keys are present from the start, so each early return still hands the view a complete
    // map whose empty url means there is nothing to load.
    QVariantMap out{{QStringLiteral("url"), QString()}, {QStringLiteral("properties"), QVariantMap()}};
    if (!tab || !widgetSize)
        return out;
    const Rules::WidgetBody body = Rules::widgetBody(*tab, *widgetSize);
    QVariantMap properties;
    QString url;
    switch (body.source) {
    case Rules::WidgetBody::Source::None:
        return out;
    case Rules::WidgetBody::Source::Dock: {
        // The dock's own bodies arrive one by one: until a file exists the card stays empty.
        const QString path = QStringLiteral(":/Zorvane/Dock/") + body.name + QStringLiteral(".qml");
        if (!QFile::exists(path))
            return out;
        // QFile takes the resource path with a leading ":/", while a URL needs the "qrc:/" form;
        // putting "qrc" in front turns one into the other.
        url = QStringLiteral("qrc") + path;
        break;
    }
    case Rules::WidgetBody::Source::Registered: {
        const auto registered = m_bodies ? m_bodies->body(*tab) : std::nullopt;
        if (!registered)
            return out;
        url = registered->url.toString();
        properties = registered->properties;
        break;
    }
    }
    // Inserted after the registered properties, so on an equal key the value from the rules
    // replaces the registered one. The size comes last and wins over both.
    for (auto it = body.properties.cbegin(); it != body.properties.cend(); ++it)
        properties.insert(it.key(), it.value());
    // The bare playback card has no size of its own: its presentation says it.
    if (*tab != Tab::Playback)
        properties.insert(QStringLiteral("size"), size);
    out.insert(QStringLiteral("url"), url);
    out.insert(QStringLiteral("properties"), properties);
    return out;
}
