#include "GlowLayer.h"

#include <QTest>

#include <numeric>

class GlowLayerTest : public QObject {
    Q_OBJECT
private slots:
    void boxRadius_data();
    void boxRadius();
    void blurSpreadsEvenlyAndKeepsTheAmount();
    void blurIgnoresPixelsOutsideThePlane();
    void outsizedGlowStaysInTheImage_data();
    void outsizedGlowStaysInTheImage();
};

void GlowLayerTest::boxRadius_data()
{
    QTest::addColumn<double>("sigma");
    QTest::addColumn<int>("radius");
    QTest::newRow("no blur") << 0.0 << 0;
    QTest::newRow("not a number") << qQNaN() << 0;
    QTest::newRow("faint blur keeps a radius of 1") << 0.2 << 1;
    QTest::newRow("glow of radius 6") << 3.0 << 3;
    QTest::newRow("glow of radius 6 at twice the pixels") << 6.0 << 6;
    QTest::newRow("outsized") << 1e12 << GlowLayer::maximumBoxRadius;
    QTest::newRow("infinite") << qInf() << GlowLayer::maximumBoxRadius;
}

void GlowLayerTest::boxRadius()
{
    QFETCH(double, sigma);
    QFETCH(int, radius);
    QCOMPARE(GlowLayer::boxRadius(sigma), radius);
}

void GlowLayerTest::blurSpreadsEvenlyAndKeepsTheAmount()
{
    // A bright 2 x 2 block in the middle of a 20 x 20 plane with a wider stride.
    constexpr int size = 20;
    constexpr qsizetype stride = 24;
    GlowLayer::BlurBuffers buffers;
    std::vector<uchar> big(size_t(stride * size), 0);
    big[size_t(10 * stride + 10)] = 255;
    big[size_t(10 * stride + 9)] = 255;
    big[size_t(9 * stride + 10)] = 255;
    big[size_t(9 * stride + 9)] = 255;
    GlowLayer::blurAlpha(big.data(), size, size, stride, 1, buffers);

    int total = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int value = big[size_t(y * stride + x)];
            total += value;
            // Three passes of radius 1 reach 3 pixels out from the block.
            if (x < 6 || x > 13 || y < 6 || y > 13)
                QCOMPARE(value, 0);
            // Symmetric about the block's centre.
            QCOMPARE(value, int(big[size_t((19 - y) * stride + (19 - x))]));
        }
        // The stride's padding is left alone.
        for (qsizetype x = size; x < stride; ++x)
            QCOMPARE(int(big[size_t(y * stride + x)]), 0);
    }
    QVERIFY2(std::abs(total - 4 * 255) <= 4 * 255 / 10, qPrintable(QString::number(total)));
    QVERIFY(big[size_t(10 * stride + 10)] < 255 && big[size_t(10 * stride + 10)] > 0);
}

void GlowLayerTest::blurIgnoresPixelsOutsideThePlane()
{
    // A plane full to its edges fades at the edges: beyond it counts as 0.
    constexpr int size = 9;
    std::vector<uchar> plane(size * size, 255);
    GlowLayer::BlurBuffers buffers;
    GlowLayer::blurAlpha(plane.data(), size, size, size, 1, buffers);
    QCOMPARE(int(plane[4 * size + 4]), 255);
    QVERIFY(plane[0] < 255);
    QCOMPARE(plane[0], plane[size * size - 1]);
}

void GlowLayerTest::outsizedGlowStaysInTheImage_data()
{
    QTest::addColumn<double>("reach");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("shows");
    QTest::newRow("stroke reaching 1e12") << 1e12 << 1.0 << true;
    // Beyond what QPainter strokes at all: only nothing may break.
    QTest::newRow("painter scaled by 1e9") << 100.0 << 1e9 << false;
    QTest::newRow("ordinary") << 100.0 << 1.0 << true;
}

// The buffers are sized to what can show, however far the stroke or its
// blur reaches, and the glow still shows beside the stroke.
void GlowLayerTest::outsizedGlowStaysInTheImage()
{
    QFETCH(double, reach);
    QFETCH(double, scale);
    QFETCH(bool, shows);
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(50, 50);
    painter.scale(scale, scale);
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(reach, 0);
    GlowLayer glow;
    glow.drawGlow(painter, path, QPen(Qt::cyan, 2), Qt::cyan, 6);
    painter.end();
    QVERIFY(glow.heldBytes() <= 3 * image.sizeInBytes());
    if (shows)
        QVERIFY(qAlpha(image.pixel(60, 53)) > 0);
}

QTEST_MAIN(GlowLayerTest)
#include "GlowLayerTest.moc"
