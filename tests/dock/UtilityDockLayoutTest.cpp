/*
 * Pins the grid arithmetic behind the dock: which cell each widget gets, whether a list fits one
 * tab, how it splits into pages, and the heights and rectangles that follow. Nearly every test is
 * a table whose rows go straight into a function of UtilityDockLayout, with no dock state to set
 * up. The last table covers the width that UtilityDockState proposes for a list of widgets.
 */
#include "DockFixtures.h"

#include <QTest>

using namespace UtilityDockLayout;

namespace {
// "column,row" of each placement, in order.
QStringList cells(const Placements& placed)
{
    // The result follows the order of the widgets passed in and not the reading order of the grid,
    // which is why an expected list can start with 1,0.
    QStringList out;
    for (const GridPlacement& p : placed)
        out << QStringLiteral("%1,%2").arg(p.column).arg(p.row);
    return out;
}

// One kind serves for all, since the tables vary only size and stored cell. In columns by rows,
// Half is 1 by 1, Full 2 by 1, Vertical 1 by 2 and Tall 2 by 2.
Widget w(WidgetSize size, std::optional<int> column = {}, std::optional<int> row = {})
{
    return widget(Tab::MonthDots, size, column, row);
}
} // namespace

class UtilityDockLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void placements_data();
    void placements();
    void placementsKeepWidgetsAsGiven();
    void fitsSingleTab_data();
    void fitsSingleTab();
    void gridPages_data();
    void gridPages();
    void heights_data();
    void heights();
    void cellHeight_data();
    void cellHeight();
    void gridFrame_data();
    void gridFrame();
    void proposedWidth_data();
    void proposedWidth();
};

void UtilityDockLayoutTest::placements_data()
{
    using S = WidgetSize;
    QTest::addColumn<QList<Widget>>("widgets");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("expected");
    // Column counts are brought into the range 2 to 4: one column is treated as two here, and
    // seven as four in the next row.
    QTest::newRow("one column lays out on two") << halves(3) << 1 << QStringList{"0,0", "1,0", "0,1"};
    QTest::newRow("seven columns lay out on four") << halves(5) << 7 << QStringList{"0,0", "1,0", "2,0", "3,0", "0,1"};
    // First fit has no lower limit and goes on into row 2; keeping to two rows is left to
    // fitsSingleTab() and gridPages().
    QTest::newRow("fifth half on two columns goes to row 2")
        << halves(5) << 2 << QStringList{"0,0", "1,0", "0,1", "1,1", "0,2"};
    // The loser of a clash isn't dropped. It goes to the first free cell, here 0,0.
    QTest::newRow("same stored cell: the first keeps it")
        << QList<Widget>{w(S::Half, 1, 1), w(S::Half, 1, 1)} << 2 << QStringList{"1,1", "0,0"};
    // The second widget claims 0,0 before the first is placed, so the first moves on to 1,0
    // although it leads the list.
    QTest::newRow("stored cells go before first fit")
        << QList<Widget>{w(S::Half), w(S::Half, 0, 0)} << 2 << QStringList{"1,0", "0,0"};
    QTest::newRow("tall stored in row 1 would reach row 3")
        << QList<Widget>{w(S::Half), w(S::Tall, 0, 1)} << 2 << QStringList{"0,0", "0,1"};
    QTest::newRow("negative column ignored") << QList<Widget>{w(S::Half, -1, 0)} << 2 << QStringList{"0,0"};
    QTest::newRow("cell crossing the right edge ignored")
        << QList<Widget>{w(S::Half), w(S::Full, 1, 0)} << 3 << QStringList{"0,0", "1,0"};
    QTest::newRow("column without row is no stored cell")
        << QList<Widget>{w(S::Half), w(S::Half, 1, std::nullopt)} << 2 << QStringList{"0,0", "1,0"};
    // A span wider than the grid is cut to the columns available, so Wide4 fills row 0 and the
    // half starts row 1.
    QTest::newRow("wide4 spans the three columns there are")
        << QList<Widget>{w(S::Wide4), w(S::Half)} << 3 << QStringList{"0,0", "0,1"};
    // The vertical widget blocks column 1 in rows 0 and 1, so Full finds no two free neighbours
    // before row 2. The half is searched for from the top again and lands at 0,0.
    QTest::newRow("first fit fills holes left of a stored cell")
        << QList<Widget>{w(S::Vertical, 1, 0), w(S::Full), w(S::Half)} << 3 << QStringList{"1,0", "0,2", "0,0"};
    QTest::newRow("empty list") << QList<Widget>{} << 2 << QStringList{};
}

void UtilityDockLayoutTest::placements()
{
    QFETCH(QList<Widget>, widgets);
    QFETCH(int, columns);
    // QTEST compares the value with the named column of the current row.
    QTEST(cells(UtilityDockLayout::placements(widgets, columns)), "expected");
}

void UtilityDockLayoutTest::placementsKeepWidgetsAsGiven()
{
    // Cell 3,3 lies outside two columns, so it can't be used. The placement must still return the
    // widget with that cell intact, because the position goes into the placement and not into the
    // widget.
    const QList<Widget> widgets{w(WidgetSize::Half, 3, 3), w(WidgetSize::Tall)};
    const Placements placed = UtilityDockLayout::placements(widgets, 2);
    QCOMPARE(placed.size(), 2);
    QCOMPARE(placed[0].widget, widgets[0]);
    QCOMPARE(placed[0].id(), widgets[0].id);
    QCOMPARE(placed[1].widget, widgets[1]);
}

void UtilityDockLayoutTest::fitsSingleTab_data()
{
    using S = WidgetSize;
    QTest::addColumn<QList<Widget>>("widgets");
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("fits");
    QTest::newRow("empty") << QList<Widget>{} << 2 << true;
    // Two columns by two rows give four cells, so a fifth half is one too many.
    QTest::newRow("four halves on two") << halves(4) << 2 << true;
    QTest::newRow("five halves on two") << halves(5) << 2 << false;
    // Spans aren't cut here as they are in placements(): a widget wider than the dock doesn't fit.
    QTest::newRow("wide4 on two columns") << QList<Widget>{w(S::Wide4)} << 2 << false;
    QTest::newRow("wide4 on four columns") << QList<Widget>{w(S::Wide4)} << 4 << true;
    QTest::newRow("wide3 against one column given") << QList<Widget>{w(S::Wide3)} << 1 << false;
    QTest::newRow("stored cell kept") << QList<Widget>{w(S::Half), w(S::Half, 1, 1)} << 2 << true;
    // There is room for both, but this check doesn't move a widget whose stored cell is taken;
    // placements() would.
    QTest::newRow("stored cell taken by an earlier cell")
        << QList<Widget>{w(S::Half, 0, 0), w(S::Half, 0, 0)} << 2 << false;
    // Row 2 would be a third row. The stored cell counts as it is, even though the page is
    // otherwise empty.
    QTest::newRow("stored cell out of the two rows") << QList<Widget>{w(S::Half, 0, 2)} << 2 << false;
    // Tall covers columns 0 and 1 in both rows, and the halves stack in column 2: 4 + 2 = 6 cells,
    // all of them used.
    QTest::newRow("tall beside two halves on three") << QList<Widget>{w(S::Tall), w(S::Half), w(S::Half)} << 3
                                                     << true;
}

void UtilityDockLayoutTest::fitsSingleTab()
{
    QFETCH(QList<Widget>, widgets);
    QFETCH(int, columns);
    QTEST(UtilityDockLayout::fitsSingleTab(widgets, columns), "fits");
}

void UtilityDockLayoutTest::gridPages_data()
{
    using S = WidgetSize;
    QTest::addColumn<QList<Widget>>("widgets");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("maxRows");
    QTest::addColumn<QList<int>>("sizes");
    // An empty list still gives one page, so a caller has a page to work with.
    QTest::newRow("empty list gives one empty page") << QList<Widget>{} << 2 << 2 << QList<int>{0};
    QTest::newRow("five halves on two columns") << halves(5) << 2 << 2 << QList<int>{4, 1};
    // Row limits below 2 are raised to 2; with two columns that makes four halves a page.
    QTest::newRow("row limit 0 counts as 2") << halves(5) << 2 << 0 << QList<int>{4, 1};
    QTest::newRow("row limit 1 counts as 2") << halves(9) << 2 << 1 << QList<int>{4, 4, 1};
    QTest::newRow("row limit 3") << halves(7) << 2 << 3 << QList<int>{6, 1};
    // The tall widget doesn't fit beside the first half and opens page two, which it fills. The
    // later halves go to page three, although page one still has three free cells.
    QTest::newRow("no backtracking into holes")
        << QList<Widget>{w(S::Half), w(S::Tall), w(S::Half), w(S::Half)} << 2 << 2 << QList<int>{1, 1, 2};
    // Two halves with the same stored cell share a page, so a clash alone doesn't start a new one,
    // while fitsSingleTab() refuses the same pair.
    QTest::newRow("a tall widget after a full row starts a page")
        << QList<Widget>{w(S::Half, 0, 0), w(S::Half, 0, 0), w(S::Tall)} << 2 << 2 << QList<int>{2, 1};
}

void UtilityDockLayoutTest::gridPages()
{
    QFETCH(QList<Widget>, widgets);
    QFETCH(int, columns);
    QFETCH(int, maxRows);
    const QList<QList<Widget>> pages = UtilityDockLayout::gridPages(widgets, columns, maxRows);
    QList<int> sizes;
    // Joining the pages again must give the input, which proves that splitting loses, repeats and
    // reorders nothing.
    QList<Widget> joined;
    for (const auto& p : pages) {
        sizes << int(p.size());
        joined << p;
    }
    QTEST(sizes, "sizes");
    QCOMPARE(joined, widgets);
}

void UtilityDockLayoutTest::heights_data()
{
    QTest::addColumn<QList<Widget>>("widgets");
    QTest::addColumn<double>("maxHeight");
    QTest::addColumn<double>("gridHeight");
    QTest::addColumn<double>("expanded");
    // An empty grid still gets a height of 76. In these rows the expanded height is the grid plus
    // 192, so 76 + 192 = 268.
    QTest::newRow("empty page") << QList<Widget>{} << 2000.0 << 76.0 << 268.0;
    QTest::newRow("empty page, low limit") << QList<Widget>{} << 200.0 << 76.0 << 200.0;
    QTest::newRow("one row") << halves(2) << 2000.0 << 166.0 << 358.0;
    // Two rows of 166 with a gap of 10 make 342, and the tall widget below spans the same.
    QTest::newRow("two rows") << halves(3) << 2000.0 << 342.0 << 534.0;
    QTest::newRow("one tall") << QList<Widget>{w(WidgetSize::Tall)} << 2000.0 << 342.0 << 534.0;
    // The grid is 3 × 166 + 2 × 10 = 518. Adding 192 gives 710, which the limit cuts to 600; the
    // grid height itself isn't limited.
    QTest::newRow("three rows, limited") << halves(5) << 600.0 << 518.0 << 600.0;
}

void UtilityDockLayoutTest::heights()
{
    QFETCH(QList<Widget>, widgets);
    QFETCH(double, maxHeight);
    const Placements placed = UtilityDockLayout::placements(widgets, 2);
    QTEST(UtilityDockLayout::gridHeight(placed, gridCellHeight), "gridHeight");
    QTEST(UtilityDockLayout::expandedHeight(32, page("P", widgets), 2, maxHeight), "expanded");
}

void UtilityDockLayoutTest::cellHeight_data()
{
    QTest::addColumn<double>("available");
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("expected");
    // The space would allow (1000 - 192 - 10) / 2 = 399 for each row, so the cap of 166 applies.
    QTest::newRow("capped") << 1000.0 << 2 << 166.0;
    // 400 - 192 leaves 208; less one gap of 10 and shared by two rows, that is 99.
    QTest::newRow("shrunk to fit") << 400.0 << 2 << 99.0;
    // The space left is negative, and the result is held at 1 so that a cell never gets a zero or
    // negative height.
    QTest::newRow("below the chrome") << 150.0 << 2 << 1.0;
    // Taking zero rows as one avoids a division by zero: 300 - 192 = 108.
    QTest::newRow("zero rows count as one") << 300.0 << 0 << 108.0;
}

void UtilityDockLayoutTest::cellHeight()
{
    QFETCH(double, available);
    QFETCH(int, rows);
    QTEST(UtilityDockLayout::cellHeight(available, 32, rows), "expected");
}

void UtilityDockLayoutTest::gridFrame_data()
{
    QTest::addColumn<WidgetSize>("size");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<double>("contentWidth");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QRectF>("expected");
    // The gap is taken off before the width is shared: (350 - 10) / 2 = 170.
    QTest::newRow("half at the origin") << WidgetSize::Half << 0 << 0 << 350.0 << 2 << QRectF(0, 0, 170, 100);
    // Cells are (320 - 20) / 3 = 100 wide, so column 1 starts at 110. A span includes the gap
    // inside it: 100 + 10 + 100 = 210.
    QTest::newRow("tall in column 1 of three") << WidgetSize::Tall << 1 << 0 << 320.0 << 3 << QRectF(110, 0, 210, 210);
    QTest::newRow("wide4 on two columns spans two") << WidgetSize::Wide4 << 0 << 1 << 350.0 << 2
                                                    << QRectF(0, 110, 350, 100);
    // With no width to share, cells are 1 wide: column 1 starts at 1 + 10 = 11 and two columns
    // measure 12. The frame runs past the grid's right edge, since the position is used as given.
    QTest::newRow("no content width: cells of 1") << WidgetSize::Full << 1 << 0 << 0.0 << 2 << QRectF(11, 0, 12, 100);
    // Nine columns count as four: (430 - 30) / 4 = 100, and column 3 starts at 3 × 110 = 330.
    QTest::newRow("column count clamped to 4") << WidgetSize::Half << 3 << 0 << 430.0 << 9 << QRectF(330, 0, 100, 100);
}

void UtilityDockLayoutTest::gridFrame()
{
    QFETCH(WidgetSize, size);
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(double, contentWidth);
    QFETCH(int, columns);
    // Built by hand, so the frame is checked without relying on placements().
    const GridPlacement p{w(size), column, row};
    QTEST(UtilityDockLayout::gridFrame(p, contentWidth, columns, 100), "expected");
}

void UtilityDockLayoutTest::proposedWidth_data()
{
    using S = WidgetSize;
    QTest::addColumn<QList<Widget>>("widgets");
    QTest::addColumn<DockWidth>("current");
    QTest::addColumn<DockWidth>("expected");
    // The widgets are counted side by side: three halves ask for three columns, although two
    // columns with two rows could hold them.
    QTest::newRow("three halves widen a standard dock") << halves(3) << DockWidth::Standard << DockWidth::Wide;
    QTest::newRow("two halves keep it") << halves(2) << DockWidth::Standard << DockWidth::Standard;
    // The current width is the lower bound, so adding widgets can widen a dock but not narrow it.
    QTest::newRow("never narrower than now") << halves(1) << DockWidth::ExtraWide << DockWidth::ExtraWide;
    // Two columns for Full and two for Tall make four.
    QTest::newRow("four columns side by side") << QList<Widget>{w(S::Full), w(S::Tall)} << DockWidth::Standard
                                               << DockWidth::ExtraWide;
    QTest::newRow("four halves") << halves(4) << DockWidth::Standard << DockWidth::ExtraWide;
    QTest::newRow("a wide3 alone") << QList<Widget>{w(S::Wide3)} << DockWidth::Standard << DockWidth::Wide;
    QTest::newRow("empty") << QList<Widget>{} << DockWidth::Wide << DockWidth::Wide;
}

void UtilityDockLayoutTest::proposedWidth()
{
    QFETCH(QList<Widget>, widgets);
    QFETCH(DockWidth, current);
    QTEST(UtilityDockState::proposedWidth(widgets, current), "expected");
}

QTEST_GUILESS_MAIN(UtilityDockLayoutTest)
#include "UtilityDockLayoutTest.moc"
