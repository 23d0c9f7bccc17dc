// The scratch buffers of the artwork are the drawing thread's: shared by every
// renderer on it, capped between frames, and never shared across threads.

#include "Appearance.h"
#include "ArtworkScratch.h"
#include "RenderProbe.h"
#include "Theme.h"
#include "ThemeArtworkItem.h"

#include <QFile>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <thread>

namespace {

// A card of the design gallery: every design at once, each on its own card.
constexpr QSize card(220, 140);
constexpr int designCount = 80;
constexpr int columns = 10;
constexpr double frameTime = 8.13e8 + 0.37;

ThemeArtworkOptions cardOptions(int id)
{
    ThemeArtworkOptions options;
    if (std::optional<Theme> theme = Theme::find(id))
        options.theme = *theme;
    else
        options.theme.id = id;
    options.appearance = Appearance::preferred(id);
    options.durevWidth = 185;
    options.durevHeight = 32;
    options.animate = true;
    return options;
}

double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

double mebibytes(qint64 bytes)
{
    return double(bytes) / (1024 * 1024);
}

// Every design drawn in turn by one renderer on the calling thread.
QList<QImage> drawEveryDesign(QSize canvas)
{
    QList<QImage> images;
    ThemeArtwork artwork;
    for (int id = 0; id < designCount; ++id)
        images << RenderProbe::render(artwork, cardOptions(id), canvas, frameTime);
    return images;
}

} // namespace

class ThemeArtworkScratchTest : public QObject {
    Q_OBJECT
private slots:
    void memoryAboveTheCapIsGivenBack();
    void outsizedFrameKeepsNoMoreThanTheCap();
    void threadsDrawWithScratchOfTheirOwn();
    void galleryWindowHoldsOneSetOfScratch();
};

void ThemeArtworkScratchTest::memoryAboveTheCapIsGivenBack()
{
    ArtworkScratch& scratch = ArtworkScratch::local();
    scratch.release();
    const qint64 othersHeld = ArtworkScratch::heldByAllThreads();
    // A frame that uses every buffer: a glow, a translucent shape, an outline.
    const auto frameOn = [&](QSize canvas) {
        QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        path.addEllipse(QRectF(QPointF(10, 10), canvas - QSize(20, 20)));
        scratch.glow.drawGlow(painter, path, QPen(Qt::white, 2), Qt::cyan, 4);
        scratch.shapes.fill(painter, path, QColor(0, 0, 0, 100));
        scratch.outlines.fill(painter, path, Qt::black);
        QVERIFY(scratch.glow.heldBytes() > 0 && scratch.shapes.heldBytes() > 0 && scratch.outlines.heldBytes() > 0);
    };

    // Below the cap the buffers stay for the next frame.
    frameOn(QSize(400, 120));
    const qint64 small = scratch.heldBytes();
    QVERIFY(small > 0 && small <= ArtworkScratch::keptBytes);
    scratch.endFrame();
    QCOMPARE(scratch.heldBytes(), small);
    QCOMPARE(ArtworkScratch::heldByAllThreads(), othersHeld + small);

    // Above it they go when the frame ends.
    frameOn(QSize(1500, 1000));
    QVERIFY(scratch.heldBytes() > ArtworkScratch::keptBytes);
    scratch.endFrame();
    QCOMPARE(scratch.heldBytes(), 0);
    QCOMPARE(ArtworkScratch::heldByAllThreads(), othersHeld);
}

// A 4000 x 600 notch on a canvas to match, at 2x: the frame needs far more
// than the cap, draws in full, and leaves no more than the cap behind.
void ThemeArtworkScratchTest::outsizedFrameKeepsNoMoreThanTheCap()
{
    ArtworkScratch& scratch = ArtworkScratch::local();
    for (int id : {4, 9, 34, 39}) { // a glow, tall translucent bars, an outline, a wide glowing arc
        ThemeArtworkOptions options = cardOptions(id);
        options.durevWidth = 4000;
        options.durevHeight = 600;
        QImage image(QSize(4400, 1400) * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        ThemeArtwork().draw(painter, QSizeF(4400, 1400), frameTime, options);
        painter.end();
        QVERIFY2(!RenderProbe::drawnBounds(image).isEmpty(), qPrintable(QString::number(id)));
        QVERIFY2(scratch.heldBytes() <= ArtworkScratch::keptBytes, qPrintable(QString::number(id)));
    }
}

// Two threads drawing every design at once draw exactly what this thread
// draws alone, and their scratch is gone with them.
void ThemeArtworkScratchTest::threadsDrawWithScratchOfTheirOwn()
{
    const QSize canvas(400, 120);
    const QList<QImage> expected = drawEveryDesign(canvas);
    const qint64 heldBefore = ArtworkScratch::heldByAllThreads();

    QList<QImage> drawnBy[2];
    // Joined, a thread has also run its thread-local destructors.
    std::thread threads[2];
    for (int i = 0; i < 2; ++i) {
        threads[i] = std::thread([&drawnBy, i, canvas] {
            for (int round = 0; round < 3; ++round)
                drawnBy[i] = drawEveryDesign(canvas);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const QList<QImage>& images : drawnBy) {
        QCOMPARE(images.size(), expected.size());
        for (int id = 0; id < designCount; ++id)
            QVERIFY2(images[id] == expected[id], qPrintable(QStringLiteral("design %1").arg(id)));
    }
    QCOMPARE(ArtworkScratch::heldByAllThreads(), heldBefore);
}

// A window of every design holds the scratch of one renderer that drew every
// card in turn, not that of a renderer per card. Last: the window's render
// thread, if it has one, may end after the test.
void ThemeArtworkScratchTest::galleryWindowHoldsOneSetOfScratch()
{
    ArtworkScratch& scratch = ArtworkScratch::local();
    qint64 everyCard = 0;
    for (int id = 0; id < designCount; ++id) {
        scratch.release();
        RenderProbe::render(cardOptions(id), card, frameTime);
        everyCard += scratch.heldBytes();
    }
    scratch.release();
    drawEveryDesign(card);
    const qint64 oneRenderer = scratch.heldBytes();
    scratch.release();
    QVERIFY(oneRenderer > 0);

    QQuickWindow window;
    window.resize(columns * card.width(), (designCount / columns) * card.height());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.grabWindow();
    const double residentBefore = residentMiB();
    for (int id = 0; id < designCount; ++id) {
        auto* item = new ThemeArtworkItem(window.contentItem());
        item->setPosition(QPointF((id % columns) * card.width(), (id / columns) * card.height()));
        item->setSize(card);
        item->setThemeID(id);
        item->setAppearance(Appearance::preferred(id));
        item->setDurevWidth(185);
        item->setDurevHeight(32);
        item->setAnimate(true);
    }
    const QImage grabbed = window.grabWindow();
    QVERIFY(!RenderProbe::drawnBounds(grabbed).isEmpty());

    const qint64 held = ArtworkScratch::heldByAllThreads();
    qInfo("%d cards of %dx%d at %gx: scratch %.2f MiB (a renderer per card would hold %.2f MiB); resident %.1f MiB "
          "before the cards, %.1f MiB after",
          designCount, card.width(), card.height(), window.devicePixelRatio(), mebibytes(held), mebibytes(everyCard),
          residentBefore, residentMiB());
    QVERIFY(held > 0);
    QVERIFY2(held <= oneRenderer, qPrintable(QStringLiteral("%1 bytes held, %2 expected").arg(held).arg(oneRenderer)));
}

int main(int argc, char* argv[])
{
    // The offscreen platform has no GPU: items paint as the software scene
    // graph paints them.
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    ThemeArtworkScratchTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ThemeArtworkScratchTest.moc"
