/*
 * Checks the designs that CuratedArtwork draws around a notch, in two ways. Data tables compare
 * its size functions with worked numbers, while the other tests paint a design on a transparent
 * canvas and read the pixels back through RenderProbe. Painting goes through the local draw(),
 * whose default notch is 185 points wide and 32 high, so expected coordinates follow from the
 * centre at 150, the notch sides at 57.5 and 242.5, and the bottom edge at row 32. The tests share
 * no state and do not depend on their order.
 */
#include "CuratedArtwork.h"
#include "RenderProbe.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {

// cx is half of this width. A 185 point notch leaves 57.5 points free on either side, which has to
// hold the parts that reach past the notch, up to 15 points in these tests.
constexpr QSize canvas(300, 90);
constexpr double cx = 150;
constexpr double notchHeight = 32;

// Changes three factors of a blank appearance. With all of them at 1, the sizes in the
// expectations are plain design units.
Appearance unitAppearance(double scale = 1, double reach = 1, double intensity = 1)
{
    Appearance a = Appearance::blank();
    a.scale = scale;
    a.reach = reach;
    a.intensity = intensity;
    return a;
}

// Keeps the return value beside the picture, so a test can check that the two agree.
struct Drawing {
    bool drew;
    QImage image;
};

Drawing draw(int themeID, const Appearance& appearance, double durevWidth = 185, double time = 0)
{
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels. Without this fill, alpha could not tell drawn pixels
    // from untouched ones.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool drew =
        CuratedArtwork::draw(themeID, painter, QSizeF(canvas), durevWidth, notchHeight, appearance, time);
    // Ends painting before the image is copied into the result, so no painter is still active on
    // it.
    painter.end();
    return {drew, image};
}

// Pixels of one row at least half opaque.
int opaqueRun(const QImage& image, int y)
{
    // Gaps do not end the count: two separate blocks in a row add up, which pixelStairsBottomBar
    // relies on.
    int count = 0;
    for (int x = 0; x < image.width(); ++x)
        count += RenderProbe::alphaAt(image, x, y) >= 128 ? 1 : 0;
    return count;
}

} // namespace

class CuratedArtworkTest : public QObject {
    Q_OBJECT
private slots:
    void units_data();
    void units();
    void pixelCrownHalfWidth_data();
    void pixelCrownHalfWidth();
    void pixelStairsStep_data();
    void pixelStairsStep();

    void drawsOnlyItsSixDesigns_data();
    void drawsOnlyItsSixDesigns();
    void softShouldersSpanTheShoulders();
    void pixelCrownNeverOutgrowsTheNotch();
    void pixelStairsBottomBar();
    void colouredPartsFollowIntensity_data();
    void colouredPartsFollowIntensity();
    void stillAtEveryFrameTime();
};

void CuratedArtworkTest::units_data()
{
    QTest::addColumn<double>("durevWidth");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("reach");
    QTest::addColumn<double>("u");
    QTest::addColumn<double>("v");

    // The expected u is the notch width over 185, held between 0.4 and 1.25, times scale; v is u
    // times reach. For a notch of 300, 300 / 185 = 1.62 is held to 1.25, scale 1.2 makes u 1.5,
    // and reach 1.5 makes v 2.25.
    QTest::newRow("reference notch") << 185.0 << 1.0 << 1.0 << 1.0 << 1.0;
    QTest::newRow("notch 60: ratio raised to 0.4") << 60.0 << 1.0 << 1.0 << 0.4 << 0.4;
    QTest::newRow("notch 60 at scale 1.4") << 60.0 << 1.4 << 1.0 << 0.56 << 0.56;
    QTest::newRow("notch 300: ratio held to 1.25") << 300.0 << 1.0 << 1.0 << 1.25 << 1.25;
    QTest::newRow("notch 300, scale 1.2, reach 1.5") << 300.0 << 1.2 << 1.5 << 1.5 << 2.25;
    // Widths that make no sense end at the lower limit of 0.4 instead of spreading NaN or a
    // negative size into the drawing.
    QTest::newRow("notch width not a number") << std::numeric_limits<double>::quiet_NaN() << 1.0 << 1.0 << 0.4 << 0.4;
    QTest::newRow("negative notch width") << -50.0 << 1.0 << 2.0 << 0.4 << 0.8;
}

void CuratedArtworkTest::units()
{
    QFETCH(double, durevWidth);
    QFETCH(double, scale);
    QFETCH(double, reach);
    QFETCH(double, u);
    QFETCH(double, v);
    const CuratedArtwork::Units units = CuratedArtwork::units(durevWidth, unitAppearance(scale, reach));
    QCOMPARE(units.u, u);
    QCOMPARE(units.v, v);
}

void CuratedArtworkTest::pixelCrownHalfWidth_data()
{
    QTest::addColumn<double>("u");
    QTest::addColumn<double>("durevWidth");
    QTest::addColumn<double>("expected");
    // The smaller of 52 u and 0.29 of the notch width wins. For 185 points the limit is 53.65, so
    // 52 passes at scale 1, while 1.4 * 52 = 72.8 is cut to 53.65.
    QTest::newRow("scale 1: 52 units") << 1.0 << 185.0 << 52.0;
    QTest::newRow("scale 1.4: held to 0.29 of the notch") << 1.4 << 185.0 << 53.65;
}

void CuratedArtworkTest::pixelCrownHalfWidth()
{
    QFETCH(double, u);
    QFETCH(double, durevWidth);
    QFETCH(double, expected);
    QCOMPARE(CuratedArtwork::pixelCrownHalfWidth(u, durevWidth), expected);
}

void CuratedArtworkTest::pixelStairsStep_data()
{
    QTest::addColumn<double>("u");
    QTest::addColumn<double>("expected");
    // The step is 5 u but at least 2: a unit of 0.1 would give 0.5, which is raised to 2.
    QTest::newRow("unit 1") << 1.0 << 5.0;
    QTest::newRow("tiny unit keeps 2") << 0.1 << 2.0;
}

void CuratedArtworkTest::pixelStairsStep()
{
    QFETCH(double, u);
    QFETCH(double, expected);
    QCOMPARE(CuratedArtwork::pixelStairsStep(u), expected);
}

void CuratedArtworkTest::drawsOnlyItsSixDesigns_data()
{
    QTest::addColumn<int>("themeID");
    QTest::addColumn<bool>("curated");
    for (int id : {1, 5, 11, 25, 42, 43})
        QTest::addRow("design %d", id) << id << true;
    QTest::newRow("procedural capsule") << 2 << false;
    QTest::newRow("vector outline") << 6 << false;
    QTest::newRow("live style") << 57 << false;
    QTest::newRow("outside the catalog") << 0 << false;
}

void CuratedArtworkTest::drawsOnlyItsSixDesigns()
{
    QFETCH(int, themeID);
    QFETCH(bool, curated);
    const Drawing d = draw(themeID, unitAppearance());
    QCOMPARE(d.drew, curated);
    // The pixels must agree with the return value: an ID that is turned down leaves the canvas
    // fully transparent.
    const QRect bounds = RenderProbe::drawnBounds(d.image);
    QCOMPARE(bounds.isEmpty(), !curated);
    if (curated) {
        // Every design hangs from the notch's bottom edge.
        QCOMPARE(bounds.top(), int(notchHeight));
    }
}

void CuratedArtworkTest::softShouldersSpanTheShoulders()
{
    // The sides fall on half pixels, so antialiasing may move the outermost drawn column by one;
    // hence the tolerance. QRect::bottom() is inclusive, so 8 rows from 32 end at 39.
    const QRect bounds = RenderProbe::drawnBounds(draw(1, unitAppearance()).image);
    // L - 12 = 45.5 and R + 12 = 254.5; 8 points deep below the notch.
    QVERIFY2(std::abs(bounds.left() - 45) <= 1 && std::abs(bounds.right() - 254) <= 1,
             qPrintable(QStringLiteral("%1 ... %2").arg(bounds.left()).arg(bounds.right())));
    QCOMPARE(bounds.top(), 32);
    QCOMPARE(bounds.bottom(), 39);
}

void CuratedArtworkTest::pixelCrownNeverOutgrowsTheNotch()
{
    // The top row of the crown spans 2 hw: 104 at scale 1, 107.3 (not 145.6) at scale 1.4.
    QCOMPARE(opaqueRun(draw(5, unitAppearance(1)).image, 33), 104);
    const int wide = opaqueRun(draw(5, unitAppearance(1.4)).image, 33);
    QVERIFY2(std::abs(wide - 107) <= 1, qPrintable(QString::number(wide)));
}

void CuratedArtworkTest::pixelStairsBottomBar()
{
    const QImage image = draw(25, unitAppearance()).image;
    // Blocks 10.25 wide on both sides of rows 0 to 2, the bar 68 wide at t + 15.
    const int block = opaqueRun(image, 34);
    QVERIFY2(std::abs(block - 2 * 10.25) <= 1, qPrintable(QString::number(block)));
    QCOMPARE(opaqueRun(image, 49), 68);
    QCOMPARE(RenderProbe::alphaAt(image, int(cx), 49), 255);
    // Four rows of 5 points make the design 20 deep. The bar is the last of them, rows 47 to 51,
    // and row 49 above is its middle.
    QCOMPARE(RenderProbe::drawnBounds(image).bottom(), 32 + 20 - 1);

    // A tiny unit keeps a step of 2: blocks are 4.1 wide (reach keeps them
    // 5 points tall, so they can be measured).
    const QImage tiny = draw(25, unitAppearance(0.1, 10)).image;
    const int tinyBlock = opaqueRun(tiny, 33);
    QVERIFY2(std::abs(tinyBlock - 2 * 4.1) <= 1, qPrintable(QString::number(tinyBlock)));
}

void CuratedArtworkTest::colouredPartsFollowIntensity_data()
{
    QTest::addColumn<int>("themeID");
    QTest::addColumn<QPoint>("colouredPixel");
    QTest::addColumn<QPoint>("blackPixel");
    // The first jewel's centre (cx - 8.5, t + 18) lies over the crown.
    QTest::newRow("pixel crown jewel") << 5 << QPoint(141, 50) << QPoint(150, 40);
    // Inside the right wing's lighter fold A, B, D, near D = (R + 15, t + 7).
    QTest::newRow("origami fold") << 11 << QPoint(255, 37) << QPoint(240, 45);
}

void CuratedArtworkTest::colouredPartsFollowIntensity()
{
    QFETCH(int, themeID);
    QFETCH(QPoint, colouredPixel);
    QFETCH(QPoint, blackPixel);

    const QImage full = draw(themeID, unitAppearance(1, 1, 1)).image;
    const QColor coloured = RenderProbe::colorAt(full, colouredPixel.x(), colouredPixel.y());
    // Full alpha is required here and again at intensity 0, so a colour that fades must uncover
    // black and not leave a hole in the design.
    QVERIFY2(coloured.red() > 140 && coloured.alpha() == 255, qPrintable(coloured.name(QColor::HexArgb)));

    // At intensity 0 the colours vanish and the black beneath shows.
    const QImage none = draw(themeID, unitAppearance(1, 1, 0)).image;
    const QColor bare = RenderProbe::colorAt(none, colouredPixel.x(), colouredPixel.y());
    QVERIFY2(bare.red() < 8 && bare.alpha() == 255, qPrintable(bare.name(QColor::HexArgb)));
    QCOMPARE(RenderProbe::colorAt(none, blackPixel.x(), blackPixel.y()), QColor(Qt::black));
}

void CuratedArtworkTest::stillAtEveryFrameTime()
{
    for (int id : {1, 5, 11, 25, 42, 43}) {
        const QImage first = draw(id, unitAppearance(), 185, 0).image;
        // A large time with a fraction would expose a dependence on either whole seconds or phase.
        // QImage's == compares the pixels, so the two frames must match exactly.
        const QImage later = draw(id, unitAppearance(), 185, 812345678.25).image;
        QVERIFY2(first == later, qPrintable(QString::number(id)));
    }
}

QTEST_MAIN(CuratedArtworkTest)
#include "CuratedArtworkTest.moc"
