// The numbers and rules behind the dock's views: open size, status line, tab
// strip, resize handles, size menu and content dispatch.

#include "DockFixtures.h"
#include "UtilityDockViewRules.h"

#include <QTest>

namespace Rules = UtilityDockViewRules;
using Rules::StatusInputs;

// Pins the dock's layout numbers, texts, drag answers and body choices by calling the rule
// functions directly and comparing what they return, with no view loaded. Most tests are tables: a
// data function names the columns and adds rows of inputs with the expected answer, and its
// partner fetches one row at a time and compares. Rows build on one another only inside a data
// function, so the tests share no state and can run in any order. The metatype declarations let
// table columns carry optional limits, optional sizes and whole status inputs.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<WidgetSize>)
Q_DECLARE_METATYPE(StatusInputs)

class UtilityDockViewRulesTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs these slots by name at run time: the one ending in _data fills the table for
    // the one without the suffix. Renaming only one of a pair still compiles, but the test then
    // has no rows and its QFETCH fails.
    void openWidth_data();
    void openWidth();
    void heightAndPageArea();
    void gridCells_data();
    void gridCells();
    void statusLine_data();
    void statusLine();
    void tabStripOverflow_data();
    void tabStripOverflow();
    void tabScrollingAndMoving();
    void widthDrag_data();
    void widthDrag();
    void heightDrag_data();
    void heightDrag();
    void handlesShown_data();
    void handlesShown();
    void sizeMenu_data();
    void sizeMenu();
    void playbackPresentation_data();
    void playbackPresentation();
    void contentDispatch_data();
    void contentDispatch();
    void freeDropCells();
};

// The expected widths fit a base held between 390 and 430, plus 125 for each step up in width: at
// a notch of 185 the base is 420, so wide is 545 and extra wide 670.
void UtilityDockViewRulesTest::openWidth_data()
{
    QTest::addColumn<double>("durevWidth");
    QTest::addColumn<DockWidth>("width");
    QTest::addColumn<std::optional<double>>("limit");
    QTest::addColumn<double>("expected");
    QTest::newRow("standard under the reference notch") << 185.0 << DockWidth::Standard << std::optional<double>() << 420.0;
    QTest::newRow("wide") << 185.0 << DockWidth::Wide << std::optional<double>() << 545.0;
    QTest::newRow("extra wide") << 185.0 << DockWidth::ExtraWide << std::optional<double>() << 670.0;
    QTest::newRow("narrow notch: at least 390") << 100.0 << DockWidth::Standard << std::optional<double>() << 390.0;
    // The ceiling bounds the base and not the final width: 430 + 125 = 555.
    QTest::newRow("broad notch: at most 430") << 300.0 << DockWidth::Wide << std::optional<double>() << 555.0;
    // A limit can only lower the result. Here 670 is cut to 500, while the 900 of the next row
    // leaves 420 as it is.
    QTest::newRow("limit below the formula") << 185.0 << DockWidth::ExtraWide << std::optional<double>(500) << 500.0;
    QTest::newRow("limit above the formula") << 185.0 << DockWidth::Standard << std::optional<double>(900) << 420.0;
    // Comparisons with NaN are false, so a clamp written without care can hand it straight on into
    // the layout. The rule has to end on the lower bound instead.
    QTest::newRow("a notch width that is not a number") << qQNaN() << DockWidth::Standard << std::optional<double>()
                                                        << 390.0;
}

void UtilityDockViewRulesTest::openWidth()
{
    QFETCH(double, durevWidth);
    QFETCH(DockWidth, width);
    QFETCH(std::optional<double>, limit);
    QFETCH(double, expected);
    QCOMPARE(Rules::openWidth(durevWidth, width, limit), expected);
}

// The heights here are a sum: the notch, 144 of chrome, and the page area below. Taking the first
// two off a height of 100 would give 100 - 32 - 144 = -76, which is why the page area needs its
// floor at 0.
void UtilityDockViewRulesTest::heightAndPageArea()
{
    QCOMPARE(Rules::heightCap(32, std::nullopt), 720.0);
    // The cap moves with the notch height: 720 - 32 and 728 - 40 both leave 688 below the notch.
    QCOMPARE(Rules::heightCap(40, std::nullopt), 728.0);
    QCOMPARE(Rules::heightCap(32, 500.0), 500.0);

    // An empty page: the placeholder's 76 points under the page area's 16.
    const Page empty = page("Empty");
    const double h = Rules::openHeight(32, empty, DockWidth::Standard, std::nullopt);
    // 236 is 144 of chrome, 16 of page area padding and the placeholder's 76.
    QCOMPARE(h, 32 + 236.0);
    // Has to undo the sum above: 268 - 32 - 144 = 92, which is the placeholder's 76 and the 16
    // again. If the two functions disagreed about the chrome, the page would be cut off or leave a
    // gap.
    QCOMPARE(Rules::pageAreaHeight(h, 32), 92.0);
    // A capped dock shorter than its chrome leaves no page area, never a negative one.
    QCOMPARE(Rules::pageAreaHeight(100, 32), 0.0);

    const Page twoRows = page("Two rows", {widget(Tab::Calendar, WidgetSize::Tall)});
    // A tall widget spans two rows, each as high as a standard cell is wide (166), with one gap of
    // 10 between them. The sum is 534, below the cap of 720, so the cap plays no part here.
    QCOMPARE(Rules::openHeight(32, twoRows, DockWidth::Standard, std::nullopt), 32 + 144 + 16 + 166 * 2 + 10.0);
}

// The content is 78 narrower than the open dock, and the columns share what is left after gaps of
// 10: (342 - 10) / 2 = 166, (467 - 20) / 3 = 149, (592 - 30) / 4 = 140.5.
void UtilityDockViewRulesTest::gridCells_data()
{
    QTest::addColumn<DockWidth>("width");
    QTest::addColumn<double>("openWidth");
    QTest::addColumn<double>("contentWidth");
    QTest::addColumn<double>("cellWidth");
    QTest::newRow("standard") << DockWidth::Standard << 420.0 << 342.0 << 166.0;
    QTest::newRow("wide") << DockWidth::Wide << 545.0 << 467.0 << 149.0;
    QTest::newRow("extra wide") << DockWidth::ExtraWide << 670.0 << 592.0 << 140.5;
    // 60 - 78 is negative, and so is the cell width worked out from a content width of 1. Both
    // stop at 1, so no item gets a zero or negative size.
    QTest::newRow("limit under the shoulders") << DockWidth::Standard << 60.0 << 1.0 << 1.0;
}

void UtilityDockViewRulesTest::gridCells()
{
    QFETCH(DockWidth, width);
    QFETCH(double, openWidth);
    QFETCH(double, contentWidth);
    QFETCH(double, cellWidth);
    QCOMPARE(Rules::contentWidth(openWidth), contentWidth);
    // Takes the content width from the table and not from the call above, so an error in one rule
    // does not show up as a failure of the other.
    QCOMPARE(Rules::cellWidth(contentWidth, UtilityDock::columns(width)), cellWidth);
}

// The rows walk down the order of precedence. Each new input set is a copy with the current winner
// switched off, so the next candidate must show; changing an early set therefore changes the rows
// derived from it.
void UtilityDockViewRulesTest::statusLine_data()
{
    QTest::addColumn<StatusInputs>("in");
    QTest::addColumn<QString>("expected");

    // Everything applies at once here, so the text that comes out shows what ranks first.
    StatusInputs all;
    all.playbackEnabled = all.focusEnabled = all.remindersEnabled = true;
    all.track = StatusInputs::Track{true, QStringLiteral("Night Drive")};
    all.focusRunning = true;
    all.focusRemaining = 600;
    all.focusLabel = QStringLiteral("10:00");
    all.remindersCompleted = 2;
    all.remindersRemaining = 3;
    all.keepLidClosedAwake = all.keepSystemAwake = true;
    QTest::newRow("playing wins") << all << QStringLiteral("Playing \u00B7 Night Drive");

    StatusInputs paused = all;
    paused.track->playing = false;
    QTest::newRow("paused player") << paused << QStringLiteral("Paused \u00B7 Night Drive");

    StatusInputs noPlayback = all;
    noPlayback.playbackEnabled = false;
    QTest::newRow("playback not enabled: focus") << noPlayback << QStringLiteral("Focus \u00B7 10:00");

    StatusInputs stopped = all;
    stopped.track.reset();
    QTest::newRow("no playable track: focus") << stopped << QStringLiteral("Focus \u00B7 10:00");

    // Starts from the set without a track, so playback stays out of the way. A paused timer still
    // outranks the reminders as long as it has time left.
    StatusInputs focusPaused = stopped;
    focusPaused.focusRunning = false;
    QTest::newRow("focus paused") << focusPaused << QStringLiteral("Focus paused \u00B7 10:00");

    StatusInputs reminders = focusPaused;
    // The timer is already paused; with no time remaining either, focus has nothing to show and
    // the reminders get their turn.
    reminders.focusRemaining = 0;
    QTest::newRow("reminders") << reminders << QStringLiteral("2 of 5 reminders complete today");

    // The total is completed plus remaining, so clearing the 2 completed turns "2 of 5" into "0 of
    // 3".
    StatusInputs noneDone = reminders;
    noneDone.remindersCompleted = 0;
    QTest::newRow("none completed yet") << noneDone << QStringLiteral("0 of 3 reminders complete today");

    // The noun follows the total: 0 + 1 = 1 gives "reminder" in the singular.
    StatusInputs single = noneDone;
    single.remindersRemaining = 1;
    QTest::newRow("a single reminder") << single << QStringLiteral("0 of 1 reminder complete today");

    // With a total of 0 the reminders line is skipped and does not read "0 of 0".
    StatusInputs nothingDue = reminders;
    nothingDue.remindersCompleted = nothingDue.remindersRemaining = 0;
    QTest::newRow("no reminders: lid mode") << nothingDue << QStringLiteral("Lid-closed agent mode active");

    // Keeping the system awake was already on in the row before, where the lid mode outranked it.
    StatusInputs awake = nothingDue;
    awake.keepLidClosedAwake = false;
    QTest::newRow("awake") << awake << QStringLiteral("Awake mode active");

    StatusInputs displayAwake = awake;
    displayAwake.keepSystemAwake = false;
    displayAwake.keepDisplayAwake = true;
    QTest::newRow("display awake") << displayAwake << QStringLiteral("Awake mode active");

    QTest::newRow("nothing applies") << StatusInputs() << QStringLiteral("Focus, finish, keep moving");

    // Despite the variable's name, all three kinds are disabled. Their track, timer and counts are
    // still filled in and must be ignored; the awake modes have no such switch and still count.
    StatusInputs focusDisabled = all;
    focusDisabled.playbackEnabled = focusDisabled.focusEnabled = focusDisabled.remindersEnabled = false;
    QTest::newRow("only enabled kinds count") << focusDisabled << QStringLiteral("Lid-closed agent mode active");
}

void UtilityDockViewRulesTest::statusLine()
{
    QFETCH(StatusInputs, in);
    QFETCH(QString, expected);
    QCOMPARE(Rules::statusLine(in), expected);
}

// The strip gets the open width less the same 78 as the grid. For one page the boundary is
// inclusive: 130 - 78 = 52 fits, 129 - 78 = 51 does not.
void UtilityDockViewRulesTest::tabStripOverflow_data()
{
    QTest::addColumn<double>("openWidth");
    QTest::addColumn<int>("pages");
    QTest::addColumn<bool>("overflows");
    QTest::newRow("seven pages fit 342 points") << 420.0 << 7 << false;
    QTest::newRow("eight pages do not") << 420.0 << 8 << true;
    QTest::newRow("one page, 52 points available") << 130.0 << 1 << false;
    QTest::newRow("one page, 51 points available") << 129.0 << 1 << true;
    QTest::newRow("a limit leaves almost nothing") << 10.0 << 1 << true;
}

void UtilityDockViewRulesTest::tabStripOverflow()
{
    QFETCH(double, openWidth);
    QFETCH(int, pages);
    QFETCH(bool, overflows);
    QCOMPARE(Rules::tabStripOverflows(openWidth, pages), overflows);
}

void UtilityDockViewRulesTest::tabScrollingAndMoving()
{
    const QList<QUuid> ids{QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()};
    // The scroll page first, then the selection, then the first page.
    QCOMPARE(Rules::tabPosition(ids, ids[2], ids[0]), 2);
    // Without a scroll page the selection decides. In the next check neither id is in the list, as
    // can happen after a page is removed, and the position falls back to 0.
    QCOMPARE(Rules::tabPosition(ids, std::nullopt, ids[1]), 1);
    QCOMPARE(Rules::tabPosition(ids, QUuid::createUuid(), QUuid::createUuid()), 0);

    // Arguments are position, step and page count. The result stays within 0 to count - 1 and does
    // not wrap round.
    QCOMPARE(Rules::shiftedTabPosition(0, -1, 3), 0);
    QCOMPARE(Rules::shiftedTabPosition(2, 1, 3), 2);
    QCOMPARE(Rules::shiftedTabPosition(1, 1, 3), 2);

    // Unlike the shift above, a move past either end gives no index at all instead of the nearest
    // one, so a caller can tell "stay" from "go". An unknown page gives none too, and the last
    // argument set to true turns off a move that would otherwise succeed.
    QCOMPARE(Rules::movedPageIndex(ids, ids[1], 1, false), std::optional<int>(2));
    QCOMPARE(Rules::movedPageIndex(ids, ids[2], 1, false), std::nullopt);
    QCOMPARE(Rules::movedPageIndex(ids, ids[0], -1, false), std::nullopt);
    QCOMPARE(Rules::movedPageIndex(ids, ids[1], 1, true), std::nullopt);
    QCOMPARE(Rules::movedPageIndex(ids, QUuid::createUuid(), 1, false), std::nullopt);
}

// A drag has to pass 28 points, not just reach them, and then moves one column in the direction of
// its sign. The number of rows is kept, and a size the kind does not offer gives no answer.
void UtilityDockViewRulesTest::widthDrag_data()
{
    QTest::addColumn<Tab>("kind");
    QTest::addColumn<WidgetSize>("size");
    QTest::addColumn<double>("translation");
    QTest::addColumn<std::optional<WidgetSize>>("asked");
    QTest::newRow("exactly 28 points: nothing") << Tab::Calendar << WidgetSize::Half << 28.0 << std::optional<WidgetSize>();
    QTest::newRow("29 points right: one column more") << Tab::Calendar << WidgetSize::Half << 29.0
                                                      << std::optional(WidgetSize::Full);
    // Distance beyond the threshold is not counted in columns: 400 points ask for the same size as
    // 29.
    QTest::newRow("a long drag still moves one column") << Tab::Power << WidgetSize::Half << 400.0
                                                        << std::optional(WidgetSize::Full);
    QTest::newRow("left on one column: no size") << Tab::Calendar << WidgetSize::Half << -40.0
                                                 << std::optional<WidgetSize>();
    // Two columns by two rows become one by two: the widget narrows but stays two rows high.
    QTest::newRow("left on two columns") << Tab::Calendar << WidgetSize::Tall << -40.0
                                         << std::optional(WidgetSize::Vertical);
    QTest::newRow("right on four columns") << Tab::MonthDots << WidgetSize::Wide4 << 40.0 << std::optional<WidgetSize>();
    QTest::newRow("right on tall4") << Tab::MonthDots << WidgetSize::Tall4 << 40.0 << std::optional<WidgetSize>();
    QTest::newRow("kind lacks three columns") << Tab::Calendar << WidgetSize::Full << 40.0 << std::optional<WidgetSize>();
    // Half power does widen to full in the row for 400 points, so the empty answer here comes from
    // the NaN and not from a size the kind lacks.
    QTest::newRow("not a number") << Tab::Power << WidgetSize::Half << qQNaN() << std::optional<WidgetSize>();
}

void UtilityDockViewRulesTest::widthDrag()
{
    QFETCH(Tab, kind);
    QFETCH(WidgetSize, size);
    QFETCH(double, translation);
    QFETCH(std::optional<WidgetSize>, asked);
    QCOMPARE(DockWidgetResizeHandle::widthDragEnded(widget(kind, size), translation), asked);
}

// Works like the width drag with a threshold of 24, also exclusive, and positive meaning down. The
// columns are kept while the rows change between one and two.
void UtilityDockViewRulesTest::heightDrag_data()
{
    QTest::addColumn<Tab>("kind");
    QTest::addColumn<WidgetSize>("size");
    QTest::addColumn<double>("translation");
    QTest::addColumn<std::optional<WidgetSize>>("asked");
    QTest::newRow("24 points: nothing") << Tab::Shelf << WidgetSize::Full << 24.0 << std::optional<WidgetSize>();
    QTest::newRow("25 down on a full shelf") << Tab::Shelf << WidgetSize::Full << 25.0 << std::optional(WidgetSize::Tall);
    QTest::newRow("25 up on a tall mirror") << Tab::Mirror << WidgetSize::Tall << -25.0 << std::optional(WidgetSize::Full);
    // At the bottom end this differs from the width drag, which answers nothing at its widest: the
    // widget's present size comes back, so a caller must cope with being asked for no change.
    QTest::newRow("down on a two-row widget asks its size again") << Tab::Shelf << WidgetSize::Tall << 25.0
                                                                  << std::optional(WidgetSize::Tall);
    QTest::newRow("power has no vertical") << Tab::Power << WidgetSize::Half << 40.0 << std::optional<WidgetSize>();
}

void UtilityDockViewRulesTest::heightDrag()
{
    QFETCH(Tab, kind);
    QFETCH(WidgetSize, size);
    QFETCH(double, translation);
    QFETCH(std::optional<WidgetSize>, asked);
    QCOMPARE(DockWidgetVerticalResizeHandle::heightDragEnded(widget(kind, size), translation), asked);
}

// A handle shows when the kind has at least one size to drag to in that direction, larger or
// smaller, with the other dimension kept.
void UtilityDockViewRulesTest::handlesShown_data()
{
    QTest::addColumn<Tab>("kind");
    QTest::addColumn<WidgetSize>("size");
    QTest::addColumn<bool>("width");
    QTest::addColumn<bool>("height");
    QTest::newRow("half power: wider exists") << Tab::Power << WidgetSize::Half << true << false;
    QTest::newRow("vertical calendar: tall exists") << Tab::Calendar << WidgetSize::Vertical << true << true;
    // With two rows kept, narrower would be vertical and wider would be tall3. The kind has
    // neither, so only the height handle remains.
    QTest::newRow("tall charging: neither vertical nor tall3") << Tab::Charging << WidgetSize::Tall << false << true;
    QTest::newRow("full playback can shrink") << Tab::Playback << WidgetSize::Full << true << true;
    QTest::newRow("tall playback") << Tab::Playback << WidgetSize::Tall << false << true;
    QTest::newRow("half playback has no vertical") << Tab::Playback << WidgetSize::Half << true << false;
}

void UtilityDockViewRulesTest::handlesShown()
{
    QFETCH(Tab, kind);
    QFETCH(WidgetSize, size);
    QFETCH(bool, width);
    QFETCH(bool, height);
    QCOMPARE(DockWidgetResizeHandle::canResize(widget(kind, size)), width);
    QCOMPARE(DockWidgetVerticalResizeHandle::shown(widget(kind, size)), height);
}

// Labels give columns before rows. One column reads Small or Tall; from two columns on, one row
// reads Wide and two rows Large.
void UtilityDockViewRulesTest::sizeMenu_data()
{
    QTest::addColumn<WidgetSize>("size");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("symbol");
    QTest::newRow("half") << WidgetSize::Half << QStringLiteral("Small \u00B7 1\u00D71") << QStringLiteral("square");
    QTest::newRow("vertical") << WidgetSize::Vertical << QStringLiteral("Tall \u00B7 1\u00D72")
                              << QStringLiteral("rectangle.portrait");
    QTest::newRow("full") << WidgetSize::Full << QStringLiteral("Wide \u00B7 2\u00D71") << QStringLiteral("rectangle");
    QTest::newRow("tall") << WidgetSize::Tall << QStringLiteral("Large \u00B7 2\u00D72") << QStringLiteral("square");
    QTest::newRow("wide3") << WidgetSize::Wide3 << QStringLiteral("Wide \u00B7 3\u00D71") << QStringLiteral("rectangle");
    // The square stands for every two-row size from two columns up, so 3 by 2 and 4 by 2 share it
    // although they are not square.
    QTest::newRow("tall3") << WidgetSize::Tall3 << QStringLiteral("Large \u00B7 3\u00D72") << QStringLiteral("square");
    QTest::newRow("wide4") << WidgetSize::Wide4 << QStringLiteral("Wide \u00B7 4\u00D71") << QStringLiteral("rectangle");
    QTest::newRow("tall4") << WidgetSize::Tall4 << QStringLiteral("Large \u00B7 4\u00D72") << QStringLiteral("square");
}

void UtilityDockViewRulesTest::sizeMenu()
{
    QFETCH(WidgetSize, size);
    QFETCH(QString, label);
    QFETCH(QString, symbol);
    QCOMPARE(Rules::sizeMenuLabel(size), label);
    QCOMPARE(Rules::sizeMenuSymbol(size), symbol);
}

// The column count is looked at first: vertical has two rows but stays small. From two columns on,
// one row gives medium and two rows give large. The plain literals fit the QString column because
// Qt Test stores them as QString.
void UtilityDockViewRulesTest::playbackPresentation_data()
{
    QTest::addColumn<WidgetSize>("size");
    QTest::addColumn<QString>("presentation");
    QTest::newRow("half") << WidgetSize::Half << "small";
    QTest::newRow("vertical") << WidgetSize::Vertical << "small";
    QTest::newRow("full") << WidgetSize::Full << "medium";
    QTest::newRow("wide3") << WidgetSize::Wide3 << "medium";
    QTest::newRow("wide4") << WidgetSize::Wide4 << "medium";
    QTest::newRow("tall") << WidgetSize::Tall << "large";
    QTest::newRow("tall3") << WidgetSize::Tall3 << "large";
    QTest::newRow("tall4") << WidgetSize::Tall4 << "large";
}

void UtilityDockViewRulesTest::playbackPresentation()
{
    QFETCH(WidgetSize, size);
    QFETCH(QString, presentation);
    QCOMPARE(Rules::playbackPresentation(size), presentation);
}

// The body column joins source and name, as in "dock DockFocusPanel". The last two columns name
// one property to check; an empty name means the row checks only which body is chosen.
void UtilityDockViewRulesTest::contentDispatch_data()
{
    QTest::addColumn<Tab>("kind");
    QTest::addColumn<WidgetSize>("size");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    const auto dock = [](const QString& n) { return "dock " + n; };
    QTest::newRow("focus tall: the panel") << Tab::Focus << WidgetSize::Tall << dock("DockFocusPanel") << "" << QVariant();
    QTest::newRow("focus half: compact") << Tab::Focus << WidgetSize::Half << dock("CompactFocusWidget") << ""
                                         << QVariant();
    QTest::newRow("focus full: compact") << Tab::Focus << WidgetSize::Full << dock("CompactFocusWidget") << ""
                                         << QVariant();
    QTest::newRow("power at any size") << Tab::Power << WidgetSize::Wide3 << dock("PowerGridWidget") << "" << QVariant();
    QTest::newRow("charging") << Tab::Charging << WidgetSize::Full << dock("DockBatteryWidget") << "" << QVariant();
    QTest::newRow("calendar in cyan") << Tab::Calendar << WidgetSize::Half << "registered calendar" << "accent"
                                      << QVariant(Rules::cyan);
    QTest::newRow("shelf in lime") << Tab::Shelf << WidgetSize::Half << "registered shelf" << "accent"
                                   << QVariant(Rules::lime);
    QTest::newRow("month dots") << Tab::MonthDots << WidgetSize::Full << "registered monthDots" << "mode"
                                << QVariant("month");
    // The property must be set to false explicitly: a missing one reads as an invalid QVariant,
    // which does not equal QVariant(false).
    QTest::newRow("dots never compact") << Tab::YearDots << WidgetSize::Full << "registered yearDots"
                                        << "compactPreview" << QVariant(false);
    // QColor compares its 16-bit channels exactly, so the fractions matter: 0.69 is stored as
    // 45219, while the nearest 8-bit value, 176, would become 45232 and not match.
    QTest::newRow("dots keep their own lime") << Tab::YearDots << WidgetSize::Full << "registered yearDots" << "lime"
                                              << QVariant(QColor::fromRgbF(0.69f, 0.97f, 0.26f));
    QTest::newRow("claude usage") << Tab::ClaudeUsage << WidgetSize::Half << "registered claudeUsage" << "provider"
                                  << QVariant("claude");
    QTest::newRow("the older agent kind shows Codex") << Tab::AgentUsage << WidgetSize::Full
                                                      << "registered agentUsage" << "provider" << QVariant("codex");
    // These kinds have no body, and for them the name is not compared, only the source.
    QTest::newRow("sizing: empty body") << Tab::Sizing << WidgetSize::Half << "none" << "" << QVariant();
    QTest::newRow("retired kind: empty body") << Tab::SystemHUD << WidgetSize::Half << "none" << "" << QVariant();
}

void UtilityDockViewRulesTest::contentDispatch()
{
    QFETCH(Tab, kind);
    QFETCH(WidgetSize, size);
    QFETCH(QString, body);
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    const Rules::WidgetBody b = Rules::widgetBody(kind, size);
    // Flattens source and name into one string, so a failed comparison prints both at once.
    const QString source = b.source == Rules::WidgetBody::Source::Dock         ? "dock " + b.name
                           : b.source == Rules::WidgetBody::Source::Registered ? "registered " + b.name
                                                                               : QStringLiteral("none");
    QCOMPARE(source, body);
    if (!property.isEmpty())
        QCOMPARE(b.properties.value(property), value);
}

// Cells are points of column and row, listed row by row.
void UtilityDockViewRulesTest::freeDropCells()
{
    // A tall widget on the left of a two-column grid: the right column stays free.
    const QList<Widget> widgets{widget(Tab::Calendar, WidgetSize::Vertical)};
    const auto placed = UtilityDockLayout::placements(widgets, 2);
    // The list is exact, so no extra row may be offered below the two in use. Its parentheses are
    // needed because the macro would otherwise split its arguments at the commas inside the
    // braces.
    QCOMPARE(Rules::freeDropCells(placed, 2), (QList<QPoint>{{1, 0}, {1, 1}}));
    QCOMPARE(Rules::usedRows(placed), 2);
}

// The rules are called without any window, so a core application without a GUI is enough. The moc
// include has to follow because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(UtilityDockViewRulesTest)
#include "UtilityDockViewRulesTest.moc"
