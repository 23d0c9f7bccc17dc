// Filling in slabs gives the pixels of one fill: no seam where slabs meet,
// winding kept across overlapping subpaths, and one piece where slabs
// cannot be cut on whole pixels.

#include "SlabFill.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainterPathStroker>
#include <QTest>

#include <algorithm>
#include <cmath>

Q_DECLARE_METATYPE(QPainterPath)

namespace {

QPainterPath zigzag(int spikes, double width, double height)
{
    QPainterPath path;
    path.moveTo(0, 0);
    for (int k = 0; k < spikes; ++k)
        path.lineTo(width * (k + 0.5) / spikes, k % 2 ? height : -height);
    path.lineTo(width, 0);
    path.closeSubpath();
    path.setFillRule(Qt::WindingFill);
    return path;
}

// Several overlapping subpaths: where they cross, non-zero and even-odd differ.
QPainterPath strokeOutline()
{
    QPainterPath line;
    line.moveTo(0, 0);
    for (int k = 1; k <= 24; ++k)
        line.lineTo(5.0 * k, k % 3 == 0 ? 22 : (k % 3 == 1 ? -3 : 4));
    QPainterPathStroker stroker;
    stroker.setWidth(4.1);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setMiterLimit(10);
    QPainterPath outline = stroker.createStroke(line);
    outline.setFillRule(Qt::WindingFill);
    return outline;
}

struct Difference {
    int largest = 0;
    int pixels = 0;
};

Difference compare(const QImage& a, const QImage& b)
{
    Difference d;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int most = std::max({std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)),
                                       std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            if (most > 0) {
                d.largest = std::max(d.largest, most);
                ++d.pixels;
            }
        }
    }
    return d;
}

QImage canvas()
{
    QImage image(300, 160, QImage::Format_ARGB32_Premultiplied);
    // Not blank, so that a pixel filled twice shows.
    image.fill(QColor(30, 60, 90, 200));
    return image;
}

} // namespace

class SlabFillTest : public QObject {
    Q_OBJECT
private slots:
    void matchesOneFill_data();
    void matchesOneFill();
    void rectangleHasNoSeams();
    void polygonMatchesItsPath();
};

void SlabFillTest::matchesOneFill_data()
{
    QTest::addColumn<QPainterPath>("outline");
    QTest::addColumn<QTransform>("transform");
    // Where an edge crosses a cut, the crossing is rounded to the raster
    // engine's 1/256 pixel, which can move the coverage of the rest of that
    // row in the slab by a level or two; a pixel filled twice or left out
    // would differ by far more.
    QTest::addColumn<int>("largest");
    QTest::addColumn<bool>("anyDifferenceAllowed");

    const QTransform scaled = QTransform::fromTranslate(20.3, 80.7).scale(1.913, 1.4);
    QTest::newRow("zigzag at 1x") << zigzag(40, 250, 50) << QTransform::fromTranslate(20.4, 80.6) << 2 << true;
    QTest::newRow("zigzag scaled") << zigzag(30, 130, 40) << scaled << 2 << true;
    QTest::newRow("mirrored") << zigzag(30, 130, 40) << QTransform(-1.7, 0, 0, 1.2, 270.2, 80.1) << 2 << true;
    QTest::newRow("overlapping subpaths") << strokeOutline() << scaled << 2 << true;
    // One piece: the same fill exactly.
    QTest::newRow("rotated") << zigzag(30, 130, 40) << QTransform().translate(150, 80).rotate(17).translate(-65, 0)
                             << 0 << false;
    QTest::newRow("narrow") << zigzag(6, 20, 40) << QTransform::fromTranslate(100.5, 80.5) << 0 << false;
}

void SlabFillTest::matchesOneFill()
{
    QFETCH(QPainterPath, outline);
    QFETCH(QTransform, transform);
    QFETCH(int, largest);
    QFETCH(bool, anyDifferenceAllowed);
    const QColor translucent(250, 120, 40, 170);

    QImage whole = canvas();
    QImage slabs = canvas();
    {
        QPainter painter(&whole);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(transform);
        painter.fillPath(outline, translucent);
    }
    {
        QPainter painter(&slabs);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(transform);
        SlabFill::fill(painter, outline, translucent);
    }
    const Difference d = compare(whole, slabs);
    QVERIFY2(d.largest <= largest, qPrintable(QStringLiteral("largest difference %1").arg(d.largest)));
    if (!anyDifferenceAllowed)
        QCOMPARE(d.pixels, 0);
}

void SlabFillTest::rectangleHasNoSeams()
{
    // Vertical edges and cuts on whole pixels: nothing to round, so every
    // pixel is exactly as one fill leaves it.
    QPainterPath rect;
    rect.addRect(QRectF(10.3, 20.6, 260.2, 100.25));
    rect.setFillRule(Qt::WindingFill);
    for (const double scale : {1.0, 2.0}) {
        QImage whole = canvas();
        QImage slabs = canvas();
        const QTransform t = QTransform::fromScale(scale / 2 + 0.5, scale / 2 + 0.5);
        {
            QPainter painter(&whole);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setTransform(t);
            painter.fillPath(rect, QColor(250, 120, 40, 170));
        }
        {
            QPainter painter(&slabs);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setTransform(t);
            SlabFill::fill(painter, rect, QColor(250, 120, 40, 170));
        }
        QCOMPARE(compare(whole, slabs).pixels, 0);
    }
}

void SlabFillTest::polygonMatchesItsPath()
{
    const QPainterPath path = zigzag(40, 250, 50);
    std::vector<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i)
        points.emplace_back(path.elementAt(i).x, path.elementAt(i).y);
    QImage fromPath = canvas();
    QImage fromPolygon = canvas();
    for (QImage* image : {&fromPath, &fromPolygon}) {
        QPainter painter(image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(20.4, 80.6);
        if (image == &fromPath)
            SlabFill::fill(painter, path, QBrush(Qt::white));
        else
            SlabFill::fill(painter, std::span<const QPointF>(points), QBrush(Qt::white));
        // The painter's own pen and brush are left as they were.
        QCOMPARE(painter.pen().style(), Qt::SolidLine);
        QCOMPARE(painter.brush().style(), Qt::NoBrush);
    }
    QCOMPARE(fromPolygon, fromPath);
}

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    SlabFillTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SlabFillTest.moc"
