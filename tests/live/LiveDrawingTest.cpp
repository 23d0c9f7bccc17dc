/*
 * Draws the live styles into images off screen and checks their geometry, colours and pixels. The
 * geometry tests compare LiveFrame and LiveGeometry with figures worked out by hand, mostly for a
 * notch of 185 by 32. The drawing tests paint on a transparent image through render and measure
 * the result with coverage, often comparing the low and the high readings that inputs supplies.
 * Two tests compare whole pictures: one with reference images kept on disk, the other with a frame
 * drawn on a fresh thread, to see that a glow kept from an earlier frame is not used wrongly.
 */
#include "ArtworkPalette.h"
#include "LiveDrawing.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// In points. The centre is at x = 150, so a notch 185 wide reaches from 57.5 to 242.5.
constexpr QSizeF canvas(300, 120);

Appearance appearanceFor(int id)
{
    return Appearance::preferred(id);
}

QImage render(int id, const LiveInputs& in, const Appearance& appearance, double dpr = 1)
{
    // The image has more pixels at a higher ratio, 600 by 240 at 2, while the painter goes on
    // working in points.
    QImage image((canvas * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    // A new QImage holds undefined memory. Clearing it makes any alpha above 0 a sign that the
    // style drew there.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The false leaves out the notch itself, so that coverage measures the style alone.
    LiveDrawing::draw(painter, canvas, id, appearance, 185, 32, false, in);
    return image;
}

// Sum of alpha over the image, and the bounds of what was drawn, in points.
struct Coverage {
    // Counted in whole opaque pixels, so the same picture has about four times the sum at twice
    // the pixel ratio. Compare sums at the same ratio only.
    double alpha = 0;
    // Stays a null rectangle when nothing was drawn.
    QRectF bounds;
};

Coverage coverage(const QImage& image)
{
    Coverage c;
    // The limits start inside out, so the first drawn pixel replaces all four. A right edge still
    // at -1 afterwards means an empty image.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        // Reading a line as QRgb relies on the 32-bit format that the images here are created
        // with.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(line[x]);
            if (a == 0)
                continue;
            c.alpha += a / 255.0;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right >= 0) {
        const double dpr = image.devicePixelRatio();
        // The last pixel counts as well, hence the + 1: columns 10 to 19 at a ratio of 2 give x =
        // 5 and a width of 5.
        c.bounds = QRectF(left / dpr, top / dpr, (right - left + 1) / dpr, (bottom - top + 1) / dpr);
    }
    return c;
}

std::array<double, 24> flatBands(double value)
{
    std::array<double, 24> bands;
    bands.fill(value);
    return bands;
}

const std::array<double, 24> quietBands = flatBands(0.2);
const std::array<double, 24> loudBands = flatBands(0.9);
// The history inputs are views and not copies, so the arrays behind them have to outlive the
// drawing. Arrays local to inputs would be gone by the time it returned.
const std::array<double, 3> lowTraffic = {300, 600, 550};
const std::array<double, 3> highTraffic = {2e6, 9e6, 3e7};

// A style's inputs at a low and a high reading.
LiveInputs inputs(bool high)
{
    LiveInputs in;
    // The time differs as well, so that styles which move rather than grow also give two different
    // pictures.
    in.time = high ? 1.7 : 0.4;
    in.bands = high ? loudBands : quietBands;
    in.left = in.right = high ? 0.9 : 0.2;
    // The low charge lies under the 20 % limit, so the ring changes its colour along with its
    // length.
    in.battery = high ? 0.8 : 0.15;
    in.progress = high ? 0.9 : 0.3;
    in.memory = high ? 0.9 : 0.3;
    in.cpu = high ? 0.9 : 0.2;
    in.networkDown = high ? 3e7 : 550;
    in.networkUp = high ? 3e7 : 550;
    in.networkDownHistory = high ? std::span<const double>(highTraffic) : std::span<const double>(lowTraffic);
    in.networkUpHistory = in.networkDownHistory;
    in.taskProgress = high ? 0.9 : 0.3;
    // Both ages are below the 2 seconds a ripple lasts, so it is visible in either picture.
    in.notificationAge = high ? 1.0 : 0.3;
    in.lampReveal = high ? 1 : 0;
    return in;
}

} // namespace

class LiveDrawingTest : public QObject {
    Q_OBJECT
private slots:
    void frame_data();
    void frame();
    void brightness_data();
    void brightness();
    void accent_data();
    void accent();
    void notchEdge_data();
    void notchEdge();
    void ringLanes_data();
    void ringLanes();
    void clipRules_data();
    void clipRules();
    void batteryColour_data();
    void batteryColour();
    void styleDrawsInsideItsBoundsAndFollowsItsInput_data();
    void styleDrawsInsideItsBoundsAndFollowsItsInput();
    void musicStylesStaySilent_data();
    void musicStylesStaySilent();
    void stylesKeepTheirLook_data();
    void stylesKeepTheirLook();
    void signalEdgeCases();
    void demoBandsStayInRange();
    void unknownIDDrawsOnlyTheHardware();
    void lampGlowFollowsWhatItIsDrawnFrom_data();
    void lampGlowFollowsWhatItIsDrawnFrom();
};

void LiveDrawingTest::frame_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("reach");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<double>("effectiveHeight");
    QTest::addColumn<double>("sx");
    QTest::addColumn<double>("sy");
    // Reference notch: shoulders of 6 leave an inner width of 173.
    QTest::newRow("reference") << 185.0 << 32.0 << 1.0 << 1.0 << false << 32.0 << 173.0 / 185 << 1.0;
    // Scale and reach multiply: 1.2 × 1.5 = 1.8. The width is left alone.
    QTest::newRow("scale and reach stretch y only") << 185.0 << 32.0 << 1.2 << 1.5 << false << 32.0 << 173.0 / 185 << 1.8;
    // The shoulders grow with the height, to 12 each at 64, which leaves 370 - 24 = 346 inside.
    // The divisor stays at the reference width of 185.
    QTest::newRow("twice the size") << 370.0 << 64.0 << 1.0 << 1.0 << false << 64.0 << 346.0 / 185 << 2.0;
    // A hidden notch counts as 2.6 high. Its shoulders keep the ratio of 6 to 32, so they are
    // 0.4875 each and 185 - 0.975 = 184.025 remains.
    QTest::newRow("hidden virtual notch") << 185.0 << 32.0 << 1.0 << 1.0 << true << 2.6 << 184.025 / 185 << 1.0;
    // The scale applies to the small height too: 2.6 × 1.4 = 3.64, with shoulders of 0.6825 each.
    QTest::newRow("hidden, scaled") << 185.0 << 32.0 << 1.4 << 1.0 << true << 3.64 << 183.635 / 185 << 1.4;
}

void LiveDrawingTest::frame()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(double, scale);
    QFETCH(double, reach);
    QFETCH(bool, hidden);
    QFETCH(double, effectiveHeight);
    QFETCH(double, sx);
    QFETCH(double, sy);
    Appearance a = appearanceFor(57);
    a.scale = scale;
    a.reach = reach;
    if (hidden) {
        // Both flags are set together: the notch is a virtual one, and it is hidden.
        a.virtualDurev = true;
        a.virtualDurevHidden = true;
    }
    const LiveFrame f = LiveFrame::make(QSizeF(400, 120), a, width, height);
    QVERIFY(qAbs(f.durevHeight - effectiveHeight) < 1e-6);
    QVERIFY2(qAbs(f.sx - sx) < 1e-5, qPrintable(QString::number(f.sx, 'g', 9)));
    QVERIFY(qAbs(f.sy - sy) < 1e-9);
    // The style frame's origin is the middle of the notch's bottom edge.
    QCOMPARE(f.toCanvas(QPointF(0, 0)), QPointF(200, effectiveHeight));
    // 92.5 is half the reference width in style units and has to land on the inner edge of the
    // notch, at 200 + 86.5 for the reference row.
    QVERIFY(qAbs(f.toCanvas(QPointF(92.5, 0)).x() - (200 + f.innerWidth / 2)) < 1e-9);
}

void LiveDrawingTest::brightness_data()
{
    QTest::addColumn<std::optional<double>>("value");
    QTest::addColumn<double>("expected");
    QTest::newRow("unset") << std::optional<double>() << 0.75;
    QTest::newRow("not a number") << std::optional<double>(qQNaN()) << 0.75;
    // Infinity is treated like a missing value and gives the default; it is not cut down to 1.0 as
    // the finite 3 is.
    QTest::newRow("infinite") << std::optional<double>(qInf()) << 0.75;
    QTest::newRow("below range") << std::optional<double>(0.05) << 0.1;
    QTest::newRow("above range") << std::optional<double>(3) << 1.0;
    QTest::newRow("inside") << std::optional<double>(0.4) << 0.4;
}

void LiveDrawingTest::brightness()
{
    QFETCH(std::optional<double>, value);
    QFETCH(double, expected);
    Appearance a = appearanceFor(60);
    a.liveBrightness = value;
    QCOMPARE(LiveDrawing::brightness(a), expected);
}

void LiveDrawingTest::accent_data()
{
    QTest::addColumn<int>("accent");
    QTest::addColumn<QColor>("expected");
    // An index outside the list is held at the nearer end: -1 gives the first colour and 9 the
    // last, without wrapping round.
    QTest::newRow("below the list") << -1 << ArtworkPalette::cyan();
    QTest::newRow("orange") << 2 << ArtworkPalette::orange();
    QTest::newRow("above the list") << 9 << ArtworkPalette::pink();
}

void LiveDrawingTest::accent()
{
    QFETCH(int, accent);
    QFETCH(QColor, expected);
    Appearance a = appearanceFor(70);
    a.accent = accent;
    QCOMPARE(LiveFrame::make(canvas, a, 185, 32).accent, expected);
}

void LiveDrawingTest::notchEdge_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("bottomY");
    // 185 x 32: shoulders 6, bottom corners 14, so half = 86.5 and flat = 72.5.
    QTest::newRow("centre") << 0.0 << 32.0;
    QTest::newRow("end of the flat bottom") << 72.5 << 32.0;
    // Seven points past the flat part, half way across the corner of 14. The edge has risen by 14
    // × 0.0858, about 1.2, to roughly 30.8. The negative x also shows that both sides are alike.
    QTest::newRow("inside the corner") << -79.5 << 32 - 14 * std::pow(1 - std::sqrt(0.5), 2);
    QTest::newRow("at the side") << 86.5 << 18.0;
    // Past the side the value is held at the top of the corner, 32 - 14 = 18.
    QTest::newRow("beyond the side") << 120.0 << 18.0;
}

void LiveDrawingTest::notchEdge()
{
    QFETCH(double, x);
    QFETCH(double, bottomY);
    QVERIFY(qAbs(LiveGeometry::bottomY(x, 185, 32) - bottomY) < 1e-9);
    const LiveFrame f = LiveFrame::make(canvas, appearanceFor(57), 185, 32);
    // The same edge in style units, where x is divided by sx and y is counted from the notch's
    // bottom. At the side this gives 18 - 32 = -14.
    QVERIFY(qAbs(f.edge(x / f.sx) - (bottomY - 32) / f.sy) < 1e-9);
}

void LiveDrawingTest::ringLanes_data()
{
    // The expected figures fit a simple pattern. The innermost lane lies half a line width less
    // 0.5 outside the edge, so 5.2 gives 2.1, and each further lane adds the line width less 0.5,
    // here 4.7.
    QTest::addColumn<double>("lineWidth");
    QTest::addColumn<int>("ringIndex");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<double>("outset");
    // Shoulder radius 6 at the reference size.
    QTest::newRow("battery, innermost") << 5.2 << 0 << false << 2.1;
    QTest::newRow("battery, second lane") << 5.2 << 1 << false << 2.1 + 4.7;
    QTest::newRow("negative lane counts as innermost") << 5.2 << -1 << false << 2.1;
    QTest::newRow("thin memory ring, second lane") << 3.8 << 1 << false << 1.4 + 3.3;
    // Line width less 0.5 would be a step of 0.5 here. The step is held at 1, so two lanes add
    // 2.0, while the innermost lane starts at 0.
    QTest::newRow("hairline keeps one point between lanes") << 1.0 << 2 << false << 0.0 + 2.0;
    QTest::newRow("hidden notch starts at the edge") << 5.2 << 0 << true << 0.0;
    // Hiding the notch takes away the first offset but not the distance between lanes.
    QTest::newRow("hidden notch, second lane") << 5.2 << 1 << true << 4.7;
}

void LiveDrawingTest::ringLanes()
{
    QFETCH(double, lineWidth);
    QFETCH(int, ringIndex);
    QFETCH(bool, hidden);
    QFETCH(double, outset);
    Appearance a = appearanceFor(60);
    if (hidden) {
        a.virtualDurev = true;
        a.virtualDurevHidden = true;
    }
    const LiveFrame f = LiveFrame::make(canvas, a, 185, 32);
    QVERIFY2(qAbs(f.laneOutset(lineWidth, ringIndex) - outset) < 1e-9,
             qPrintable(QString::number(f.laneOutset(lineWidth, ringIndex))));
}

void LiveDrawingTest::clipRules_data()
{
    QTest::addColumn<int>("id");
    // The enum travels as an int, because Qt Test's columns need a type it can store and print.
    QTest::addColumn<int>("clip");
    for (int id : {57, 58, 59, 63, 64, 65})
        QTest::addRow("music %d", id) << id << int(LiveDrawing::Clip::NotchBand);
    for (int id : {67, 69, 70, 72})
        QTest::addRow("signal %d", id) << id << int(LiveDrawing::Clip::SignalBand);
    QTest::newRow("comet") << 71 << int(LiveDrawing::Clip::Canvas);
    for (int id : {60, 61, 62, 66, 68})
        QTest::addRow("ring or lamp %d", id) << id << int(LiveDrawing::Clip::None);
}

void LiveDrawingTest::clipRules()
{
    QFETCH(int, id);
    QFETCH(int, clip);
    QCOMPARE(int(LiveDrawing::clipOf(id)), clip);
    const LiveFrame f = LiveFrame::make(canvas, appearanceFor(id), 185, 32);
    // The rectangle is in style units, measured from the middle of the notch's bottom edge.
    // NotchBand starts at -32, the top of the canvas, and SignalBand 20 above the edge. For the
    // other two kinds an empty rectangle is expected.
    const QRectF rect = LiveDrawing::clipRect(LiveDrawing::Clip(clip), f);
    if (clip == int(LiveDrawing::Clip::NotchBand))
        QCOMPARE(rect, QRectF(-92.5, -32, 185, canvas.height()));
    else if (clip == int(LiveDrawing::Clip::SignalBand))
        QCOMPARE(rect, QRectF(-92.5, -20, 185, 120));
    else
        QVERIFY(rect.isEmpty());
}

void LiveDrawingTest::batteryColour_data()
{
    QTest::addColumn<double>("battery");
    QTest::addColumn<QColor>("colour");
    // The limit itself belongs to the low side: exactly 0.2 still takes the low colour.
    QTest::newRow("20 % is low") << 0.2 << LiveDrawing::activityRingColors()[0];
    QTest::newRow("21 % is not") << 0.21 << LiveDrawing::exerciseRingColors()[0];
}

void LiveDrawingTest::batteryColour()
{
    QFETCH(double, battery);
    QFETCH(QColor, colour);
    QCOMPARE(LiveDrawing::ringColors(60, battery, false)[0], colour);
    // The charged part starts at the top of the left side, in the first colour.
    LiveInputs in;
    in.battery = battery;
    const QImage image = render(60, in, appearanceFor(60));
    const LiveFrame f = LiveFrame::make(canvas, appearanceFor(60), 185, 32);
    // The middle of the ring's left side. Taking the shoulder's 6 for f.top, it is 150 - 92.5 + 6
    // - 2.1 = 61.4. The line is 5.2 wide and so covers pixel 61 completely, which is why full
    // alpha can be asked for.
    const double x = canvas.width() / 2 - 185 / 2.0 + f.top - f.laneOutset(5.2, 0);
    const QColor drawn = image.pixelColor(QPoint(int(x), 4));
    // Three steps per channel leave room for rounding and for the colour having moved on slightly
    // at row 4.
    QVERIFY2(qAbs(drawn.red() - colour.red()) <= 3 && qAbs(drawn.green() - colour.green()) <= 3 &&
                 qAbs(drawn.blue() - colour.blue()) <= 3 && drawn.alpha() == 255,
             qPrintable(drawn.name(QColor::HexArgb)));
}

void LiveDrawingTest::styleDrawsInsideItsBoundsAndFollowsItsInput_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("moreWhenHigher");
    QTest::addColumn<double>("dpr");
    for (double dpr : {1.0, 2.0}) {
        for (int id = 57; id <= 72; ++id) {
            // The heartbeat, ripple, comet and rain move rather than grow.
            const bool grows = id != 67 && id != 70 && id != 71 && id != 72;
            // The ratio is part of the row's name, as in "57 at 2x", so a failure shows which
            // resolution it belongs to.
            QTest::addRow("%d at %gx", id, dpr) << id << grows << dpr;
        }
    }
}

void LiveDrawingTest::styleDrawsInsideItsBoundsAndFollowsItsInput()
{
    QFETCH(int, id);
    QFETCH(bool, moreWhenHigher);
    QFETCH(double, dpr);
    const Appearance a = appearanceFor(id);
    const LiveFrame f = LiveFrame::make(canvas, a, 185, 32);
    const QImage low = render(id, inputs(false), a, dpr);
    const QImage high = render(id, inputs(true), a, dpr);
    const Coverage lowCover = coverage(low);
    const Coverage highCover = coverage(high);

    // Only the high reading has to draw something. At the low one a style may stay empty, and its
    // bounds are then skipped below.
    QVERIFY(highCover.alpha > 0);
    // Catches a style that ignores its inputs, including those for which the amount drawn is not
    // compared.
    QVERIFY(low != high);
    if (moreWhenHigher)
        QVERIFY2(highCover.alpha > lowCover.alpha, qPrintable(QStringLiteral("%1 against %2").arg(highCover.alpha).arg(lowCover.alpha)));

    const double cx = canvas.width() / 2;
    QRectF allowed;
    switch (LiveDrawing::clipOf(id)) {
    case LiveDrawing::Clip::NotchBand:
        // The music styles stay between the notch's inner sides, 173 wide, and end at most 52
        // below it.
        allowed = QRectF(cx - f.innerWidth / 2, 0, f.innerWidth, 32 + 52);
        break;
    case LiveDrawing::Clip::SignalBand:
        allowed = QRectF(cx - f.innerWidth / 2, 32 - 20, f.innerWidth, 120);
        break;
    case LiveDrawing::Clip::Canvas: {
        const double reach = 2.9 + 1;
        // The comet may leave the notch on three sides, by 2.9 and a point of margin.
        allowed = QRectF(cx - 92.5 - reach, 0, 185 + 2 * reach, 32 + reach);
        break;
    }
    case LiveDrawing::Clip::None:
        if (id == 62) {
            // The lamp spreads much wider: 148 style units are about 138 points to either side,
            // and the glow may end 151 below the notch.
            allowed = QRectF(cx - 148 * f.sx - 1, 0, 2 * 148 * f.sx + 2, 32 + 151);
        } else {
            // Lane 0 and the thickest ring, round caps included.
            const double reach = f.laneOutset(7.2, 0) + 7.2 / 2 + 1;
            // For a line of 7.2 the lane lies 3.1 outside the edge; with half the line and a point
            // of margin the reach is 7.7.
            allowed = QRectF(cx - 92.5 - reach, 0, 185 + 2 * reach, 32 + reach);
        }
        break;
    }
    for (const Coverage& c : {lowCover, highCover}) {
        // An empty picture has a null rectangle, which QRectF never counts as contained, so it has
        // to be left out.
        if (c.alpha > 0)
            QVERIFY2(allowed.adjusted(-1, -1, 1, 1).contains(c.bounds),
                     qPrintable(QStringLiteral("drawn %1,%2 %3x%4")
                                    .arg(c.bounds.x())
                                    .arg(c.bounds.y())
                                    .arg(c.bounds.width())
                                    .arg(c.bounds.height())));
    }
}

void LiveDrawingTest::musicStylesStaySilent_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<double>("level");
    QTest::addColumn<double>("band");
    // Silence is tested from both ends: loud bands with the levels almost at zero, then loud
    // levels with almost silent bands. Either one has to be enough to keep the style from drawing.
    for (int id : {57, 58, 59, 63, 64, 65}) {
        QTest::addRow("%d, levels at 0.002", id) << id << 0.002 << 0.8;
        QTest::addRow("%d, bands at 0.01", id) << id << 0.9 << 0.01;
    }
}

void LiveDrawingTest::musicStylesStaySilent()
{
    QFETCH(int, id);
    QFETCH(double, level);
    QFETCH(double, band);
    const std::array<double, 24> bands = flatBands(band);
    LiveInputs in;
    in.bands = bands;
    in.left = in.right = level;
    // Exactly zero, so not even a faint pixel may remain.
    QCOMPARE(coverage(render(id, in, appearanceFor(id))).alpha, 0.0);
    // Empty bands count as one silent band.
    in.bands = {};
    in.left = in.right = 0.9;
    QCOMPARE(coverage(render(id, in, appearanceFor(id))).alpha, 0.0);
}

void LiveDrawingTest::stylesKeepTheirLook_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<double>("dpr");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("amountDiffers");
    for (int id : {57, 58, 59, 63, 64, 65, 67, 71, 72}) {
        // The comet is small translucent dots, whose edges are much of what
        // they cover: a rasteriser's rounding at an edge counts for more.
        // Line Flow's lines are under a pixel wide, nearly all edge: a line
        // moved by a hundredth of a pixel changes some 3 % of its alpha.
        const bool line = id == 63;
        // The comet is asked for first because 71 would also pass the test for 67 and above. The
        // kind becomes part of the reference's file name.
        const char* kind = id == 71 ? "comet" : id >= 67 ? "signal" : "music";
        for (double dpr : {1.0, 2.0})
            QTest::addRow("%d at %gx", id, dpr) << id << dpr << QString::fromLatin1(kind)
                                                << (id == 71 ? 0.025 : line ? 0.04 : 0.01);
    }
}

// A style's frame for given levels matches the one kept beside the tests,
// which a change of how it is drawn may shift by a little antialiasing
// only: the same shapes in the same places and colours.
// ZORVANE_WRITE_LIVE_REFERENCES=1 writes the references afresh.
void LiveDrawingTest::stylesKeepTheirLook()
{
    QFETCH(int, id);
    QFETCH(double, dpr);
    QFETCH(QString, kind);
    QFETCH(double, amountDiffers);
    // Uneven levels: some bands silent, some loud, every LED colour lit.
    std::array<double, 24> bands;
    // Two waves of different length keep neighbouring bands apart, in a pattern that is the same
    // on every run. Band 0 gets 0.55 + 0.45 × sin(0.3), about 0.68.
    for (size_t i = 0; i < bands.size(); ++i)
        bands[i] = std::clamp(0.55 + 0.45 * std::sin(0.9 * double(i) + 0.3) * std::cos(0.23 * double(i)), 0.0, 1.0);
    LiveInputs in;
    // A fixed time, so that styles which move give the same frame on each run.
    in.time = 8.13e8 + 0.37;
    in.bands = bands;
    in.left = 0.8;
    in.right = 0.45;
    in.cpu = 0.62;
    // The comet's whole tail across the bottom of the notch.
    if (id == 71)
        in.time = 4.6;
    const QImage actual = render(id, in, appearanceFor(id), dpr);
    // Style 57 at a ratio of 2 is kept as music-57-2x.png.
    const QString file = QDir(QStringLiteral(ZORVANE_LIVE_REFERENCES)).filePath(QStringLiteral("%1-%2-%3x.png").arg(kind).arg(id).arg(dpr));
    // A run that writes references compares nothing, so it ends as skipped and not as passed.
    if (qEnvironmentVariableIsSet("ZORVANE_WRITE_LIVE_REFERENCES")) {
        QVERIFY(actual.save(file));
        QSKIP("reference written");
    }
    // Brought to the format of the drawn image, since both are read as QRgb below. A file that
    // cannot be loaded stays a null image, and the next check names its path.
    const QImage expected = QImage(file).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QVERIFY2(!expected.isNull(), qPrintable(file));
    // The loops index both images by the size of the actual one, so the sizes have to agree first.
    QCOMPARE(expected.size(), actual.size());
    // Per pixel, a corner or an edge may gain or lose part of a pixel; over
    // the frame the drawn amount stays the same within a small share.
    int worst = 0;
    double drawn = 0;
    double differs = 0;
    for (int y = 0; y < actual.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
        const auto* e = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            // The largest difference among the four channels. One channel that is far off counts
            // in full and is not averaged away by the others.
            const int d = std::max({std::abs(qRed(a[x]) - qRed(e[x])), std::abs(qGreen(a[x]) - qGreen(e[x])),
                                    std::abs(qBlue(a[x]) - qBlue(e[x])), std::abs(qAlpha(a[x]) - qAlpha(e[x]))});
            worst = std::max(worst, d);
            drawn += qAlpha(e[x]);
            // Sums absolute differences, so alpha gained in one place does not cancel alpha lost
            // in another.
            differs += std::abs(qAlpha(a[x]) - qAlpha(e[x]));
        }
    }
    // Without this, an empty reference and an empty picture would pass, as 0 <= 0 holds.
    QVERIFY(drawn > 0);
    QVERIFY2(worst <= 32, qPrintable(QStringLiteral("a pixel differs by %1").arg(worst)));
    // The limit is a share of the reference's alpha: at 0.01, a drawn sum of 100000 may differ by
    // 1000.
    QVERIFY2(differs <= amountDiffers * drawn, qPrintable(QStringLiteral("%1 of %2 alpha differs").arg(differs).arg(drawn)));
}

void LiveDrawingTest::signalEdgeCases()
{
    LiveInputs in;
    // The heartbeat needs a reading.
    in.time = 1;
    // No processor reading has been set in these inputs. That must leave the picture empty and not
    // show a line for zero load.
    QCOMPARE(coverage(render(67, in, appearanceFor(67))).alpha, 0.0);

    // Download peaking at 600 bytes a second, upload at 100: only the left lane.
    const std::array<double, 2> down = {200, 600};
    const std::array<double, 2> up = {100, 80};
    in.networkDown = 600;
    in.networkUp = 80;
    in.networkDownHistory = down;
    in.networkUpHistory = up;
    const Coverage lanes = coverage(render(69, in, appearanceFor(69)));
    QVERIFY(lanes.alpha > 0);
    // The left lane ends 3.5 units left of the centre; its glow reaches a little further.
    QVERIFY(lanes.bounds.right() < canvas.width() / 2 + 4);

    // The ripple is over after 2 seconds.
    in.notificationAge = 1.99;
    // The end is exclusive: at 1.99 seconds something is still drawn, at exactly 2 nothing is.
    QVERIFY(coverage(render(70, in, appearanceFor(70))).alpha > 0);
    in.notificationAge = 2;
    QCOMPARE(coverage(render(70, in, appearanceFor(70))).alpha, 0.0);

    // A dark lamp's glow alone draws nothing.
    Appearance dark = appearanceFor(62);
    dark.lampEnabled = false;
    in.lampRenderPart = LampRenderPart::GlowOnly;
    in.lampReveal = 1;
    QCOMPARE(coverage(render(62, in, dark)).alpha, 0.0);
}

void LiveDrawingTest::demoBandsStayInRange()
{
    // The last time is very large, to see that the range also holds far from zero.
    for (double time : {0.0, 0.7, 13.1, 8.13e8}) {
        // The 1e-12 allows for rounding at the ends of the range.
        for (double v : LiveDrawing::demoBands(time))
            QVERIFY(v >= 0.12 - 1e-12 && v <= 0.77 + 1e-12);
    }
    QVERIFY(LiveDrawing::demoBands(0) != LiveDrawing::demoBands(0.5));
}

void LiveDrawingTest::unknownIDDrawsOnlyTheHardware()
{
    QImage image(canvas.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter has a scope of its own, so it has finished before the image is read.
        QPainter painter(&image);
        // Here the flag is true, so the notch is drawn. Inputs at their high readings are passed
        // along and must not add anything for an ID that is not a live style.
        LiveDrawing::draw(painter, canvas, 12, appearanceFor(12), 185, 32, true, inputs(true));
    }
    const Coverage c = coverage(image);
    // The notch's own area with a point of margin for antialiasing at the sides and the bottom.
    QVERIFY(QRectF(canvas.width() / 2 - 92.5 - 1, 0, 187, 33).contains(c.bounds));
    QCOMPARE(image.pixelColor(int(canvas.width() / 2), 20), QColor(Qt::black));
}

// What the lamp's glow depends on in this test. The default values are the usual scene that the
// rows start from.
struct LampScene {
    double brightness = 0.75;
    QSizeF notch{185, 32};
    bool opaque = false;
    double dpr = 1;
};
// Lets a QVariant carry the struct, which is how Qt Test passes a column's value to the test.
Q_DECLARE_METATYPE(LampScene)

void LiveDrawingTest::lampGlowFollowsWhatItIsDrawnFrom_data()
{
    QTest::addColumn<LampScene>("first");
    QTest::addColumn<LampScene>("then");
    const LampScene usual;
    // Each row changes a single property of the usual scene, so a failure points to the one that
    // the kept glow did not follow.
    QTest::newRow("brightness") << usual << LampScene{0.3, usual.notch, false, 1};
    QTest::newRow("notch size") << usual << LampScene{usual.brightness, {220, 38}, false, 1};
    QTest::newRow("reduce transparency") << usual << LampScene{usual.brightness, usual.notch, true, 1};
    QTest::newRow("scale") << usual << LampScene{usual.brightness, usual.notch, false, 2};
}

// The glow is kept between frames: a frame drawn after another from
// different inputs looks as it does when drawn first, on a thread that
// never drew the lamp.
void LiveDrawingTest::lampGlowFollowsWhatItIsDrawnFrom()
{
    QFETCH(LampScene, first);
    QFETCH(LampScene, then);
    // Time and reveal are fixed, so two pictures can differ only through the scene.
    const auto draw = [](const LampScene& scene) {
        Appearance a = appearanceFor(62);
        a.liveBrightness = scene.brightness;
        LiveInputs in;
        in.time = 3.2;
        in.lampReveal = 1;
        in.opaque = scene.opaque;
        QImage image((canvas * scene.dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scene.dpr);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        LiveDrawing::draw(painter, canvas, 62, a, scene.notch.width(), scene.notch.height(), false, in);
        return image;
    };
    const QImage before = draw(first);
    // Drawn on the same thread right after the first scene, when a glow made for that scene may
    // still be kept.
    const QImage after = draw(then);
    QImage fresh;
    // The lambda writes to fresh by reference, so the thread has to be waited for before the image
    // is read.
    QThread* thread = QThread::create([&] { fresh = draw(then); });
    thread->start();
    QVERIFY(thread->wait());
    delete thread;
    // Makes sure that the changed property matters at all; otherwise a stale glow would go
    // unnoticed. In the scale row the sizes already differ, 300 by 120 against 600 by 240.
    QVERIFY(after.size() != before.size() || after != before);
    QCOMPARE(after, fresh);
    // And back: the first picture again, not the second one kept.
    QCOMPARE(draw(first), before);
}

QTEST_MAIN(LiveDrawingTest)
#include "LiveDrawingTest.moc"
