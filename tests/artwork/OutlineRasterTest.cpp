/*
 * Checks OutlineRaster against two kinds of reference: pictures drawn by other means, chiefly
 * QPainter's own fill, and coverage worked out from geometry. The picture tests draw the same
 * shape twice on fresh transparent images, changing just the way it is filled, and compare pixels
 * either exactly or within a few levels. The coverage tests skip the painter and read the raster's
 * floats or bytes directly. Many tests also check that something was drawn, because two empty
 * images would agree as well. The helpers in the unnamed namespace build the images, outlines and
 * reference areas that the test slots share.
 */
#include "Appearance.h"
#include "ArtworkPaths.h"
#include "FigmaVectorArtwork.h"
#include "OutlineRaster.h"

#include <QTest>

#include <cmath>

namespace {

// The largest difference is taken over the whole image, while the mean is spread over the pixels
// QPainter drew, so a large empty canvas cannot water it down.
struct Difference {
    int largest = 0;
    double mean = 0;
    // Counts pixels where QPainter's alpha is above 0. A pixel that only the raster touched still
    // adds to the total difference but not to this count, which makes stray pixels raise the mean.
    int drawnPixels = 0;
};

// Fills the path both ways on transparent images and compares the alpha.
Difference compareWithQPainter(const QPainterPath& path, QSize canvas, double dpr, const QRectF& clip = QRectF())
{
    // Both pictures go through the same setup, so a difference between them can come only from the
    // fill call.
    const auto render = [&](bool ours) {
        // The image is sized in device pixels: a 400 x 120 canvas at 2x becomes 800 x 240. With
        // the ratio set on the image, the painter scales by it, and the path and clip stay in
        // canvas units.
        QImage image((QSizeF(canvas) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // Without this hint QPainter would give alpha 0 or 255 at the edges, with no partial
        // coverage to compare against.
        painter.setRenderHint(QPainter::Antialiasing);
        // A null rectangle stands for no clip. Passing it on to the painter would clip everything
        // away instead.
        if (!clip.isNull())
            painter.setClipRect(clip);
        OutlineRaster raster;
        if (ours)
            raster.fill(painter, path, Qt::black);
        else
            painter.fillPath(path, Qt::black);
        return image;
    };
    const QImage ours = render(true);
    const QImage qt = render(false);
    Difference difference;
    qint64 total = 0;
    for (int y = 0; y < ours.height(); ++y) {
        for (int x = 0; x < ours.width(); ++x) {
            const int a = qAlpha(ours.pixel(x, y));
            const int b = qAlpha(qt.pixel(x, y));
            difference.largest = std::max(difference.largest, std::abs(a - b));
            total += std::abs(a - b);
            difference.drawnPixels += b > 0 ? 1 : 0;
        }
    }
    // With no drawn pixels the divisor becomes 1, which avoids a division by zero. Two blank
    // images then give a mean of 0, so a caller that needs a real drawing has to check drawnPixels
    // itself.
    difference.mean = double(total) / std::max(difference.drawnPixels, 1);
    return difference;
}

// QPainterPath starts with the odd-even rule, under which an area wound twice is a hole. Paths
// compared with the raster's non-zero winding have to be switched over, or QPainter would fill
// them differently.
QPainterPath windingPath()
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    return path;
}

QString describe(const Difference& d)
{
    return QStringLiteral("largest %1, mean %2 over %3 pixels").arg(d.largest).arg(d.mean).arg(d.drawnPixels);
}


// The area of polygon within the pixel at (x, y), signed by its winding:
// the polygon cut to the pixel's square side by side.
double areaInPixel(const QPolygonF& polygon, int x, int y)
{
    QPolygonF cut = polygon;
    // Cuts the polygon along one line. Corners on the inner side are kept, and each edge that
    // changes sides adds its crossing point; the modulo joins the last corner to the first. The
    // four calls below each work on what the previous one left, and a polygon that is cut away
    // entirely stays empty because the loop then never runs.
    const auto clip = [&](auto inside, auto crossing) {
        QPolygonF kept;
        for (qsizetype i = 0; i < cut.size(); ++i) {
            const QPointF a = cut[i];
            const QPointF b = cut[(i + 1) % cut.size()];
            if (inside(a))
                kept << a;
            if (inside(a) != inside(b))
                kept << crossing(a, b);
        }
        cut = kept;
    };
    // A crossing is asked for only when the two ends lie on different sides of the edge, so their
    // x differs and the division is sound. The edge's own coordinate is returned as it is, which
    // puts the point exactly on the pixel's side. atY does the same with the axes exchanged.
    const auto atX = [](double edge) {
        return [edge](QPointF a, QPointF b) { return QPointF(edge, a.y() + (b.y() - a.y()) * (edge - a.x()) / (b.x() - a.x())); };
    };
    const auto atY = [](double edge) {
        return [edge](QPointF a, QPointF b) { return QPointF(a.x() + (b.x() - a.x()) * (edge - a.y()) / (b.y() - a.y()), edge); };
    };
    clip([x](QPointF p) { return p.x() >= x; }, atX(x));
    clip([x](QPointF p) { return p.x() <= x + 1; }, atX(x + 1));
    clip([y](QPointF p) { return p.y() >= y; }, atY(y));
    clip([y](QPointF p) { return p.y() <= y + 1; }, atY(y + 1));
    // The shoelace sum gives twice the signed area. The unit square (0,0) (1,0) (1,1) (0,1) sums
    // to 0 + 1 + 1 + 0 = 2, so its area is 1; listed the other way round it gives -1.
    double twice = 0;
    for (qsizetype i = 0; i < cut.size(); ++i) {
        const QPointF a = cut[i];
        const QPointF b = cut[(i + 1) % cut.size()];
        twice += a.x() * b.y() - b.x() * a.y();
    }
    return twice / 2;
}

// The outline of a line of the given width through points, as the live
// styles stroke their waves: each point moved along its normal both ways.
QPolygonF thinLine(const QPolygonF& points, double width)
{
    QPolygonF outline;
    // The direction at a point runs from its neighbour before to its neighbour after. At the two
    // ends the index is held in range, so the single adjoining segment decides. The neighbours
    // must not coincide, since the length is divided by.
    const auto normal = [&](qsizetype i) {
        const QPointF d = points[std::min(i + 1, points.size() - 1)] - points[std::max<qsizetype>(i - 1, 0)];
        return QPointF(-d.y(), d.x()) / std::hypot(d.x(), d.y());
    };
    for (qsizetype i = 0; i < points.size(); ++i)
        outline << points[i] + width / 2 * normal(i);
    // The second side runs backwards so that the two sides join into one loop. For (0,0) (10,0) at
    // width 2 the normal is (0,1), and the outline is (0,1) (10,1) (10,-1) (0,-1). The condition
    // tests i before lowering it, so the body sees the last index down to 0.
    for (qsizetype i = points.size(); i-- > 0;)
        outline << points[i] - width / 2 * normal(i);
    return outline;
}

// What fill(painter, raster) draws on a transparent 200 x 80 image.
template<typename Fill>
QImage drawnBy(const Fill& fill)
{
    QImage image(200, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // A new raster for each picture, so one fill cannot influence another picture through anything
    // the raster holds on to.
    OutlineRaster raster;
    fill(painter, raster);
    return image;
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot whose name ends in _data is not a
// test of its own: it fills the table for the slot of the same name, which then runs once for each
// row.
class OutlineRasterTest : public QObject {
    Q_OBJECT
private slots:
    void matchesQPainterOnEveryOutline_data();
    void matchesQPainterOnEveryOutline();
    void nonZeroWinding();
    void exactAreaCoverage_data();
    void exactAreaCoverage();
    void coverageOfSimplePolygons_data();
    void coverageOfSimplePolygons();
    void clipAndOpacityApply();
    void outsizedOutlinesFillAsQPainterDoes_data();
    void outsizedOutlinesFillAsQPainterDoes();
    void brushesShadeAsQPainterDoes_data();
    void brushesShadeAsQPainterDoes();
    void polygonFillsAsItsPath();
    void polygonListFillsAsItsPath_data();
    void polygonListFillsAsItsPath();
    void shapesInTurnFillAsOneAfterAnother_data();
    void shapesInTurnFillAsOneAfterAnother();
    void roundedRectsAsPolygonsFillAsTheirPaths_data();
    void roundedRectsAsPolygonsFillAsTheirPaths();
    void coverageOfAnOutlineTheAreaCuts_data();
    void coverageOfAnOutlineTheAreaCuts();
};

void OutlineRasterTest::matchesQPainterOnEveryOutline_data()
{
    QTest::addColumn<int>("themeID");
    QTest::addColumn<double>("dpr");
    // The ids come from the artwork itself, so a design added there is tested at both pixel ratios
    // without a change here.
    for (int id : FigmaVectorArtwork::ids()) {
        QTest::addRow("design %d at 1x", id) << id << 1.0;
        QTest::addRow("design %d at 2x", id) << id << 2.0;
    }
}

void OutlineRasterTest::matchesQPainterOnEveryOutline()
{
    QFETCH(int, themeID);
    QFETCH(double, dpr);
    const std::optional<QPainterPath> path =
        FigmaVectorArtwork::fittedPath(themeID, QSizeF(400, 120), 185, 32, Appearance::preferred(themeID));
    // QVERIFY leaves the test function when it fails, so the path is not dereferenced below when
    // the design has none.
    QVERIFY(path);
    const Difference d = compareWithQPainter(*path, QSize(400, 120), dpr);
    // Rules out a pass in which neither side drew anything and the differences were all 0.
    QVERIFY(d.drawnPixels > 100);
    // Both compute exact pixel areas; they differ by rounding and by how
    // finely curves are flattened, which shows at the tips of spikes.
    QVERIFY2(d.largest <= 48 && d.mean < 1.5, qPrintable(describe(d)));
}

void OutlineRasterTest::nonZeroWinding()
{
    // Two overlapping squares wound the same way: the overlap stays filled
    // (winding 2). A square wound the other way inside a third square cuts a
    // hole (winding 0).
    QPainterPath path = windingPath();
    path.addRect(10, 10, 40, 40);
    path.addRect(30, 30, 40, 40);
    path.addRect(100, 10, 60, 60);
    // addRect goes right along the top first; this square goes down its left side first and so
    // winds the other way. Inside it the windings add up to 1 - 1 = 0.
    path.moveTo(115, 25);
    path.lineTo(115, 55);
    path.lineTo(145, 55);
    path.lineTo(145, 25);
    path.closeSubpath();

    OutlineRaster raster;
    const std::vector<float> coverage = raster.coverage(path, QTransform(), QRect(0, 0, 200, 80));
    // The coverage is one float per pixel, row after row, with rows as wide as the 200 pixel area
    // that was asked for.
    const auto at = [&](int x, int y) { return coverage[size_t(y) * 200 + size_t(x)]; };
    QCOMPARE(at(40, 40), 1.0f);
    QCOMPARE(at(20, 20), 1.0f);
    // Pixel (60, 20) is right of the first square, which ends at x 50, and above the second, which
    // starts at y 30. Pixel (105, 40) further down lies in the ring between the third square's
    // edge at 100 and the hole's at 115.
    QCOMPARE(at(60, 20), 0.0f);
    QCOMPARE(at(130, 40), 0.0f);
    QCOMPARE(at(105, 40), 1.0f);
    const Difference d = compareWithQPainter(path, QSize(200, 80), 1);
    // An exact match can be asked for here because each edge lies on a whole pixel: coverage is
    // either 0 or 1, and there is nothing to round.
    QVERIFY2(d.largest == 0, qPrintable(describe(d)));
}

void OutlineRasterTest::exactAreaCoverage_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<float>("expected");
    // Pixel 10 spans x 10 to 11 and the rectangle starts at 10.5, so half its width is covered;
    // row 15 is within the full height. In the next row the top is cut at 10.5 as well, which
    // gives 0.5 x 0.5 = 0.25.
    QTest::newRow("half a pixel across") << QRectF(10.5, 10, 20, 20) << QPoint(10, 15) << 0.5f;
    QTest::newRow("a quarter at a corner") << QRectF(10.5, 10.5, 20, 20) << QPoint(10, 10) << 0.25f;
    // Both vertical edges, at 10.2 and 10.5, fall within the same pixel, so its coverage is the
    // distance between them.
    QTest::newRow("thin sliver") << QRectF(10.2, 10, 0.3, 20) << QPoint(10, 12) << 0.3f;
    QTest::newRow("inside") << QRectF(10.5, 10.5, 20, 20) << QPoint(20, 20) << 1.0f;
    QTest::newRow("outside, right of it") << QRectF(10.5, 10.5, 20, 20) << QPoint(31, 20) << 0.0f;
}

void OutlineRasterTest::exactAreaCoverage()
{
    QFETCH(QRectF, rect);
    QFETCH(QPoint, pixel);
    QFETCH(float, expected);
    QPainterPath path = windingPath();
    path.addRect(rect);
    OutlineRaster raster;
    const std::vector<float> coverage = raster.coverage(path, QTransform(), QRect(0, 0, 40, 40));
    QVERIFY(std::abs(coverage[size_t(pixel.y()) * 40 + size_t(pixel.x())] - expected) < 1e-4);

    // A slanted edge: the triangle (0,0) (40,0) (0,40) covers half of each
    // pixel on its diagonal.
    QPainterPath triangle = windingPath();
    triangle.moveTo(0, 0);
    triangle.lineTo(40, 0);
    triangle.lineTo(0, 40);
    triangle.closeSubpath();
    const std::vector<float> slanted = raster.coverage(triangle, QTransform(), QRect(0, 0, 40, 40));
    // The long side is the line x + y = 40. Through row 10 it moves from x 30 at the top to x 29
    // at the bottom, cutting pixel 29 from corner to corner. Pixel 28 is then wholly inside, and
    // pixel 30 is touched at a corner only.
    QVERIFY(std::abs(slanted[size_t(10) * 40 + 29] - 0.5f) < 1e-4);
    QVERIFY(std::abs(slanted[size_t(10) * 40 + 28] - 1.0f) < 1e-4);
    QVERIFY(slanted[size_t(10) * 40 + 30] < 1e-4f);
}

void OutlineRasterTest::coverageOfSimplePolygons_data()
{
    QTest::addColumn<QPolygonF>("polygon");
    // The points run from x 2 to 187 around y 30. The second sine falls to about 0 at both ends,
    // so the wave tapers into its middle line.
    QPolygonF wave;
    for (int k = 0; k <= 256; ++k)
        wave << QPointF(2 + 185.0 * k / 256, 30 + 14 * std::sin(0.07 * k) * std::sin(3.14159 * k / 256));
    QTest::newRow("a thin wave") << thinLine(wave, 0.9);
    const QPolygonF wider = thinLine(wave, 3.3);
    // Reversing the points turns the winding round and makes the signed area negative, while the
    // coverage has to stay positive.
    QTest::newRow("a wider wave, wound the other way") << QPolygonF(QList<QPointF>(wider.crbegin(), wider.crend()));
    // At a width of 0.3 the line's edges stay between about y 20.05 and 20.7, so its long sides
    // cross many pixels without ever leaving row 20.
    QTest::newRow("a long, nearly flat line across one row")
        << thinLine(QPolygonF(QList<QPointF>{{0.3, 20.2}, {191.6, 20.55}}), 0.3);
    QTest::newRow("a long, nearly flat line across two rows")
        << thinLine(QPolygonF(QList<QPointF>{{1.5, 20.2}, {190.9, 21.7}}), 1.25);
    QTest::newRow("a line falling steeply") << thinLine(QPolygonF(QList<QPointF>{{40.2, 1.1}, {52.7, 58.6}}), 1.1);
    QTest::newRow("a line running out above and below the area")
        << thinLine(QPolygonF(QList<QPointF>{{60.3, -40.2}, {75.8, 110.6}}), 1.3);
    QTest::newRow("edges on pixel borders") << QPolygonF({{10, 10}, {60, 10}, {60, 12}, {10, 40}});
    QTest::newRow("corners on pixel corners") << QPolygonF({{10, 10}, {30, 30}, {10, 50}, {50, 30}});
    QTest::newRow("vertical edges") << QPolygonF({{10.25, 3}, {10.25, 50.5}, {12.75, 50.5}, {12.75, 3}});
    // The test's area is 196 pixels wide, so the edge at x 196 lies exactly on its border and the
    // last column, 195, must be fully covered where the polygon passes it.
    QTest::newRow("an edge along the right border") << QPolygonF({{150, 5}, {196, 5}, {196, 40}, {170.5, 40}});
}

// Each pixel's coverage is the area of the polygon within it, to well
// within a level of 255, along edges of every slope and length.
void OutlineRasterTest::coverageOfSimplePolygons()
{
    QFETCH(QPolygonF, polygon);
    QPainterPath path = windingPath();
    path.addPolygon(polygon);
    path.closeSubpath();
    const QRect area(0, 0, 196, 64);
    OutlineRaster raster;
    const std::vector<float> coverage = raster.coverage(path, QTransform(), area);
    // And as the levels a fill composites, swept row by row past the runs
    // between edges.
    std::vector<uchar> levels(size_t(area.width() * area.height()), 7);
    // The plane starts out at 7, so a pixel the sweep passes over without writing is caught: where
    // 0 is expected, a leftover 7 is far outside the tolerance below.
    QVERIFY(raster.coverage(path, QTransform(), area.size(), levels.data(), area.width()));
    double largest = 0;
    QPoint worst;
    double total = 0;
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            // The sign depends only on the winding, so it is dropped, and the limit of 1 covers
            // pixels where the outline overlaps itself and the signed sum counts an area twice.
            // Parts wound against each other would cancel in this reference, so a new row should
            // be a polygon that does not cross itself.
            const double expected = std::min(std::abs(areaInPixel(polygon, x, y)), 1.0);
            const double difference = std::abs(coverage[size_t(y * area.width() + x)] - expected);
            const double level = levels[size_t(y * area.width() + x)];
            // Half a level is the cost of rounding to a whole number, and a quarter more matches
            // the bound on the float coverage below. An expected 127.5 accepts both 127 and 128.
            QVERIFY2(std::abs(level - expected * 255) <= 0.75,
                     qPrintable(QStringLiteral("level %1 for %2 at %3,%4").arg(level).arg(expected * 255).arg(x).arg(y)));
            total += expected;
            if (difference > largest) {
                largest = difference;
                worst = QPoint(x, y);
            }
        }
    }
    // Makes sure the polygon really lies in the area, since an empty plane would match an empty
    // reference.
    QVERIFY(total > 10);
    QVERIFY2(largest < 0.25 / 255, qPrintable(QStringLiteral("off by %1 at %2,%3").arg(largest).arg(worst.x()).arg(worst.y())));
}

void OutlineRasterTest::clipAndOpacityApply()
{
    const std::optional<QPainterPath> path =
        FigmaVectorArtwork::fittedPath(6, QSizeF(400, 120), 185, 32, Appearance::preferred(6));
    QVERIFY(path);
    // A clip through the middle of the outline, as edge clipping makes.
    const Difference clipped = compareWithQPainter(*path, QSize(400, 120), 2, QRectF(150.5, 0, 100, 120));
    QVERIFY2(clipped.largest <= 48 && clipped.mean < 1, qPrintable(describe(clipped)));

    QImage image(400, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setOpacity(0.5);
    OutlineRaster raster;
    raster.fill(painter, *path, QColor(0, 0, 0, 128));
    painter.end();
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            strongest = std::max(strongest, qAlpha(image.pixel(x, y)));
    // The colour's alpha of 128 times the opacity of 0.5 is 64. The strongest pixel is the one to
    // look at, because pixels on the edge are weakened further by their coverage.
    QVERIFY2(std::abs(strongest - 64) <= 1, qPrintable(QString::number(strongest)));
}

void OutlineRasterTest::outsizedOutlinesFillAsQPainterDoes_data()
{
    QTest::addColumn<QPainterPath>("path");
    // Each too big for the raster's buffer; the product of the sides
    // overflows 64 bits in the first.
    QPainterPath wide = windingPath();
    wide.addRect(-1e12, 20, 2e12, 1e12);
    QPainterPath offside = windingPath();
    // The ellipse's bounding box ends at (60, 40), inside the image, but the curve itself bends
    // away long before that corner. The box alone therefore suggests something to draw where there
    // is nothing.
    offside.addEllipse(QRectF(-3e9, -3e9, 3e9 + 60, 3e9 + 40));
    QPainterPath thin = windingPath();
    // Half a unit high, it covers half of pixel row 30 at 1x. At 2x it runs from device y 60 to 61
    // and fills one row completely.
    thin.addRect(-1e7, 30, 2e7, 0.5);
    QTest::newRow("1e12 wide") << wide;
    QTest::newRow("far corner in the image") << offside;
    QTest::newRow("thin and long") << thin;
}

void OutlineRasterTest::outsizedOutlinesFillAsQPainterDoes()
{
    QFETCH(QPainterPath, path);
    for (double dpr : {1.0, 2.0}) {
        const Difference difference = compareWithQPainter(path, QSize(200, 80), dpr);
        QVERIFY2(difference.largest <= 2, qPrintable(describe(difference)));
    }
}

void OutlineRasterTest::brushesShadeAsQPainterDoes_data()
{
    QTest::addColumn<QBrush>("brush");
    QTest::addColumn<QTransform>("transform");
    QTest::addColumn<double>("dpr");
    // The gradient ends short of the filled rectangle on both sides, so the flat end colours
    // beyond its first and last stop are compared too.
    QLinearGradient across(20, 0, 180, 0);
    across.setColorAt(0, QColor(30, 220, 240));
    across.setColorAt(0.5, QColor(170, 90, 250));
    across.setColorAt(1, QColor(255, 170, 60));
    QLinearGradient diagonal(-92.5, 0, 92.5, 28);
    diagonal.setStops(across.stops());
    QLinearGradient fading(0, 10, 0, 70);
    // Colour and alpha change together here, so mixing the stops before or after premultiplying
    // would give visibly different levels.
    fading.setColorAt(0, QColor(255, 184, 64, 200));
    fading.setColorAt(1, QColor(255, 232, 168, 0));
    QLinearGradient reflected = across;
    reflected.setSpread(QGradient::ReflectSpread);
    QRadialGradient radial(100, 40, 50);
    radial.setStops(across.stops());
    // Scales first and then moves: the diagonal gradient's ends at x -92.5 and 92.5 land at 16.75
    // and 183.25, within the 200 wide canvas.
    const QTransform styleFrame = QTransform::fromTranslate(100, 10).scale(0.9, 1.3);
    QTest::newRow("solid, translucent") << QBrush(QColor(200, 40, 90, 150)) << QTransform() << 1.0;
    QTest::newRow("gradient across") << QBrush(across) << QTransform() << 1.0;
    QTest::newRow("gradient across at 2x") << QBrush(across) << QTransform() << 2.0;
    QTest::newRow("diagonal in a scaled frame") << QBrush(diagonal) << styleFrame << 2.0;
    QTest::newRow("fading to transparent") << QBrush(fading) << QTransform() << 1.0;
    QTest::newRow("reflected, left to QPainter") << QBrush(reflected) << QTransform() << 1.0;
    QTest::newRow("radial, left to QPainter") << QBrush(radial) << QTransform() << 1.0;
}

// A rectangle on whole device pixels has no antialiased edge, so every
// pixel shows the shading alone.
void OutlineRasterTest::brushesShadeAsQPainterDoes()
{
    QFETCH(QBrush, brush);
    QFETCH(QTransform, transform);
    QFETCH(double, dpr);
    const QRectF deviceRect(10, 6, 180 * dpr, 60 * dpr);
    // Takes the device rectangle back to the path's own units. QTransform applies the left factor
    // first, so the pixel ratio is undone before the painter's transform, the reverse of drawing.
    // At 2x in the scaled frame, device x 10 becomes 5 and then (5 - 100) / 0.9, about -105.6.
    const QRectF rect = (QTransform::fromScale(dpr, dpr).inverted() * transform.inverted()).mapRect(deviceRect);
    QPainterPath path = windingPath();
    path.addRect(rect);
    const auto render = [&](bool ours) {
        QImage image((QSizeF(200, 80) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(transform);
        OutlineRaster raster;
        if (ours)
            raster.fill(painter, path, brush);
        else
            painter.fillPath(path, brush);
        return image;
    };
    const QImage ours = render(true);
    const QImage qt = render(false);
    int largest = 0;
    int drawn = 0;
    for (int y = 0; y < qt.height(); ++y) {
        for (int x = 0; x < qt.width(); ++x) {
            const QRgb a = ours.pixel(x, y);
            const QRgb b = qt.pixel(x, y);
            drawn += qAlpha(b) > 0 ? 1 : 0;
            largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
        }
    }
    // The rectangle holds 180 x 60 = 10800 pixels at 1x, so this fails only if most of it is
    // missing.
    QVERIFY(drawn > 1000);
    QVERIFY2(largest <= 2, qPrintable(QString::number(largest)));
}

void OutlineRasterTest::polygonFillsAsItsPath()
{
    const QPolygonF star({{100, 5}, {120, 70}, {40, 25}, {160, 25}, {80, 70}});
    QPainterPath path = windingPath();
    path.addPolygon(star);
    path.closeSubpath();
    const QBrush brush(QColor(40, 200, 120, 180));
    const QImage fromPolygon = drawnBy([&](QPainter& p, OutlineRaster& r) { r.fill(p, std::span(star), brush); });
    const QImage fromPath = drawnBy([&](QPainter& p, OutlineRaster& r) { r.fill(p, path, brush); });
    QCOMPARE(fromPolygon, fromPath);
    // The star's middle is wound twice and still filled once.
    QCOMPARE(qAlpha(fromPolygon.pixel(100, 35)), 180);
    // A faint colour still shows, as QPainter's fill of it does.
    const QImage faint =
        drawnBy([&](QPainter& p, OutlineRaster& r) { r.fill(p, std::span(star), QBrush(QColor(40, 200, 120, 1))); });
    QCOMPARE(qAlpha(faint.pixel(100, 35)), 1);
}

void OutlineRasterTest::polygonListFillsAsItsPath_data()
{
    QTest::addColumn<QBrush>("brush");
    QTest::newRow("solid") << QBrush(QColor(200, 40, 120, 220));
    QTest::newRow("linear gradient") << QBrush(QLinearGradient(0, 0, 200, 80));
    // Not shaded by the raster itself: handed to QPainter as one path.
    QTest::newRow("radial gradient") << QBrush(QRadialGradient(100, 40, 60));
}

// Several polygons filled as one list wind together, as the subpaths of one
// path do: where they overlap, where one runs the other way, where one is
// too short to enclose anything.
void OutlineRasterTest::polygonListFillsAsItsPath()
{
    QFETCH(QBrush, brush);
    // The table gives the gradients without stops, and a solid brush has no gradient at all. The
    // stops are put into the brush in place, before the first fill, so that the list and the path
    // are drawn with the same shading.
    if (brush.gradient()) {
        auto* gradient = const_cast<QGradient*>(brush.gradient());
        gradient->setColorAt(0, QColor(255, 0, 0));
        gradient->setColorAt(1, QColor(0, 0, 255, 200));
    }
    const std::vector<QPolygonF> polygons = {
        QPolygonF({{100, 5}, {120, 70}, {40, 25}, {160, 25}, {80, 70}}),
        QPolygonF({{10.5, 10.25}, {70.5, 10.25}, {70.5, 60.75}, {10.5, 60.75}}),
        // Against the square above, within it: the two cancel there.
        QPolygonF({{20, 20}, {20, 40}, {50, 40}, {50, 20}}),
        QPolygonF(QList<QPointF>{{150, 50}, {190, 78}}),
        QPolygonF({{130, 40}, {195, 45}, {170, 79}}),
    };
    OutlineRaster::Polygons list;
    QPainterPath path = windingPath();
    for (const QPolygonF& polygon : polygons) {
        // The polygons share one array of points. Each is appended whole and then closed, since
        // close() is what separates it from the next; without it the points would run on into a
        // single outline.
        list.points.insert(list.points.end(), polygon.begin(), polygon.end());
        list.close();
        path.addPolygon(polygon);
        path.closeSubpath();
    }
    const QImage fromList = drawnBy([&](QPainter& p, OutlineRaster& r) { r.fill(p, list, brush); });
    const QImage fromPath = drawnBy([&](QPainter& p, OutlineRaster& r) { r.fill(p, path, brush); });
    QCOMPARE(fromList, fromPath);
    // The solid row also goes through the overload that takes a plain colour, which has to agree
    // with the brush.
    if (brush.style() == Qt::SolidPattern)
        QCOMPARE(drawnBy([&](QPainter& p, OutlineRaster& r) { r.fill(p, list, brush.color()); }), fromList);
    // The hole is empty, the square around it and the overlaps filled.
    QCOMPARE(qAlpha(fromList.pixel(35, 30)), 0);
    QVERIFY(qAlpha(fromList.pixel(15, 30)) > 0);
    QVERIFY(qAlpha(fromList.pixel(100, 35)) > 0);
    QVERIFY(qAlpha(fromList.pixel(170, 60)) > 0);
}

void OutlineRasterTest::shapesInTurnFillAsOneAfterAnother_data()
{
    QTest::addColumn<double>("opacity");
    QTest::addColumn<QRectF>("clip");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QColor>("ground");
    QTest::addColumn<int>("mode");
    const int over = QPainter::CompositionMode_SourceOver;
    QTest::newRow("on nothing") << 1.0 << QRectF() << 1.0 << QColor(Qt::transparent) << over;
    QTest::newRow("on a colour") << 1.0 << QRectF() << 1.0 << QColor(20, 60, 200) << over;
    QTest::newRow("translucent painter") << 0.6 << QRectF() << 1.0 << QColor(250, 250, 0, 120) << over;
    QTest::newRow("clipped through the shapes") << 1.0 << QRectF(60.5, 12, 70, 40) << 1.0 << QColor(Qt::transparent)
                                                << over;
    // At 1.7 times the size the second shape's lowest corner moves from y 60 to 102, so the 80
    // pixel high image cuts through it.
    QTest::newRow("scaled") << 0.8 << QRectF() << 1.7 << QColor(Qt::transparent) << over;
    // Not source-over: each shape goes to the painter on its own.
    QTest::newRow("source mode") << 1.0 << QRectF() << 1.0 << QColor(20, 60, 200) << int(QPainter::CompositionMode_Source);
}

// Overlapping translucent shapes in their own colours, filled in one go,
// show what filling them one after the other shows: each over the ones
// before, in order, under the painter's clip, opacity and transform.
void OutlineRasterTest::shapesInTurnFillAsOneAfterAnother()
{
    QFETCH(double, opacity);
    QFETCH(QRectF, clip);
    QFETCH(double, scale);
    QFETCH(QColor, ground);
    QFETCH(int, mode);
    const std::vector<QPolygonF> polygons = {
        QPolygonF({{30, 10}, {90, 12}, {80, 50}, {25, 45}}),
        QPolygonF({{60, 20}, {120, 25}, {100, 60}}),
        // Too short to enclose anything: it draws nothing and keeps its colour.
        QPolygonF(QList<QPointF>{{10, 70}, {190, 70}}),
        QPolygonF({{70.3, 5.6}, {110.2, 8.1}, {95.5, 40.7}, {60.1, 30.2}}),
        // A point that is not a number: the shape is left out, the others drawn.
        QPolygonF({{20, 5}, {60, 5}, {40, qQNaN()}, {40, 60}}),
        // Past the colours: left out.
        QPolygonF({{0, 0}, {200, 0}, {200, 80}, {0, 80}}),
    };
    // Colours pair with polygons by position: the line takes the white and the shape with the bad
    // point takes the black. If the line were dropped together with its place, the fourth polygon
    // would turn white instead of blue. The sixth polygon has no colour left.
    const std::vector<QColor> colors = {QColor(255, 0, 0, 200), QColor(0, 200, 0, 150), QColor(Qt::white),
                                        QColor(30, 30, 255, 90), QColor(Qt::black)};
    OutlineRaster::Polygons list;
    for (const QPolygonF& polygon : polygons) {
        list.points.insert(list.points.end(), polygon.begin(), polygon.end());
        list.close();
    }
    const auto prepared = [&](QPainter& p) {
        // The ground is laid first, while the painter is still in its default state. Filled any
        // later, it would be scaled, clipped or made translucent along with the shapes.
        p.fillRect(QRect(0, 0, 200, 80), ground);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        p.setOpacity(opacity);
        if (!clip.isNull())
            p.setClipRect(clip);
        p.setCompositionMode(QPainter::CompositionMode(mode));
    };
    const QImage together = drawnBy([&](QPainter& p, OutlineRaster& r) {
        prepared(p);
        r.fillInTurn(p, list, colors);
    });
    const QImage apart = drawnBy([&](QPainter& p, OutlineRaster& r) {
        prepared(p);
        // Runs over the colours rather than the polygons, so the sixth polygon is not drawn here
        // either.
        for (size_t i = 0; i < colors.size(); ++i)
            r.fill(p, std::span<const QPointF>(polygons[i].constData(), size_t(polygons[i].size())), QBrush(colors[i]));
    });
    if (mode != QPainter::CompositionMode_SourceOver) {
        QCOMPARE(together, apart);
        return;
    }
    // Opacity is applied to each colour rather than by the painter, in finer
    // steps: a channel may differ by a little rounding, nowhere by more.
    int largest = 0;
    int changed = 0;
    for (int y = 0; y < together.height(); ++y) {
        for (int x = 0; x < together.width(); ++x) {
            const QRgb a = together.pixel(x, y);
            const QRgb b = apart.pixel(x, y);
            // Each shift picks one byte of the pixel: blue, green, red and then alpha.
            for (int shift : {0, 8, 16, 24})
                largest = std::max(largest, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
            changed += a != QColor(ground).rgba() ? 1 : 0;
        }
    }
    QVERIFY2(largest <= 3, qPrintable(QString::number(largest)));
    QVERIFY(changed > 500);
    // Where all three shapes overlap, the last one's blue lies on top.
    const QPoint inAll = (QPointF(80, 28) * scale).toPoint();
    if (clip.isNull() || clip.contains(QPointF(80, 28)))
        QVERIFY(qBlue(together.pixel(inAll)) > qGreen(together.pixel(inAll)) / 2);
}

void OutlineRasterTest::roundedRectsAsPolygonsFillAsTheirPaths_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("scale");
    QTest::newRow("a tall bar") << QRectF(10.3, -2.2, 5.6, 40.7) << 1.2 << 1.0;
    QTest::newRow("a tall bar at twice the scale") << QRectF(10.3, -2.2, 5.6, 30.1) << 1.2 << 2.0;
    QTest::newRow("a short bar, its corners blended") << QRectF(20.6, 3.1, 5.6, 3.3) << 1.2 << 2.0;
    // The shorter side is 9.4, so the radius of 20 comes down to 4.7 and the ends become round.
    QTest::newRow("a capsule: the radius held to half a side") << QRectF(30.2, 5.5, 40.8, 9.4) << 20.0 << 1.0;
    // Negative sizes reach left and up from the given corner: this covers x 50.25 to 80.5 and y
    // 9.75 to 30.5.
    QTest::newRow("given the other way round") << QRectF(80.5, 30.5, -30.25, -20.75) << 4.0 << 1.0;
    QTest::newRow("no radius") << QRectF(10.5, 10.5, 30.25, 20.25) << 0.0 << 1.0;
    QTest::newRow("a radius that is not a number") << QRectF(10.5, 10.5, 30.25, 20.25) << qQNaN() << 1.0;
}

// The polygon a rounded rectangle is flattened to ahead, at the rasteriser's
// flatness, fills the pixels its path does.
void OutlineRasterTest::roundedRectsAsPolygonsFillAsTheirPaths()
{
    QFETCH(QRectF, rect);
    QFETCH(double, radius);
    QFETCH(double, scale);
    OutlineRaster::Polygons polygons;
    // The polygon is flattened before the painter's scale applies, so the tolerance is divided by
    // it. At scale 2 half the tolerance is used, and doubling the points brings it back to the
    // raster's own flatness on the device. The exact image comparison below depends on this.
    ArtworkPaths::addContinuousRoundedRect(polygons, rect, radius, OutlineRaster::flatness / scale);
    QPainterPath path = windingPath();
    ArtworkPaths::addContinuousRoundedRect(path, rect, radius);
    const QBrush brush(QColor(250, 120, 20));
    const auto scaled = [&](auto&& fill) {
        return drawnBy([&](QPainter& p, OutlineRaster& r) {
            p.scale(scale, scale);
            fill(p, r);
        });
    };
    const QImage fromPolygons = scaled([&](QPainter& p, OutlineRaster& r) { r.fill(p, polygons, brush); });
    QCOMPARE(fromPolygons, scaled([&](QPainter& p, OutlineRaster& r) { r.fill(p, path, brush); }));
    // Two blank images would be equal as well, so the centre has to be fully covered.
    QVERIFY(qAlpha(fromPolygons.pixel((rect.center() * scale).toPoint())) == 255);
}

void OutlineRasterTest::coverageOfAnOutlineTheAreaCuts_data()
{
    QTest::addColumn<QRectF>("ellipse");
    // The test scales by 1.5 onto a plane of 150 x 90, so in these units the plane is 100 x 60.
    // This ellipse fits inside, the next two are cut by its borders, and the last starts at device
    // x 450, far to the right.
    QTest::newRow("inside") << QRectF(20, 10, 60, 40);
    QTest::newRow("across the left edge") << QRectF(-30, 10, 60, 40);
    QTest::newRow("across the right and bottom edges") << QRectF(70, 40, 60, 40);
    QTest::newRow("beyond the area") << QRectF(300, 10, 60, 40);
}

// The coverage written into a plane is the outline's, however the plane's
// size cuts it: slanted edges running out of the plane keep their slope.
void OutlineRasterTest::coverageOfAnOutlineTheAreaCuts()
{
    QFETCH(QRectF, ellipse);
    QPainterPath path = windingPath();
    path.addEllipse(ellipse);
    const QTransform toDevice = QTransform::fromScale(1.5, 1.5);
    constexpr int width = 150;
    constexpr int height = 90;
    constexpr qsizetype stride = 160;
    // Started at 7 for two reasons: pixels outside the ellipse must be overwritten with 0, even
    // when the whole outline is beyond the plane, and the 10 bytes after each row must keep their
    // 7.
    std::vector<uchar> plane(size_t(stride * height), 7);
    OutlineRaster raster;
    // The last argument is the level that full coverage maps to, which is why the reference is
    // multiplied by 128 below.
    QVERIFY(raster.coverage(path, toDevice, QSize(width, height), plane.data(), stride, 128));
    // The reference: the whole outline over a generous area.
    const std::vector<float> whole = raster.coverage(path, toDevice, QRect(-200, -200, 800, 400));
    int largest = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The reference area starts at (-200, -200) and is 800 wide, so pixel (0, 0) of the
            // plane is at row 200, column 200 there.
            const float expected = whole[size_t(y + 200) * 800 + size_t(x + 200)] * 128;
            // Adding a half before the cut to int rounds the difference to the nearest level, so
            // the limit of 1 allows anything under 1.5 levels.
            largest = std::max(largest, int(std::abs(plane[size_t(y * stride + x)] - expected) + 0.5f));
        }
        // Beyond the width the plane is left alone.
        for (qsizetype x = width; x < stride; ++x)
            QCOMPARE(int(plane[size_t(y * stride + x)]), 7);
    }
    QVERIFY2(largest <= 1, qPrintable(QString::number(largest)));
}

// The moc output is included below because the Q_OBJECT class is defined in this .cpp rather than
// in a header; without it the class's meta-object code would be missing at link time.
QTEST_MAIN(OutlineRasterTest)
#include "OutlineRasterTest.moc"
