/*
 * Checks the outlines that FigmaVectorData returns by design id, and the text parser that builds
 * such outlines. Three of the tests take their rows from one expectedAssets table through
 * addDesignRows, then look the asset up by id and probe its path for size, coverage or mirror
 * symmetry. The others compare the set and order of ids with FigmaVectorArtwork, confirm that some
 * ids have no asset, and feed small texts to the parser. The order of expectedAssets matters as
 * well as its content, because the catalog order is compared with it.
 */
#include "FigmaVectorArtwork.h"
#include "FigmaVectorData.h"

#include <QTest>

// Assets are compared with the artboard table by id; the test's own copy of
// the table is the point, so a regenerated outline cannot move its artboard.
class FigmaVectorDataTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds these slots by name: a slot ending in _data fills the rows for the slot with
    // the same name without that ending, so the two must be renamed together.
    void outlineFitsItsArtboard_data();
    void outlineFitsItsArtboard();
    void outlineHangsFromTheTopEdge_data();
    void outlineHangsFromTheTopEdge();
    void symmetricSubjectsAreMirrored_data();
    void symmetricSubjectsAreMirrored();
    void designsWithoutOutlineHaveNoAsset_data();
    void designsWithoutOutlineHaveNoAsset();
    void assetsFollowTheCatalogOrder();
    void parserReadsCommands();
    void parserRejectsMalformedText_data();
    void parserRejectsMalformedText();
};

namespace {

// The values are separate bits, so a design can carry both: Band | Symmetric is 3. The combination
// is no longer an enumerator, which is why Expected keeps it as an int and the tests pick bits out
// with &.
enum Shape {
    Band = 1,      // held along the whole top edge, hanging down from it
    Symmetric = 2, // a subject with mirror symmetry
};

// One row of the table. The subpaths field is compared with the number of move elements in the
// path, so a design drawn as two separate pieces, such as 54, needs 2 here.
struct Expected {
    int id;
    double width;
    double height;
    int subpaths;
    int shape;
};

// Moustaches and the bat hang from the middle of the top edge only: their
// tips and wings are free.
const Expected expectedAssets[] = {
    {6, 726.335, 233.139, 1, Band},   {41, 759.9, 245.412, 1, Band},
    {44, 193.957, 81, 1, Band | Symmetric}, {73, 291, 81, 1, Band | Symmetric},
    {74, 242, 81, 1, Band | Symmetric}, {56, 210.938, 90, 1, Band},
    {75, 220, 104, 1, Band},          {76, 219, 87, 1, Band},
    {34, 266.836, 69, 1, Symmetric},  {77, 294, 100, 1, Symmetric},
    {78, 488, 138, 1, Symmetric},     {33, 261, 87, 1, Symmetric},
    {55, 192.969, 65, 1, Band | Symmetric}, {21, 682, 134, 1, Band},
    {53, 743, 147, 1, Band},          {54, 627.924, 129, 2, Band},
    {32, 169.758, 46.426, 1, Band},   {45, 169.736, 46.3941, 1, Band},
    {46, 169.782, 52.5682, 1, Band},  {47, 169.739, 45.8192, 1, Band},
    {48, 169.733, 40.0862, 1, Band},  {49, 169.763, 52.5771, 1, Band},
    {50, 169.879, 46.2417, 1, Band | Symmetric}, {51, 169.753, 63.4056, 1, Band},
    {52, 169.782, 58.2451, 1, Band},
};

// Column names and types must match the QFETCH calls in the tests that share these rows, and the
// values must be streamed in the order the columns were added. A test may leave a column it does
// not need unfetched.
void addDesignRows()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("subpaths");
    QTest::addColumn<int>("shape");
    for (const Expected& e : expectedAssets)
        QTest::addRow("design %d", e.id) << e.id << e.width << e.height << e.subpaths << e.shape;
}

// Share of points of a horizontal line across the artboard that the fill covers.
double coveredAcross(const QPainterPath& outline, double width, double y)
{
    // Points sit in the middle of 200 equal cells, so neither end of the artboard is sampled. With
    // a width of 200 they run from 0.5 to 199.5.
    const int samples = 200;
    int inside = 0;
    for (int i = 0; i < samples; ++i)
        inside += outline.contains(QPointF((i + 0.5) * width / samples, y));
    // The count is converted before dividing, since an integer division would turn any partial
    // cover into 0. Full cover gives exactly 1, which lets the caller compare with ==.
    return double(inside) / samples;
}

} // namespace

void FigmaVectorDataTest::outlineFitsItsArtboard_data()
{
    addDesignRows();
}

void FigmaVectorDataTest::outlineFitsItsArtboard()
{
    QFETCH(int, id);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(int, subpaths);

    // QVERIFY leaves the test function when it fails, so the asset is dereferenced below only when
    // there is one.
    const auto asset = FigmaVectorData::asset(id);
    QVERIFY(asset);
    QCOMPARE(asset->artboard.width(), width);
    QCOMPARE(asset->artboard.height(), height);
    QCOMPARE(asset->outline.fillRule(), Qt::WindingFill);

    // Left, right and top must meet the artboard within half a unit, while the bottom may miss by
    // 15% of the height in either direction: for design 44, 81 high, that is 12.15 units.
    const QRectF bounds = asset->outline.boundingRect();
    QVERIFY2(qAbs(bounds.left()) <= 0.5, qPrintable(QString::number(bounds.left())));
    QVERIFY2(qAbs(bounds.right() - width) <= 0.5, qPrintable(QString::number(bounds.right())));
    QVERIFY2(qAbs(bounds.top()) <= 0.5, qPrintable(QString::number(bounds.top())));
    QVERIFY2(qAbs(bounds.bottom() - height) <= 0.15 * height, qPrintable(QString::number(bounds.bottom())));

    // Walks the raw elements to prove that each subpath ends where it began. QPainterPath stores a
    // curve as three elements: one CurveToElement followed by two CurveToDataElement, the last of
    // which is the end point.
    const QPainterPath& path = asset->outline;
    int moves = 0;
    QPointF subpathStart;
    QPointF last;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            // A new move ends the previous subpath, so that one is checked here. The first move
            // has nothing before it, and the final subpath has no move after it and is checked
            // after the loop.
            if (moves > 0)
                QVERIFY2(QLineF(last, subpathStart).length() < 1e-6, "subpath left open");
            ++moves;
            subpathStart = e;
            break;
        case QPainterPath::LineToElement:
            break;
        case QPainterPath::CurveToElement:
            QVERIFY(i + 2 < path.elementCount());
            QCOMPARE(path.elementAt(i + 1).type, QPainterPath::CurveToDataElement);
            QCOMPARE(path.elementAt(i + 2).type, QPainterPath::CurveToDataElement);
            // Skips to the curve's end point, so that last receives that point and not a control
            // point, and the loop does not meet the data elements on their own.
            i += 2;
            break;
        case QPainterPath::CurveToDataElement:
            QFAIL("curve data without a curve");
        }
        last = path.elementAt(i);
    }
    QVERIFY2(QLineF(last, subpathStart).length() < 1e-6, "subpath left open");
    QCOMPARE(moves, subpaths);
}

void FigmaVectorDataTest::outlineHangsFromTheTopEdge_data()
{
    addDesignRows();
}

void FigmaVectorDataTest::outlineHangsFromTheTopEdge()
{
    QFETCH(int, id);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(int, shape);

    const auto asset = FigmaVectorData::asset(id);
    QVERIFY(asset);
    // Holds for each design, moustaches included: the middle of the artboard is filled one unit
    // below the top edge. Only bands go on to the full-width test.
    QVERIFY(asset->outline.contains(QPointF(width / 2, 1)));
    if (!(shape & Band))
        return;
    // A band covers the whole width just under the top edge and thins out
    // downwards; an outline drawn upside down (a mountain range left
    // unflipped) would be jagged at the top and solid at the bottom.
    const double nearTop = coveredAcross(asset->outline, width, 1);
    // Sampled at nine tenths of the height, not at the bottom edge itself. Fewer than 120 of the
    // 200 points may be filled there.
    const double nearBottom = coveredAcross(asset->outline, width, 0.9 * height);
    QVERIFY2(nearTop == 1 && nearBottom < 0.6,
             qPrintable(QStringLiteral("top %1, bottom %2").arg(nearTop).arg(nearBottom)));
}

void FigmaVectorDataTest::symmetricSubjectsAreMirrored_data()
{
    addDesignRows();
}

void FigmaVectorDataTest::symmetricSubjectsAreMirrored()
{
    QFETCH(int, id);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(int, shape);
    if (!(shape & Symmetric))
        QSKIP("not a symmetric subject");

    const auto asset = FigmaVectorData::asset(id);
    QVERIFY(asset);
    int mismatches = 0;
    const int columns = 120;
    const int rows = 40;
    // Tests 40 rows of 60 points in the left half, 2400 pairs in all, each against its mirror
    // point at width - x.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns / 2; ++c) {
            // Cell centres keep the points off the centre line: the last one lies at 59.5 / 120 of
            // the width, so no point is compared with itself.
            const double x = (c + 0.5) * width / columns;
            const double y = (r + 0.5) * height / rows;
            mismatches += asset->outline.contains(QPointF(x, y))
                != asset->outline.contains(QPointF(width - x, y));
        }
    }
    // Points that fall on the outline itself may land either side.
    QVERIFY2(mismatches <= 2, qPrintable(QString::number(mismatches)));
}

void FigmaVectorDataTest::designsWithoutOutlineHaveNoAsset_data()
{
    QTest::addColumn<int>("id");
    QTest::newRow("procedural design") << 1;
    QTest::newRow("beaded ink, drawn procedurally") << 42;
    QTest::newRow("live style") << 57;
    QTest::newRow("outside the catalog") << 79;
    QTest::newRow("zero") << 0;
}

// Both ways of looking up an asset must agree that the id has none.
void FigmaVectorDataTest::designsWithoutOutlineHaveNoAsset()
{
    QFETCH(int, id);
    QVERIFY(!FigmaVectorData::asset(id));
    QVERIFY(!FigmaVectorArtwork::assets().contains(id));
}

void FigmaVectorDataTest::assetsFollowTheCatalogOrder()
{
    QList<int> expectedIds;
    for (const Expected& e : expectedAssets)
        expectedIds.append(e.id);
    QCOMPARE(FigmaVectorArtwork::ids(), expectedIds);
    for (int id : expectedIds) {
        QVERIFY2(FigmaVectorArtwork::assets().contains(id), qPrintable(QString::number(id)));
        QCOMPARE(FigmaVectorArtwork::assets().value(id).outline, FigmaVectorData::asset(id)->outline);
    }
    // With each expected id already found, an equal size shows that there are no further assets.
    QCOMPARE(FigmaVectorArtwork::assets().size(), expectedIds.size());
}

void FigmaVectorDataTest::parserReadsCommands()
{
    const QByteArray text = "artboard 10 4\nM 0 0\nL 10 0\nC 10 2 6 4 5 4\nC 4 4 0 2 0 0\nZ\n";
    const auto topDown = FigmaVectorData::parse(text);
    QVERIFY(topDown);
    QCOMPARE(topDown->artboard, QSizeF(10, 4));
    // One move, one line and two curves of three elements each make 1 + 1 + 3 + 3 = 8. The second
    // curve already ends at the start, so Z adds no closing line. Element 4 is the end point of
    // the first curve.
    QCOMPARE(topDown->outline.elementCount(), 8);
    QCOMPARE(QPointF(topDown->outline.elementAt(4)), QPointF(5, 4));

    // Written upwards from the bottom edge: the same point sits at the top.
    const auto bottomUp = FigmaVectorData::parse(text, true);
    QVERIFY(bottomUp);
    // With the second argument true, y becomes the artboard height minus y: (5, 4) turns into (5,
    // 4 - 4), and the line's end (10, 0) into (10, 4).
    QCOMPARE(QPointF(bottomUp->outline.elementAt(4)), QPointF(5, 0));
    QCOMPARE(QPointF(bottomUp->outline.elementAt(1)), QPointF(10, 4));
    QCOMPARE(bottomUp->outline.fillRule(), Qt::WindingFill);
}

void FigmaVectorDataTest::parserRejectsMalformedText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("unknown command") << QByteArray("artboard 10 4\nM 0 0\nQ 1 1 2 2\nZ\n");
    // C takes six numbers and gets five here; L in the next row takes two and gets three.
    QTest::newRow("missing coordinate") << QByteArray("artboard 10 4\nM 0 0\nC 1 1 2 2 3\nZ\n");
    QTest::newRow("extra coordinate") << QByteArray("artboard 10 4\nM 0 0\nL 1 1 2\nZ\n");
    QTest::newRow("not a number") << QByteArray("artboard 10 4\nM 0 0\nL 1 x\nZ\n");
    QTest::newRow("infinite number") << QByteArray("artboard 10 4\nM 0 0\nL 1 inf\nZ\n");
    // A path drops such a point without a word, so the outline would be wrong.
    QTest::newRow("coordinate too large for a path") << QByteArray("artboard 10 4\nM 0 0\nL 1e200 1\nL 0 2\nZ\n");
    QTest::newRow("artboard too large for a path") << QByteArray("artboard 10 1e200\nM 0 0\nL 1 1\nL 0 2\nZ\n");
    QTest::newRow("doubled space") << QByteArray("artboard 10 4\nM 0  0\nL 1 1\nZ\n");
    QTest::newRow("open subpath") << QByteArray("artboard 10 4\nM 0 0\nL 1 1\n");
    QTest::newRow("line before a move") << QByteArray("artboard 10 4\nL 1 1\nZ\n");
    QTest::newRow("no artboard") << QByteArray("M 0 0\nL 1 1\nZ\n");
    QTest::newRow("empty artboard") << QByteArray("artboard 0 4\nM 0 0\nL 1 1\nZ\n");
    QTest::newRow("no final newline") << QByteArray("artboard 10 4\nM 0 0\nL 1 1\nZ");
    QTest::newRow("no outline") << QByteArray("artboard 10 4\n");
}

void FigmaVectorDataTest::parserRejectsMalformedText()
{
#ifndef QT_NO_DEBUG
    // QSKIP returns at once, so the rows are put to the parser only in builds that define
    // QT_NO_DEBUG.
    QSKIP("malformed outlines assert in debug builds");
#else
    QFETCH(QByteArray, text);
    QVERIFY(!FigmaVectorData::parse(text));
#endif
}

// Paths need no window system, so a QCoreApplication is enough. The moc include below is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(FigmaVectorDataTest)
#include "FigmaVectorDataTest.moc"
