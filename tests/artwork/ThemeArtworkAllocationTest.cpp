#include "AllocationCounter.h"

#include "Appearance.h"
#include "ArtworkScratch.h"
#include "Theme.h"
#include "ThemeArtwork.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <limits>

namespace {

constexpr QSizeF canvas(400, 120);
// A time at which every time-driven construction has moved.
constexpr double frameTime = 8.13e8 + 0.37;

ThemeArtworkOptions optionsFor(int id)
{
    ThemeArtworkOptions options;
    options.theme = *Theme::find(id);
    options.appearance = Appearance::preferred(id);
    options.animate = true;
    return options;
}

QList<int> stillDesigns()
{
    QList<int> ids;
    for (const Theme& theme : Theme::all()) {
        if (!theme.live())
            ids << theme.id;
    }
    return ids;
}

// Draws a frame into image as a view does: cleared, with a painter of its own.
// Returns the allocations made by the drawing itself.
long long drawFrame(ThemeArtwork& artwork, QImage& image, const ThemeArtworkOptions& options)
{
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const long long before = AllocationCounter::count();
    artwork.draw(painter, canvas, frameTime, options);
    return AllocationCounter::count() - before;
}

QImage canvasImage(double dpr)
{
    QImage image((canvas * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    return image;
}

// The fewest allocations among a few frames in a row. Qt's raster engine
// hands large spans to its thread pool, and starting a worker or queueing
// behind a busy one costs this thread a few allocations now and then, never
// fewer: the fewest is the frame's own cost.
long long fewestOf(ThemeArtwork& artwork, QImage& image, const ThemeArtworkOptions& options)
{
    long long fewest = drawFrame(artwork, image, options);
    for (int frame = 0; frame < 4; ++frame)
        fewest = std::min(fewest, drawFrame(artwork, image, options));
    return fewest;
}

// Rounds of fewestOf before a cost is taken as the frame's own rather than
// the load's: a cost the drawing has shows in every round.
constexpr int patience = 40;

void addDesignRows()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<double>("dpr");
    for (int id : stillDesigns()) {
        for (double dpr : {1.0, 2.0})
            QTest::addRow("design %d at %gx", id, dpr) << id << dpr;
    }
}

} // namespace

class ThemeArtworkAllocationTest : public QObject {
    Q_OBJECT
private slots:
    void steadyFrameDoesNotAllocateMoreAsFramesGoOn_data() { addDesignRows(); }
    void steadyFrameDoesNotAllocateMoreAsFramesGoOn();
    void newRendererCostsNoMoreThanASteadyFrame_data() { addDesignRows(); }
    void newRendererCostsNoMoreThanASteadyFrame();
    void reusedArtworkDrawsAsAFreshOne_data() { addDesignRows(); }
    void reusedArtworkDrawsAsAFreshOne();
};

// The frame drawn again, and again a hundred frames later, costs no more:
// nothing the drawing keeps grows from frame to frame.
void ThemeArtworkAllocationTest::steadyFrameDoesNotAllocateMoreAsFramesGoOn()
{
    QFETCH(int, id);
    QFETCH(double, dpr);

    const ThemeArtworkOptions options = optionsFor(id);
    ThemeArtwork artwork;
    QImage image = canvasImage(dpr);
    // The first frames size the scratch buffers.
    drawFrame(artwork, image, options);
    drawFrame(artwork, image, options);
    const long long early = fewestOf(artwork, image, options);
    for (int frame = 0; frame < 100; ++frame)
        drawFrame(artwork, image, options);
    long long late = fewestOf(artwork, image, options);
    for (int round = 1; round < patience && late > early; ++round)
        late = std::min(late, fewestOf(artwork, image, options));
    qInfo("design %d at %gx: %lld allocations a frame", id, dpr, early);
    QVERIFY2(late <= early, qPrintable(QStringLiteral("%1 allocations, %2 at first").arg(late).arg(early)));
}

// The buffers belong to the thread: a renderer made for a new view draws its
// first frame as cheaply as one that has drawn for a while.
void ThemeArtworkAllocationTest::newRendererCostsNoMoreThanASteadyFrame()
{
    QFETCH(int, id);
    QFETCH(double, dpr);

    const ThemeArtworkOptions options = optionsFor(id);
    QImage image = canvasImage(dpr);
    long long steady = 0;
    {
        ThemeArtwork artwork;
        drawFrame(artwork, image, options);
        drawFrame(artwork, image, options);
        steady = fewestOf(artwork, image, options);
    }
    long long first = std::numeric_limits<long long>::max();
    for (int round = 0; round < patience && first > steady; ++round) {
        ThemeArtwork artwork;
        first = std::min(first, drawFrame(artwork, image, options));
    }
    QVERIFY2(first <= steady, qPrintable(QStringLiteral("%1 allocations, %2 when steady").arg(first).arg(steady)));
}

// Scratch state kept between frames must not leak into the next drawing: a
// design drawn after others by the same artwork looks as if drawn first, on
// buffers made afresh.
void ThemeArtworkAllocationTest::reusedArtworkDrawsAsAFreshOne()
{
    QFETCH(int, id);
    QFETCH(double, dpr);

    ArtworkScratch::local().release();
    ThemeArtwork fresh;
    QImage expected = canvasImage(dpr);
    drawFrame(fresh, expected, optionsFor(id));

    ThemeArtwork reused;
    QImage actual = canvasImage(dpr);
    // A glow, tall translucent bars and a large arc leave the most behind.
    for (int other : {35, 9, 39, id})
        drawFrame(reused, actual, optionsFor(other));
    drawFrame(reused, actual, optionsFor(id));

    QCOMPARE(actual, expected);
}

QTEST_MAIN(ThemeArtworkAllocationTest)
#include "ThemeArtworkAllocationTest.moc"
