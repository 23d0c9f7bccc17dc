/*
 * Checks that DurevPicture puts exactly the same pixels on an image as DurevPicture::drawDirectly,
 * and that it declines where it cannot. The helper drawn renders one or the other on identical
 * backgrounds, so whole images can be compared. Each test keeps one picture object over several
 * draws, where that matters, to cover reuse of what it has stored. In the cases it declines, draw
 * must return false and leave the image untouched.
 */
#include "DurevPicture.h"

#include <QPainterPath>
#include <QTest>

namespace {

// A background of every alpha and colour, so a blend that rounds otherwise
// than the drawing's shows under the notch's antialiased edge.
QImage background(QSize size, double dpr, QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgba((x * 37 + y * 11) % 256, (x * 5 + y * 53) % 256, (x * y) % 256, (x * 13 + y * 29) % 256));
    }
    // The pattern is written as plain ARGB first and converted afterwards, so each format starts
    // out from the same colours.
    image = image.convertToFormat(format);
    // The ratio changes how a painter maps its coordinates to pixels but not the number of pixels,
    // so the caller has to pass a size already multiplied by it.
    image.setDevicePixelRatio(dpr);
    return image;
}

// Where a drawing lands: the pixel ratio belongs to the image, while the offset and the scale go
// to the painter. The defaults leave the painter as it is.
struct Placement {
    double dpr = 1;
    QPointF offset;
    double scale = 1;
};

void place(QPainter& painter, const Placement& at)
{
    // Translating before scaling keeps the offset in unscaled units, so x lands at offset + scale
    // × x. In the scaled row, 128 goes to 9.5 + 0.83 × 128 = 115.74.
    painter.translate(at.offset);
    painter.scale(at.scale, at.scale);
}

// A clip is set before the placement, as a frame drawn again in part sets it.
QImage drawn(DurevPicture* picture, const Placement& at, double centerX, double width, double height,
             const QRectF& clip = {})
{
    // The image covers 260 × 60 units at any ratio, so at 1.25 it has 325 × 75 pixels.
    QImage image = background((QSizeF(260, 60) * at.dpr).toSize(), at.dpr);
    QPainter painter(&image);
    if (!clip.isNull())
        painter.setClipRect(clip);
    place(painter, at);
    if (picture) {
        const QTransform before = painter.worldTransform();
        // The checks in this helper use qFatal because QVERIFY expands to a bare return, which a
        // function with a return value cannot contain. A refusal to draw therefore ends the whole
        // run, and each row that comes through here must be one the picture can follow.
        if (!picture->draw(painter, centerX, width, height))
            qFatal("the picture was not drawn");
        // The painter is left as it was.
        if (painter.worldTransform() != before)
            qFatal("the transform was not put back");
    } else {
        DurevPicture::drawDirectly(painter, centerX, width, height);
    }
    return image;
}

} // namespace

class DurevPictureTest : public QObject {
    Q_OBJECT
private slots:
    void givesTheDrawingsPixels_data();
    void givesTheDrawingsPixels();
    void followsEachPlacementInTurn();
    void leavesToTheDrawingWhatItCannotFollow_data();
    void leavesToTheDrawingWhatItCannotFollow();
};

// The rows vary what decides how edges fall on pixels: the ratio, offsets of a fraction of a
// pixel, the scale and the size.
void DurevPictureTest::givesTheDrawingsPixels_data()
{
    QTest::addColumn<double>("dpr");
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("centerX");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<QRectF>("clip");

    const QRectF none;
    QTest::newRow("1x") << 1.0 << QPointF() << 1.0 << 128.0 << 185.0 << 32.0 << none;
    QTest::newRow("2x") << 2.0 << QPointF() << 1.0 << 128.0 << 185.0 << 32.0 << none;
    QTest::newRow("fractional ratio") << 1.25 << QPointF() << 1.0 << 128.0 << 185.0 << 32.0 << none;
    QTest::newRow("odd ratio, off-centre") << 1.5 << QPointF() << 1.0 << 101.3 << 171.7 << 29.4 << none;
    QTest::newRow("sub-pixel offset") << 1.0 << QPointF(-3.3, 0.4) << 1.0 << 128.0 << 185.0 << 32.0 << none;
    QTest::newRow("offset at a fractional ratio") << 1.75 << QPointF(-17.6, -0.35) << 1.0 << 130.0 << 185.0 << 32.0
                                                  << none;
    QTest::newRow("scaled view") << 1.0 << QPointF(9.5, 0) << 0.83 << 128.0 << 185.0 << 32.0 << none;
    // With this offset x = 40 lands at −20, left of the image, so part of the drawing is cut off
    // by the image's own edge.
    QTest::newRow("cut by the device") << 1.0 << QPointF(-60, -10) << 1.0 << 40.0 << 185.0 << 32.0 << none;
    // A notch of size zero must still be reported as drawn, since drawn treats a false result as
    // fatal.
    QTest::newRow("no notch") << 1.0 << QPointF() << 1.0 << 128.0 << 0.0 << 0.0 << none;
    QTest::newRow("flat notch") << 2.0 << QPointF() << 1.0 << 128.0 << 185.0 << 3.0 << none;
    // The clip crosses the outline's antialiased edge and the lens.
    QTest::newRow("clipped to whole pixels")
        << 1.0 << QPointF(-3.3, 0.4) << 1.0 << 128.0 << 185.0 << 32.0 << QRectF(50, 3, 79, 20);
    // The clip has fractions in logical units but not in pixels: doubled, it is (83, 0, 176, 19).
    // At 1.25 the next row's clip becomes (10, 5, 150, 20). Clips that do not fall on whole pixels
    // belong to the cases the picture declines.
    QTest::newRow("clipped to whole pixels at 2x")
        << 2.0 << QPointF(0.25, 0) << 1.0 << 128.0 << 185.0 << 32.0 << QRectF(41.5, 0, 88, 9.5);
    QTest::newRow("clipped to whole pixels at a fractional ratio")
        << 1.25 << QPointF(-17.6, 0) << 1.0 << 130.0 << 185.0 << 32.0 << QRectF(8, 4, 120, 16);
}

void DurevPictureTest::givesTheDrawingsPixels()
{
    QFETCH(double, dpr);
    QFETCH(QPointF, offset);
    QFETCH(double, scale);
    QFETCH(double, centerX);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(QRectF, clip);
    const Placement at{dpr, offset, scale};
    DurevPicture picture;
    const QImage expected = drawn(nullptr, at, centerX, width, height, clip);
    QCOMPARE(drawn(&picture, at, centerX, width, height, clip), expected);
    // Drawn again from the picture made the first time.
    QCOMPARE(drawn(&picture, at, centerX, width, height, clip), expected);
}

void DurevPictureTest::followsEachPlacementInTurn()
{
    // More placements than pictures kept, taken in turn as several displays
    // draw theirs, some apart only by a fraction of a pixel: each frame must
    // show its own.
    const std::vector<Placement> placements = {{1, {}, 1},     {1, {0.5, 0}, 1},  {1, {0, 0.25}, 1}, {2, {}, 1},
                                               {2, {0.3, 0}, 1}, {1.25, {}, 1},    {1, {}, 0.9}};
    DurevPicture picture;
    // One picture object serves both rounds. The second round returns to placements seen earlier,
    // after others have been drawn in between, so an entry that was dropped or mixed up would show
    // the wrong pixels.
    for (int round = 0; round < 2; ++round) {
        for (const Placement& at : placements)
            QCOMPARE(drawn(&picture, at, 128, 185, 32), drawn(nullptr, at, 128, 185, 32));
    }
}

// Each row carries a function that prepares the painter. It travels as an integer, which Qt Test
// can store without further registration. This works because the lambdas capture nothing and so
// convert to plain function pointers.
void DurevPictureTest::leavesToTheDrawingWhatItCannotFollow_data()
{
    using Setup = void (*)(QPainter&);
    QTest::addColumn<int>("format");
    QTest::addColumn<quintptr>("setup");

    // At a ratio of 1 the left edge of 10.5 cuts through a pixel, unlike the clips in the rows
    // that must be drawn.
    QTest::newRow("clipped") << int(QImage::Format_ARGB32_Premultiplied)
                             << quintptr(Setup([](QPainter& p) { p.setClipRect(QRectF(10.5, 0, 200, 40)); }));
    // Its bounds lie on whole pixels, its rounded corners do not.
    QTest::newRow("clipped by a path") << int(QImage::Format_ARGB32_Premultiplied) << quintptr(Setup([](QPainter& p) {
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(20, 0, 200, 40), 12, 12);
        p.setClipPath(rounded);
    }));
    QTest::newRow("translucent") << int(QImage::Format_ARGB32_Premultiplied)
                                 << quintptr(Setup([](QPainter& p) { p.setOpacity(0.6); }));
    QTest::newRow("rotated") << int(QImage::Format_ARGB32_Premultiplied)
                             << quintptr(Setup([](QPainter& p) { p.rotate(3); }));
    QTest::newRow("another composition") << int(QImage::Format_ARGB32_Premultiplied)
                                         << quintptr(Setup([](QPainter& p) {
                                                p.setCompositionMode(QPainter::CompositionMode_Multiply);
                                            }));
    // The setup does nothing here, so the image format alone has to make the picture decline.
    QTest::newRow("opaque pixels") << int(QImage::Format_RGB32) << quintptr(Setup([](QPainter&) {}));
}

void DurevPictureTest::leavesToTheDrawingWhatItCannotFollow()
{
    using Setup = void (*)(QPainter&);
    QFETCH(int, format);
    QFETCH(quintptr, setup);
    QImage image = background(QSize(260, 60), 1, QImage::Format(format));
    // The copy has to be taken before the painter opens on the image. Image data is shared until
    // one side writes, so later drawing would not alter it.
    const QImage before = image;
    QPainter painter(&image);
    // The cast must name the same function type the rows were stored with, otherwise the call
    // would be undefined.
    reinterpret_cast<Setup>(setup)(painter);
    DurevPicture picture;
    QVERIFY(!picture.draw(painter, 128, 185, 32));
    // Ending the painter first makes sure that nothing is still drawing into the image when it is
    // compared.
    painter.end();
    QCOMPARE(image, before);
}

QTEST_MAIN(DurevPictureTest)
#include "DurevPictureTest.moc"
