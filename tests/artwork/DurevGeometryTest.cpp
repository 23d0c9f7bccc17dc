/*
 * Checks the notch geometry by comparing it with coordinates written out by hand: the corner
 * radii, the filled outline, the open ring around it and single points along the exposed edge.
 * Paths go through segmentsOf, which turns Qt's element list into Segment values, and then through
 * compareSegments, which matches them piece by piece. Points come from exposedPointAt. The slots
 * ending in _data supply the rows that Qt Test feeds to the slot of the same name without that
 * ending.
 */
#include "DurevGeometry.h"

#include <QPainterPath>
#include <QTest>

#include <cmath>

namespace {

// One drawing step of a path. Qt stores a quadratic curve as a cubic one, so
// the quadratic control point is recovered from the first cubic control.
struct Segment {
    enum Kind { Move, Line, Curve } kind;
    QPointF control; // curves only
    QPointF end;
};

// Walks the elements while remembering where the last step ended, because a curve's quadratic
// control point can be worked out only together with the point it starts from.
QList<Segment> segmentsOf(const QPainterPath& path)
{
    QList<Segment> out;
    QPointF current;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            out.append({Segment::Move, {}, e});
        } else if (e.isLineTo()) {
            out.append({Segment::Line, {}, e});
        } else {
            const QPointF c1 = e;
            const QPointF end = path.elementAt(i + 2);
            // Raising a quadratic curve to a cubic puts the first control at start + 2/3 ×
            // (control − start), and this solves that for the control. Starting at y = 18 with a
            // control at y = 34, the stored value is 28.667, and (3 × 28.667 − 18) / 2 gives 34
            // again.
            out.append({Segment::Curve, (3 * c1 - current) / 2, end});
            // A curve takes three elements: its first control, its second control and its end.
            // Without this skip the two remaining ones would be read as curves of their own, and
            // the lookup at i + 2 would run past the end of the path.
            i += 2;
        }
        current = out.last().end;
    }
    return out;
}

// The tolerance applies to each axis by itself and includes its limit. A coordinate that is not a
// number makes the comparison false, so such a result fails the test.
bool near(QPointF a, QPointF b, double tolerance = 1e-9)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

QString describe(const QList<Segment>& segments)
{
    QStringList parts;
    for (const Segment& s : segments) {
        const QString end = QStringLiteral("(%1, %2)").arg(s.end.x()).arg(s.end.y());
        switch (s.kind) {
        case Segment::Move: parts << QStringLiteral("move ") + end; break;
        case Segment::Line: parts << QStringLiteral("line ") + end; break;
        case Segment::Curve:
            parts << QStringLiteral("curve via (%1, %2) to ").arg(s.control.x()).arg(s.control.y()) + end;
            break;
        }
    }
    return parts.join(QStringLiteral("; "));
}

// Takes the expected list by value because it removes entries from it. A failing QVERIFY2 returns
// from this helper but not from the test that called it, so the tests here make this call their
// last step.
void compareSegments(const QList<Segment>& actual, QList<Segment> expected)
{
    // Qt leaves out lines of zero length.
    for (int i = int(expected.size()) - 1; i > 0; --i) {
        // Going backwards keeps the indexes still to be visited valid after a removal, and
        // stopping before 0 keeps the first entry, which has no predecessor. In the row of width
        // 40 both radii are 10, so the bottom run goes from x = 0 + 10 + 10 to x = 40 − 10 − 10,
        // both 20, and is removed here.
        if (expected[i].kind == Segment::Line && expected[i].end == expected[i - 1].end)
            expected.removeAt(i);
    }
    // Lists of different length fail at once, and the loop condition then keeps either list from
    // being indexed past its end.
    bool same = actual.size() == expected.size();
    for (int i = 0; same && i < actual.size(); ++i) {
        // The control point is compared for curves alone, as moves and lines leave it at the
        // origin on both sides.
        same = actual[i].kind == expected[i].kind && near(actual[i].end, expected[i].end)
            && (actual[i].kind != Segment::Curve || near(actual[i].control, expected[i].control));
    }
    QVERIFY2(same, qPrintable(QStringLiteral("\n  actual:   %1\n  expected: %2").arg(describe(actual), describe(expected))));
}

// The function under test works on a batch of positions and writes into a buffer of the caller.
// This passes one value and one result as views of length 1, so each row can ask for a single
// point.
QPointF exposedPointAt(double progress, const QRectF& rect, double outset, double topExtension)
{
    QPointF point;
    DurevGeometry::exposedPerimeterPoints({&progress, 1}, rect, outset, topExtension, {&point, 1});
    return point;
}

Segment moveTo(double x, double y) { return {Segment::Move, {}, {x, y}}; }
Segment lineTo(double x, double y) { return {Segment::Line, {}, {x, y}}; }
Segment quadTo(double cx, double cy, double x, double y) { return {Segment::Curve, {cx, cy}, {x, y}}; }

} // namespace

// Makes Segment known to Qt's meta-type system, which the column of type QList<Segment> in the
// ring test needs.
Q_DECLARE_METATYPE(Segment)

class DurevGeometryTest : public QObject {
    Q_OBJECT
private slots:
    void closedRadiiScaleWithTheNotch_data();
    void closedRadiiScaleWithTheNotch();

    void shapeCutsRadiiToTheRectangle_data();
    void shapeCutsRadiiToTheRectangle();
    void shapeWithoutUsableRadiiIsTheRectangle_data();
    void shapeWithoutUsableRadiiIsTheRectangle();
    void shapeFillsShouldersOutsideAndBodyInside();

    void ringFollowsSidesAndBottom_data();
    void ringFollowsSidesAndBottom();

    void perimeterPoint_data();
    void perimeterPoint();
    void perimeterPointIsMirrorSymmetric_data();
    void perimeterPointIsMirrorSymmetric();
};

// The expected radii are 6 and 14 times one common factor, the smaller of width / 185 and height /
// 32. A notch of 200 × 10 gives 10 / 32 = 0.3125, hence 1.875 and 4.375; one of 92.5 × 32 gives
// 0.5, hence 3 and 7. A size that is empty, negative or not finite gives 0 for both, even when the
// other dimension is usable.
void DurevGeometryTest::closedRadiiScaleWithTheNotch_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("bottom");
    QTest::newRow("reference notch") << 185.0 << 32.0 << 6.0 << 14.0;
    QTest::newRow("twice the reference") << 370.0 << 64.0 << 12.0 << 28.0;
    QTest::newRow("short notch: height decides") << 200.0 << 10.0 << 1.875 << 4.375;
    QTest::newRow("narrow notch: width decides") << 92.5 << 32.0 << 3.0 << 7.0;
    QTest::newRow("empty") << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("negative width") << -185.0 << 32.0 << 0.0 << 0.0;
    QTest::newRow("width not a number") << qQNaN() << 32.0 << 0.0 << 0.0;
    QTest::newRow("infinite height") << 185.0 << qInf() << 0.0 << 0.0;
}

void DurevGeometryTest::closedRadiiScaleWithTheNotch()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(double, top);
    QFETCH(double, bottom);
    const DurevGeometry::Radii radii = DurevGeometry::closedRadii(width, height);
    QCOMPARE(radii.top, top);
    QCOMPARE(radii.bottom, bottom);
}

// The columns t and b hold the top and bottom radius that should remain after cutting. Radii of
// 100 in a height of 32 leave 32 / 3 and 16, which together still fit the side. In a width of 40
// they leave 10 each, so two shoulders and two corners use up the whole width.
void DurevGeometryTest::shapeCutsRadiiToTheRectangle_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<double>("topRadius");
    QTest::addColumn<double>("bottomRadius");
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("b");
    QTest::newRow("closed radii at the reference size") << QRectF(0, 0, 185, 32) << 6.0 << 14.0 << 6.0 << 14.0;
    QTest::newRow("radii too large for the height") << QRectF(0, 0, 185, 32) << 100.0 << 100.0 << 32.0 / 3 << 16.0;
    QTest::newRow("radii too large for the width") << QRectF(0, 0, 40, 200) << 100.0 << 100.0 << 10.0 << 10.0;
    QTest::newRow("open radii, rectangle away from the origin")
        << QRectF(100, 50, 300, 120) << 19.0 << 24.0 << 19.0 << 24.0;
    // Infinity counts as a radius that is too large and is cut like 100 above, whereas a radius
    // that is not a number counts as none, as the rows for the bare rectangle show.
    QTest::newRow("infinite radii") << QRectF(0, 0, 185, 32) << qInf() << qInf() << 32.0 / 3 << 16.0;
    QTest::newRow("rectangle with negative size") << QRectF(185, 32, -185, -32) << 6.0 << 14.0 << 6.0 << 14.0;
}

void DurevGeometryTest::shapeCutsRadiiToTheRectangle()
{
    QFETCH(QRectF, rect);
    QFETCH(double, topRadius);
    QFETCH(double, bottomRadius);
    QFETCH(double, t);
    QFETCH(double, b);
    const QPainterPath path = ExpandingDurevShape {topRadius, bottomRadius}.path(rect);
    QCOMPARE(path.fillRule(), Qt::WindingFill);

    // The row with negative size describes the same area as (0, 0, 185, 32) from its opposite
    // corner, so the expected path is built from the normalized rectangle.
    const QRectF r = rect.normalized();
    const double l = r.left(), rt = r.right(), tp = r.top(), bt = r.bottom();
    // The outline starts at the top left, curves inwards by t, runs down the side, around the
    // bottom and up again, and closes along the top. The body is therefore narrower than the
    // rectangle: with t = 6 in a width of 185 its sides stand at x = 6 and x = 179.
    compareSegments(segmentsOf(path),
                    {moveTo(l, tp), quadTo(l + t, tp, l + t, tp + t), lineTo(l + t, bt - b),
                     quadTo(l + t, bt, l + t + b, bt), lineTo(rt - t - b, bt), quadTo(rt - t, bt, rt - t, bt - b),
                     lineTo(rt - t, tp + t), quadTo(rt - t, tp, rt, tp), lineTo(l, tp)});
}

void DurevGeometryTest::shapeWithoutUsableRadiiIsTheRectangle_data()
{
    QTest::addColumn<double>("topRadius");
    QTest::addColumn<double>("bottomRadius");
    QTest::newRow("negative radii") << -5.0 << -20.0;
    QTest::newRow("zero radii") << 0.0 << 0.0;
    QTest::newRow("radii not a number") << qQNaN() << qQNaN();
}

void DurevGeometryTest::shapeWithoutUsableRadiiIsTheRectangle()
{
    QFETCH(double, topRadius);
    QFETCH(double, bottomRadius);
    const QPainterPath path = ExpandingDurevShape {topRadius, bottomRadius}.path(QRectF(10, 0, 185, 32));
    // Qt drops the zero-length pieces, so what remains is the bare rectangle.
    compareSegments(segmentsOf(path),
                    {moveTo(10, 0), lineTo(10, 32), lineTo(195, 32), lineTo(195, 0), lineTo(10, 0)});
}

// Looks at the filled area instead of the path's pieces, so it also notices an outline that
// encloses the wrong side.
void DurevGeometryTest::shapeFillsShouldersOutsideAndBodyInside()
{
    const QPainterPath path = ExpandingDurevShape {DurevGeometry::openTopRadius, DurevGeometry::openBottomRadius}.path(
        QRectF(0, 0, 300, 120));
    QVERIFY(path.contains(QPointF(150, 60)));
    QVERIFY(path.contains(QPointF(20, 1)));    // the flare at the top-left
    // This point and the two after it lie within the rectangle, so a path that filled all of it
    // would fail here. The x of 298 mirrors 2 in a width of 300.
    QVERIFY(!path.contains(QPointF(2, 30)));   // beside the left shoulder
    QVERIFY(!path.contains(QPointF(21, 119))); // outside the rounded bottom-left corner
    QVERIFY(!path.contains(QPointF(298, 30)));
}

// The ring is open: it starts at the top of the left side and ends at the top of the right side,
// with no line between them. An outset of 2 moves the side from 6 to 4 and the bottom from 32 to
// 34, and enlarges the corner from 14 to 16. The corner thus still begins at y = 34 − 16 = 18 and
// ends at x = 4 + 16 = 20. The ends stay at the rectangle's top whatever the outset.
void DurevGeometryTest::ringFollowsSidesAndBottom_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<double>("outset");
    QTest::addColumn<QList<Segment>>("expected");
    // Reference notch: shoulder 6, bottom corner 14.
    QTest::newRow("reference notch, outset 2")
        << QRectF(0, 0, 185, 32) << 2.0
        << QList<Segment> {moveTo(4, 0),           lineTo(4, 18),     quadTo(4, 34, 20, 34),
                           lineTo(165, 34),        quadTo(181, 34, 181, 18), lineTo(181, 0)};
    QTest::newRow("negative outset counts as 0")
        << QRectF(0, 0, 185, 32) << -3.0
        << QList<Segment> {moveTo(6, 0),    lineTo(6, 18),            quadTo(6, 32, 20, 32),
                           lineTo(165, 32), quadTo(179, 32, 179, 18), lineTo(179, 0)};
    QTest::newRow("outset not a number counts as 0")
        << QRectF(0, 0, 185, 32) << qQNaN()
        << QList<Segment> {moveTo(6, 0),    lineTo(6, 18),            quadTo(6, 32, 20, 32),
                           lineTo(165, 32), quadTo(179, 32, 179, 18), lineTo(179, 0)};
    // Twice the reference: shoulder 12, bottom corner 28.
    QTest::newRow("rectangle away from the origin")
        << QRectF(100, 50, 370, 64) << 0.0
        << QList<Segment> {moveTo(112, 50),  lineTo(112, 86),             quadTo(112, 114, 140, 114),
                           lineTo(430, 114), quadTo(458, 114, 458, 86), lineTo(458, 50)};
}

void DurevGeometryTest::ringFollowsSidesAndBottom()
{
    QFETCH(QRectF, rect);
    QFETCH(double, outset);
    QFETCH(QList<Segment>, expected);
    compareSegments(segmentsOf(DurevGeometry::ringPerimeterPath(rect, outset)), expected);
}

// Progress runs from the left end at 0 to the right end at 1, and values outside that range are
// clamped. Unlike the ring, this line begins at the outer edge of the rectangle, so an outset of 2
// gives x = −2 and x = 187. The extension is a y coordinate and not a length: with the top at 50,
// a value of 20 puts both ends at y = 20. One that lies below the top has no effect.
void DurevGeometryTest::perimeterPoint_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<double>("outset");
    QTest::addColumn<double>("topExtension");
    QTest::addColumn<QPointF>("expected");
    const QRectF reference(0, 0, 185, 32);
    const QRectF away(100, 50, 185, 32);
    QTest::newRow("start, extended upwards") << 0.0 << reference << 2.0 << -4.0 << QPointF(-2, -4);
    QTest::newRow("end, extended upwards") << 1.0 << reference << 2.0 << -4.0 << QPointF(187, -4);
    QTest::newRow("half way: middle of the bottom run") << 0.5 << reference << 2.0 << -4.0 << QPointF(92.5, 34);
    QTest::newRow("beyond the end counts as 1") << 7.0 << reference << 2.0 << -4.0 << QPointF(187, -4);
    QTest::newRow("before the start counts as 0") << -2.0 << reference << 2.0 << -4.0 << QPointF(-2, -4);
    QTest::newRow("not a number counts as 0") << qQNaN() << reference << 2.0 << -4.0 << QPointF(-2, -4);
    QTest::newRow("extension below the top is ignored, start") << 0.0 << reference << 2.0 << 10.0 << QPointF(-2, 0);
    QTest::newRow("extension below the top is ignored, end") << 1.0 << reference << 2.0 << 10.0 << QPointF(187, 0);
    QTest::newRow("extension not a number is ignored") << 0.0 << reference << 2.0 << qQNaN() << QPointF(-2, 0);
    QTest::newRow("negative outset counts as 0") << 0.5 << reference << -5.0 << 0.0 << QPointF(92.5, 32);
    QTest::newRow("away from the origin, start") << 0.0 << away << 0.0 << 20.0 << QPointF(100, 20);
    QTest::newRow("away from the origin, middle") << 0.5 << away << 0.0 << 20.0 << QPointF(192.5, 82);
    QTest::newRow("away from the origin, end") << 1.0 << away << 0.0 << 20.0 << QPointF(285, 20);
}

void DurevGeometryTest::perimeterPoint()
{
    QFETCH(double, progress);
    QFETCH(QRectF, rect);
    QFETCH(double, outset);
    QFETCH(double, topExtension);
    QFETCH(QPointF, expected);
    const QPointF point = exposedPointAt(progress, rect, outset, topExtension);
    QVERIFY2(near(point, expected, 1e-6), qPrintable(QStringLiteral("got (%1, %2)").arg(point.x()).arg(point.y())));
}

// The positions all lie in the first half and are meant to land on different pieces of the line.
// The flag is the part that is checked: it tells whether the point has reached the straight bottom
// run.
void DurevGeometryTest::perimeterPointIsMirrorSymmetric_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<bool>("onBottomRun");
    QTest::newRow("on the extension") << 0.01 << false;
    QTest::newRow("on the shoulder") << 0.04 << false;
    QTest::newRow("on the side") << 0.08 << false;
    QTest::newRow("on the bottom corner") << 0.15 << false;
    QTest::newRow("on the bottom run") << 0.3 << true;
}

void DurevGeometryTest::perimeterPointIsMirrorSymmetric()
{
    QFETCH(double, progress);
    QFETCH(bool, onBottomRun);
    const QRectF rect(10, 0, 185, 32);
    const QPointF a = exposedPointAt(progress, rect, 2, -4);
    const QPointF b = exposedPointAt(1 - progress, rect, 2, -4);
    // Reflecting in the vertical centre line maps x to left + right − x, here 205 − x. The point
    // at 0.3 must therefore coincide with the reflected point at 0.7.
    QVERIFY2(near(QPointF(rect.left() + rect.right() - b.x(), b.y()), a, 1e-6),
             qPrintable(QStringLiteral("(%1, %2) and (%3, %4)").arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y())));
    // Symmetry alone would also hold for a function that returned the centre for every position,
    // so the first point must lie in the left half.
    QVERIFY(a.x() < rect.center().x());
    // The bottom run lies at y = 34, the height of 32 plus the outset of 2. A position on the
    // corner must not have reached it yet.
    QCOMPARE(std::abs(a.y() - 34) < 1e-9, onBottomRun);
}

QTEST_APPLESS_MAIN(DurevGeometryTest)
#include "DurevGeometryTest.moc"
