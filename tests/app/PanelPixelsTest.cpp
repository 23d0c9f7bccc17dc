#include "PanelPixels.h"

#include <QPainter>
#include <QTest>

#include <random>

namespace {

// A frame's moving part as a music style leaves it: clear, coloured, black
// and half-covered pixels, and some at exactly half cover.
QImage movingPart(QSize size, unsigned seed)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    std::mt19937 random(seed);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 12; ++i) {
        const int x = int(random() % unsigned(size.width()));
        const int h = int(random() % unsigned(size.height()));
        const QColor colour = i % 3 == 0 ? QColor(0, 0, 0, 200) : QColor::fromHsv(int(random() % 360), 200, 255);
        painter.fillRect(QRectF(x + 0.5, size.height() - h - 0.3, 5.5, h), colour);
    }
    painter.end();
    for (int x = 0; x < size.width(); x += 7)
        image.setPixel(x, 0, qPremultiply(qRgba(255, 255, 255, 128)));
    return image;
}

// What lies under it: the notch's black and an outline partly covered.
QImage stillUnder(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::black);
    painter.setPen(QPen(QColor(120, 200, 255, 150), 1.5));
    painter.drawRoundedRect(QRectF(10.5, -5, size.width() - 21, size.height() / 2.0), 6, 6);
    return image;
}

} // namespace

class PanelPixelsTest : public QObject {
    Q_OBJECT
private slots:
    void aFrameLaidAndReadInOnePassMatchesThePainter_data();
    void aFrameLaidAndReadInOnePassMatchesThePainter();
    void pixelsAreShownAndBlackByTheirThresholds_data();
    void pixelsAreShownAndBlackByTheirThresholds();
    void rowsReadAgainReplaceOnlyThemselves_data();
    void rowsReadAgainReplaceOnlyThemselves();
    void aFrameLaidAgainBoundsWhatItChanged_data();
    void aFrameLaidAgainBoundsWhatItChanged();
};

void PanelPixelsTest::pixelsAreShownAndBlackByTheirThresholds_data()
{
    QTest::addColumn<QList<QRgb>>("pixels");
    // Each pixel: '.' cut away, 's' shown, 'b' shown and black.
    QTest::addColumn<QString>("expected");
    const auto opaque = [](int r, int g, int b) { return qRgba(r, g, b, 255); };
    const auto faint = [](int r, int g, int b, int a) { return qPremultiply(qRgba(r, g, b, a)); };
    const QRgb clear = 0;
    QTest::newRow("alpha either side of half") << QList<QRgb>{faint(255, 255, 255, 127), faint(255, 255, 255, 128),
                                                                faint(0, 0, 0, 127), faint(0, 0, 0, 128), opaque(9, 200, 40)}
                                               << ".s.bs";
    QTest::newRow("each channel either side of 16")
        << QList<QRgb>{opaque(15, 15, 15), opaque(16, 0, 0), opaque(0, 16, 0), opaque(0, 0, 16), opaque(15, 0, 15)}
        << "bsssb";
    QTest::newRow("runs across the clear steps")
        << QList<QRgb>{clear, clear, clear, clear, clear, clear, clear, clear, clear, opaque(200, 0, 0), clear,
                       clear, clear, opaque(0, 0, 0), opaque(0, 200, 0), clear, clear, clear, clear, opaque(0, 0, 0)}
        << ".........s...bs....b";
    QTest::newRow("nothing shown") << QList<QRgb>(37, faint(255, 255, 255, 100)) << QString(37, u'.');
    QTest::newRow("all shown") << QList<QRgb>(9, opaque(1, 2, 3)) << QString(9, u'b');
}

// A pixel is kept by the cut from half cover up, and counted black when its
// colour is too dark to tell from the black a cut-away pixel shows.
void PanelPixelsTest::pixelsAreShownAndBlackByTheirThresholds()
{
    QFETCH(QList<QRgb>, pixels);
    QFETCH(QString, expected);
    QCOMPARE(pixels.size(), expected.size());
    // Two equal rows, read as one band, below a clear one.
    QImage image(int(pixels.size()), 3, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QRegion shown, black;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 1; y < 3; ++y)
            image.setPixel(x, y, pixels[x]);
        const QChar kind = expected[x];
        if (kind != u'.')
            shown += QRect(x, 1, 1, 2);
        if (kind == u'b')
            black += QRect(x, 1, 1, 2);
    }
    PanelPixels::Cut cut;
    cut.reset(image.height());
    cut.read(image, 0, image.height() - 1);
    QCOMPARE(PanelPixels::region(cut.shown()), shown);
    QCOMPARE(PanelPixels::region(cut.black()), black);
}

void PanelPixelsTest::aFrameLaidAndReadInOnePassMatchesThePainter_data()
{
    QTest::addColumn<bool>("withUnder");
    QTest::addColumn<QRect>("area");
    // The moving part lies at (40, 12), 90 x 50, in a 200 x 80 panel.
    QTest::newRow("over clear, all of it") << false << QRect(40, 12, 90, 50);
    QTest::newRow("over the still picture, all of it") << true << QRect(40, 12, 90, 50);
    QTest::newRow("over the still picture, a part") << true << QRect(55, 20, 30, 17);
    QTest::newRow("an area reaching past it") << true << QRect(0, 0, 200, 80);
}

void PanelPixelsTest::aFrameLaidAndReadInOnePassMatchesThePainter()
{
    QFETCH(bool, withUnder);
    QFETCH(QRect, area);
    const QPoint at(40, 12);
    const QImage top = movingPart(QSize(90, 50), 7);
    const QImage under = withUnder ? stillUnder(top.size()) : QImage();
    // The rest of the panel holds an older frame, which must stay as it is.
    QImage before(200, 80, QImage::Format_ARGB32_Premultiplied);
    before.fill(qRgba(30, 60, 90, 255));

    const QRect inside = area & QRect(at, top.size());
    QImage painted = before.copy();
    {
        QPainter painter(&painted);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        if (under.isNull())
            painter.fillRect(inside, Qt::transparent);
        else
            painter.drawImage(inside.topLeft(), under, inside.translated(-at));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(inside.topLeft(), top, inside.translated(-at));
    }
    PanelPixels::Cut read;
    read.reset(painted.height());
    read.read(painted, inside.top(), inside.bottom());

    QImage laid = before.copy();
    PanelPixels::Cut laidCut;
    laidCut.reset(laid.height());
    laidCut.layAndRead(laid, area, top, under, at);
    QCOMPARE(laid, painted);
    QCOMPARE(laidCut.shown(), read.shown());
    QCOMPARE(laidCut.black(), read.black());
    // The case shows something of each kind.
    QVERIFY(!read.shown().empty() && !read.black().empty() && read.shown() != read.black());
}

void PanelPixelsTest::rowsReadAgainReplaceOnlyThemselves_data()
{
    QTest::addColumn<QRect>("redrawn");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("shownChanges");
    QTest::addColumn<bool>("blackChanges");
    // The picture: the notch's black over rows 0-9, bars below it, some black.
    QTest::newRow("the same pixels again") << QRect(40, 12, 90, 50) << QColor() << false << false;
    QTest::newRow("a bar grows") << QRect(60, 30, 6, 20) << QColor(0, 200, 90) << true << false;
    QTest::newRow("a bar goes") << QRect(0, 0, 200, 80).adjusted(0, 12, 0, 0) << QColor(Qt::transparent) << true << true;
    QTest::newRow("the bars turn yellow, black ones too") << QRect(40, 12, 90, 50) << QColor(255, 255, 0) << false << true;
    QTest::newRow("the notch turns grey") << QRect(20, 0, 120, 8) << QColor(90, 90, 90) << false << true;
    QTest::newRow("black reaches further") << QRect(40, 30, 20, 10) << QColor(Qt::black) << true << true;
}

// A frame reads again the rows it touched, whole: the rows kept from before
// and the rows read again give what the whole picture read afresh gives,
// and the change says which of the two sets moved.
void PanelPixelsTest::rowsReadAgainReplaceOnlyThemselves()
{
    QFETCH(QRect, redrawn);
    QFETCH(QColor, colour);
    QFETCH(bool, shownChanges);
    QFETCH(bool, blackChanges);
    QImage picture(200, 80, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.fillRect(QRect(20, 0, 120, 10), Qt::black);
        painter.drawImage(40, 12, movingPart(QSize(90, 50), 3));
    }
    PanelPixels::Cut cut;
    cut.reset(picture.height());
    cut.read(picture, 0, picture.height() - 1);

    if (colour.isValid()) {
        QPainter painter(&picture);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // Only where something showed or is meant to: a new colour keeps the shape.
        if (colour.alpha() == 255 && colour != Qt::black && !shownChanges)
            painter.setClipRegion(PanelPixels::region(cut.shown()));
        painter.fillRect(redrawn, colour);
    }
    const PanelPixels::Change change = cut.read(picture, redrawn.top(), redrawn.bottom());
    QCOMPARE(change.shown, shownChanges);
    QCOMPARE(change.black, blackChanges);

    PanelPixels::Cut afresh;
    afresh.reset(picture.height());
    afresh.read(picture, 0, picture.height() - 1);
    QCOMPARE(cut.shown(), afresh.shown());
    QCOMPARE(cut.black(), afresh.black());
}

void PanelPixelsTest::aFrameLaidAgainBoundsWhatItChanged_data()
{
    QTest::addColumn<bool>("withUnder");
    // In the moving part's own coordinates; empty: the same frame again.
    QTest::addColumn<QRect>("repainted");
    QTest::newRow("the same frame") << true << QRect();
    QTest::newRow("a bar over clear") << false << QRect(60, 30, 6, 20);
    QTest::newRow("a corner over the notch") << true << QRect(0, 0, 3, 2);
}

// Laying a frame over the last notes the bounds of the pixels it changed:
// only they need to reach the display.
void PanelPixelsTest::aFrameLaidAgainBoundsWhatItChanged()
{
    QFETCH(bool, withUnder);
    QFETCH(QRect, repainted);
    const QPoint at(40, 12);
    const QImage first = movingPart(QSize(90, 50), 5);
    const QImage under = withUnder ? stillUnder(first.size()) : QImage();
    QImage next = first.copy();
    if (!repainted.isEmpty()) {
        // A colour no pixel of the first frame has, where it shows over anything.
        QPainter painter(&next);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(repainted, QColor(1, 254, 3));
    }
    QImage picture(200, 80, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    PanelPixels::Cut cut;
    cut.reset(picture.height());
    const QRect area(at, first.size());
    cut.layAndRead(picture, area, first, under, at);
    const QRect changed = cut.layAndRead(picture, area, next, under, at).pixels;
    QCOMPARE(changed, repainted.isEmpty() ? QRect() : repainted.translated(at));
}

QTEST_APPLESS_MAIN(PanelPixelsTest)
#include "PanelPixelsTest.moc"
