// The studio's preview geometry and page layout.

#include "DisplayInfo.h"
#include "DockFixtures.h"
#include "DockStudioGeometry.h"

#include "Appearance.h"

#include <QTest>

namespace Geometry = DockStudioGeometry;

// Lets both types, and lists of DisplayInfo, travel through addColumn and QFETCH, which store
// values by meta-type.
Q_DECLARE_METATYPE(Appearance)
Q_DECLARE_METATYPE(DisplayInfo)

class DockStudioGeometryTest : public QObject {
    Q_OBJECT
private slots:
    void durevSize_data();
    void durevSize();
    void limits_data();
    void limits();
    void stageHeightHasAFloor();
    void layoutChoice_data();
    void layoutChoice();
    void previewColumnWidth_data();
    void previewColumnWidth();
    void stageScale_data();
    void stageScale();
    void libraryColumns_data();
    void libraryColumns();
};

namespace {
// Builds a display with its origin at 0,0. A notch is centred on the top edge: 200 wide on a 1512
// screen starts at x = (1512 - 200) / 2 = 656. Without a notch, durev keeps its default and the
// notch argument is ignored.
DisplayInfo display(const QString& id, bool notched, QSizeF screen, QSizeF notch = {})
{
    DisplayInfo d;
    d.id = id;
    d.notched = notched;
    d.screen.frame = QRectF(QPointF(0, 0), screen);
    if (notched)
        d.durev = QRectF(QPointF((screen.width() - notch.width()) / 2, 0), notch);
    return d;
}

// An empty optional leaves that dimension unset, which is how the rows ask for the default size.
Appearance draft(std::optional<double> width, std::optional<double> height)
{
    Appearance a;
    a.simulatedWidth = width;
    a.simulatedHeight = height;
    return a;
}
} // namespace

void DockStudioGeometryTest::durevSize_data()
{
    QTest::addColumn<QList<DisplayInfo>>("displays");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<Appearance>("draft");
    QTest::addColumn<QSizeF>("expected");
    const QList<DisplayInfo> notched{display("A", true, {1512, 982}, {200, 38})};
    const QList<DisplayInfo> plain{display("B", false, {1920, 1080})};
    // The draft asks for 500 × 5, but a measured notch wins over it and is not clamped either.
    QTest::newRow("a measured notch, unclamped") << notched << "A" << draft(500, 5) << QSizeF(200, 38);
    QTest::newRow("no selected display, no virtual size") << notched << "gone" << draft({}, {}) << QSizeF(185, 32);
    // Width is held to 80–300 and height to 12–50: here 500 becomes 300 and 5 becomes 12, and the
    // next row meets the other two ends.
    QTest::newRow("no notch: the draft's size clamped") << plain << "B" << draft(500, 5) << QSizeF(300, 12);
    QTest::newRow("clamped from below") << plain << "B" << draft(10, 90) << QSizeF(80, 50);
    // Infinity would clamp to 50 if it were treated as a large number; the default 32 shows that
    // finiteness is tested before the range.
    QTest::newRow("not finite falls back") << plain << "B" << draft(qQNaN(), qInf()) << QSizeF(185, 32);
}

void DockStudioGeometryTest::durevSize()
{
    QFETCH(QList<DisplayInfo>, displays);
    QFETCH(QString, selected);
    QFETCH(Appearance, draft);
    QFETCH(QSizeF, expected);
    QCOMPARE(Geometry::durevSize(displays, selected, draft), expected);
}

void DockStudioGeometryTest::limits_data()
{
    QTest::addColumn<QSizeF>("notch");
    QTest::addColumn<QSizeF>("screen"); // empty: no selected display
    QTest::addColumn<double>("base");
    QTest::addColumn<double>("heightLimit");
    QTest::addColumn<double>("widthLimit");
    QTest::addColumn<double>("stage");
    QTest::addColumn<QList<double>>("dockWidths"); // standard, wide, extra wide
    // The three dock widths step by 125 from the base: 430, 555, 680. The stage is the width limit
    // and 36 more, 680 + 36 = 716.
    QTest::newRow("a 200 × 38 notch on a 1512 × 982 screen")
        << QSizeF(200, 38) << QSizeF(1512, 982) << 430.0 << 726.0 << 680.0 << 716.0 << QList<double>{430, 555, 680};
    QTest::newRow("no selected display") << QSizeF(185, 32) << QSizeF() << 420.0 << 720.0 << 670.0 << 706.0
                                         << QList<double>{420, 545, 670};
    // Extra wide would be 420 + 250 = 670 but is cut to the limit of 564, which is 36 under the
    // screen's 600. The stage then takes the full 600. The height limit is 48 under the screen's
    // 700.
    QTest::newRow("a small screen bounds both limits")
        << QSizeF(185, 32) << QSizeF(600, 700) << 420.0 << 652.0 << 564.0 << 600.0 << QList<double>{420, 545, 564};
    QTest::newRow("a narrow notch keeps the 390 floor")
        << QSizeF(80, 12) << QSizeF(2560, 1440) << 390.0 << 720.0 << 640.0 << 676.0 << QList<double>{390, 515, 640};
}

void DockStudioGeometryTest::limits()
{
    QFETCH(QSizeF, notch);
    QFETCH(QSizeF, screen);
    QFETCH(double, base);
    QFETCH(double, heightLimit);
    QFETCH(double, widthLimit);
    QFETCH(double, stage);
    QFETCH(QList<double>, dockWidths);
    // A default QSizeF is -1 × -1 and so counts as empty, which turns the row without a display
    // into nullopt.
    const std::optional<QSizeF> s = screen.isEmpty() ? std::nullopt : std::optional<QSizeF>(screen);
    QCOMPARE(Geometry::baseWidth(notch.width()), base);
    QCOMPARE(Geometry::liveHeightLimit(notch, s), heightLimit);
    QCOMPARE(Geometry::liveWidthLimit(notch.width(), s), widthLimit);
    QCOMPARE(Geometry::stageWidth(notch.width(), widthLimit), stage);
    QList<double> widths;
    // The list is compared in order, so allDockWidths has to run from standard to extra wide as
    // the column does.
    for (const DockWidth w : UtilityDock::allDockWidths())
        widths << Geometry::currentDockWidth(notch.width(), w, widthLimit);
    QCOMPARE(widths, dockWidths);
}

void DockStudioGeometryTest::stageHeightHasAFloor()
{
    const Page empty = page("Empty");
    // A short cap keeps the dock short; the stage still has its floor.
    QCOMPARE(Geometry::previewStageHeight(32, empty, DockWidth::Standard, 200), 340.0);
    // A full page: the dock's open height and 54 points of stage around it.
    const Page full = page("Full", halves(4));
    // Two is the column count of the standard width. Taking the height from the layout code keeps
    // this test free of row heights.
    const double open = UtilityDockLayout::expandedHeight(32, full, 2, 720);
    // Guards the next check: below the floor, 340 would be returned whatever the sum was.
    QVERIFY(open + 54 > 340);
    QCOMPARE(Geometry::previewStageHeight(32, full, DockWidth::Standard, 720), open + 54);
    // The column count follows the dock width: the same page is shorter on four columns.
    QVERIFY(Geometry::previewStageHeight(32, full, DockWidth::ExtraWide, 720) <
            Geometry::previewStageHeight(32, full, DockWidth::Standard, 720));
}

void DockStudioGeometryTest::layoutChoice_data()
{
    QTest::addColumn<QSizeF>("available");
    QTest::addColumn<bool>("wide");
    // Both bounds are inclusive, and the next two rows show that one point less on either side is
    // enough to lose the wide layout.
    QTest::newRow("900 × 520") << QSizeF(900, 520) << true;
    QTest::newRow("899 wide") << QSizeF(899, 520) << false;
    QTest::newRow("519 high") << QSizeF(900, 519) << false;
    QTest::newRow("a large window") << QSizeF(2000, 1200) << true;
}

void DockStudioGeometryTest::layoutChoice()
{
    QFETCH(QSizeF, available);
    QFETCH(bool, wide);
    QCOMPARE(Geometry::wideLayout(available), wide);
}

void DockStudioGeometryTest::previewColumnWidth_data()
{
    QTest::addColumn<double>("available");
    QTest::addColumn<double>("stage");
    QTest::addColumn<double>("expected");
    // The stage would like 706 + 20 = 726, but 900 less the editor's 340 and 62 more leaves 498.
    QTest::newRow("narrow window: the editor keeps 340") << 900.0 << 706.0 << 498.0;
    QTest::newRow("roomy: the stage and 20") << 1300.0 << 706.0 << 726.0;
    // The stage wants 1120. The cap decides instead of the window: 1400 less the editor's 340 and
    // 14 more leaves 1046.
    QTest::newRow("2000 wide: content capped at 1400") << 2000.0 << 1100.0 << 1046.0;
}

void DockStudioGeometryTest::previewColumnWidth()
{
    QFETCH(double, available);
    QFETCH(double, stage);
    QFETCH(double, expected);
    QCOMPARE(Geometry::previewColumnWidth(available, stage), expected);
}

void DockStudioGeometryTest::stageScale_data()
{
    QTest::addColumn<QSizeF>("column");
    QTest::addColumn<QSizeF>("stage");
    QTest::addColumn<double>("expected");
    QTest::newRow("larger column: never enlarged") << QSizeF(2000, 2000) << QSizeF(700, 500) << 1.0;
    QTest::newRow("narrower column") << QSizeF(350, 2000) << QSizeF(700, 500) << 0.5;
    QTest::newRow("shorter column") << QSizeF(700, 250) << QSizeF(700, 500) << 0.5;
    // The ratios are 560 / 700 = 0.8 and 250 / 500 = 0.5; using the smaller keeps the whole stage
    // in view.
    QTest::newRow("both: the smaller ratio") << QSizeF(560, 250) << QSizeF(700, 500) << 0.5;
    // A stage without size must not be divided by; it counts as fitting.
    QTest::newRow("an empty stage") << QSizeF(100, 100) << QSizeF(0, 0) << 1.0;
    // A width of -10 would give a negative ratio and mirror the stage, so the scale stops at 0.
    QTest::newRow("a collapsed column") << QSizeF(-10, 100) << QSizeF(700, 500) << 0.0;
}

void DockStudioGeometryTest::stageScale()
{
    QFETCH(QSizeF, column);
    QFETCH(QSizeF, stage);
    QFETCH(double, expected);
    QCOMPARE(Geometry::stageScale(column, stage), expected);
}

void DockStudioGeometryTest::libraryColumns_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("columns");
    // Never zero columns, however little room there is.
    QTest::newRow("narrower than one tile") << 100.0 << 1;
    QTest::newRow("just under two") << 338.9 << 1;
    // The numbers fit tiles of 165 with gaps of 9: 2 × 165 + 9 = 339, and three tiles with two
    // gaps make 513.
    QTest::newRow("two minimum tiles and their gap") << 339.0 << 2;
    QTest::newRow("three") << 513.0 << 3;
}

void DockStudioGeometryTest::libraryColumns()
{
    QFETCH(double, width);
    QFETCH(int, columns);
    QCOMPARE(Geometry::libraryColumns(width), columns);
}

QTEST_GUILESS_MAIN(DockStudioGeometryTest)
#include "DockStudioGeometryTest.moc"
