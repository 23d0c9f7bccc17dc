/*
 * Checks that shapes drawn through a ShapeLayer come out as the same shapes drawn straight with
 * QPainter. A data row pairs a drawing function with a device pixel ratio, and render runs that
 * function once with a layer and once with a null pointer, which picks the plain QPainter call.
 * The two images are then compared channel by channel, with a difference of two levels allowed.
 */
#include "ArtworkPaths.h"
#include "ShapeLayer.h"

#include <QTest>

#include <functional>

using Draw = std::function<void(QPainter&, ShapeLayer*)>;
// Lets a Draw travel through a QTest data column and come back with QFETCH.
Q_DECLARE_METATYPE(Draw)

namespace {

// Draws once through the layer and once straight with QPainter, at a
// device pixel ratio, under a clip and a painter opacity.
QImage render(const Draw& draw, bool layered, double dpr)
{
    QImage image((QSizeF(300, 120) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before the scaling, so the clip is in unscaled units: x from 20 to 260, y up to 110.
    painter.setClipRect(QRectF(20, 0, 240, 110));
    // Scales about (150, 30). The tall bar's top left corner (60.3, 20) lands at 150 - 1.2 * 89.7
    // = 42.36 and 30 - 1.5 * 10 = 15, so its left edge falls between pixels.
    painter.translate(150, 30);
    painter.scale(1.2, 1.5);
    painter.translate(-150, -30);
    painter.setOpacity(0.7);
    ShapeLayer layer;
    draw(painter, layered ? &layer : nullptr);
    return image;
}

// Two images without pixels also give 0, hence the null check in the caller. The loop bounds come
// from a, so b must be no smaller.
int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

} // namespace

class ShapeLayerTest : public QObject {
    Q_OBJECT
private slots:
    void drawsAsQPainterWould_data();
    void drawsAsQPainterWould();
};

void ShapeLayerTest::drawsAsQPainterWould_data()
{
    QTest::addColumn<Draw>("draw");
    QTest::addColumn<double>("dpr");

    const Draw tallBar = [](QPainter& p, ShapeLayer* layer) {
        const QPainterPath bar = ArtworkPaths::continuousRoundedRect(QRectF(60.3, 20, 30, 70), 6);
        const QColor color(255, 149, 0, 200);
        layer ? layer->fill(p, bar, color) : p.fillPath(bar, color);
    };
    const Draw clippedRect = [](QPainter& p, ShapeLayer* layer) {
        // Scaled, this runs from x = -30 to 306, past both sides of the clip.
        const QRectF rect(0, 10.5, 280, 40);
        const QColor color(0, 0, 0, 46);
        layer ? layer->fillRect(p, rect, color) : p.fillRect(rect, color);
    };
    const Draw arc = [](QPainter& p, ShapeLayer* layer) {
        QPainterPath path;
        const QRectF box(150 - 46, 29 - 46, 92, 92);
        // Starts the path on the arc; otherwise arcTo would join it with a line from (0, 0).
        path.arcMoveTo(box, -15);
        path.arcTo(box, -15, -150);
        const QPen pen(QColor(255, 255, 255, 204), 3, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        layer ? layer->stroke(p, path, pen) : p.strokePath(path, pen);
    };
    const Draw smallDot = [](QPainter& p, ShapeLayer* layer) {
        const QPainterPath dot = ArtworkPaths::continuousRoundedRect(QRectF(100, 40, 3, 3), 1.5);
        layer ? layer->fill(p, dot, Qt::cyan) : p.fillPath(dot, Qt::cyan);
    };
    // Bounds far beyond any device: the layer's buffer is sized to what can show.
    const Draw endlessBar = [](QPainter& p, ShapeLayer* layer) {
        const QRectF rect(60.3, 20, 1e12, 1e12);
        const QColor color(255, 149, 0, 200);
        layer ? layer->fillRect(p, rect, color) : p.fillRect(rect, color);
    };
    const Draw farStroke = [](QPainter& p, ShapeLayer* layer) {
        QPainterPath path;
        // Near x = 0 the line is at y = 65, so the 30 wide pen covers y = 60 to 105 after scaling,
        // inside the clip.
        path.moveTo(-1e12, 60);
        path.lineTo(1e12, 70);
        const QPen pen(QColor(0, 0, 0, 100), 30);
        layer ? layer->stroke(p, path, pen) : p.strokePath(path, pen);
    };
    for (double dpr : {1.0, 2.0}) {
        QTest::addRow("bar reaching 1e12 at %gx", dpr) << endlessBar << dpr;
        QTest::addRow("stroke from -1e12 to 1e12 at %gx", dpr) << farStroke << dpr;
        QTest::addRow("tall translucent bar at %gx", dpr) << tallBar << dpr;
        QTest::addRow("rectangle cut by the clip at %gx", dpr) << clippedRect << dpr;
        QTest::addRow("stroked arc at %gx", dpr) << arc << dpr;
        QTest::addRow("small opaque dot at %gx", dpr) << smallDot << dpr;
    }
}

void ShapeLayerTest::drawsAsQPainterWould()
{
    QFETCH(Draw, draw);
    QFETCH(double, dpr);
    const QImage direct = render(draw, false, dpr);
    const QImage layered = render(draw, true, dpr);
    QVERIFY(!direct.isNull());
    QVERIFY2(largestDifference(direct, layered) <= 2, qPrintable(QString::number(largestDifference(direct, layered))));
    // Something was drawn at all.
    bool drawn = false;
    // Two blank images would agree as well, so the plain one must hold a visible pixel.
    for (int y = 0; y < direct.height() && !drawn; ++y)
        for (int x = 0; x < direct.width() && !drawn; ++x)
            drawn = qAlpha(direct.pixel(x, y)) > 0;
    QVERIFY(drawn);
}

QTEST_MAIN(ShapeLayerTest)
#include "ShapeLayerTest.moc"
