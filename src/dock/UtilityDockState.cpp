/*
 * Holds the dock's layout and settings in memory and keeps them in step with the stored values.
 * The constructor reads each part from the store, repairs or migrates it, and ends by choosing a
 * page; later steps there use what earlier ones have set. Pages pass through sanitized() on load,
 * import and savePages(), which leaves at least one page, so the code can use m_pages.first()
 * freely. Setters such as setPages() change memory and emit a signal, while writeLayout(),
 * persistTodos() and applyWidth() write to the store. Pages and to-dos that cannot be decoded are
 * carried along and written back until an import replaces them.
 */
#include "UtilityDockState.h"

#include "Clock.h"
#include "Defaults.h"
#include "SerialQueue.h"

#include <QJsonDocument>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcDock, "zorvane.dock")

using namespace UtilityDock;

namespace {
// One page of the built-in layout, without identifiers: defaultPages() turns it into a real page
// and gives it a new one each time.
struct StarterPage {
    const char* title;
    const char* icon;
    QList<std::pair<Tab, WidgetSize>> widgets;
};

// The order of this list is the order of the starter tabs. A kind missing here, such as Sizing,
// can be enabled but never brings a starter page.
const QList<StarterPage>& starterPages()
{
    static const QList<StarterPage> pages{
        {"Home", "square.grid.2x2.fill", {{Tab::Playback, WidgetSize::Full}, {Tab::Charging, WidgetSize::Half}}},
        {"Today",
         "calendar",
         {{Tab::Calendar, WidgetSize::Half}, {Tab::Reminders, WidgetSize::Half}, {Tab::Focus, WidgetSize::Half}}},
        {"Time", "timer", {{Tab::MonthDots, WidgetSize::Half}, {Tab::YearDots, WidgetSize::Full}}},
        {"Mirror", "camera.fill", {{Tab::Mirror, WidgetSize::Wide3}}},
        {"Shelf", "square.stack.3d.up.fill", {{Tab::Shelf, WidgetSize::Wide3}}},
        {"Agent",
         "bolt",
         {{Tab::Power, WidgetSize::Tall}, {Tab::CodexUsage, WidgetSize::Half}, {Tab::ClaudeUsage, WidgetSize::Half}}},
    };
    return pages;
}

QStringList rawValues(const QList<Tab>& tabs)
{
    QStringList out;
    for (Tab t : tabs)
        out << rawValue(t);
    return out;
}

// Every element a string, else nothing, as a stored string list is read.
std::optional<QStringList> stringList(const QJsonArray& array)
{
    QStringList out;
    for (const QJsonValue& v : array) {
        if (!v.isString())
            return std::nullopt;
        out << v.toString();
    }
    return out;
}

// Trims before cutting, so leading blanks do not use up the limit. The cut can still leave a blank
// at the end when it falls just after a space.
QString trimmedTo(const QString& text, int limit)
{
    return text.trimmed().left(limit);
}

} // namespace

// Takes 64 bits so that a stored number is checked before it is narrowed to int; a huge value
// cannot wrap round into a valid length.
bool UtilityDockState::isFocusLength(qint64 minutes)
{
    return minutes == 15 || minutes == 25 || minutes == 50;
}

QString UtilityDockState::fullTabNotice(Tab kind)
{
    return QStringLiteral("This tab is full. Add %1 on a new tab instead.").arg(title(kind));
}

QString UtilityDockState::spansNotice(Tab kind, WidgetSize size, DockWidth width)
{
    return QStringLiteral("The %1 widget spans %2 columns. Resize it before switching to a %3-column dock.")
        .arg(title(kind))
        .arg(columns(size))
        .arg(columns(width));
}

// Tables

const QList<WidgetSize>& UtilityDockState::sizes(Tab kind)
{
    using S = WidgetSize;
    static const QList<S> small{S::Half, S::Full, S::Tall};
    static const QList<S> column{S::Half, S::Vertical, S::Full, S::Tall};
    static const QList<S> wideOnly{S::Full, S::Tall, S::Wide3, S::Tall3, S::Wide4, S::Tall4};
    static const QList<S> mirror{S::Full, S::Tall, S::Wide3, S::Tall3};
    static const QList<S> shelf{S::Half, S::Vertical, S::Full, S::Tall, S::Wide3, S::Tall3};
    static const QList<S> power{S::Half, S::Full, S::Tall, S::Wide3, S::Tall3, S::Wide4, S::Tall4};
    switch (kind) {
    case Tab::Playback:
    case Tab::Charging:
    case Tab::Sizing:
    case Tab::Focus:
    case Tab::SystemHUD:
        return small;
    case Tab::Calendar:
    case Tab::Reminders:
        return column;
    case Tab::MonthDots:
    case Tab::CodexUsage:
    case Tab::ClaudeUsage:
        return allWidgetSizes();
    case Tab::YearDots:
    // This kind cannot be enabled any more, but stored widgets of it still go through sanitized()
    // before splitLegacyAgentUsageWidgets() sees them, so it needs its sizes here.
    case Tab::AgentUsage:
        return wideOnly;
    case Tab::Mirror:
        return mirror;
    case Tab::Shelf:
        return shelf;
    case Tab::Power:
        return power;
    }
    return small;
}

// Power starts Tall although Half is among its sizes. Other kinds start at Half when they offer
// it, else at Full, as Mirror and YearDots do.
UtilityDockState::WidgetSize UtilityDockState::preferredSize(Tab kind)
{
    if (kind == Tab::Power)
        return WidgetSize::Tall;
    return sizes(kind).contains(WidgetSize::Half) ? WidgetSize::Half : WidgetSize::Full;
}

const QList<UtilityDockState::Tab>& UtilityDockState::availableTabs()
{
    // Built once by filtering allTabs(), so a kind added there becomes available, and enabled by
    // default, without a change here. The order also decides the order of restoredTabs().
    static const QList<Tab> tabs = [] {
        QList<Tab> out = allTabs();
        out.removeAll(Tab::AgentUsage);
        out.removeAll(Tab::SystemHUD);
        return out;
    }();
    return tabs;
}

const QStringList& UtilityDockState::pageIcons()
{
    static const QStringList icons{
        QStringLiteral("square.grid.2x2.fill"),    QStringLiteral("play.fill"),
        QStringLiteral("battery.100percent.bolt"), QStringLiteral("calendar"),
        QStringLiteral("checkmark.circle"),        QStringLiteral("camera.fill"),
        QStringLiteral("square.stack.3d.up.fill"), QStringLiteral("slider.horizontal.3"),
        QStringLiteral("timer"),                   QStringLiteral("bolt"),
        QStringLiteral("sparkles"),                QStringLiteral("heart.fill"),
        QStringLiteral("star.fill"),               QStringLiteral("waveform"),
        QStringLiteral("moon.stars.fill")};
    return icons;
}

// Keeps the starter widgets whose kind is enabled and drops pages left without any. With just
// Mirror enabled the result is the single Mirror page; with nothing enabled, or Sizing alone, no
// page survives and an empty Home page stands in, so the result is never empty.
QList<UtilityDockState::Page> UtilityDockState::defaultPages(const QList<Tab>& enabled)
{
    QList<Page> out;
    for (const StarterPage& starter : starterPages()) {
        Page page{QUuid::createUuid(), QString::fromLatin1(starter.title), QString::fromLatin1(starter.icon), {},
                  DockWidth::Standard};
        for (const auto& [kind, size] : starter.widgets) {
            if (enabled.contains(kind))
                page.widgets << Widget::make(kind, size);
        }
        if (!page.widgets.isEmpty())
            out << page;
    }
    if (out.isEmpty())
        out << Page{QUuid::createUuid(), QStringLiteral("Home"), fallbackPageIcon, {}, DockWidth::Standard};
    return out;
}

// Goes through a set, so repeated names count once and the order of the input is lost. Unknown
// names fall away because the result is picked from availableTabs(). The result can be empty;
// callers decide what that means.
QList<UtilityDockState::Tab> UtilityDockState::restoredTabs(const QStringList& names)
{
    QSet<QString> set;
    // Renamed kind: a list that holds both "tasks" and "reminders" yields Reminders once.
    for (const QString& name : names)
        set.insert(name == QLatin1String("tasks") ? QStringLiteral("reminders") : name);
    // The one combined usage kind became two, so its old name switches on both.
    if (set.remove(QStringLiteral("agentUsage"))) {
        set.insert(rawValue(Tab::CodexUsage));
        set.insert(rawValue(Tab::ClaudeUsage));
    }
    QList<Tab> out;
    for (Tab t : availableTabs()) {
        if (set.contains(rawValue(t)))
            out << t;
    }
    return out;
}

UtilityDockState::DockWidth UtilityDockState::proposedWidth(std::span<const Widget> widgets, DockWidth current)
{
    int sum = 0;
    // Counts at most four widgets, since four columns is the widest dock and a widget past the
    // fourth could not join the first row.
    for (std::size_t i = 0; i < std::min<std::size_t>(widgets.size(), 4); ++i)
        sum += columns(widgets[i].size);
    // Widgets of 1 and 2 columns sum to 3 and ask for Wide, unless the dock is already wider. A
    // sum of 5 is held at 4, and an empty list sums to 0, so the current width decides.
    const int wanted = sum >= 4 ? 4 : std::max(sum, columns(current));
    if (wanted >= 4)
        return DockWidth::ExtraWide;
    return wanted == 3 ? DockWidth::Wide : DockWidth::Standard;
}

// Works on copies and returns at least one page. Limits are applied before anything is filtered
// out, so dropped pages and widgets still count towards them: a widget at position 31 is lost even
// if an earlier one is dropped.
QList<UtilityDockState::Page> UtilityDockState::sanitized(const QList<Page>& pages)
{
    // A repeated identifier would make edits reach the wrong page or widget,
    // so a repeat gets a fresh one; nothing else of it changes.
    QSet<QUuid> pageIDs;
    QSet<QUuid> widgetIDs;
    QList<Page> out;
    for (const Page& stored : pages.first(std::min<qsizetype>(pages.size(), pageLimit))) {
        // all_of is true for an empty list, so without the isEmpty() test a page the user left
        // empty would be dropped as well. A page with just Sizing widgets is not dropped; it stays
        // as an empty page.
        const bool onlyRetired = !stored.widgets.isEmpty() &&
            std::all_of(stored.widgets.cbegin(), stored.widgets.cend(),
                        [](const Widget& w) { return w.kind == Tab::SystemHUD; });
        if (onlyRetired)
            continue;
        Page page = stored;
        if (pageIDs.contains(page.id))
            page.id = QUuid::createUuid();
        pageIDs.insert(page.id);
        page.title = trimmedTo(stored.title, titleLimit);
        if (page.title.isEmpty())
            page.title = untitledPage;
        if (!pageIcons().contains(page.icon))
            page.icon = fallbackPageIcon;
        page.widgets.clear();
        for (const Widget& w : stored.widgets.first(std::min<qsizetype>(stored.widgets.size(), widgetLimit))) {
            if (w.kind == Tab::Sizing || w.kind == Tab::SystemHUD)
                continue;
            Widget kept = w;
            if (!sizes(w.kind).contains(w.size))
                kept.size = WidgetSize::Full;
            // The set spans all the pages, not one, because findWidget() looks a widget up by its
            // identifier alone. The first holder keeps the identifier.
            if (widgetIDs.contains(kept.id))
                kept.id = QUuid::createUuid();
            widgetIDs.insert(kept.id);
            page.widgets << kept;
        }
        out << page;
    }
    if (out.isEmpty())
        return defaultPages(availableTabs());
    return out;
}

// Start-up

UtilityDockState::UtilityDockState(Defaults& defaults, Clock& clock, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_clock(clock), m_enabledTabs(availableTabs())
{
    retireSystemHUD();
    m_legacyImportHandled = m_defaults.booleanValue(todosImportHandledKey).value_or(false);
    loadTodos();

    const qint64 minutes = m_defaults.intValue(focusMinutesKey).value_or(0);
    // A missing or unlisted value ends up as 25; a missing one reads as 0, which is no focus
    // length.
    m_focusMinutes = isFocusLength(minutes) ? int(minutes) : 25;
    // Out of range resets rather than clamps: such a value was never chosen.
    const qint64 floor = m_defaults.intValue(lidBatteryFloorKey).value_or(0);
    m_lidBatteryFloor = floor >= 10 && floor <= 50 ? int(floor) : 20;

    // The order matters from here on: starter pages are built from the enabled kinds, the width
    // may be derived from the loaded pages, the migrations fit pages to that width, and the
    // selection must look at the final pages.
    loadEnabledTabs();
    const StoredLayout stored = loadPages();
    loadWidth(stored != StoredLayout::Absent);
    const bool migrated = runLayoutMigrations();
    // Starter pages are stored at once: rebuilt at every start, they would
    // bring new identifiers each time and lose the selection. In place of a
    // stored layout that cannot be read they only stand in.
    if (stored == StoredLayout::Unusable)
        m_defaults.keepStored(layoutKey, layoutData());
    if (stored != StoredLayout::Read || migrated)
        writeLayout();
    selectStoredPage();
}

UtilityDockState::~UtilityDockState()
{
    // A floor still waiting for the slider to rest is not lost.
    if (floorStorePending())
        storeLidBatteryFloor();
    leaveShared();
}

void UtilityDockState::retireSystemHUD()
{
    if (m_defaults.booleanValue(systemHUDRetiredKey).value_or(false))
        return;
    // The flag is set after the keys, so a run that stops in between repeats the work. Once it is
    // set, later starts leave these keys alone.
    for (const QString& key : retiredSystemHUDKeys)
        m_defaults.setBool(key, false);
    m_defaults.setBool(systemHUDRetiredKey, true);
}

// If the whole archive cannot be decoded, both lists stay empty and the stored data is not touched
// here. If single entries fail, they go to m_unreadableTodos, so that persistTodos() writes them
// back with the rest.
void UtilityDockState::loadTodos()
{
    const auto data = m_defaults.dataValue(todosKey);
    if (!data)
        return;
    QString why;
    const auto decoded = DurevTodo::decode(*data, &why);
    if (!decoded) {
        qCWarning(lcDock).noquote() << "Skipped the unreadable archived to-dos:" << why;
        return;
    }
    m_legacyTodos = decoded->todos;
    m_unreadableTodos = decoded->unreadable;
    for (const QString& problem : decoded->problems)
        qCWarning(lcDock).noquote() << "Skipped an unreadable archived to-do:" << problem;
}

void UtilityDockState::loadEnabledTabs()
{
    const auto stored = m_defaults.arrayValue(enabledToolsKey);
    const auto names = stored ? stringList(*stored) : std::nullopt;
    // A missing list, or one with an element that is not a string, leaves the constructor's
    // default of all available kinds in place, and the migration below is not marked as done.
    if (!names)
        return;
    QList<Tab> candidate = restoredTabs(*names);
    if (!m_defaults.booleanValue(enabledToolsV4MigratedKey).value_or(false)) {
        // Kinds added since the list was first stored come on once.
        static const QList<Tab> always{Tab::Playback, Tab::Charging, Tab::Calendar, Tab::Reminders,
                                       Tab::Mirror,   Tab::Shelf,    Tab::Sizing};
        QList<Tab> widened;
        // Walking availableTabs() keeps its order while merging both lists. A stored list of Focus
        // alone becomes Focus plus the kinds in always. After the flag is set, a kind the user
        // switches off stays off.
        for (Tab t : availableTabs()) {
            if (candidate.contains(t) || always.contains(t))
                widened << t;
        }
        candidate = widened;
        m_defaults.setBool(enabledToolsV2MigratedKey, true);
        m_defaults.setBool(enabledToolsV3MigratedKey, true);
        m_defaults.setBool(enabledToolsV4MigratedKey, true);
        m_defaults.setArray(enabledToolsKey, QJsonArray::fromStringList(rawValues(candidate)));
    }
    // An empty list, for example one of unknown names, does not leave the dock without tools: the
    // default set stays enabled.
    if (!candidate.isEmpty())
        setEnabledTabs(candidate);
    // Names this build does not know stay stored until the user picks tools.
    m_defaults.keepStored(enabledToolsKey, QJsonArray::fromStringList(rawValues(m_enabledTabs)));
}

// The result tells the constructor whether to write the layout and whether the width counts as
// stored. A layout that decodes but yields no readable page is Unusable, like one that does not
// decode, yet its unreadable pages are kept.
UtilityDockState::StoredLayout UtilityDockState::loadPages()
{
    if (!m_defaults.contains(layoutKey)) {
        setPages(defaultPages(m_enabledTabs));
        return StoredLayout::Absent;
    }
    const auto data = m_defaults.dataValue(layoutKey);
    QString why = QStringLiteral("not data");
    const auto decoded = data ? decodePages(*data, &why) : std::nullopt;
    if (!decoded) {
        qCWarning(lcDock).noquote() << "The stored dock layout cannot be read, starter pages used:" << why;
        setPages(defaultPages(m_enabledTabs));
        return StoredLayout::Unusable;
    }
    for (const QString& problem : decoded->problems)
        qCWarning(lcDock).noquote() << "Skipped an unreadable stored dock page:" << problem;
    // Must be set before writeLayout() runs below, because layoutData() appends these pages;
    // otherwise that write would drop them.
    m_unreadablePages = decoded->unreadable;
    if (decoded->pages.isEmpty()) {
        setPages(defaultPages(m_enabledTabs));
        return StoredLayout::Unusable;
    }
    setPages(sanitized(decoded->pages));
    // Stores the repair at once. The constructor skips its own write for a Read layout that needed
    // no migration, and a repeated identifier would then get a different replacement at every
    // start.
    if (m_pages != decoded->pages)
        writeLayout();
    return StoredLayout::Read;
}

void UtilityDockState::loadWidth(bool layoutStored)
{
    const QString stored = m_defaults.stringValue(widthKey).value_or(QString());
    const auto width = dockWidthFromRawValue(stored);
    // A stored Standard width counts only together with a stored layout. Without one, the dock
    // starts at Wide, as it does when no width is stored.
    if (width && (*width != DockWidth::Standard || layoutStored)) {
        m_dockWidth = *width;
        emit dockWidthChanged();
        return;
    }
    DockWidth derived = DockWidth::Wide;
    if (layoutStored) {
        derived = DockWidth::Standard;
        // With a stored layout but no usable width, the widest page decides, and Standard is the
        // least.
        for (const Page& p : m_pages)
            derived = std::max(derived, p.width);
    }
    if (!width)
        m_defaults.keepStored(widthKey, rawValue(derived));
    applyWidth(derived);
}

// Each step works on the pages the previous one left in m_pages. The first two run once, guarded
// by flags that are set even when nothing changed; the rest run at every start and so must leave
// an already migrated layout as it is.
bool UtilityDockState::runLayoutMigrations()
{
    bool replaced = false;
    const auto replace = [&](const QList<Page>& migrated) {
        setPages(migrated);
        replaced = true;
    };
    if (!m_defaults.booleanValue(groupedStarterPagesKey).value_or(false)) {
        const QList<Page> grouped = groupedLegacyStarterPages(m_pages);
        // Compares the number of pages alone, so a grouping that keeps the count is ignored. The
        // other steps compare the pages themselves.
        if (grouped.size() != m_pages.size())
            replace(grouped);
        m_defaults.setBool(groupedStarterPagesKey, true);
    }
    if (!m_defaults.booleanValue(powerPanelRestoredKey).value_or(false)) {
        const QList<Page> restored = restorePublishedPowerTab(m_pages);
        if (restored != m_pages)
            replace(restored);
        m_defaults.setBool(powerPanelRestoredKey, true);
    }
    for (const auto& migrate : {&renamedAgentToolsPages, &splitLegacyAgentUsageWidgets}) {
        const QList<Page> migrated = migrate(m_pages);
        if (migrated != m_pages)
            replace(migrated);
    }
    // Comes last, because the steps before it can change which widgets a page holds and so whether
    // they still fit.
    const QList<Page> separated = fittedToDock(m_pages);
    if (separated != m_pages)
        replace(separated);
    return replaced;
}

void UtilityDockState::selectStoredPage()
{
    const auto id = uuidFromText(m_defaults.stringValue(selectedPageKey).value_or(QString()));
    // A stored identifier that is missing, malformed or without a page falls back to the first
    // page.
    const bool known = id && std::any_of(m_pages.cbegin(), m_pages.cend(), [&](const Page& p) { return p.id == *id; });
    const QUuid selected = known ? *id : m_pages.first().id;
    // A page that could not be read stays the stored choice until another is chosen.
    m_defaults.keepStored(selectedPageKey, uuidText(selected));
    setSelectedPageID(selected);
}

// Properties

void UtilityDockState::setPages(const QList<Page>& pages)
{
    m_pages = pages;
    emit pagesChanged();
}

void UtilityDockState::setEnabledTabs(const QList<Tab>& tabs)
{
    m_enabledTabs = tabs;
    emit enabledTabsChanged();
}

void UtilityDockState::setSelectedPageID(const QUuid& id)
{
    m_selectedPageID = id;
    m_defaults.setString(selectedPageKey, uuidText(id));
    emit selectedPageIDChanged();
}

// The reference points into m_pages, so it must not be held across setPages(). The list must not
// be empty.
const UtilityDockState::Page& UtilityDockState::selectedPage() const
{
    const auto it = std::ranges::find(m_pages, m_selectedPageID, &Page::id);
    return it != m_pages.end() ? *it : m_pages.first();
}

void UtilityDockState::setLayoutNotice(const std::optional<QString>& notice)
{
    m_layoutNotice = notice;
    emit layoutNoticeChanged();
}

// Empty text means no notice, the reverse of layoutNoticeText(), which turns a missing notice into
// empty text.
void UtilityDockState::setLayoutNoticeText(const QString& notice)
{
    setLayoutNotice(notice.isEmpty() ? std::nullopt : std::optional<QString>(notice));
}

QList<DurevTodo> UtilityDockState::pendingLegacyTodos() const
{
    QList<DurevTodo> out;
    if (m_legacyImportHandled)
        return out;
    for (const DurevTodo& t : m_legacyTodos) {
        if (!t.completed)
            out << t;
    }
    return out;
}

// The flag is stored on each call, but the signal is sent on the first change alone.
void UtilityDockState::markLegacyImportHandled()
{
    m_defaults.setBool(todosImportHandledKey, true);
    if (m_legacyImportHandled)
        return;
    m_legacyImportHandled = true;
    emit legacyImportHandledChanged();
}

void UtilityDockState::markLegacyTodoImported(const QUuid& id)
{
    for (DurevTodo& todo : m_legacyTodos) {
        // Completed entries are passed over, so if two to-dos share an identifier, each call
        // finishes one of them. When none matches, nothing is written or signalled.
        if (todo.id == id && !todo.completed) {
            todo.completed = true;
            persistTodos();
            emit legacyTodosChanged();
            return;
        }
    }
}

// Neither checks nor stores the value: the caller must pass a valid length and write the key
// itself, as applyImportedSettings() does.
void UtilityDockState::setFocusMinutesValue(int minutes)
{
    m_focusMinutes = minutes;
    emit focusMinutesChanged();
}

void UtilityDockState::setLidBatteryFloorValue(int floor)
{
    m_lidBatteryFloor = floor;
    emit lidBatteryFloorChanged();
}

void UtilityDockState::setKeepLidClosedAwake(bool on)
{
    m_keepLidClosedAwake = on;
    emit keepLidClosedAwakeChanged();
}

// Saving

QByteArray UtilityDockState::layoutData() const
{
    QJsonArray stored = toJson(m_pages);
    for (const QJsonValue& kept : m_unreadablePages)
        stored.append(kept);
    return QJsonDocument(stored).toJson(QJsonDocument::Compact);
}

void UtilityDockState::writeLayout()
{
    m_defaults.setData(layoutKey, layoutData());
}

// Repairs, stores, then fixes the selection if its page is gone. Since sanitized() never returns
// an empty list, first() is valid here.
void UtilityDockState::savePages()
{
    setPages(sanitized(m_pages));
    writeLayout();
    const bool known =
        std::any_of(m_pages.cbegin(), m_pages.cend(), [this](const Page& p) { return p.id == m_selectedPageID; });
    if (!known)
        setSelectedPageID(m_pages.first().id);
}

void UtilityDockState::persistTodos()
{
    m_defaults.setData(todosKey, DurevTodo::encode(m_legacyTodos, m_unreadableTodos));
}

// Sets and stores the width. loadWidth() bypasses it for a valid stored width, which needs no
// write.
void UtilityDockState::applyWidth(DockWidth width)
{
    m_dockWidth = width;
    m_defaults.setString(widthKey, rawValue(width));
    emit dockWidthChanged();
}

// Settings backup

QList<UtilityDockState::Page> UtilityDockState::fittedToDock(const QList<Page>& pages) const
{
    const QList<Page> split = separateOverflowTabs(pages, columns(m_dockWidth));
    // More pages than the dock holds: the saved form keeps the first ones,
    // so the rest is better left unsplit than cut away.
    return split.size() > pageLimit ? pages : split;
}

// Resets the pages to the starter layout of the imported kinds; applyImportedLayout() can replace
// them afterwards. The kinds are set before the pages are built from them, and
// m_legacyImportHandled is left as it is.
void UtilityDockState::applyImportedSettings(const QList<DurevTodo>& todos, int focusMinutes, int lidBatteryFloor,
                                             const QStringList& enabledTools)
{
    QList<DurevTodo> kept;
    // The limit applies before blank titles are dropped: of 201 to-dos with one blank among the
    // first 200, 199 are kept and the last is not moved up.
    for (DurevTodo todo : todos.first(std::min<qsizetype>(todos.size(), todoLimit))) {
        todo.title = trimmedTo(todo.title, todoTitleLimit);
        if (!todo.title.isEmpty())
            kept << todo;
    }
    m_legacyTodos = kept;
    m_unreadableTodos = {};
    setFocusMinutesValue(isFocusLength(focusMinutes) ? focusMinutes : 25);
    // Clamps, unlike start-up: an imported 5 becomes 10 and 80 becomes 50, where a stored 5 or 80
    // would give 20.
    setLidBatteryFloorValue(std::clamp(lidBatteryFloor, 10, 50));
    const QList<Tab> restored = restoredTabs(enabledTools);
    setEnabledTabs(restored.isEmpty() ? availableTabs() : restored);
    // The imported layout replaces the stored one whole, unreadable pages included.
    m_unreadablePages = {};
    setPages(fittedToDock(defaultPages(m_enabledTabs)));
    setSelectedPageID(m_pages.first().id);
    savePages();
    persistTodos();
    m_defaults.setInt(focusMinutesKey, m_focusMinutes);
    m_defaults.setInt(lidBatteryFloorKey, m_lidBatteryFloor);
    m_defaults.setArray(enabledToolsKey, QJsonArray::fromStringList(rawValues(m_enabledTabs)));
}

void UtilityDockState::applyImportedLayout(const QList<Page>& pages, const std::optional<QUuid>& selectedPageID)
{
    // Returns before the unreadable pages are cleared, so an import without pages loses nothing.
    if (pages.isEmpty())
        return;
    // Repairs first, then splits the old usage widgets, and fits to the current dock width last,
    // since the split can change how much room a page needs.
    const QList<Page> candidate = fittedToDock(splitLegacyAgentUsageWidgets(sanitized(pages)));
    m_unreadablePages = {};
    setPages(candidate);
    // Looks in the finished pages rather than the imported ones, because the repair may have
    // dropped a page or given it a new identifier.
    const bool known = selectedPageID && std::any_of(candidate.cbegin(), candidate.cend(),
                                                     [&](const Page& p) { return p.id == *selectedPageID; });
    setSelectedPageID(known ? *selectedPageID : candidate.first().id);
    savePages();
}
