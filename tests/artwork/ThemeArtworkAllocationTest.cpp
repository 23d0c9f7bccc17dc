#include "AllocationCounter.h"

#include "Appearance.h"
#include "Theme.h"
#include "ThemeArtwork.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>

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

// The allocations a steady frame of each design may make at 1x and 2x, as
// measured: what is left is QPainter's own per shape (the brush or pen handed
// to it, the path's cached conversion) and a few per frame (the saved state
// and the canvas clip, the fitted copy of an outline). Where Qt's thread pool
// takes part, the ceiling seen on a loaded machine, one more.
struct Budget {
    int id;
    int at1x;
    int at2x;
};
constexpr Budget budgets[] = {
    {1, 5, 5}, {2, 4, 4}, {3, 6, 6}, {4, 10, 10}, {5, 14, 14}, {6, 4, 4}, {7, 9, 9}, {8, 20, 28}, {9, 44, 44},
    {10, 38, 38}, {11, 31, 20}, {12, 7, 7}, {13, 4, 4}, {14, 2, 2}, {15, 4, 4}, {16, 6, 6}, {17, 7, 7},
    {18, 20, 28}, {19, 2, 2}, {20, 2, 2}, {21, 4, 4}, {22, 44, 44}, {23, 44, 44}, {24, 44, 44}, {25, 2, 2},
    {26, 11, 7}, {27, 37, 37}, {28, 22, 22}, {29, 14, 14}, {30, 58, 72}, {31, 51, 51}, {32, 4, 4}, {33, 4, 4},
    {34, 4, 4}, {35, 10, 10}, {36, 17, 23}, {37, 9, 9}, {38, 17, 17}, {39, 10, 10}, {40, 20, 22}, {41, 4, 4},
    {42, 17, 17}, {43, 2, 2}, {44, 4, 4}, {45, 4, 4}, {46, 4, 4}, {47, 4, 4}, {48, 4, 4}, {49, 4, 4},
    {50, 4, 4}, {51, 4, 4}, {52, 4, 4}, {53, 4, 4}, {54, 4, 4}, {55, 4, 4}, {56, 4, 4}, {73, 4, 4},
    {74, 4, 4}, {75, 4, 4}, {76, 4, 4}, {77, 4, 4}, {78, 4, 4},
};

QList<int> stillDesigns()
{
    QList<int> ids;
    for (const Budget& budget : budgets)
        ids << budget.id;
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

} // namespace

class ThemeArtworkAllocationTest : public QObject {
    Q_OBJECT
private slots:
    void steadyFrameAllocations_data();
    void steadyFrameAllocations();
    void reusedArtworkDrawsAsAFreshOne_data();
    void reusedArtworkDrawsAsAFreshOne();
};

void ThemeArtworkAllocationTest::steadyFrameAllocations_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<double>("dpr");
    QTest::addColumn<int>("allowed");

    for (const Budget& budget : budgets) {
        QTest::addRow("design %d at 1x", budget.id) << budget.id << 1.0 << budget.at1x;
        QTest::addRow("design %d at 2x", budget.id) << budget.id << 2.0 << budget.at2x;
    }
}

// The frame loop should not allocate; what still does is pinned per design so
// that a new allocation shows.
void ThemeArtworkAllocationTest::steadyFrameAllocations()
{
    QFETCH(int, id);
    QFETCH(double, dpr);
    QFETCH(int, allowed);
    QVERIFY(Theme::find(id));

    const ThemeArtworkOptions options = optionsFor(id);
    ThemeArtwork artwork;
    QImage image = canvasImage(dpr);
    drawFrame(artwork, image, options);
    drawFrame(artwork, image, options);
    // From the third frame on. Qt's raster engine hands large spans to its
    // thread pool, and queueing behind busy workers costs a few allocations
    // more when the machine is loaded; the fewest of several frames is the
    // frame's own, and an allocation made every frame still shows.
    long long steady = drawFrame(artwork, image, options);
    for (int frame = 0; frame < 5; ++frame)
        steady = std::min(steady, drawFrame(artwork, image, options));
    qInfo("design %d at %gx: %lld allocations", id, dpr, steady);
    QVERIFY2(steady <= allowed, qPrintable(QStringLiteral("%1 allocations, %2 allowed").arg(steady).arg(allowed)));
}

void ThemeArtworkAllocationTest::reusedArtworkDrawsAsAFreshOne_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<double>("dpr");

    for (int id : stillDesigns()) {
        for (double dpr : {1.0, 2.0})
            QTest::addRow("design %d at %gx", id, dpr) << id << dpr;
    }
}

// Scratch state kept between frames must not leak into the next drawing: a
// design drawn after others by the same artwork looks as if drawn first.
void ThemeArtworkAllocationTest::reusedArtworkDrawsAsAFreshOne()
{
    QFETCH(int, id);
    QFETCH(double, dpr);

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
