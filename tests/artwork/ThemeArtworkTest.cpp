/*
 * Checks the artwork drawing by rendering designs into images and reading single pixels or the
 * bounds of what was drawn. Tests start from a design's preferred options, change a few fields
 * through an Edit, render onto the shared canvas and compare with positions worked out from the
 * notch's geometry. Live designs are drawn by whichever renderer is installed globally, so a test
 * that installs one must take it out again before that object dies. The last test goes through the
 * composition painter instead, and holds its frames against the region it claims to reach.
 */
#include "ArtworkPalette.h"
#include "CompositionArtwork.h"
#include "LiveArtworkRenderer.h"
#include "RenderProbe.h"
#include "ThemeArtwork.h"

#include <QScopeGuard>
#include <QTest>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>

using namespace RenderProbe;
using Edit = std::function<void(ThemeArtworkOptions&)>;

namespace {

// Canvas 400 x 120 around a 185 x 32 notch: cx 200, L 107.5, R 292.5.
constexpr QSize canvas(400, 120);
constexpr int cx = 200;
// Both sides fall on half pixels, 200 less and plus 92.5, so int(L) is 107 and int(R) is 292, and
// a shape ending exactly there covers its outermost column only by half.
constexpr double L = 107.5;
constexpr double R = 292.5;
constexpr int h = 32;

// The edit runs last, so it can override the preferred appearance as well as the notch size. For
// an id that Theme::find does not know, only the id is set on a default theme, which lets tests
// pass ids such as 0, 79 or -1 to the drawing.
ThemeArtworkOptions optionsFor(int id, const Edit& edit = [](ThemeArtworkOptions&) {})
{
    ThemeArtworkOptions options;
    if (std::optional<Theme> theme = Theme::find(id))
        options.theme = *theme;
    else
        options.theme.id = id;
    options.appearance = Appearance::preferred(id);
    options.durevWidth = 185;
    options.durevHeight = h;
    edit(options);
    return options;
}

Edit intensity(double value)
{
    // The value is captured by copy because the Edit outlives this call.
    return [value](ThemeArtworkOptions& o) { o.appearance.intensity = value; };
}

// The highest drawn pixel of a column at or below a row.
int firstDrawnBelow(const QImage& image, int x, int fromY)
{
    // An alpha of 128 means about half covered, so a softer antialiased fringe row is not taken
    // for the edge. The result is -1 when nothing in the column qualifies.
    for (int y = fromY; y < image.height(); ++y) {
        if (alphaAt(image, x, y) >= 128)
            return y;
    }
    return -1;
}

// Scans row by row from the top, so the result is the leftmost match in the highest row that has
// one. Without a match it is (-1, -1), which callers must rule out before they read a colour
// there.
QPoint firstPixelAtLeast(const QImage& image, int alpha)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (alphaAt(image, x, y) >= alpha)
                return {x, y};
        }
    }
    return {-1, -1};
}

// Walks up from the bottom row and returns the index of the lowest row at least half covered. A
// shape that ends at y = 65 therefore gives 64.
int lastDrawn(const QImage& image, int x)
{
    for (int y = image.height() - 1; y >= 0; --y) {
        if (alphaAt(image, x, y) >= 128)
            return y;
    }
    return -1;
}

// Counts its calls and keeps a copy of the last time and options, so a test can look at them after
// the painter is gone.
class RecordingLiveRenderer : public LiveArtworkRenderer {
public:
    void draw(QPainter& painter, QSizeF size, double time, const ThemeArtworkOptions& options) override
    {
        ++calls;
        lastTime = time;
        lastOptions = options;
        // The band spans the full width it is given and is 10 high, a shape that drawnBounds can
        // tell apart from a notch or a guide.
        painter.fillRect(QRectF(0, 0, size.width(), 10), Qt::red);
    }
    int calls = 0;
    double lastTime = 0;
    ThemeArtworkOptions lastOptions;
};

} // namespace

Q_DECLARE_METATYPE(Edit)

class ThemeArtworkTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls the slots in the order they are declared. A slot ending in _data fills a table
    // first, and the slot of the same name then runs once for each of its rows.
    void timeline_data();
    void timeline();
    void accentClamps_data();
    void accentClamps();
    void pulse();

    void everyDesignDrawsAroundTheNotch_data();
    void everyDesignDrawsAroundTheNotch();
    void floatingCapsuleDrawsOnlyItself();
    void hardwareNotchAndLens();
    void hardwareNotchIsNeverScaledOrFaded();
    void dashedGuide();
    void edgeClipping_data();
    void edgeClipping();
    void proceduralScalesAboutTheNotchBottom();
    void intensityFadesProceduralShapes();
    void vectorOutlinesAreFilledOpaque();
    void glow_data();
    void glow();
    void glowIsPlacedInDevicePixels();
    void glassVeilUnderReduceTransparency();
    void stillFrameRules();
    void accentColourIsDrawn();
    void nonFiniteNumbersDrawAsTheirStandIns();
    void liveDesignsGoToTheInstalledRenderer();
    void oddNotchSizesStayInsideTheItem_data();
    void oddNotchSizesStayInsideTheItem();
    void timedDesignsReachFollowsItsRows_data();
    void timedDesignsReachFollowsItsRows();
};

// In these rows time flows when animate and motion are on and reduce motion is off, and animating
// asks for an animated design on top of that. The third row is where the two part: a still design
// has flowing time but does not animate.
void ThemeArtworkTest::timeline_data()
{
    QTest::addColumn<bool>("animate");
    QTest::addColumn<bool>("motion");
    QTest::addColumn<bool>("animated");
    QTest::addColumn<bool>("reduceMotion");
    QTest::addColumn<bool>("animating");
    QTest::addColumn<bool>("timeFlows");

    QTest::newRow("all on") << true << true << true << false << true << true;
    QTest::newRow("reduce motion pauses and stops time") << true << true << true << true << false << false;
    QTest::newRow("still design keeps its first frame's time") << true << true << false << false << false << true;
    QTest::newRow("still design under reduce motion") << true << true << false << true << false << false;
    QTest::newRow("motion off") << true << false << true << false << false << false;
    QTest::newRow("animation not allowed") << false << true << true << false << false << false;
    QTest::newRow("nothing on") << false << false << false << false << false << false;
}

void ThemeArtworkTest::timeline()
{
    QFETCH(bool, animate);
    QFETCH(bool, motion);
    QFETCH(bool, animated);
    QFETCH(bool, reduceMotion);
    QFETCH(bool, animating);
    QFETCH(bool, timeFlows);

    const ArtworkTimeline timeline = ArtworkTimeline::of(animate, motion, animated, reduceMotion);
    QCOMPARE(timeline.animating, animating);
    QCOMPARE(timeline.timeFlows, timeFlows);
    // Time that does not flow is pinned to 0, whatever the clock says, and 0 is the time of the
    // still frame.
    QCOMPARE(timeline.frameTime(812345678.5), timeFlows ? 812345678.5 : 0.0);

    // The overload that takes options has no animated argument, so it has to learn that from the
    // design itself. 24 serves as a design that moves and 23 as one that does not, and both
    // overloads must agree.
    ThemeArtworkOptions options = optionsFor(animated ? 24 : 23);
    options.animate = animate;
    options.appearance.motion = motion;
    options.reduceMotion = reduceMotion;
    QCOMPARE(ArtworkTimeline::of(options), timeline);
}

// Accents 0 to 3 pass through, everything from 4 up is pink and everything below 0 is cyan. The
// two integer limits would show up arithmetic that wraps before it clamps.
void ThemeArtworkTest::accentClamps_data()
{
    QTest::addColumn<int>("accent");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("0 cyan") << 0 << ArtworkPalette::cyan();
    QTest::newRow("1 purple") << 1 << ArtworkPalette::purple();
    QTest::newRow("2 orange") << 2 << ArtworkPalette::orange();
    QTest::newRow("3 green") << 3 << ArtworkPalette::green();
    QTest::newRow("4 pink") << 4 << ArtworkPalette::pink();
    QTest::newRow("7 pink") << 7 << ArtworkPalette::pink();
    QTest::newRow("-2 cyan") << -2 << ArtworkPalette::cyan();
    QTest::newRow("INT_MIN cyan") << INT_MIN << ArtworkPalette::cyan();
    QTest::newRow("INT_MAX pink") << INT_MAX << ArtworkPalette::pink();
}

void ThemeArtworkTest::accentClamps()
{
    QFETCH(int, accent);
    QFETCH(QColor, expected);
    QCOMPARE(ThemeArtwork::accentColor(accent), expected);
}

void ThemeArtworkTest::pulse()
{
    QCOMPARE(ThemeArtwork::pulse(0), 0.8);
    QCOMPARE(ThemeArtwork::pulse(M_PI / 2 / 1.7), 0.85);
    QCOMPARE(ThemeArtwork::pulse(-M_PI / 2 / 1.7), 0.45);
}

void ThemeArtworkTest::everyDesignDrawsAroundTheNotch_data()
{
    QTest::addColumn<int>("themeID");
    QTest::addColumn<bool>("draws");
    QTest::addColumn<bool>("symmetric");

    for (int id = 1; id <= 78; ++id) {
        // The sixteen styles 57 to 72 are left to an installed renderer. This test installs none,
        // so they are expected to stay blank.
        const bool live = id >= 57 && id <= 72;
        // The comet trail and the prism's rays leave to the right; the bars
        // of 9, 23 and 24 fill 21 slots of 22 and the cloud leans right.
        const bool symmetric = id != 10 && id != 40 && id != 9 && id != 23 && id != 24 && id != 28;
        QTest::addRow("design %d", id) << id << !live << symmetric;
    }
    // Ids just outside 1 to 78, and a negative one, must draw nothing instead of falling back to
    // some other design.
    QTest::newRow("id 0") << 0 << false << true;
    QTest::newRow("id 79") << 79 << false << true;
    QTest::newRow("id -1") << -1 << false << true;
}

void ThemeArtworkTest::everyDesignDrawsAroundTheNotch()
{
    QFETCH(int, themeID);
    QFETCH(bool, draws);
    QFETCH(bool, symmetric);

    const QImage image = render(optionsFor(themeID), canvas);
    // The threshold of 8 leaves the faintest outer pixels of a glow out of the bounds, so they do
    // not decide the checks on place and symmetry.
    const QRect bounds = drawnBounds(image, 8);
    QCOMPARE(!bounds.isEmpty(), draws);
    if (!draws)
        return;

    const QString where = QStringLiteral("drawn in (%1, %2) ... (%3, %4)")
                              .arg(bounds.left())
                              .arg(bounds.top())
                              .arg(bounds.right())
                              .arg(bounds.bottom());
    // Around the notch: within 80 points of its sides, hanging no more than
    // about two notch heights below it, and starting near its bottom edge.
    QVERIFY2(QRect(int(L) - 80, 0, int(R - L) + 161, h + 80).contains(bounds), qPrintable(where));
    QVERIFY2(bounds.top() <= h + 20, qPrintable(where));
    // QRect::right() is the last column inside, so a shape mirrored about x = 200 has left and
    // right adding up to 399, not 400: 81 and 318, for instance. A difference of 2 allows for
    // rounding at the edges.
    if (symmetric)
        QVERIFY2(std::abs(bounds.left() + bounds.right() - (2 * cx - 1)) <= 2, qPrintable(where));
}

void ThemeArtworkTest::floatingCapsuleDrawsOnlyItself()
{
    const QImage image = render(optionsFor(2, [](ThemeArtworkOptions& o) {
                                    // The notch and the guide are both asked for, and this design
                                    // must ignore them. The two clear pixels checked at the end,
                                    // above the capsule and near the notch's top left corner,
                                    // would be covered if the notch were drawn.
                                    o.showHardware = true;
                                    o.showDurevGuide = true;
                                    o.appearance.intensity = 1;
                                }),
                                canvas);
    // (cx - 42, 8, 84, 16), whatever the notch.
    QCOMPARE(drawnBounds(image), QRect(cx - 42, 8, 84, 16));
    QCOMPARE(alphaAt(image, cx, 4), 0);
    QCOMPARE(alphaAt(image, int(L) + 3, 1), 0);
}

void ThemeArtworkTest::hardwareNotchAndLens()
{
    const QImage image = render(optionsFor(17, [](ThemeArtworkOptions& o) { o.showHardware = true; }), canvas);
    QCOMPARE(colorAt(image, cx, 25), QColor(Qt::black));
    QCOMPARE(colorAt(image, int(L) + 20, 2), QColor(Qt::black));
    const QColor lens = colorAt(image, cx - 1, 9);
    // The lens may be one step off in red because of rounding, but it must be fully opaque.
    QVERIFY2(std::abs(lens.red() - 31) <= 1 && lens.alpha() == 255, qPrintable(lens.name(QColor::HexArgb)));
    // The shoulders flare out: the top corner itself is filled, a point
    // beside the notch is not.
    QCOMPARE(alphaAt(image, int(L) - 2, 2), 0);
}

void ThemeArtworkTest::hardwareNotchIsNeverScaledOrFaded()
{
    const auto notchOnly = [](const ThemeArtworkOptions& options) {
        QImage image = render(options, canvas);
        // With a threshold of 250 only practically opaque pixels count, which separates the notch
        // from the design drawn around it.
        return drawnBounds(image, 250);
    };
    const QRect plain = notchOnly(optionsFor(17, [](ThemeArtworkOptions& o) { o.showHardware = true; }));
    const QRect scaled = notchOnly(optionsFor(17, [](ThemeArtworkOptions& o) {
        o.showHardware = true;
        o.appearance.scale = 1.4;
        o.appearance.reach = 1.5;
        o.appearance.intensity = 0.3;
    }));
    // The underline is faint at 0.3 and so drops out; the notch is all that is opaque.
    QCOMPARE(scaled, plain);
    // The notch fills rows 0 to 31. In the plain frame the underline covers its rows only by half,
    // so it too stays under 250 and does not stretch the bounds.
    QCOMPARE(plain.top(), 0);
    QCOMPARE(plain.bottom(), h - 1);
}

void ThemeArtworkTest::dashedGuide()
{
    const QImage image = render(optionsFor(17, [](ThemeArtworkOptions& o) {
                                    o.showDurevGuide = true;
                                    // At intensity 0 the design's own underline fades away, and
                                    // the guide is what remains to be measured.
                                    o.appearance.intensity = 0;
                                }),
                                canvas);
    // Walk the bottom edge (the stroke straddles y = 32): dashes of 3 and gaps of 2.
    int dashes = 0, gaps = 0;
    bool inDash = false;
    // Starting and stopping 20 columns inside the sides keeps the walk on the straight part of the
    // edge, away from the corners. It covers x = 127 to 271, which is 145 columns, or 29 periods
    // of 5.
    for (int x = int(L) + 20; x < int(R) - 20; ++x) {
        const QColor c = colorAt(image, x, h);
        const bool on = c.alpha() > 40;
        if (on) {
            // The colour is checked on each dash pixel, so a neutral or reddish line along the
            // same edge would not pass for the guide.
            QVERIFY2(c.blue() > c.red(), qPrintable(c.name(QColor::HexArgb)));
        }
        // Dashes and gaps are counted where they begin. A gap counts only after a dash, so clear
        // pixels before the first dash add nothing, and the range of 27 to 30 allows for dashes
        // cut off at either end.
        if (on && !inDash)
            ++dashes;
        if (!on && inDash)
            ++gaps;
        inDash = on;
    }
    // 145 points of edge at a period of 5.
    QVERIFY2(dashes >= 27 && dashes <= 30 && gaps >= 27, qPrintable(QStringLiteral("%1 %2").arg(dashes).arg(gaps)));
}

// The setting has three states. An absent value must act like false for the wide canopy, so the
// first three rows differ in the setting alone.
void ThemeArtworkTest::edgeClipping_data()
{
    QTest::addColumn<int>("themeID");
    QTest::addColumn<std::optional<bool>>("clip");
    QTest::addColumn<bool>("clipped");
    QTest::newRow("wide canopy, clipping asked") << 16 << std::optional<bool>(true) << true;
    QTest::newRow("wide canopy, absent: not clipped") << 16 << std::optional<bool>() << false;
    QTest::newRow("wide canopy, clipping off") << 16 << std::optional<bool>(false) << false;
    QTest::newRow("shoulders, clipping asked") << 1 << std::optional<bool>(true) << true;
}

void ThemeArtworkTest::edgeClipping()
{
    QFETCH(int, themeID);
    QFETCH(std::optional<bool>, clip);
    QFETCH(bool, clipped);
    const QRect bounds =
        drawnBounds(render(optionsFor(themeID, [clip](ThemeArtworkOptions& o) { o.appearance.artworkClipToEdges = clip; }),
                           canvas));
    // Needed for the rows that expect no clipping: a null QRect has its left at 0, which counts as
    // outside the notch, so a blank image would pass them.
    QVERIFY(!bounds.isEmpty());
    // The comparison works both ways. A clipped design must lie within columns 107 to 292, and an
    // unclipped one must really spill over at least one side.
    QCOMPARE(bounds.left() >= int(L) && bounds.right() <= int(R), clipped);
}

void ThemeArtworkTest::proceduralScalesAboutTheNotchBottom()
{
    // Double Step: (L - 7, h - 4, w + 14, 8) over (L + 5, h + 4, w - 10, 5),
    // scaled 1.2 across and 1.8 down about (cx, h).
    const QRect bounds = drawnBounds(render(optionsFor(14, [](ThemeArtworkOptions& o) {
                                                o.appearance.scale = 1.2;
                                                o.appearance.reach = 1.5;
                                                o.appearance.intensity = 1;
                                            }),
                                            canvas),
                                     128);
    // Across, the upper step reaches 99.5 from the centre, scaled to 119.4, so it runs from 80.6
    // to 319.4. Down, 28 moves to 24.8 and 41 to 48.2, the factor being 1.2 x 1.5. Columns 80 and
    // 319 are covered by 0.4 and rows 24 and 48 by 0.2, all under the threshold of 128, which
    // leaves 81 to 318 and 25 to 47.
    QCOMPARE(bounds, QRect(QPoint(81, 25), QPoint(318, 47)));
}

void ThemeArtworkTest::intensityFadesProceduralShapes()
{
    const QImage half = render(optionsFor(14, [](ThemeArtworkOptions& o) {
                                   o.appearance.intensity = 0.5;
                                   o.showHardware = true;
                               }),
                               canvas);
    // Half of 255 is 127.5, so either rounding is accepted. This pixel lies below the notch, where
    // only the faded step is drawn; the next check reads inside the notch, which must stay solid.
    QVERIFY(std::abs(alphaAt(half, cx, h + 2) - 128) <= 1);
    QCOMPARE(alphaAt(half, cx, h - 6), 255);
}

void ThemeArtworkTest::vectorOutlinesAreFilledOpaque()
{
    // If the intensity of 0.2 applied to these outlines, their alpha could not pass 51. Finding a
    // pixel at 255 shows that it does not.
    for (int id : {6, 33}) {
        const QImage image = render(optionsFor(id, intensity(0.2)), canvas);
        const QPoint solid = firstPixelAtLeast(image, 255);
        QVERIFY2(solid.x() >= 0, qPrintable(QString::number(id)));
        QCOMPARE(colorAt(image, solid.x(), solid.y()), QColor(Qt::black));
    }
}

void ThemeArtworkTest::glow_data()
{
    QTest::addColumn<int>("themeID");
    QTest::addColumn<QPoint>("beside");
    // Points 2 to 4.5 points beside each stroke, inside the glow only.
    QTest::newRow("aurora rim") << 4 << QPoint(101, 10);
    QTest::newRow("neon outline") << 35 << QPoint(101, 10);
    QTest::newRow("eclipse") << 39 << QPoint(cx, 79);
}

void ThemeArtworkTest::glow()
{
    QFETCH(int, themeID);
    QFETCH(QPoint, beside);

    const QImage glowing = render(optionsFor(themeID, intensity(1)), canvas);
    // Reducing transparency takes the glow away and keeps the stroke. The same point must then be
    // fully clear, which proves that its alpha in the first image came from the glow.
    const QImage plain = render(optionsFor(themeID, [](ThemeArtworkOptions& o) {
                                    o.appearance.intensity = 1;
                                    o.reduceTransparency = true;
                                }),
                                canvas);
    QVERIFY2(alphaAt(glowing, beside.x(), beside.y()) > 10, qPrintable(QString::number(alphaAt(glowing, beside.x(), beside.y()))));
    QCOMPARE(alphaAt(plain, beside.x(), beside.y()), 0);
    if (themeID == 39) {
        // The eclipse's glow has to be warm, with more red than blue, so a glow in the wrong
        // colour fails even where its alpha is right.
        const QColor tint = colorAt(glowing, beside.x(), beside.y());
        QVERIFY2(tint.red() > tint.blue(), qPrintable(tint.name(QColor::HexArgb)));
    }
    // The glow lies under the stroke: where the rim is opaque it shows as
    // drawn without a glow. (The eclipse's arc is translucent throughout.)
    if (themeID != 39) {
        const QPoint stroke = firstPixelAtLeast(plain, 255);
        QVERIFY(stroke.x() >= 0);
        QCOMPARE(colorAt(glowing, stroke.x(), stroke.y()), colorAt(plain, stroke.x(), stroke.y()));
    }

    // Intensity fades the glow too.
    const QImage faded = render(optionsFor(themeID, intensity(0.5)), canvas);
    QVERIFY(alphaAt(faded, beside.x(), beside.y()) < alphaAt(glowing, beside.x(), beside.y()));
}

void ThemeArtworkTest::glowIsPlacedInDevicePixels()
{
    // One artwork draws at both scales, so anything it might carry over from the 1x frame must not
    // show in the 2x one.
    ThemeArtwork artwork;
    for (double dpr : {1.0, 2.0}) {
        // The image is sized in device pixels, 800 x 240 at 2x, while the painter still works in
        // the 400 x 120 points of the canvas. The pixel checks below therefore multiply their
        // positions by dpr.
        QImage image((QSizeF(canvas) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        artwork.draw(painter, QSizeF(canvas), 0, optionsFor(4, intensity(1)));
        painter.end();
        // The rim and its glow are mirror images about the notch's centre.
        const int y = int(10 * dpr);
        for (int x = int(95 * dpr); x < int(110 * dpr); ++x) {
            // Column x pairs with width - 1 - x: 101 with 298 at 1x, and 202 with 597 at 2x. A
            // glow placed in points instead of pixels would shift and break the match.
            const int mirrored = image.width() - 1 - x;
            QVERIFY2(std::abs(alphaAt(image, x, y) - alphaAt(image, mirrored, y)) <= 3,
                     qPrintable(QStringLiteral("dpr %1, x %2: %3 against %4")
                                    .arg(dpr)
                                    .arg(x)
                                    .arg(alphaAt(image, x, y))
                                    .arg(alphaAt(image, mirrored, y))));
        }
        // Two blank sides would also mirror each other, so the glow has to be shown to be there.
        QVERIFY(alphaAt(image, int(101 * dpr), y) > 10);
    }
}

void ThemeArtworkTest::glassVeilUnderReduceTransparency()
{
    const QImage veil = render(optionsFor(7, intensity(1)), canvas);
    const QColor light = colorAt(veil, cx, h + 2);
    // An alpha of 41 is about 16 per cent white. Red still reads 255 because colorAt gives the
    // colour itself, not the value multiplied by its alpha.
    QVERIFY2(std::abs(light.alpha() - 41) <= 2 && light.red() == 255, qPrintable(light.name(QColor::HexArgb)));

    const QImage opaque = render(optionsFor(7, [](ThemeArtworkOptions& o) {
                                     o.appearance.intensity = 1;
                                     o.reduceTransparency = true;
                                 }),
                                 canvas);
    QCOMPARE(colorAt(opaque, cx, h + 2), ArtworkPalette::gray());
}

void ThemeArtworkTest::stillFrameRules()
{
    const auto image = [](int id, double time) { return render(optionsFor(id, intensity(1)), canvas, time); };

    // Cloud Rain: the first drop (x 177 ... 181) hangs 18 below the notch when
    // still, and falls 8 x fmod(t, 1) when time runs.
    QCOMPARE(firstDrawnBelow(image(28, 0), 179, h + 14), h + 18);
    // The time ends in .5, which a double holds exactly at this size, so the fall is 8 x 0.5 = 4
    // and the drop starts at row 54 instead of 50. The search begins at row 46 to pass the cloud
    // above it.
    QCOMPARE(firstDrawnBelow(image(28, 812345678.5), 179, h + 14), h + 18 + 4);

    // Scanner: the block is centred when still, at the notch's right edge at
    // the peak of its sweep.
    const auto block = [](const QImage& img) {
        QRect bounds;
        for (int x = 0; x < img.width(); ++x) {
            // Only nearly solid pixels of this one row count as the block, so fainter parts of the
            // design do not widen it.
            if (colorAt(img, x, h + 3).alpha() > 200)
                bounds |= QRect(x, h + 3, 1, 1);
        }
        return bounds;
    };
    // A block centred on x = 200 has edge columns that add up to 399, and QRect::center() rounds
    // the half down to 199.
    QCOMPARE(block(image(37, 0)).center().x(), cx - 1);
    // The sweep follows a sine of 1.6 t, which first peaks at a quarter turn, about 0.98 s. The
    // block's centre is then 92.5, half the notch width, to the right of the middle.
    const double peak = M_PI / 2 / 1.6;
    QVERIFY(std::abs(block(image(37, peak)).center().x() - (cx + 92.5)) <= 1.5);

    // Equalizer and Barcode: the middle bar (x 195.8 ... 199.8) is 33 tall without wobble.
    QCOMPARE(lastDrawn(image(24, 0), 197), h + 33 - 1);
    QCOMPARE(lastDrawn(image(23, 0), 197), h + 33 - 1);
    // Column 197 is inside the middle bar at any height. The check asks only that a running time
    // changes the bar's length, not which length it takes.
    QVERIFY(lastDrawn(image(24, 812345678.5), 197) != h + 33 - 1);
}

void ThemeArtworkTest::accentColourIsDrawn()
{
    const QImage image = render(optionsFor(17, [](ThemeArtworkOptions& o) {
                                    o.appearance.intensity = 1;
                                    // 7 is above the highest accent, so this also shows that the
                                    // clamped colour is the one that reaches the drawing.
                                    o.appearance.accent = 7;
                                }),
                                canvas);
    // The underline is 1 wide along y = h + 3, covering rows 34 and 35 by half.
    const QColor drawn = colorAt(image, cx, h + 2);
    const QColor pink = ArtworkPalette::pink();
    // Alpha is left out of the comparison because the line only half covers this row. Recovering
    // the colour from half-covered premultiplied pixels can be off by a step or two.
    QVERIFY2(std::abs(drawn.red() - pink.red()) <= 2 && std::abs(drawn.green() - pink.green()) <= 2 &&
                 std::abs(drawn.blue() - pink.blue()) <= 2,
             qPrintable(drawn.name(QColor::HexArgb)));
}

void ThemeArtworkTest::nonFiniteNumbersDrawAsTheirStandIns()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 14 is a procedural shape that scales and fades, and 33 a vector outline that ignores
    // intensity, so the replacement of bad numbers is tried on different ways of drawing.
    for (int id : {5, 14, 33}) {
        const QImage standIns = render(optionsFor(id, [](ThemeArtworkOptions& o) {
                                           o.appearance.scale = 1;
                                           o.appearance.reach = 1;
                                           o.appearance.intensity = 0.7;
                                       }),
                                       canvas);
        const QImage broken = render(optionsFor(id, [nan](ThemeArtworkOptions& o) {
                                         o.appearance.scale = nan;
                                         o.appearance.reach = std::numeric_limits<double>::infinity();
                                         o.appearance.intensity = nan;
                                     }),
                                     canvas);
        // No tolerance is needed: once NaN and infinity are replaced by 1, 1 and 0.7, both frames
        // are drawn from the same numbers and must match pixel for pixel.
        QVERIFY2(broken == standIns, qPrintable(QString::number(id)));
    }
}

void ThemeArtworkTest::liveDesignsGoToTheInstalledRenderer()
{
    RecordingLiveRenderer live;
    LiveArtworkRenderer::install(&live);
    const QImage image = render(optionsFor(62, [](ThemeArtworkOptions& o) {
                                    o.displayID = QStringLiteral("display-1");
                                    o.ringIndex = 2;
                                    o.lampRenderPart = LampRenderPart::CordOnly;
                                    // The interaction ID differs from the display ID, so passing
                                    // one in place of the other would be noticed.
                                    o.lampInteractionID = QStringLiteral("preview-display-1");
                                    o.showHardware = true;
                                }),
                                canvas, 812345678.5);
    // Taken out before the first check, because a failing QCOMPARE returns at once and would leave
    // the global pointer aimed at a dead local object.
    LiveArtworkRenderer::install(nullptr);

    QCOMPARE(live.calls, 1);
    QCOMPARE(live.lastTime, 812345678.5);
    QCOMPARE(live.lastOptions.displayID, QStringLiteral("display-1"));
    QCOMPARE(live.lastOptions.ringIndex, 2);
    QCOMPARE(live.lastOptions.lampRenderPart, LampRenderPart::CordOnly);
    QCOMPARE(live.lastOptions.lampInteractionID, std::optional<QString>(QStringLiteral("preview-display-1")));
    // Only what the live renderer drew: no silhouette, notch or guide of ours.
    QCOMPARE(drawnBounds(image), QRect(0, 0, canvas.width(), 10));

    // Without a renderer the live style draws nothing, the hardware notch included.
    QVERIFY(drawnBounds(render(optionsFor(62, [](ThemeArtworkOptions& o) { o.showHardware = true; }), canvas)).isEmpty());
}

// Anything not finite or below zero becomes 0, and a finite size above the cap becomes the cap.
// Infinity therefore gives 0 while 1e12 gives the cap. The last row also requires the cap to be at
// least 4000.
void ThemeArtworkTest::oddNotchSizesStayInsideTheItem_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("drawnWidth");
    QTest::addColumn<double>("drawnHeight");

    const double nan = qQNaN();
    const double inf = qInf();
    const double cap = ThemeArtwork::maximumDurevExtent;
    QTest::newRow("height not a number") << 185.0 << nan << 185.0 << 0.0;
    QTest::newRow("width not a number") << nan << 32.0 << 0.0 << 32.0;
    QTest::newRow("infinite height") << 185.0 << inf << 185.0 << 0.0;
    QTest::newRow("infinite width") << inf << 32.0 << 0.0 << 32.0;
    QTest::newRow("minus infinity") << -inf << -inf << 0.0 << 0.0;
    QTest::newRow("no notch") << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("negative") << -185.0 << -32.0 << 0.0 << 0.0;
    QTest::newRow("width 1e12") << 1e12 << 32.0 << cap << 32.0;
    QTest::newRow("height 1e12") << 185.0 << 1e12 << 185.0 << cap;
    QTest::newRow("1 x 1") << 1.0 << 1.0 << 1.0 << 1.0;
    QTest::newRow("4000 x 600") << 4000.0 << 600.0 << 4000.0 << 600.0;
}

// Every design, the live styles through a renderer, with the notch and its
// guide on: whatever the notch size, the drawing stays within the item
// (here placed inside a larger image) and the live styles get the size as drawn.
void ThemeArtworkTest::oddNotchSizesStayInsideTheItem()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(double, drawnWidth);
    QFETCH(double, drawnHeight);
    QCOMPARE(ThemeArtwork::durevExtent(width), drawnWidth);
    QCOMPARE(ThemeArtwork::durevExtent(height), drawnHeight);

    RecordingLiveRenderer live;
    LiveArtworkRenderer::install(&live);
    // The checks in the loop can return early, so the renderer is removed by a guard. It is
    // declared after the renderer and so runs before that is destroyed.
    const auto uninstall = qScopeGuard([] { LiveArtworkRenderer::install(nullptr); });
    const QPoint itemOrigin(100, 60);
    for (double dpr : {1.0, 2.0}) {
        // The image leaves 100 points free on the left and right of the item, 60 above and 120
        // below, so anything drawn outside the item lands on pixels that can be checked rather
        // than being cut off by the image.
        QImage image((QSizeF(600, 300) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        // The item in device pixels, to match the bounds: (200, 120) and 800 x 240 at 2x.
        const QRect item((QPointF(itemOrigin) * dpr).toPoint(), (QSizeF(canvas) * dpr).toSize());
        for (int id = 0; id <= 79; ++id) {
            const ThemeArtworkOptions options = optionsFor(id, [&](ThemeArtworkOptions& o) {
                o.durevWidth = width;
                o.durevHeight = height;
                o.showHardware = true;
                o.showDurevGuide = true;
                o.animate = true;
            });
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.translate(itemOrigin);
            ThemeArtwork().draw(painter, QSizeF(canvas), 8.13e8 + 0.37, options);
            painter.end();
            // With a threshold of 1 even the faintest pixel outside the item counts.
            const QRect bounds = drawnBounds(image, 1);
            QVERIFY2(bounds.isEmpty() || item.contains(bounds),
                     qPrintable(QStringLiteral("design %1 at %2x drawn in (%3, %4) ... (%5, %6)")
                                    .arg(id)
                                    .arg(dpr)
                                    .arg(bounds.left())
                                    .arg(bounds.top())
                                    .arg(bounds.right())
                                    .arg(bounds.bottom())));
        }
    }
    // Sixteen live styles, 57 to 72, drawn once at each of two scales make 32 calls. The other ids
    // must not reach the renderer.
    QCOMPARE(live.calls, 2 * 16);
    QCOMPARE(live.lastOptions.durevWidth, drawnWidth);
    QCOMPARE(live.lastOptions.durevHeight, drawnHeight);
}

void ThemeArtworkTest::timedDesignsReachFollowsItsRows_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<double>("share"); // most the reach may be of its bounds
    QTest::newRow("flames, still whatever the time") << 75 << 0.85;
    QTest::newRow("a moving silhouette") << 28 << 0.9;
}

// A design drawn at a time: every pixel any of its frames draws lies in its
// reach, which follows it row by row, so that the points between and below
// its flames' tips are left to the windows beneath.
void ThemeArtworkTest::timedDesignsReachFollowsItsRows()
{
    QFETCH(int, id);
    QFETCH(double, share);
    CompositionArtwork c;
    c.baseTheme = Theme::find(id);
    c.animate = true;
    c.durevWidth = 185;
    c.durevHeight = h;
    Appearance appearance = Appearance::preferred(id);
    // Motion is switched on whatever the design prefers, so that its frames are allowed to change
    // with time.
    appearance.motion = true;
    c.appearances.insert(id, appearance);
    // The reach and the frames are worked out from the same steps, so a difference between them
    // cannot come from the input.
    const std::vector<CompositionStep> steps = CompositionPainter::steps(c, {});
    const QSize frame(512, 232);
    const QRegion reach = CompositionPainter::reachShape(frame, c, steps);
    const QRect bounds = reach.boundingRect();
    QVERIFY(!bounds.isEmpty());
    qint64 area = 0;
    // The rectangles of a QRegion do not overlap, so their areas simply add up to the area of the
    // region.
    for (const QRect& r : reach)
        area += qint64(r.width()) * r.height();
    // A reach that was just its bounding box would have a share of 1 and fail here. The pixel
    // checks below guard the other side, where the reach is cut too tight.
    QVERIFY2(area <= qint64(bounds.width()) * bounds.height() * share,
             qPrintable(QStringLiteral("%1 of %2").arg(area).arg(bounds.width() * bounds.height())));

    // Frames at moments the reach was not worked out at, over more than a
    // whole period of any motion.
    CompositionPainter painter;
    QImage image(frame, QImage::Format_ARGB32_Premultiplied);
    // The odd start and step give 189 frames that rarely fall on round times, where a reach
    // sampled at regular moments would look right by chance.
    for (double t = 0.013; t < 7; t += 0.037) {
        // Cleared for each frame, or pixels of an earlier one would be blamed on the present time.
        image.fill(Qt::transparent);
        {
            // The inner block ends this painter before the pixels are read.
            QPainter p(&image);
            painter.draw(p, QSizeF(frame), t, c, steps);
        }
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (alphaAt(image, x, y) > 0 && !reach.contains(QPoint(x, y)))
                    QFAIL(qPrintable(QStringLiteral("drawn at %1, %2 at %3 s outside the reach").arg(x).arg(y).arg(t)));
            }
        }
    }
}

// Creates the application object and runs the slots. The .moc include after it is needed because
// the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(ThemeArtworkTest)
#include "ThemeArtworkTest.moc"
