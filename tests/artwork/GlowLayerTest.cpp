#include "GlowLayer.h"

#include <QTest>

#include <numeric>
#include <random>

namespace {

// The blur written plainly: three box passes along the rows, then three
// down the columns, each an average rounded to the nearest level, with 0
// beyond the plane.
std::vector<uchar> plainBlur(std::vector<uchar> plane, int width, int height, int radius)
{
    std::vector<uchar> next(plane.size());
    const auto pass = [&](bool alongRows) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                int sum = 0;
                for (int d = -radius; d <= radius; ++d) {
                    const int u = alongRows ? x + d : x;
                    const int v = alongRows ? y : y + d;
                    if (u >= 0 && u < width && v >= 0 && v < height)
                        sum += plane[size_t(v * width + u)];
                }
                next[size_t(y * width + x)] = uchar(std::lround(double(sum) / (2 * radius + 1)));
            }
        }
        plane.swap(next);
    };
    for (bool alongRows : {true, true, true, false, false, false})
        pass(alongRows);
    return plane;
}

} // namespace

class GlowLayerTest : public QObject {
    Q_OBJECT
private slots:
    void boxRadius_data();
    void boxRadius();
    void blurSpreadsEvenlyAndKeepsTheAmount();
    void blurIgnoresPixelsOutsideThePlane();
    void blurIsThreeBoxPassesEachWay_data();
    void blurIsThreeBoxPassesEachWay();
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

void GlowLayerTest::blurIsThreeBoxPassesEachWay_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("radius");
    QTest::newRow("narrower than a vector") << 7 << 5 << 1;
    QTest::newRow("wide and short") << 53 << 9 << 2;
    QTest::newRow("tall and narrow") << 9 << 61 << 3;
    QTest::newRow("larger than the plane") << 21 << 19 << 30;
    QTest::newRow("widest 16-bit sums") << 40 << 37 << 128;
    QTest::newRow("past 16-bit sums") << 40 << 37 << 129;
}

// Random levels in a plane whose rows are padded: every way through the
// passes (whole vectors, their tails, the transposed rows, wide radii) gives
// the plain blur, give or take the rounding of the averages.
void GlowLayerTest::blurIsThreeBoxPassesEachWay()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, radius);
    std::mt19937 random(uint(width * 1000 + height * 10 + radius));
    std::uniform_int_distribution<int> level(0, 255);
    std::vector<uchar> plane(size_t(width * height));
    for (uchar& value : plane)
        value = uchar(level(random));
    const qsizetype stride = width + 5;
    std::vector<uchar> padded(size_t(stride * height), 99);
    for (int y = 0; y < height; ++y)
        std::copy_n(plane.begin() + y * width, width, padded.begin() + y * stride);

    GlowLayer::BlurBuffers buffers;
    GlowLayer::blurAlpha(padded.data(), width, height, stride, radius, buffers);
    const std::vector<uchar> expected = plainBlur(plane, width, height, radius);
    int largest = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            largest = std::max(largest, std::abs(int(padded[size_t(y * stride + x)]) - expected[size_t(y * width + x)]));
        for (qsizetype x = width; x < stride; ++x)
            QCOMPARE(int(padded[size_t(y * stride + x)]), 99);
    }
    QVERIFY2(largest <= 2, qPrintable(QString::number(largest)));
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
