/*
 * Checks how UtilityDockState turns stored defaults into pages, width, selection, enabled kinds
 * and to-dos, and what it writes back. A test fills the defaults, calls start() to build a state
 * over them, and compares both the state and the stored values. Data passes through reading,
 * one-time migrations guarded by stored flags, sanitizing and splitting to the dock's width;
 * imports go through the same kind of repair. Running through the tests is one rule: a stored
 * value that cannot be read is left in place until the user changes that setting.
 */
#include "DockFixtures.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

namespace {
using S = WidgetSize;

// Raw names make failures readable and can be compared directly with stored lists.
QStringList names(const QList<Tab>& tabs)
{
    QStringList out;
    for (Tab t : tabs)
        out << UtilityDock::rawValue(t);
    return out;
}

// Builds a page with one widget, taking the kind's own title and icon where none is given. Tall is
// the default size because the legacy starter pages are recognised by it.
Page single(Tab kind, const QString& title = {}, const QString& icon = {}, WidgetSize size = S::Tall)
{
    return page(title.isEmpty() ? UtilityDock::title(kind) : title, {widget(kind, size)},
                icon.isEmpty() ? UtilityDock::icon(kind) : icon);
}

// The nine-page starter layout of an early version.
QList<Page> legacyStarterLayout()
{
    // One Home page, seven single-widget pages and Power make nine. The order matters: tests below
    // refer to these pages by index, such as 5 for Mirror and 8 for Power.
    QList<Page> pages{page("Home", halves(2))};
    for (Tab kind : {Tab::Playback, Tab::Charging, Tab::Calendar, Tab::Reminders, Tab::Mirror, Tab::Shelf, Tab::Focus})
        pages << single(kind);
    // Titled "Power" explicitly, the old title that the migration replaces with "Agent Tools".
    pages << single(Tab::Power, "Power");
    return pages;
}

DurevTodo todo(const QString& title, bool completed = false)
{
    // A fixed UTC time in whole seconds survives encoding and decoding unchanged, so lists can be
    // compared after a round trip. The identifier is new on each call.
    return DurevTodo{QUuid::createUuid(), title, completed, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC)};
}
} // namespace

// Most slots use DockFixture, which already has a running state once constructed; start() then
// builds another over the same defaults, which is how a restart is played through. The pure
// functions are called without any state.
class UtilityDockStateTest : public QObject {
    Q_OBJECT
private slots:
    void firstStart();
    void restartKeepsIdentifiersAndSelection();
    void systemHUDRetiresOnce();
    void width_data();
    void width();
    void enabledKinds_data();
    void enabledKinds();
    void storedNumbers_data();
    void storedNumbers();
    void sanitizer_data();
    void sanitizer();
    void sanitizerGivesRepeatedIdentifiersFreshOnes();
    void aCorruptPageCostsOnlyItself();
    void anUnreadableLayoutStaysStoredUntilEdited();
    void unreadableSettingsStayStoredAcrossRestarts_data();
    void unreadableSettingsStayStoredAcrossRestarts();
    void startUpMigrations_data();
    void startUpMigrations();
    void legacyLayoutWithAnOddPageIsNeverGrouped();
    void powerPageIsNotRestoredTwice();
    void agentUsageSplit_data();
    void agentUsageSplit();
    void overflowTitles();
    void selectionIsStoredOnEverySet();
    void legacyTodos();
    void importedSettings();
    void importedLayout();
    void backupRoundTrip();
    void shutdownReleasesTheLidHold();
};

// With empty defaults the state settles everything and marks its one-time steps as done, so that a
// later start does not take the new layout for an old one. The list of enabled kinds is the
// exception: it stays unstored, so "everything" remains a default and not a fixed choice.
void UtilityDockStateTest::firstStart()
{
    MemoryDefaults defaults;
    ManualClock clock;
    UtilityDockState s(defaults, clock);
    // The retired switches are stored as false along with a flag that says this has been done;
    // systemHUDRetiresOnce depends on that flag.
    for (const QString& key : UtilityDockState::retiredSystemHUDKeys)
        QCOMPARE(defaults.boolValue(key), false);
    QCOMPARE(defaults.boolValue(UtilityDockState::systemHUDRetiredKey), true);
    QCOMPARE(s.focusMinutes(), 25);
    QCOMPARE(s.lidBatteryFloor(), 20);
    QCOMPARE(s.enabledTabs(), UtilityDockState::availableTabs());
    QVERIFY(!defaults.contains(UtilityDockState::enabledToolsKey));
    QCOMPARE(summary(s.pages()).size(), 6);
    QCOMPARE(s.pages()[0].title, QStringLiteral("Home"));
    QCOMPARE(s.dockWidth(), DockWidth::Wide);
    QCOMPARE(defaults.stringValue(UtilityDockState::widthKey), "wide");
    QCOMPARE(defaults.boolValue(UtilityDockState::groupedStarterPagesKey), true);
    QCOMPARE(defaults.boolValue(UtilityDockState::powerPanelRestoredKey), true);
    QCOMPARE(s.selectedPageID(), s.pages()[0].id);
    QCOMPARE(defaults.stringValue(UtilityDockState::selectedPageKey), UtilityDock::uuidText(s.pages()[0].id));
    // Stored at once, so the next start finds the same pages.
    QCOMPARE(storedLayout(defaults), s.pages());
}

// Identifiers are random, so equal pages after a restart show that they were read back and not
// generated again. Two restarts are made because the first could itself rewrite something that the
// second would then read differently.
void UtilityDockStateTest::restartKeepsIdentifiersAndSelection()
{
    MemoryDefaults defaults;
    ManualClock clock;
    QList<Page> pages;
    {
        // The inner scope destroys the first state before the next one reads the same defaults.
        UtilityDockState first(defaults, clock);
        // Page 3 is picked because the first page is also the fallback and would not show that the
        // selection was stored.
        first.setSelectedPageID(first.pages()[3].id);
        pages = first.pages();
    }
    for (int run = 0; run < 2; ++run) {
        UtilityDockState again(defaults, clock);
        QCOMPARE(again.pages(), pages);
        QCOMPARE(again.selectedPageID(), pages[3].id);
        QCOMPARE(again.dockWidth(), DockWidth::Wide);
    }
}

// The fixture's defaults already carry the retired flag, so a switch turned on afterwards keeps
// its value through the next start.
void UtilityDockStateTest::systemHUDRetiresOnce()
{
    DockFixture f;
    f.defaults.setBool(UtilityDockState::retiredSystemHUDKeys[0], true);
    f.start();
    QCOMPARE(f.defaults.boolValue(UtilityDockState::retiredSystemHUDKeys[0]), true);
}

// The width depends on what is stored beside it. "standard" with no layout is widened to wide, but
// with a layout it is taken as the user's choice. With no width stored, the widest page decides.
void UtilityDockStateTest::width_data()
{
    QTest::addColumn<QString>("stored");     // empty: no width stored
    QTest::addColumn<QByteArray>("layout");  // empty: no layout stored
    QTest::addColumn<DockWidth>("expected");
    QTest::addColumn<QString>("written");
    const QByteArray standard = UtilityDock::encode({page("A", halves(1))});
    // A and C have the default width and B is extra wide, so the result is neither the first nor
    // the last page's width.
    const QByteArray mixed = UtilityDock::encode(
        {page("A", halves(1)), page("B", halves(1), "bolt", DockWidth::ExtraWide), page("C")});
    QTest::newRow("standard without a layout") << "standard" << QByteArray() << DockWidth::Wide << "wide";
    QTest::newRow("standard with a layout") << "standard" << standard << DockWidth::Standard << "standard";
    QTest::newRow("none, widest page wins") << "" << mixed << DockWidth::ExtraWide << "extraWide";
    // Not a width: stays stored as it is.
    QTest::newRow("unknown name without a layout") << "huge" << QByteArray() << DockWidth::Wide << "huge";
    QTest::newRow("extra wide kept") << "extraWide" << QByteArray() << DockWidth::ExtraWide << "extraWide";
    // The bytes "[]" are not empty, so a layout counts as stored. It has no pages to take a width
    // from, which gives standard where a first start would give wide.
    QTest::newRow("empty stored list counts as a layout") << "" << QByteArray("[]") << DockWidth::Standard
                                                          << "standard";
}

void UtilityDockStateTest::width()
{
    QFETCH(QString, stored);
    QFETCH(QByteArray, layout);
    DockFixture f;
    // Both keys are cleared because the fixture has stored values of its own, and an empty column
    // has to mean that the key is absent.
    f.defaults.remove(UtilityDockState::layoutKey);
    f.defaults.remove(UtilityDockState::widthKey);
    if (!stored.isEmpty())
        f.defaults.setString(UtilityDockState::widthKey, stored);
    if (!layout.isEmpty())
        f.defaults.setData(UtilityDockState::layoutKey, layout);
    f.start();
    QTEST(f->dockWidth(), "expected");
    QTEST(f.defaults.stringValue(UtilityDockState::widthKey).value_or(QString()), "written");
}

// An empty result falls back to all available kinds, whether nothing was stored, only a retired
// kind was, or the list could not be read.
void UtilityDockStateTest::enabledKinds_data()
{
    QTest::addColumn<QJsonArray>("stored");  // empty: nothing stored
    QTest::addColumn<bool>("migrated");
    QTest::addColumn<QStringList>("expected");
    const QStringList all = names(UtilityDockState::availableTabs());
    QTest::newRow("nothing stored") << QJsonArray() << false << all;
    // Old names are translated on reading, even with the migration done: "tasks" gives reminders,
    // and "agentUsage" gives two kinds, so two names become three.
    QTest::newRow("old names") << QJsonArray{"tasks", "agentUsage"} << true
                               << QStringList{"reminders", "codexUsage", "claudeUsage"};
    QTest::newRow("only a retired kind") << QJsonArray{"systemHUD"} << true << all;
    // The repeated "focus" counts once. Lists from before the migration gain seven kinds, so one
    // distinct name becomes eight.
    QTest::newRow("widened once")
        << QJsonArray{"focus", "focus"} << false
        << QStringList{"playback", "charging", "calendar", "reminders", "mirror", "shelf", "sizing", "focus"};
    // One entry that is no string makes the whole list unreadable; "focus" is not saved out of it.
    QTest::newRow("not all strings") << QJsonArray{"focus", 3} << true << all;
}

void UtilityDockStateTest::enabledKinds()
{
    QFETCH(QJsonArray, stored);
    QFETCH(bool, migrated);
    QFETCH(QStringList, expected);
    DockFixture f;
    // Repeats the condition for a usable list, as the migration must write back a list of strings
    // and must leave anything else alone.
    const bool readable = !stored.isEmpty() && std::all_of(stored.begin(), stored.end(), [](auto v) {
        return v.isString();
    });
    if (!stored.isEmpty())
        f.defaults.setArray(UtilityDockState::enabledToolsKey, stored);
    // The newest flag is sufficient to hold back the migration; the two older ones need not be
    // set.
    if (migrated)
        f.defaults.setBool(UtilityDockState::enabledToolsV4MigratedKey, true);
    f.start();
    QCOMPARE(names(f->enabledTabs()), expected);
    // Only the migration writes the list; otherwise it stays as stored.
    if (readable && !migrated)
        QCOMPARE(f.defaults.arrayValue(UtilityDockState::enabledToolsKey), QJsonArray::fromStringList(expected));
    else
        QCOMPARE(f.defaults.arrayValue(UtilityDockState::enabledToolsKey), stored.isEmpty() ? std::nullopt
                                                                                             : std::optional(stored));
    // A single run sets all three flags, so none of the older steps can run on the widened list
    // later.
    if (readable && !migrated) {
        for (const QString& flag : {UtilityDockState::enabledToolsV2MigratedKey,
                                    UtilityDockState::enabledToolsV3MigratedKey,
                                    UtilityDockState::enabledToolsV4MigratedKey})
            QCOMPARE(f.defaults.boolValue(flag), true);
    }
}

// At start-up a value outside its range is treated as damaged and replaced by the default: a floor
// of 5 or 60 becomes 20. The setter and the import clamp instead and would give 10 or 50.
void UtilityDockStateTest::storedNumbers_data()
{
    QTest::addColumn<qint64>("focus");
    QTest::addColumn<qint64>("floor");
    QTest::addColumn<int>("expectedFocus");
    QTest::addColumn<int>("expectedFloor");
    QTest::newRow("chosen values") << qint64(50) << qint64(10) << 50 << 10;
    QTest::newRow("fifteen and fifty") << qint64(15) << qint64(50) << 15 << 50;
    QTest::newRow("out of range resets") << qint64(30) << qint64(5) << 25 << 20;
    QTest::newRow("above the floor range") << qint64(0) << qint64(60) << 25 << 20;
}

// Reads the repaired numbers but expects the stored focus minutes to be untouched, so a 30 remains
// on disk although 25 is in use.
void UtilityDockStateTest::storedNumbers()
{
    QFETCH(qint64, focus);
    QFETCH(qint64, floor);
    DockFixture f;
    f.defaults.setInt(UtilityDockState::focusMinutesKey, focus);
    f.defaults.setInt(UtilityDockState::lidBatteryFloorKey, floor);
    f.start();
    QTEST(f->focusMinutes(), "expectedFocus");
    QTEST(f->lidBatteryFloor(), "expectedFloor");
    // Start-up repairs in memory only.
    QCOMPARE(f.defaults.intValue(UtilityDockState::focusMinutesKey), focus);
}

// Each row gives pages and the summary lines expected after repair. Positions appear in a summary
// as "@column,row", which lets a row check that a repair leaves a widget in its place.
void UtilityDockStateTest::sanitizer_data()
{
    QTest::addColumn<QList<Page>>("pages");
    QTest::addColumn<QStringList>("expected");

    // Of 31 widgets 29 remain: the sizing widget goes, and so does one more through the limit on
    // widgets per page.
    QList<Widget> crowded = halves(31);
    crowded[4].kind = Tab::Sizing;
    QTest::newRow("blank title, 31 widgets, one of them display fit")
        << QList<Page>{page("   \n", crowded)} << QStringList{"Untitled: " + QStringList(29, "playback half").join(", ")};
    // Mirror has no half size, so it grows to full; the cell it was placed in, 1,0, is kept.
    QTest::newRow("a size the kind lacks becomes full")
        << QList<Page>{page("A", {widget(Tab::Mirror, S::Half, 1, 0)})} << QStringList{"A: mirror full@1,0"};
    // A page that was stored empty is the user's own and stays. A page that loses its last widget
    // by retirement has no content left and goes with it.
    QTest::newRow("a page of retired widgets goes, an empty page stays")
        << QList<Page>{page("HUD", {widget(Tab::SystemHUD, S::Half)}), page("Empty"),
                       page("Mixed", {widget(Tab::SystemHUD, S::Half), widget(Tab::Focus, S::Half)})}
        << QStringList{"Empty: ", "Mixed: focus half"};
    // The surrounding spaces are trimmed before counting. That leaves 25 characters, and the limit
    // of 24 cuts the last exclamation mark.
    QTest::newRow("long title cut")
        << QList<Page>{page(" Twenty-five characters!!! ")} << QStringList{"Twenty-five characters!!: "};
    QStringList allDefaults = summary(UtilityDockState::defaultPages(UtilityDockState::availableTabs()));
    // A dock without pages is not allowed, so an empty result is replaced by the full starter
    // layout.
    QTest::newRow("nothing left: the full starter layout")
        << QList<Page>{page("HUD", {widget(Tab::SystemHUD, S::Half)})} << allDefaults;
    QList<Page> many;
    // One page more than the limit of 512, so exactly the last one is dropped.
    for (int i = 0; i < 513; ++i)
        many << page("P");
    QTest::newRow("513 pages") << many << QStringList(512, "P: ");
}

void UtilityDockStateTest::sanitizer()
{
    QFETCH(QList<Page>, pages);
    QFETCH(QStringList, expected);
    const QList<Page> out = UtilityDockState::sanitized(pages);
    QCOMPARE(summary(out), expected);
}

// The first owner of an identifier keeps it, so a selection or reference to it still works; later
// ones get new identifiers. Widgets are compared across pages too: the one on page B clashes with
// the first on page A. The unknown icon name is replaced in the same pass.
void UtilityDockStateTest::sanitizerGivesRepeatedIdentifiersFreshOnes()
{
    QList<Page> pages{page("A", halves(2), "not.an.icon"), page("B", halves(1))};
    pages[1].id = pages[0].id;
    pages[0].widgets[1].id = pages[0].widgets[0].id;
    pages[1].widgets[0].id = pages[0].widgets[0].id;
    const QList<Page> out = UtilityDockState::sanitized(pages);
    QCOMPARE(out[0].id, pages[0].id);
    QVERIFY(out[1].id != out[0].id);
    QCOMPARE(out[0].widgets[0].id, pages[0].widgets[0].id);
    QVERIFY(out[0].widgets[1].id != out[0].widgets[0].id);
    QVERIFY(out[1].widgets[0].id != out[0].widgets[0].id && out[1].widgets[0].id != out[0].widgets[1].id);
    QCOMPARE(out[0].icon, UtilityDockState::fallbackPageIcon);
    // Sanitized pages pass again unchanged.
    QCOMPARE(UtilityDockState::sanitized(out), out);
}

// Reading goes page by page, so a page from a newer build does not take its neighbours with it. It
// is also kept aside and written back with the next edit, so that the newer build can still find
// it.
void UtilityDockStateTest::aCorruptPageCostsOnlyItself()
{
    DockFixture f;
    const Page first = page("First", {widget(Tab::Focus, S::Half)});
    const Page last = page("Last", {widget(Tab::Shelf, S::Half)});
    QJsonObject bad = page("Newer", {widget(Tab::Focus, S::Half)}).toJson();
    // Identifier and size are valid here, so the unknown kind is the one thing that makes the page
    // unreadable.
    bad.insert("widgets", QJsonArray{QJsonObject{{"id", UtilityDock::uuidText(QUuid::createUuid())},
                                                 {"kind", "weather"}, {"size", "half"}}});
    f.defaults.setData(UtilityDockState::layoutKey,
                       QJsonDocument(QJsonArray{first.toJson(), bad, last.toJson()}).toJson());
    f.defaults.setString(UtilityDockState::selectedPageKey, UtilityDock::uuidText(last.id));
    // Has to be registered before start(), where the warning is given; QTest also fails the test
    // if it does not come. The index counts from zero, so the middle page is page 1.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Skipped an unreadable stored dock page: page 1: .*kind"));
    f.start();
    QCOMPARE(f->pages(), (QList<Page>{first, last}));
    QCOMPARE(f->selectedPageID(), last.id);

    // An edit stores the readable pages and keeps the unreadable one beside them.
    f->renamePage(first.id, "Renamed");
    const QJsonArray stored = QJsonDocument::fromJson(*f.defaults.dataValue(UtilityDockState::layoutKey)).array();
    // The unreadable page moves behind the readable ones: First, Last, then the bad one.
    QCOMPARE(stored.size(), 3);
    QCOMPARE(stored.last().toObject(), bad);
    // The pattern leaves out the index, because the bad page is now at 2 instead of 1.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Skipped an unreadable stored dock page"));
    f.start();
    QCOMPARE(summary(f->pages()), (QStringList{"Renamed: focus half", "Last: shelf half"}));
}

// With text that is not JSON the dock shows starter pages but does not store them, so the damaged
// data can still be recovered. The first edit is the point at which the user's new layout takes
// its place.
void UtilityDockStateTest::anUnreadableLayoutStaysStoredUntilEdited()
{
    DockFixture f;
    // Removed so that the width has to be worked out; a stored one would be used as it is.
    f.defaults.remove(UtilityDockState::widthKey);
    f.defaults.setData(UtilityDockState::layoutKey, "{not json");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("The stored dock layout cannot be read.*"));
    f.start();
    QCOMPARE(f.defaults.dataValue(UtilityDockState::layoutKey), QByteArray("{not json"));
    QCOMPARE(f->pages()[0].title, QStringLiteral("Home"));
    // Something was stored, so the width comes from the pages.
    QCOMPARE(f->dockWidth(), DockWidth::Standard);
    // The user's edit of the starter pages stores them in its place.
    f->renamePage(f->pages()[0].id, "Mine");
    QCOMPARE(storedLayout(f.defaults), f->pages());
}

// Each row stores one value that reads as damaged, of the wrong type, or pointing to something
// absent. "[]" appears twice, as data and as text, because the type stored under a key matters as
// well as its content.
void UtilityDockStateTest::unreadableSettingsStayStoredAcrossRestarts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("layout not JSON") << UtilityDockState::layoutKey << QVariant(QByteArray("{not json"));
    QTest::newRow("layout of no pages") << UtilityDockState::layoutKey << QVariant(QByteArray("[]"));
    QTest::newRow("layout as text, not data") << UtilityDockState::layoutKey << QVariant(QString("[]"));
    QTest::newRow("width of an unknown name") << UtilityDockState::widthKey << QVariant(QString("huge"));
    QTest::newRow("width as a number") << UtilityDockState::widthKey << QVariant(qint64(3));
    QTest::newRow("selected page not an identifier") << UtilityDockState::selectedPageKey
                                                     << QVariant(QString("page one"));
    QTest::newRow("selected page not among those read")
        << UtilityDockState::selectedPageKey << QVariant(UtilityDock::uuidText(QUuid::createUuid()));
    QTest::newRow("tools with a kind this build lacks")
        << UtilityDockState::enabledToolsKey << QVariant(QJsonArray{"focus", "weather"});
    QTest::newRow("tools not all names") << UtilityDockState::enabledToolsKey << QVariant(QJsonArray{"focus", 3});
}

// Start-up settles on usable values in memory. Writing those back would destroy the stored
// original, so the key must hold the same value after two starts and after an unrelated setting
// was saved.
void UtilityDockStateTest::unreadableSettingsStayStoredAcrossRestarts()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    Defaults::Value value;
    // The column is a QVariant, so its type picks the matching alternative of the stored value.
    // This keeps the number 3 a number and "[]" a text; the default branch takes the JSON arrays.
    switch (stored.typeId()) {
    case QMetaType::QByteArray: value = stored.toByteArray(); break;
    case QMetaType::QString: value = stored.toString(); break;
    case QMetaType::LongLong: value = stored.toLongLong(); break;
    default: value = stored.toJsonArray(); break;
    }
    // A valid layout, width and selection surround the one bad value, so no other repair
    // interferes.
    DockFixture f({page("A", halves(1)), page("B", halves(1))}, DockWidth::Standard);
    // Otherwise the one-time migration would rewrite the list of kinds and the two rows for tools
    // would fail for that reason.
    f.defaults.setBool(UtilityDockState::enabledToolsV4MigratedKey, true);
    f.defaults.setValue(key, value);
    f.start();
    // What the start settles (pages, width, selection, tools) is not written over it.
    f->setFocusMinutes(50);
    QVERIFY(f.defaults.value(key) == value);
    f.start();
    QVERIFY(f.defaults.value(key) == value);
    QCOMPARE(f->focusMinutes(), 50);
}

// Rows with the flags set show which steps run on every start: renaming the power page, splitting
// agent usage and splitting overfull pages. Grouping the starter pages is tied to its flag.
void UtilityDockStateTest::startUpMigrations_data()
{
    QTest::addColumn<QList<Page>>("stored");
    QTest::addColumn<bool>("flagsSet");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QStringList>("expected");

    // Nine pages become four. Each widget that is taken over gets the size of its new group, such
    // as reminders from tall to half, while the power page comes back with its own tall widget.
    QTest::newRow("legacy starter pages grouped, power page restored")
        << legacyStarterLayout() << false << "standard"
        << QStringList{"Home: playback half, playback half", "Today: calendar full, reminders half, focus half",
                       "Tools: mirror full, shelf full", "Agent Tools: power tall"};
    // With the flags set the nine pages stay apart; the last one is still renamed.
    QStringList ungrouped = summary(legacyStarterLayout());
    ungrouped.last() = "Agent Tools: power tall";
    QTest::newRow("legacy starter pages after both flags") << legacyStarterLayout() << true << "standard"
                                                           << ungrouped;
    // A page is renamed if power is all it contains. The second page has a shelf beside it, so it
    // keeps the title "Power".
    QTest::newRow("power page renamed, a mixed one kept")
        << QList<Page>{single(Tab::Power, "Power", "bolt", S::Half),
                       page("Power", {widget(Tab::Power, S::Half), widget(Tab::Shelf, S::Half)}, "bolt")}
        << true << "wide" << QStringList{"Agent Tools: power half", "Power: power half, shelf half"};
    // Three columns are shared out as two and one: the full widget starts at column 0 and the half
    // one follows at 0 + 2 = 2, both in row 1.
    QTest::newRow("agent usage split")
        << QList<Page>{page("A", {widget(Tab::AgentUsage, S::Wide3, 0, 1)})} << true << "wide"
        << QStringList{"A: codexUsage full@0,1, claudeUsage half@2,1"};
    // A standard dock fits four half widgets on a page, so five give 4 + 1 and the second part is
    // called "Tools 2". The wide dock in the next row takes all five.
    QTest::newRow("overflowing page split at the dock width")
        << QList<Page>{page("Tools", halves(5), "bolt")} << true << "standard"
        << QStringList{"Tools: " + QStringList(4, "playback half").join(", "), "Tools 2: playback half"};
    QTest::newRow("current layouts unchanged")
        << QList<Page>{page("A", halves(5))} << false << "wide" << QStringList{"A: " + QStringList(5, "playback half").join(", ")};
}

// Compares the pages in memory and in the defaults, since a migration that was not stored would
// run again or be lost once its flag is set. The first row also checks that the power widget, from
// stored page 8 to new page 3, is the same one.
void UtilityDockStateTest::startUpMigrations()
{
    QFETCH(QList<Page>, stored);
    QFETCH(bool, flagsSet);
    QFETCH(QString, width);
    QFETCH(QStringList, expected);
    DockFixture f;
    // Replaces whatever the fixture has stored for both flags, so that the row decides which steps
    // may run.
    f.defaults.setBool(UtilityDockState::groupedStarterPagesKey, flagsSet);
    f.defaults.setBool(UtilityDockState::powerPanelRestoredKey, flagsSet);
    f.defaults.setString(UtilityDockState::widthKey, width);
    storeLayout(f.defaults, stored);
    f.start();
    QCOMPARE(summary(f->pages()), expected);
    QCOMPARE(storedLayout(f.defaults), f->pages());
    QCOMPARE(f.defaults.boolValue(UtilityDockState::groupedStarterPagesKey), true);
    QCOMPARE(f.defaults.boolValue(UtilityDockState::powerPanelRestoredKey), true);
    // Carried widgets keep their identifiers.
    if (QTest::currentDataTag() == QLatin1String("legacy starter pages grouped, power page restored"))
        QCOMPARE(f->pages()[3].widgets[0].id, stored[8].widgets[0].id);
}

// Grouping applies to an exact match of the starter layout. One resized widget shows that the user
// has edited it, so the pages must be left as they are. The flag is set all the same, which means
// that the layout is not examined again at later starts.
void UtilityDockStateTest::legacyLayoutWithAnOddPageIsNeverGrouped()
{
    QList<Page> legacy = legacyStarterLayout();
    // Index 5 is the Mirror page, whose widget goes from tall to full.
    legacy[5].widgets[0].size = S::Full;
    QCOMPARE(UtilityDockState::groupedLegacyStarterPages(legacy), legacy);
    DockFixture f;
    f.defaults.setBool(UtilityDockState::groupedStarterPagesKey, false);
    storeLayout(f.defaults, legacy);
    f.start();
    QCOMPARE(f->pages().size(), 9);
    QCOMPARE(f.defaults.boolValue(UtilityDockState::groupedStarterPagesKey), true);
}

// Since a power page is present, none is added and three pages stay three. Pages that hold power
// alone get the tall size, from half and from full alike. In the mixed Tools page the widget keeps
// its size, as growing it could push its neighbours out of place.
void UtilityDockStateTest::powerPageIsNotRestoredTwice()
{
    const QList<Page> pages{
        page("Tools", {widget(Tab::Mirror, S::Full), widget(Tab::Shelf, S::Full), widget(Tab::Power, S::Full)},
             "slider.horizontal.3"),
        page("Agent Tools", {widget(Tab::Power, S::Half)}, "bolt"),
        page("Other", {widget(Tab::Power, S::Full)}, "timer")};
    QCOMPARE(summary(UtilityDockState::restorePublishedPowerTab(pages)),
             (QStringList{"Tools: mirror full, shelf full, power full", "Agent Tools: power tall",
                          "Other: power tall"}));
}

// Shows how the space of one old widget is shared. Sizes of two units are halved and four give two
// each; at three, codex gets two and claude one. The smallest sizes cannot be divided, so both
// widgets get that size and the page needs more room.
void UtilityDockStateTest::agentUsageSplit_data()
{
    QTest::addColumn<WidgetSize>("old");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("half") << S::Half << QStringList{"codexUsage half", "claudeUsage half"};
    QTest::newRow("vertical") << S::Vertical << QStringList{"codexUsage vertical", "claudeUsage vertical"};
    QTest::newRow("full") << S::Full << QStringList{"codexUsage half", "claudeUsage half"};
    QTest::newRow("tall") << S::Tall << QStringList{"codexUsage vertical", "claudeUsage vertical"};
    QTest::newRow("wide3") << S::Wide3 << QStringList{"codexUsage full", "claudeUsage half"};
    QTest::newRow("tall3") << S::Tall3 << QStringList{"codexUsage tall", "claudeUsage vertical"};
    QTest::newRow("wide4") << S::Wide4 << QStringList{"codexUsage full", "claudeUsage full"};
    QTest::newRow("tall4") << S::Tall4 << QStringList{"codexUsage tall", "claudeUsage tall"};
}

// A focus widget in front checks that the pair takes the old widget's place in the order. The
// first of the two inherits the old identifier and the second needs a new one, since identifiers
// must not repeat.
void UtilityDockStateTest::agentUsageSplit()
{
    QFETCH(WidgetSize, old);
    QFETCH(QStringList, expected);
    const Widget before = widget(Tab::Focus, S::Half);
    const Widget agent = widget(Tab::AgentUsage, old);
    const QList<Page> out = UtilityDockState::splitLegacyAgentUsageWidgets({page("A", {before, agent})});
    QCOMPARE(summary(out[0].widgets), QStringList{"focus half"} + expected);
    QCOMPARE(out[0].widgets[1].id, agent.id);
    QVERIFY(out[0].widgets[2].id != agent.id);
    QVERIFY(UtilityDockState::splitLegacyAgentUsageWidgets({}).isEmpty());
}

// At two columns a page takes four half widgets, so nine become 4 + 4 + 1 and, with the empty
// page, four pages. The first part keeps identifier and title; the others keep icon and width.
void UtilityDockStateTest::overflowTitles()
{
    const Page long3 = page("Morning routine widgets", halves(9), "timer", DockWidth::Wide);
    const QList<Page> out = UtilityDockState::separateOverflowTabs({long3, page("Empty")}, 2);
    QCOMPARE(summary(out).size(), 4);
    QCOMPARE(out[0].id, long3.id);
    QCOMPARE(out[0].title, QStringLiteral("Morning routine widgets"));
    // The title has 23 characters and would pass the limit of 24 with " 2" added, so its first 20
    // are used before the number.
    QCOMPARE(out[1].title, QStringLiteral("Morning routine widg 2"));
    QCOMPARE(out[2].title, QStringLiteral("Morning routine widg 3"));
    QCOMPARE(out[2].widgets.size(), 1);
    QCOMPARE(out[1].icon, QStringLiteral("timer"));
    QCOMPARE(out[1].width, DockWidth::Wide);
    QCOMPARE(out[3].title, QStringLiteral("Empty"));
}

// Setting the same page again still stores it and sends the signal. An early return for equal
// values would leave the removed key empty.
void UtilityDockStateTest::selectionIsStoredOnEverySet()
{
    DockFixture f({page("A"), page("B")}, DockWidth::Standard);
    QSignalSpy changed(f.state.get(), &UtilityDockState::selectedPageIDChanged);
    f.defaults.remove(UtilityDockState::selectedPageKey);
    f->setSelectedPageID(f->selectedPageID());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(f.defaults.stringValue(UtilityDockState::selectedPageKey), UtilityDock::uuidText(f->pages()[0].id));
    // A removed page's identifier still selects the first page.
    f->setSelectedPageID(QUuid::createUuid());
    QCOMPARE(f->selectedPage().title, QStringLiteral("A"));
}

// To-dos from an earlier list are offered for import while they are open and the import has not
// been marked as handled. Handling it empties the pending list; the archive itself is not deleted.
void UtilityDockStateTest::legacyTodos()
{
    DockFixture f;
    const QList<DurevTodo> todos{todo("Open"), todo("Done", true), todo("Also open")};
    f.defaults.setData(UtilityDockState::todosKey, DurevTodo::encode(todos));
    f.start();
    QCOMPARE(f->legacyTodos(), todos);
    QCOMPARE(f->pendingLegacyTodos(), (QList<DurevTodo>{todos[0], todos[2]}));
    f.defaults.setBool(UtilityDockState::todosImportHandledKey, true);
    f.start();
    QVERIFY(f->legacyImportHandled());
    QVERIFY(f->pendingLegacyTodos().isEmpty());

    // One that cannot be read stays stored behind the others when one is imported.
    const QJsonValue unreadable = QJsonObject{{"title", "no identifier"}};
    QJsonArray stored = QJsonDocument::fromJson(DurevTodo::encode(todos)).array();
    // Placed at index 1, which is the number the warning has to name.
    stored.insert(1, unreadable);
    f.defaults.setData(UtilityDockState::todosKey, QJsonDocument(stored).toJson());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Skipped an unreadable archived to-do: to-do 1"));
    f.start();
    QCOMPARE(f->legacyTodos(), todos);
    // Marks the to-do as completed and writes the archive: three readable entries, then the
    // unreadable one, four in all.
    f->markLegacyTodoImported(todos[0].id);
    const QJsonArray saved = QJsonDocument::fromJson(*f.defaults.dataValue(UtilityDockState::todosKey)).array();
    QCOMPARE(saved.size(), 4);
    QCOMPARE(saved.last(), unreadable);
    QCOMPARE(DurevTodo::decode(QJsonDocument(saved).toJson())->todos.first().completed, true);
}

// An import repairs values instead of refusing them, and builds the pages anew from the enabled
// kinds, so "Mine" disappears. The dock's width is not part of the import and stays.
void UtilityDockStateTest::importedSettings()
{
    DockFixture f({page("Mine", halves(1))}, DockWidth::Standard);
    QSignalSpy tabsChanged(f.state.get(), &UtilityDockState::enabledTabsChanged);
    // 3 + 250 = 253 to-dos go in and 199 come out, as if the first 200 were taken and the blank
    // one then dropped. Titles are trimmed and cut to 80 characters.
    QList<DurevTodo> todos{todo("  Keep me  "), todo(" \n "), todo(QString(100, 'x'))};
    for (int i = 0; i < 250; ++i)
        todos << todo(QString::number(i));
    f->applyImportedSettings(todos, 30, 5, {"tasks", "mirror", "weather"});

    QCOMPARE(f->legacyTodos().size(), 199);
    QCOMPARE(f->legacyTodos()[0].title, QStringLiteral("Keep me"));
    QCOMPARE(f->legacyTodos()[0].id, todos[0].id);
    QCOMPARE(f->legacyTodos()[1].title, QString(80, 'x'));
    QCOMPARE(f->focusMinutes(), 25);
    QCOMPARE(f->lidBatteryFloor(), 10);
    // "tasks" is translated to reminders and the unknown "weather" is left out without failing the
    // rest. The signal comes once for the whole import, not once per kind.
    QCOMPARE(names(f->enabledTabs()), (QStringList{"reminders", "mirror"}));
    QCOMPARE(tabsChanged.count(), 1);
    QCOMPARE(summary(f->pages()), (QStringList{"Today: reminders half", "Mirror: mirror wide3"}));
    QCOMPARE(f->selectedPageID(), f->pages()[0].id);
    QCOMPARE(storedLayout(f.defaults), f->pages());
    QCOMPARE(f.defaults.intValue(UtilityDockState::focusMinutesKey), 25);
    QCOMPARE(f.defaults.intValue(UtilityDockState::lidBatteryFloorKey), 10);
    QCOMPARE(f.defaults.arrayValue(UtilityDockState::enabledToolsKey), (QJsonArray{"reminders", "mirror"}));
    QCOMPARE(DurevTodo::decode(*f.defaults.dataValue(UtilityDockState::todosKey))->todos, f->legacyTodos());
    QCOMPARE(f->dockWidth(), DockWidth::Standard);

    // An empty list of kinds means all of them, as at start-up, and a floor of 70 is clamped to
    // 50.
    f->applyImportedSettings({}, 50, 70, {});
    QCOMPARE(f->focusMinutes(), 50);
    QCOMPARE(f->lidBatteryFloor(), 50);
    QCOMPARE(f->enabledTabs(), UtilityDockState::availableTabs());
    // Split at import to fit the two-column dock.
    QCOMPARE(summary(f->pages()).last(), QStringLiteral("Agent 2: codexUsage half, claudeUsage half"));
}

// Imported pages pass through the same repairs as stored ones: titles are trimmed, agent usage is
// split and overfull pages are divided at the current width. An empty import changes nothing, so a
// backup without pages cannot clear the dock.
void UtilityDockStateTest::importedLayout()
{
    DockFixture f({page("Mine", halves(1))}, DockWidth::Standard);
    const QList<Page> before = f->pages();
    f->applyImportedLayout({}, std::nullopt);
    QCOMPARE(f->pages(), before);

    const QList<Page> imported{page(" Agents ", {widget(Tab::AgentUsage, S::Full)}, "bolt"),
                               page("Five", halves(5), "timer")};
    // The identifier belongs to no imported page, so the selection goes to the first one.
    f->applyImportedLayout(imported, QUuid::createUuid());
    QCOMPARE(summary(f->pages()),
             (QStringList{"Agents: codexUsage half, claudeUsage half",
                          "Five: " + QStringList(4, "playback half").join(", "), "Five 2: playback half"}));
    QCOMPARE(f->selectedPageID(), imported[0].id);
    QCOMPARE(storedLayout(f.defaults), f->pages());

    // The first part of a divided page keeps its identifier, so a selection of "Five" still finds
    // it after the split.
    f->applyImportedLayout(imported, imported[1].id);
    QCOMPARE(f->selectedPage().title, QStringLiteral("Five"));
    QCOMPARE(f->dockWidth(), DockWidth::Standard);
}

// Takes a changed dock through JSON into another state and expects identical pages, identifiers
// and selection, then does so again after a restart.
void UtilityDockStateTest::backupRoundTrip()
{
    DockFixture from;
    from->applyImportedSettings({todo("Call back")}, 15, 30, {"playback", "charging", "shelf", "focus"});
    from->addPage();
    from->renamePage(from->pages().last().id, "Desk");
    // One widget is placed at a given cell and the next without one, so both forms have to survive
    // the trip.
    QVERIFY(from->addWidget(Tab::Shelf, from->pages().last().id, std::nullopt, 1, 0));
    QVERIFY(from->addWidget(Tab::Focus, from->pages()[0].id));
    QCOMPARE(from->dockWidth(), DockWidth::ExtraWide);

    // What a backup carries, as JSON.
    const QJsonArray pagesJson = UtilityDock::toJson(from->pages());
    const QJsonObject todoJson = from->legacyTodos()[0].toJson();
    const auto pages = UtilityDock::pagesFromJson(pagesJson);
    QVERIFY(pages);
    const auto restoredTodo = DurevTodo::fromJson(todoJson);
    QVERIFY(restoredTodo);

    // Given the same width, because pages are divided to fit the dock and a narrower one could
    // split them differently.
    DockFixture to({page("Other")}, from->dockWidth());
    // Settings have to come before the layout: applying them rebuilds the pages from the enabled
    // kinds, which would overwrite an imported layout.
    to->applyImportedSettings({*restoredTodo}, from->focusMinutes(), from->lidBatteryFloor(),
                              names(from->enabledTabs()));
    to->applyImportedLayout(*pages, from->selectedPageID());
    QCOMPARE(to->pages(), from->pages());
    QCOMPARE(to->selectedPageID(), from->selectedPageID());
    QCOMPARE(to->legacyTodos(), from->legacyTodos());
    QCOMPARE(to->focusMinutes(), 15);
    QCOMPARE(to->lidBatteryFloor(), 30);
    to.start();
    QCOMPARE(to->pages(), from->pages());
    QCOMPARE(to->selectedPageID(), from->selectedPageID());
}

// The flag is set behind the back of a state that holds nothing. Shutdown must still store false,
// so that no claim to a hold is left for the next run.
void UtilityDockStateTest::shutdownReleasesTheLidHold()
{
    DockFixture f;
    f.defaults.setBool(UtilityDockState::lidHoldOwnedKey, true);
    f->shutdown();
    QCOMPARE(f.defaults.boolValue(UtilityDockState::lidHoldOwnedKey), false);
    QVERIFY(!f->keepLidClosedAwake());
}

// The state is tested without any window, so a QCoreApplication without a display connection is
// enough.
QTEST_GUILESS_MAIN(UtilityDockStateTest)
#include "UtilityDockStateTest.moc"
