/*
 * Tests the helpers behind the design preview cards: the notch size a card shows, when the
 * hardware notch is hidden, the zone around the notch that belongs to the lamp, and the wallpaper
 * backdrop. The first three are checked as plain calculations from data tables. The backdrop tests
 * paint into an image and read pixels, and PreviewBackdrop::draw takes its scaled pictures from
 * the FittedWallpaper cache. That cache is shared by the whole process, so the two tests that
 * depend on its contents clear it first.
 */
#include "DesignPreview.h"
#include "FittedWallpaper.h"

#include <QPainter>
#include <QTest>

#include <cmath>

class DesignPreviewTest : public QObject {
    Q_OBJECT
private slots:
    void themeNotchSize_data();
    void themeNotchSize();
    void hiddenNotch_data();
    void hiddenNotch();
    void lampZone_data();
    void lampZone();
    void backdropFillsFromTheTop();
    void fillRegion_data();
    void fillRegion();
    void backdropsShareOneScalingPerSize();
    void scaledForDevicePixels();
};

using OptionalSize = std::optional<QSizeF>;
// Qt Test keeps table values through the meta-type system, so the optional is declared to it
// before it serves as a column type.
Q_DECLARE_METATYPE(OptionalSize)

void DesignPreviewTest::themeNotchSize_data()
{
    QTest::addColumn<OptionalSize>("hardware");
    QTest::addColumn<double>("simulatedWidth");  // NaN: unset
    QTest::addColumn<double>("simulatedHeight");
    QTest::addColumn<bool>("large");
    QTest::addColumn<QSizeF>("expected");
    const double unset = qQNaN();
    // With neither hardware nor simulated sizes the notch is 185 by 32. A grid card shows it at
    // 0.45: 185 * 0.45 = 83.25 and 32 * 0.45 = 14.4.
    QTest::newRow("grid card, no sizes") << OptionalSize() << unset << unset << false << QSizeF(83.25, 14.4);
    QTest::newRow("hero, hardware") << OptionalSize(QSizeF(200, 38)) << unset << unset << true << QSizeF(200, 38);
    QTest::newRow("hardware beats simulated") << OptionalSize(QSizeF(200, 38)) << 120.0 << 20.0 << true << QSizeF(200, 38);
    QTest::newRow("grid card, hardware") << OptionalSize(QSizeF(200, 40)) << unset << unset << false << QSizeF(90, 18);
    // A simulated width is held to at most 300 and a simulated height to at least 12.
    QTest::newRow("simulated clamped") << OptionalSize() << 400.0 << 5.0 << true << QSizeF(300, 12);
    QTest::newRow("simulated in range") << OptionalSize() << 120.0 << 24.0 << true << QSizeF(120, 24);
    // Infinite sizes are not clamped to the nearest limit but replaced by the default 185 by 32.
    QTest::newRow("simulated infinite") << OptionalSize() << qInf() << -qInf() << true << QSizeF(185, 32);
}

void DesignPreviewTest::themeNotchSize()
{
    QFETCH(OptionalSize, hardware);
    QFETCH(double, simulatedWidth);
    QFETCH(double, simulatedHeight);
    QFETCH(bool, large);
    QFETCH(QSizeF, expected);
    Appearance appearance = Appearance::preferred(6);
    // Only NaN leaves the field unset. An infinite value is passed on, which is what the last row
    // needs.
    if (!std::isnan(simulatedWidth))
        appearance.simulatedWidth = simulatedWidth;
    if (!std::isnan(simulatedHeight))
        appearance.simulatedHeight = simulatedHeight;
    const QSizeF size = DesignPreview::themeDurevSize(hardware, appearance, large);
    QCOMPARE(size.width(), expected.width());
    QCOMPARE(size.height(), expected.height());
    QCOMPARE(DesignPreview::cardCornerRadius(large), large ? 16.0 : 10.0);
}

void DesignPreviewTest::hiddenNotch_data()
{
    QTest::addColumn<QList<int>>("virtualFlags");  // per appearance: bit 0 virtualDurev, bit 1 hidden, -1 unset
    QTest::addColumn<bool>("hidden");
    QTest::newRow("none") << QList<int>{} << false;
    QTest::newRow("unset") << QList<int>{-1} << false;
    QTest::newRow("virtual only") << QList<int>{1} << false;
    // Hiding counts only together with the virtual notch; the second flag alone leaves the
    // hardware notch visible.
    QTest::newRow("hidden without virtual") << QList<int>{2} << false;
    QTest::newRow("virtual and hidden") << QList<int>{3} << true;
    QTest::newRow("one of several") << QList<int>{1, 3, -1} << true;
}

void DesignPreviewTest::hiddenNotch()
{
    QFETCH(QList<int>, virtualFlags);
    QFETCH(bool, hidden);
    QHash<int, Appearance> appearances;
    int id = 1;
    for (int flags : virtualFlags) {
        Appearance a = Appearance::preferred(id);
        // This check has to come before the bit tests: in -1 all bits are set, so it would
        // otherwise read as both flags on.
        if (flags >= 0) {
            a.virtualDurev = (flags & 1) != 0;
            a.virtualDurevHidden = (flags & 2) != 0;
        }
        // IDs count up from 1, so the entries do not overwrite one another in the hash.
        appearances.insert(id++, a);
    }
    QCOMPARE(DesignPreview::hidesHardwareNotch(appearances), hidden);
}

void DesignPreviewTest::lampZone_data()
{
    QTest::addColumn<QPointF>("offsetFromTopCentre");
    QTest::addColumn<QSizeF>("notch");
    QTest::addColumn<bool>("inside");
    QTest::newRow("beside, too far") << QPointF(160, 20) << QSizeF(185, 32) << false;
    QTest::newRow("below and beside, near") << QPointF(140, 120) << QSizeF(185, 32) << true;
    // The zone reaches 58 points past either side of the notch, 185 / 2 + 58 = 150.5 from the
    // centre, and the edge itself still counts as inside.
    QTest::newRow("left edge of the zone") << QPointF(-150.5, 0) << QSizeF(185, 32) << true;
    QTest::newRow("just past the left edge") << QPointF(-150.6, 0) << QSizeF(185, 32) << false;
    // Downwards the zone ends 96 points below the notch: 32 + 96 = 128, again inclusive. For the
    // 38 point notch in the last row it ends at 134, so 130 is inside.
    QTest::newRow("bottom edge of the zone") << QPointF(0, 128) << QSizeF(185, 32) << true;
    QTest::newRow("just below the zone") << QPointF(0, 128.1) << QSizeF(185, 32) << false;
    QTest::newRow("taller notch reaches lower") << QPointF(0, 130) << QSizeF(200, 38) << true;
}

void DesignPreviewTest::lampZone()
{
    QFETCH(QPointF, offsetFromTopCentre);
    QFETCH(QSizeF, notch);
    QFETCH(bool, inside);
    const double cardWidth = 600;
    // The table measures from the top centre of the card, while inLampZone takes card coordinates,
    // so half the card width is added: -150.5 becomes 149.5.
    const QPointF point(cardWidth / 2 + offsetFromTopCentre.x(), offsetFromTopCentre.y());
    QCOMPARE(DesignPreview::inLampZone(point, cardWidth, notch), inside);
    // These checks do not use the table and simply repeat for each row. One design with a lamp
    // among several is enough for hasLamp.
    QCOMPARE(DesignPreview::lampKey(QStringLiteral("built-in")), QStringLiteral("preview-built-in"));
    QVERIFY(DesignPreview::hasLamp({6, 62}));
    QVERIFY(!DesignPreview::hasLamp({6, 60}));
}

// A wallpaper is scaled to fill and hangs from the top edge, the strip
// darkens the top band, and the corners outside the rounded card stay clear.
void DesignPreviewTest::backdropFillsFromTheTop()
{
    // The square picture has to be doubled to fill the 200 by 100 card, so only its upper half
    // shows. A single red row at the top proves that the crop starts there; a centred crop would
    // show blue in row 0.
    QImage wallpaper(100, 100, QImage::Format_RGB32);
    wallpaper.fill(Qt::blue);
    for (int x = 0; x < 100; ++x)
        wallpaper.setPixelColor(x, 0, Qt::red);  // the picture's top row
    QImage card(200, 100, QImage::Format_ARGB32_Premultiplied);
    card.fill(Qt::transparent);
    {
        // The inner block destroys the painter before the pixels are read.
        QPainter painter(&card);
        PreviewBackdrop::draw(painter, card.size(), wallpaper, true, 10, 16);
    }
    QCOMPARE(card.pixelColor(0, 0).alpha(), 0);                // outside the rounded corner
    QCOMPARE(card.pixelColor(100, 50), QColor(Qt::blue));     // the picture below the strip
    const QColor top = card.pixelColor(100, 0);               // its top row under the strip
    // The limits leave room for smoothing with the blue row underneath and for the strip's
    // darkening, so no exact colour is expected.
    QVERIFY2(top.red() > 150 && top.blue() < 60, qPrintable(top.name()));
    QVERIFY(top.red() < 255);                                  // darkened by the strip
    // Row 12 lies below the 10 point strip and clear of the red row, which covers about two rows
    // after scaling, so pure blue is expected.
    const QColor belowStrip = card.pixelColor(100, 12);
    QCOMPARE(belowStrip, QColor(Qt::blue));

    card.fill(Qt::transparent);
    {
        QPainter painter(&card);
        // A null picture selects the gradient. The corner radius of 0 matters, because the corner
        // pixels are read next and rounding would leave them transparent.
        PreviewBackdrop::draw(painter, card.size(), QImage(), false, 0, 0);
    }
    // The gradient runs from dark blue at the top left to sand at the bottom right.
    QVERIFY(card.pixelColor(0, 0).blue() > card.pixelColor(0, 0).red());
    QVERIFY(card.pixelColor(199, 99).red() > card.pixelColor(199, 99).blue());
}

void DesignPreviewTest::fillRegion_data()
{
    QTest::addColumn<QSizeF>("source");
    QTest::addColumn<QSizeF>("frame");
    QTest::addColumn<QRectF>("expected");
    // The height decides the scale: 2160 / 116 = 18.62 source pixels per point, so 200 points need
    // about 3724 of the 3840 columns and some 58 are cut off on either side.
    QTest::newRow("wider source: centred across")
        << QSizeF(3840, 2160) << QSizeF(200, 116) << QRectF((3840 - 200 * 2160 / 116.0) / 2, 0, 200 * 2160 / 116.0, 2160);
    // The width decides here: 100 pixels fill 200 points, so 100 points of height need 50 rows,
    // taken from the top and not from the middle.
    QTest::newRow("taller source: hangs from the top") << QSizeF(100, 400) << QSizeF(200, 100) << QRectF(0, 0, 100, 50);
    QTest::newRow("same shape: all of it") << QSizeF(400, 200) << QSizeF(200, 100) << QRectF(0, 0, 400, 200);
    // An empty frame or source gives an empty region, where the ratios would otherwise divide by
    // zero.
    QTest::newRow("empty frame") << QSizeF(400, 200) << QSizeF(0, 100) << QRectF();
    QTest::newRow("empty source") << QSizeF(0, 0) << QSizeF(200, 100) << QRectF();
}

void DesignPreviewTest::fillRegion()
{
    QFETCH(QSizeF, source);
    QFETCH(QSizeF, frame);
    QFETCH(QRectF, expected);
    const QRectF region = FittedWallpaper::fillRegion(source, frame);
    // An absolute tolerance also works where 0 is expected, which a relative comparison handles
    // badly.
    QVERIFY2(std::abs(region.x() - expected.x()) < 1e-3 && std::abs(region.y() - expected.y()) < 1e-3
                 && std::abs(region.width() - expected.width()) < 1e-3
                 && std::abs(region.height() - expected.height()) < 1e-3,
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(region.x()).arg(region.y()).arg(region.width()).arg(region.height())));
}

// A grid of cards over a display-sized picture scales it once per card size,
// not once per card or per paint; another picture starts afresh.
void DesignPreviewTest::backdropsShareOneScalingPerSize()
{
    FittedWallpaper& cache = FittedWallpaper::shared();
    // Pictures kept by an earlier test could otherwise hide a scaling or change which size is
    // pushed out. The counter is read as differences from here on, so its starting value does not
    // matter.
    cache.clear();
    QImage wallpaper(3840, 2160, QImage::Format_RGB32);
    wallpaper.fill(Qt::darkCyan);
    const auto paintCard = [](const QImage& picture, QSize size) {
        QImage card(size, QImage::Format_ARGB32_Premultiplied);
        card.fill(Qt::transparent);
        QPainter painter(&card);
        PreviewBackdrop::draw(painter, card.size(), picture, true, 14.4, 10);
        return card;
    };
    const int before = cache.scalings();
    // Pixel (105, 60) lies below the strip and away from the corners, so it shows the picture's
    // own colour.
    for (int i = 0; i < 12; ++i)
        QCOMPARE(paintCard(wallpaper, QSize(210, 116)).pixelColor(105, 60), QColor(Qt::darkCyan));
    QCOMPARE(cache.scalings() - before, 1);
    paintCard(QImage(wallpaper), QSize(210, 116));  // a copy is the same picture
    QCOMPARE(cache.scalings() - before, 1);
    paintCard(wallpaper, QSize(760, 300));  // the hero
    paintCard(wallpaper, QSize(210, 116));
    // Only the hero size was new. Going back to the card size costs nothing, so both sizes were
    // kept side by side.
    QCOMPARE(cache.scalings() - before, 2);

    QImage other(1920, 1080, QImage::Format_RGB32);
    other.fill(Qt::darkRed);
    QCOMPARE(paintCard(other, QSize(210, 116)).pixelColor(105, 60), QColor(Qt::darkRed));
    QCOMPARE(cache.scalings() - before, 3);

    // Sizes beyond the kept few push out the one used longest ago.
    for (int i = 0; i < FittedWallpaper::keptSizes; ++i)
        paintCard(other, QSize(100 + i, 50));
    // The loop used keptSizes new sizes, enough to push out everything older. The last of them
    // must still be kept, while 210 by 116 has to be scaled again.
    const int full = cache.scalings();
    paintCard(other, QSize(100 + FittedWallpaper::keptSizes - 1, 50));
    QCOMPARE(cache.scalings(), full);
    paintCard(other, QSize(210, 116));
    QCOMPARE(cache.scalings(), full + 1);
}

// On a 2x painter the picture is scaled to the device pixels, so its finest
// detail survives instead of being scaled up from the logical size.
void DesignPreviewTest::scaledForDevicePixels()
{
    FittedWallpaper::shared().clear();
    // Stripes one pixel wide are the finest detail possible. Halving them to the logical size
    // would blend black and white into grey, which no later enlargement could undo.
    QImage stripes(400, 200, QImage::Format_RGB32);
    for (int x = 0; x < stripes.width(); ++x)
        for (int y = 0; y < stripes.height(); ++y)
            stripes.setPixelColor(x, y, x % 2 ? Qt::white : Qt::black);
    QImage card(400, 200, QImage::Format_ARGB32_Premultiplied);
    // At a ratio of 2 the 400 by 200 pixels measure 200 by 100 points, so the picture maps one to
    // one onto device pixels. pixelColor() below counts device pixels too: even columns are black,
    // odd ones white.
    card.setDevicePixelRatio(2);
    card.fill(Qt::transparent);
    {
        QPainter painter(&card);
        PreviewBackdrop::draw(painter, QSizeF(200, 100), stripes, true, 0, 0);
    }
    QCOMPARE(card.pixelColor(100, 150), QColor(Qt::black));
    QCOMPARE(card.pixelColor(101, 150), QColor(Qt::white));
}

QTEST_MAIN(DesignPreviewTest)
#include "DesignPreviewTest.moc"
