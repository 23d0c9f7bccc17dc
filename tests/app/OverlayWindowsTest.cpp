// The overlay as a user's screens show it: real windows on Qt's offscreen
// platform with two screens, driven by the app model, seen through the
// desktop they lie on.

#include "AppModelFixture.h"
#include "CompositionServices.h"
#include "DeviceArea.h"
#include "FrameClock.h"
#include "LiveArtwork.h"
#include "LiveArtworkRenderer.h"
#include "LiveStack.h"
#include "LiveState.h"
#include "MetricSource.h"
#include "PowerSource.h"
#include "ScriptedSound.h"
#include "OverlayDesktop.h"
#include "OverlayPanels.h"
#include "OverlayWindows.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <cmath>
#include <numbers>

Q_IMPORT_QML_PLUGIN(Zorvane_AppPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_ArtworkPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_ResourcesPlugin)

namespace {

QJsonObject virtualNotchDesign(int themeID, const QList<int>& layers = {})
{
    Appearance a = Appearance::preferred(themeID);
    a.enabled = true;
    a.virtualDurev = true;
    if (!layers.isEmpty())
        a.compositionLayerThemeIDs = layers;
    return a.toJson();
}

// A composition as one drawing over a frame, at a moment.
QImage drawnAlone(const CompositionArtwork& composition, QSize size, double time = 0)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    CompositionPainter painterOfSteps;
    const std::vector<CompositionStep> steps = CompositionPainter::steps(
        composition, composition.renderedLayers(CompositionServices::installed(), QDateTime::currentDateTimeUtc()));
    painterOfSteps.draw(painter, image.size(), time, composition, steps, time);
    return image;
}

// The model over the offscreen screens, with a settings store seeded per test.
struct Desktop {
    QTemporaryDir dir;
    FixedAppPaths paths{dir.path()};
    ManualClock clock;
    MemoryDefaults defaults;
    QtScreenSource screens;
    MemorySystemSettings settings;
    MemorySystemEvents events;
    MemoryPointerSource pointer;
    RecordingLive live;
    RecordingDock dock;
    QQmlEngine engine;
    MemoryOverlayDesktop overlayDesktop;
    OverlayWindows overlay{engine, clock, &overlayDesktop};
    AppLog log{paths, clock, QStringLiteral("app.zorvane.test"), [](const QByteArray&) {}};
    std::unique_ptr<DurevSizingStore> sizing;
    std::unique_ptr<AppModel> model;

    Desktop() { engine.addImportPath(QStringLiteral("qrc:/")); }

    QStringList ids() const
    {
        QStringList out;
        for (const ScreenInfo& s : screens.screens())
            out << s.id;
        return out;
    }

    AppModel& start(const QJsonObject& profiles, bool dockEnabled = false)
    {
        seed(defaults, {{"profiles.v1", profiles}, {"utility.dockEnabled", dockEnabled}});
        sizing = std::make_unique<DurevSizingStore>(defaults, &screens, true);
        AppModel::Services services{defaults, clock, screens, settings, events, pointer, *sizing, log};
        services.live = &live;
        services.overlay = &overlay;
        if (dockEnabled)
            services.dock = &dock;
        model = std::make_unique<AppModel>(services);
        return *model;
    }

    // The planned frame of a display's artwork, in whole points.
    QRect frame(const QString& id) const { return planned(model->overlayPlan(), id)->artworkFrame->toAlignedRect(); }
    const CompositionArtwork& composition(const QString& id) const
    {
        return *planned(model->overlayPlan(), id)->composition;
    }
    QList<QWindow*> artwork(const QString& id) const { return OverlayPanels::artwork(frame(id)); }
    // The artwork's windows together, inside its planned frame.
    QRect covered(const QString& id) const
    {
        QRect out;
        for (const QWindow* w : artwork(id))
            out |= w->geometry();
        return out.translated(-frame(id).topLeft());
    }
    // What the artwork's windows show together, over its planned frame.
    QImage shown(const QString& id) const
    {
        QImage out(frame(id).size(), QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QPainter painter(&out);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (QWindow* w : artwork(id))
            painter.drawImage(w->geometry().topLeft() - frame(id).topLeft(), OverlayPanels::grab(w));
        return out;
    }
    QImage expected(const QString& id) const { return drawnAlone(composition(id), frame(id).size()); }
};

// A live style that draws a cyan band under the notch with a black edge below,
// as wide as the live data says.
class BandRenderer : public LiveArtworkRenderer {
public:
    BandRenderer() { install(this); }
    ~BandRenderer() override { install(nullptr); }
    void draw(QPainter& painter, QSizeF size, double, const ThemeArtworkOptions&) override
    {
        ++draws;
        painter.fillRect(QRectF(size.width() / 2 - width / 2, 33, width, 5), QColor(0, 220, 230));
        painter.fillRect(QRectF(size.width() / 2 - width / 2, 38, width, 4), Qt::black);
    }
    QByteArray stillState(const ThemeArtworkOptions&) const override { return QByteArray::number(width); }
    // Still, as the memory ring it stands in for: it moves only with news.
    bool animates(const ThemeArtworkOptions&) const override { return false; }
    void grow(double to)
    {
        width = to;
        emit changed();
    }
    // The live clock ticks; nothing this style shows changed.
    void tick() { emit changed(); }
    double width = 120;
    int draws = 0;
};

// A live style known to stay inside a band under the notch.
class KnownExtentRenderer : public BandRenderer {
public:
    QRectF extent(QSizeF size, const ThemeArtworkOptions&) const override
    {
        return QRectF(size.width() / 2 - widest / 2, 33, widest, 9);
    }
    static constexpr double widest = 400;
};

// A live style that draws a widening cone under the notch and says so.
class ConeRenderer : public BandRenderer {
public:
    void draw(QPainter& painter, QSizeF size, double, const ThemeArtworkOptions&) override
    {
        ++draws;
        const double x = size.width() / 2;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 190, 60, 160));
        painter.drawPolygon(QPolygonF{{x - 60, 30}, {x + 60, 30}, {x + 150, 150}, {x - 150, 150}});
    }
    QRectF extent(QSizeF size, const ThemeArtworkOptions& options) const override
    {
        return extentShape(size, options).boundingRect();
    }
    // Still unless told otherwise.
    bool animates(const ThemeArtworkOptions&) const override { return moving; }
    void setMoving(bool on)
    {
        moving = on;
        emit changed();
    }
    bool moving = false;
    QRegion extentShape(QSizeF size, const ThemeArtworkOptions&) const override
    {
        // Each band of ten rows as wide as its lowest, a pixel more for the edges.
        const int x = int(size.width() / 2);
        QRegion out;
        for (int top = 30; top < 150; top += 10) {
            const int half = 60 + (top + 10 - 30) * 90 / 120 + 1;
            out += QRect(x - half, top, 2 * half, 10);
        }
        return out;
    }
};

// Whether the battery rim shows by itself, as the charging model says.
class Charging : public CompositionServices {
public:
    Charging() { install(this); }
    ~Charging() override { install(nullptr); }
    bool rimIsVisible(const QDateTime&) const override { return charging; }
    bool dockExpanded(const QString&) const override { return false; }
    void set(bool on)
    {
        charging = on;
        emit changed();
    }
    bool charging = false;
};

// Every pixel drawn lies inside the rectangle.
bool drawnInside(const QImage& drawn, const QRect& rect)
{
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (qAlpha(drawn.pixel(x, y)) > 0 && !rect.contains(x, y)) {
                qWarning() << "drawn at" << x << y << "outside" << rect;
                return false;
            }
        }
    }
    return true;
}

// How many pixels two pictures show differently, as seen over black: a
// grab of the offscreen platform keeps no alpha.
int differing(const QImage& a, const QImage& b, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            n += int(qAbs(qRed(p) - qRed(q)) > 8 || qAbs(qGreen(p) - qGreen(q)) > 8 || qAbs(qBlue(p) - qBlue(q)) > 8);
        }
    }
    return n;
}

} // namespace

class OverlayWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyScreenGetsItsArtworkAtTheTopCentre();
    void rendersReuseTheWindows();
    void theArtworkWindowCoversWhatItsDesignCanDraw_data();
    void theArtworkWindowCoversWhatItsDesignCanDraw();
    void aMovingDesignsWindowHoldsEveryFrame_data();
    void aMovingDesignsWindowHoldsEveryFrame();
    void theArtworkWindowGrowsWhenALayerJoins();
    void whereThePointerGoesByRectangleTheArtworkLiesInPieces_data();
    void whereThePointerGoesByRectangleTheArtworkLiesInPieces();
    void lampPanelsTakeThePointerOnlyNearTheLamp();
    void whereThePointerIsHeardOnlyOverPanelsTheCordAlwaysListens();
    void panelsFollowScreensAndSleep();
    void withoutACompositorPanelsAreCutToWhatTheyDraw();
    void eachFrameShowsTheWholeArtworkCutToItsPixels_data();
    void eachFrameShowsTheWholeArtworkCutToItsPixels();
    void panelsRiseOnceAboveWindowsThatComeUp();
};

void OverlayWindowsTest::initTestCase()
{
    QCOMPARE(QGuiApplication::screens().size(), 2);
}

void OverlayWindowsTest::everyScreenGetsItsArtworkAtTheTopCentre()
{
    Desktop desktop;
    const QStringList ids = desktop.ids();
    QCOMPARE(ids.size(), 2);
    desktop.start(QJsonObject{{ids[0], virtualNotchDesign(5)}, {ids[1], virtualNotchDesign(73)}});

    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < 2; ++i) {
        const QList<QWindow*> windows = desktop.artwork(ids[i]);
        QCOMPARE(windows.size(), 1);
        QWindow* window = windows.front();
        QVERIFY(window->isVisible());
        QCOMPARE(window->screen(), screens[i]);
        const QRect screen = screens[i]->geometry();
        QCOMPARE(window->geometry().top(), screen.top());
        QVERIFY(qAbs(window->geometry().center().x() - screen.center().x()) <= 1);
        // The planned 512 x 232 frame, of which the window covers what the design can draw.
        const QRect frame(screen.center().x() + 1 - 256, screen.top(), 512, 232);
        QCOMPARE(desktop.frame(ids[i]), frame);
        QVERIFY(window->flags().testFlag(Qt::WindowTransparentForInput));
        QVERIFY(window->flags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(window->flags().testFlag(Qt::WindowDoesNotAcceptFocus));

        // What the window shows is the composition of that display.
        QCOMPARE(desktop.composition(ids[i]).baseTheme->id, i == 0 ? 5 : 73);
        const QImage shown = desktop.shown(ids[i]);
        const QImage expected = desktop.expected(ids[i]);
        // The virtual notch is drawn black at the top centre; the corners stay clear.
        QCOMPARE(qAlpha(expected.pixel(256, 4)), 255);
        QCOMPARE(qGray(expected.pixel(256, 4)), 0);
        QCOMPARE(qAlpha(expected.pixel(2, 2)), 0);
        const QRect covered = desktop.covered(ids[i]);
        QVERIFY2(covered.width() < 512 && covered.height() < 232, qPrintable(ids[i]));
        // Nothing drawn falls outside the window.
        QVERIFY(drawnInside(expected, covered));
        const int wrong = differing(shown, expected, shown.rect());
        QVERIFY2(wrong < shown.width() * shown.height() / 200,
                 qPrintable(QStringLiteral("%1 pixels differ on %2").arg(wrong).arg(ids[i])));
    }
    QCOMPARE(int(OverlayPanels::all().size()), 2);
}

void OverlayWindowsTest::rendersReuseTheWindows()
{
    Desktop desktop;
    const QStringList ids = desktop.ids();
    AppModel& model = desktop.start(QJsonObject{{ids[0], virtualNotchDesign(5)}, {ids[1], virtualNotchDesign(5)}});
    const QList<QWindow*> first = desktop.artwork(ids[0]);
    QCOMPARE(first.size(), 1);
    model.render();
    model.render();
    model.flushRender();
    model.render();
    model.flushRender();
    QCOMPARE(int(OverlayPanels::all().size()), 2);
    QCOMPARE(desktop.artwork(ids[0]), first);
}

void OverlayWindowsTest::theArtworkWindowCoversWhatItsDesignCanDraw_data()
{
    QTest::addColumn<QList<int>>("layers");
    QTest::addColumn<bool>("knownExtent");
    QTest::addColumn<bool>("whole"); // the window covers the whole frame
    QTest::newRow("a still silhouette") << QList<int>{5} << false << false;
    QTest::newRow("a live layer that stays in a band") << QList<int>{5, 66} << true << false;
    QTest::newRow("a live layer that may draw anywhere") << QList<int>{5, 66} << false << true;
    // The cord follows the pointer's pull, which a still frame cannot show.
    QTest::newRow("the lamp") << QList<int>{5, 62} << false << true;
}

void OverlayWindowsTest::theArtworkWindowCoversWhatItsDesignCanDraw()
{
    QFETCH(QList<int>, layers);
    QFETCH(bool, knownExtent);
    QFETCH(bool, whole);
    std::unique_ptr<BandRenderer> live = knownExtent ? std::make_unique<KnownExtentRenderer>()
                                                     : std::make_unique<BandRenderer>();
    Desktop desktop;
    const QStringList ids = desktop.ids();
    desktop.start(QJsonObject{{ids[0], virtualNotchDesign(5, layers)}, {ids[1], virtualNotchDesign(5)}});
    QCOMPARE(desktop.frame(ids[0]).size(), QSize(512, 232));
    const QRect rect = desktop.covered(ids[0]);
    if (whole) {
        QCOMPARE(rect, QRect(0, 0, 512, 232));
        return;
    }
    // From the top edge, centred on the notch, and smaller than the frame.
    QCOMPARE(rect.top(), 0);
    QVERIFY(qAbs(rect.center().x() - 256) <= 1);
    QVERIFY2(rect.width() < 512 && rect.height() < 232, qPrintable(QDebug::toString(rect)));
    QVERIFY(drawnInside(desktop.expected(ids[0]), rect));
    if (knownExtent) {
        // As wide and as low as the band can reach, whatever the live data.
        live->grow(KnownExtentRenderer::widest);
        QVERIFY(drawnInside(desktop.expected(ids[0]), rect));
        QCOMPARE(desktop.covered(ids[0]), rect);
    }

    // Without a compositor the window keeps its place and is cut inside it.
    desktop.overlayDesktop.setCompositing(false);
    QCOMPARE(desktop.covered(ids[0]), rect);
    QVERIFY(!desktop.artwork(ids[0]).front()->mask().isEmpty());
}

void OverlayWindowsTest::aMovingDesignsWindowHoldsEveryFrame_data()
{
    QTest::addColumn<int>("id");
    for (const Theme& t : Theme::all()) {
        if (t.animated && !t.live())
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(t.id).arg(t.name))) << t.id;
    }
    // Still, but drawn at the moment of their first frame.
    QTest::newRow("30 Roots") << 30;
    QTest::newRow("31 Vines") << 31;
}

// Under a compositor a moving design's window covers its whole timeline,
// and no more: every frame the clock can ask for over a period falls inside.
void OverlayWindowsTest::aMovingDesignsWindowHoldsEveryFrame()
{
    QFETCH(int, id);
    Desktop desktop;
    const QStringList ids = desktop.ids();
    desktop.start(QJsonObject{{ids[0], virtualNotchDesign(id)}, {ids[1], virtualNotchDesign(5)}});
    const CompositionArtwork& composition = desktop.composition(ids[0]);
    QVERIFY(composition.animate);
    const QRect rect = desktop.covered(ids[0]);
    QVERIFY2(rect.width() < 512 && rect.height() < 232, qPrintable(QDebug::toString(rect)));

    // The frame clock's ticks from an ordinary moment, over 2 pi seconds,
    // the longest period any of them moves with.
    CompositionPainter painter;
    const std::vector<CompositionStep> steps = CompositionPainter::steps(composition, composition.renderedLayers(nullptr, {}));
    QImage image(desktop.frame(ids[0]).size(), QImage::Format_ARGB32_Premultiplied);
    const double start = 818'000'000.0 + id * 0.37;
    for (double t = start; t < start + 2 * std::numbers::pi; t += FrameClock::intervalMs / 1000.0) {
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            painter.draw(p, image.size(), t, composition, steps, t);
        }
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(line[x]) > 0 && !rect.contains(x, y))
                    QFAIL(qPrintable(QStringLiteral("drawn at %1, %2 at %3 s outside %4")
                                         .arg(x).arg(y).arg(t - start).arg(QDebug::toString(rect))));
            }
        }
    }
}

void OverlayWindowsTest::theArtworkWindowGrowsWhenALayerJoins()
{
    Charging charging;
    KnownExtentRenderer live;
    Desktop desktop;
    const QStringList ids = desktop.ids();
    // The dock's charging page brings the battery rim while charging.
    desktop.dock.tabs = QStringList{QStringLiteral("charging")};
    desktop.start(QJsonObject{{ids[0], virtualNotchDesign(5)}, {ids[1], virtualNotchDesign(5)}}, true);
    QVERIFY(desktop.composition(ids[0]).automaticChargingRim);
    const QRect still = desktop.covered(ids[0]);
    QVERIFY(still.width() < 512);

    charging.set(true);
    const QRect withRim = desktop.covered(ids[0]);
    QVERIFY2(withRim.contains(still) && withRim != still, qPrintable(QDebug::toString(withRim)));
    QVERIFY(drawnInside(desktop.expected(ids[0]), withRim));
    // The rim shows at once.
    QTRY_COMPARE(differing(desktop.shown(ids[0]), desktop.expected(ids[0]), withRim.intersected(QRect(0, 0, 512, 40))),
                 0);

    charging.set(false);
    QCOMPARE(desktop.covered(ids[0]), still);
}

// XWayland's compositors give the pointer to a window anywhere in its
// rectangle: a cone's undrawn corners are left to the windows beneath by a
// stack of narrower windows, each showing its piece of the same picture.
void OverlayWindowsTest::whereThePointerGoesByRectangleTheArtworkLiesInPieces_data()
{
    QTest::addColumn<bool>("lamp");
    QTest::newRow("a cone") << false;
    QTest::newRow("the lamp") << true;
}

void OverlayWindowsTest::whereThePointerGoesByRectangleTheArtworkLiesInPieces()
{
    QFETCH(bool, lamp);
    std::optional<ConeRenderer> cone;
    std::optional<LiveStack> stack;
    if (lamp)
        stack.emplace();
    else
        cone.emplace();
    const auto uninstall = qScopeGuard([] { LiveArtworkRenderer::install(nullptr); });
    Desktop desktop;
    desktop.overlayDesktop.routePointerByRectangle(true);
    const QStringList ids = desktop.ids();
    // The cone stands in for the lamp's drawing, and for the memory ring's,
    // which moves when told.
    const QList<int> layers = lamp ? QList<int>{5, 62} : QList<int>{5, 62, 66};
    desktop.start(QJsonObject{{ids[0], virtualNotchDesign(5, layers)}, {ids[1], virtualNotchDesign(5)}});
    const QImage expected = desktop.expected(ids[0]);
    QVERIFY(drawnRows(expected).boundingRect().height() > 100);

    const auto pieces = [&] {
        std::vector<QRect> out;
        for (QWindow* w : desktop.artwork(ids[0]))
            out.push_back(w->geometry().translated(-desktop.frame(ids[0]).topLeft()));
        return out;
    };
    const std::vector<QRect> shown = pieces();
    QVERIFY2(shown.size() >= 2, qPrintable(QDebug::toString(shown)));
    QCOMPARE(shown.front().top(), 0);
    QRegion held;
    double area = 0;
    for (const QRect& r : shown) {
        QVERIFY2((held & r).isEmpty(), qPrintable(QDebug::toString(shown)));
        held += r;
        area += double(r.width()) * r.height();
    }
    // Much less than one window around the cone, and every drawn pixel inside.
    const QRect widest = held.boundingRect();
    const QRect one(widest.left(), 0, widest.width(), widest.bottom() + 1);
    QVERIFY2(area < 0.85 * one.width() * one.height(), qPrintable(QDebug::toString(shown)));
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            if (qAlpha(expected.pixel(x, y)) > 0 && !held.contains(QPoint(x, y)))
                QFAIL(qPrintable(QStringLiteral("drawn at %1, %2 outside every piece").arg(x).arg(y)));
        }
    }
    // Each window shows its own piece of the drawing, passes the pointer on
    // and takes no focus.
    for (QWindow* w : desktop.artwork(ids[0])) {
        QVERIFY(w->isVisible());
        QVERIFY(w->flags().testFlag(Qt::WindowTransparentForInput));
        QVERIFY(w->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    }
    const QImage together = desktop.shown(ids[0]);
    QVERIFY2(differing(together, expected, together.rect()) < together.width() * together.height() / 200,
             "the pieces do not show the drawing");

    // Without a compositor the pieces are cut to their drawing as one window would be.
    desktop.overlayDesktop.setCompositing(false);
    QCOMPARE(pieces(), shown);
    for (QWindow* w : desktop.artwork(ids[0]))
        QVERIFY(!w->mask().isEmpty());
    desktop.overlayDesktop.setCompositing(true);
    QCOMPARE(pieces(), shown);
    for (QWindow* w : desktop.artwork(ids[0]))
        QVERIFY(w->mask().isEmpty());

    // A design that moves by itself keeps its pieces: they show one picture,
    // which each frame sends to the pieces it touches.
    if (cone) {
        cone->setMoving(true);
        QTRY_VERIFY(cone->draws > 0);
        const int draws = cone->draws;
        QTRY_VERIFY(cone->draws > draws + 2);
        QCOMPARE(pieces(), shown);
        cone->setMoving(false);
        QCOMPARE(pieces(), shown);
    }
}

void OverlayWindowsTest::lampPanelsTakeThePointerOnlyNearTheLamp()
{
    Desktop desktop;
    const QStringList ids = desktop.ids();
    AppModel& model = desktop.start(QJsonObject{{ids[0], virtualNotchDesign(5, {62})}, {ids[1], virtualNotchDesign(5)}});
    QQuickWindow* click = OverlayPanels::ofView("LampClickPanel");
    QQuickWindow* cord = OverlayPanels::ofView("LampCordPanel");
    QVERIFY(click && cord);
    // Both artworks, the click panel and the cord: the other display has no lamp.
    QCOMPARE(int(OverlayPanels::all().size()), 4);
    QVERIFY(!click->flags().testFlag(Qt::WindowTransparentForInput));
    QVERIFY(cord->flags().testFlag(Qt::WindowTransparentForInput));
    QCOMPARE(cord->size(), QSize(24, 28));
    QCOMPARE(click->geometry(), QRect(756 - 93, 0, 186, 37));
    // Above the artwork.
    const QList<QWindow*> order = desktop.overlayDesktop.keptAbove();
    QVERIFY(order.indexOf(click) > order.indexOf(desktop.artwork(ids[0]).front()));

    QVERIFY(model.pointerTimerActive());
    desktop.pointer.setPosition(QPointF(756, 20));
    desktop.clock.advance(50);
    QVERIFY(!cord->flags().testFlag(Qt::WindowTransparentForInput));
    // Away from the lamp, once the retraction has come.
    desktop.pointer.setPosition(QPointF(756, 600));
    desktop.live.setLampNearby(false, ids[0], desktop.clock.now());
    desktop.clock.advance(50);
    QVERIFY(cord->flags().testFlag(Qt::WindowTransparentForInput));

    // A pull of 9 points on the cord switches the lamp.
    QQuickItem* content = cord->contentItem()->childItems().value(0);
    QVERIFY(content);
    desktop.pointer.setPosition(QPointF(756, 20));
    desktop.clock.advance(50);
    QTRY_COMPARE(cord->contentItem()->size(), QSizeF(24, 28));
    const auto send = [cord](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, cord->mapToGlobal(at), Qt::LeftButton, buttons, {});
        QCoreApplication::sendEvent(cord, &event);
    };
    send(QEvent::MouseButtonPress, QPointF(12, 4), Qt::LeftButton);
    send(QEvent::MouseMove, QPointF(12, 10), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPointF(12, 14), Qt::NoButton);
    QCOMPARE(model.themePreferences().value(ids[0]).value(62).lampEnabled, std::optional<bool>(false));
    QVERIFY(!desktop.live.pulls.isEmpty());
    QCOMPARE(desktop.live.pulls.last().second, 0.0);

    // Closed panels take their views with them.
    const QPointer<QQuickItem> clickView = click->contentItem()->childItems().value(0);
    const QPointer<QQuickItem> cordView = content;
    QVERIFY(clickView && cordView);
    desktop.overlay.closeAll();
    QVERIFY(!clickView);
    QVERIFY(!cordView);
    QCOMPARE(int(OverlayPanels::all().size()), 0);
}

// A cord waiting for the pointer to come near would never hear of it there.
void OverlayWindowsTest::whereThePointerIsHeardOnlyOverPanelsTheCordAlwaysListens()
{
    Desktop desktop;
    desktop.overlayDesktop.hearPointerOnlyOverPanels(true);
    const QStringList ids = desktop.ids();
    AppModel& model = desktop.start(QJsonObject{{ids[0], virtualNotchDesign(5, {62})}, {ids[1], virtualNotchDesign(5)}});
    QQuickWindow* cord = OverlayPanels::ofView("LampCordPanel");
    QVERIFY(cord && cord->isVisible());
    QVERIFY(!cord->flags().testFlag(Qt::WindowTransparentForInput));
    desktop.pointer.setPosition(QPointF(756, 600));
    desktop.live.setLampNearby(false, ids[0], desktop.clock.now());
    desktop.clock.advance(50);
    desktop.overlay.setLampCordTakesPointer(ids[0], false);
    model.render();
    model.flushRender();
    QCOMPARE(OverlayPanels::ofView("LampCordPanel"), cord);
    QVERIFY(!cord->flags().testFlag(Qt::WindowTransparentForInput));
}

void OverlayWindowsTest::panelsFollowScreensAndSleep()
{
    Desktop desktop;
    const QStringList ids = desktop.ids();
    desktop.start(QJsonObject{{ids[0], virtualNotchDesign(5)}, {ids[1], virtualNotchDesign(5)}});
    QWindow* window = desktop.artwork(ids[0]).value(0);
    QVERIFY(window);
    desktop.events.sleep();
    QTRY_VERIFY(!window->isVisible());
    QCOMPARE(desktop.events.sleepWorkDoneCount(), 1);
    desktop.events.wake();
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(int(OverlayPanels::all().size()), 2);
}

void OverlayWindowsTest::withoutACompositorPanelsAreCutToWhatTheyDraw()
{
    BandRenderer live;
    Desktop desktop;
    const QStringList ids = desktop.ids();
    // The lamp's click panel lies over the notch and the top of the band.
    desktop.start(QJsonObject{{ids[0], virtualNotchDesign(5, {5, 66, 62})}, {ids[1], virtualNotchDesign(5)}});
    QWindow* artwork = desktop.artwork(ids[0]).value(0);
    QQuickWindow* click = OverlayPanels::ofView("LampClickPanel");
    QVERIFY(artwork && click);
    QCOMPARE(artwork->geometry(), desktop.frame(ids[0]));
    QVERIFY(artwork->mask().isEmpty());

    desktop.overlayDesktop.setCompositing(false);
    const QImage drawn = desktop.expected(ids[0]);
    const QRegion artworkMask = artwork->mask();
    const QRect offset = click->geometry().translated(-artwork->geometry().topLeft());
    int coloured = 0;
    int black = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb c = drawn.pixel(x, y);
            if (qAlpha(c) < 200)
                continue;
            // The artwork shows every pixel it draws in its own colour.
            QVERIFY2(artworkMask.contains(QPoint(x, y)), qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
            if (!offset.contains(x, y))
                continue;
            // The panel above it would show black: it keeps only the black.
            const bool isBlack = qRed(c) < 16 && qGreen(c) < 16 && qBlue(c) < 16;
            coloured += int(!isBlack);
            black += int(isBlack);
            QCOMPARE(click->mask().contains(QPoint(x, y) - offset.topLeft()), isBlack);
        }
    }
    QVERIFY2(coloured > 200 && black > 200, qPrintable(QStringLiteral("%1 coloured, %2 black").arg(coloured).arg(black)));
    QVERIFY(!artworkMask.contains(QPoint(2, 2)));

    // Live data that changes the still picture cuts the panels again.
    const QPoint farOut(256 - 140, 35);
    QVERIFY(!artwork->mask().contains(farOut));
    live.grow(300);
    QTRY_VERIFY(artwork->mask().contains(farOut));
    // A tick that changes nothing the style shows draws nothing again.
    const int draws = live.draws;
    live.tick();
    live.tick();
    QCoreApplication::processEvents();
    QCOMPARE(live.draws, draws);
    QVERIFY(artwork->mask().contains(farOut));

    // A compositor that has taken the screen but not yet the panels leaves
    // them cut: the X server still shows them.
    const QRegion cut = artwork->mask();
    const QRegion clickCut = click->mask();
    desktop.overlayDesktop.startCompositorDrawingLater();
    QVERIFY(!cut.isEmpty() && !clickCut.isEmpty());
    QCOMPARE(artwork->mask(), cut);
    QCOMPARE(click->mask(), clickCut);

    // Once the compositor draws them, every panel is whole again at once.
    desktop.overlayDesktop.drawPanels();
    QVERIFY(artwork->mask().isEmpty());
    QVERIFY(click->mask().isEmpty());
    QVERIFY(desktop.artwork(ids[1]).value(0)->mask().isEmpty());
}

void OverlayWindowsTest::eachFrameShowsTheWholeArtworkCutToItsPixels_data()
{
    QTest::addColumn<int>("themeID");
    QTest::addColumn<bool>("overMusic");
    QTest::addColumn<bool>("composited");
    // Whether the style draws its whole moving part with each frame, from
    // nothing but the frame's time and data: the window then shows one
    // drawing of the moment.
    QTest::addColumn<bool>("whole");
    // A frame for each block of sound; a frame for each tick, with the sound;
    // a frame for each tick, without it.
    QTest::newRow("equalizer") << 57 << true << false << true;
    QTest::newRow("equalizer, composited") << 57 << true << true << true;
    QTest::newRow("line flow") << 63 << true << false << false;
    QTest::newRow("rain curtain") << 72 << false << false << true;
    QTest::newRow("rain curtain, composited") << 72 << false << true << true;
    // Its beat follows the processor's load, which changes between frames.
    QTest::newRow("cpu heartbeat") << 67 << false << false << false;
}

// A moving style's frame draws its moving part again where it moved, over a
// still silhouette, and the window shows the whole as one drawing at once:
// without a compositor cut to the pixels that show.
void OverlayWindowsTest::eachFrameShowsTheWholeArtworkCutToItsPixels()
{
    QFETCH(int, themeID);
    QFETCH(bool, overMusic);
    QFETCH(bool, composited);
    QFETCH(bool, whole);
    LiveStack live;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    MemoryOverlayDesktop desktop;
    desktop.setCompositing(composited);
    OverlayWindows overlay(engine, live.clock, &desktop, &live.frames);

    const QString id = QStringLiteral("Left");
    CompositionArtwork composition;
    composition.baseTheme = Theme::find(5);
    composition.layerThemes = {*Theme::find(themeID)};
    composition.displayID = id;
    composition.animate = true;
    composition.showHardware = true;
    DisplayOverlayPlan display;
    display.displayID = id;
    display.artworkFrame = QRectF(500, 0, 512, 232);
    display.composition = composition;
    overlay.show(OverlayPlan{{display}});
    const QRect frame(500, 0, 512, 232);
    const QList<QWindow*> windows = OverlayPanels::artwork(frame);
    QCOMPARE(windows.size(), 1);
    QWindow* window = windows.front();
    const QPoint inFrame = window->geometry().topLeft() - frame.topLeft();

    // The processor's load, known from two readings.
    CPUTicks ticks;
    live.metrics.cpu = ticks;
    live.state.refreshMetrics(live.clock.now());
    ticks = {300, 700};
    live.metrics.cpu = ticks;
    live.clock.advance(1000);
    live.state.refreshMetrics(live.clock.now());
    if (overMusic) {
        QVERIFY(live.sound.connect());
        QVERIFY(live.hear(0.5, 200));
    }
    // The moving part drawn whole once it moves.
    QTRY_VERIFY_WITH_TIMEOUT(live.frames.isRunning() || overMusic, 10'000);
    QCoreApplication::processEvents();

    // The next frame, with news before it as the live data brings every
    // second: the frame draws them.
    const auto nextFrame = [&](double level) {
        if (overMusic && !live.hear(level, 150 + 1000 * level))
            return false;
        ticks.active += quint64(1000 * level);
        ticks.idle += quint64(1000 * (1 - level));
        live.metrics.cpu = ticks;
        live.state.refreshMetrics(live.clock.now());
        // A style whose motion needs fewer frames skips the ticks between.
        live.clock.advance(std::max(FrameClock::intervalMs, live.frames.interval()));
        return true;
    };
    // The picture as one drawing at the frame's moment, in window coordinates:
    // a frame of the clock's is drawn at its tick, one that follows the
    // music as it is heard.
    std::optional<double> tick;
    connect(&live.frames, &FrameClock::tick, &live.frames, [&tick](double time) { tick = time; });
    const auto expected = [&] {
        const double time = std::exchange(tick, std::nullopt).value_or(live.frames.now());
        return drawnAlone(composition, frame.size(), time).copy(QRect(inFrame, window->size()));
    };
    // Cut at half cover: blending the artwork's moving part over the rest
    // rounds a pixel near that on either side, so the checks keep clear of it.
    const auto cutToPixels = [&](const QImage& picture, const QRegion& shape) {
        int kept = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const int alpha = qAlpha(picture.pixel(x, y));
                const bool in = shape.contains(QPoint(x, y));
                const QString at = QStringLiteral("%1, %2").arg(x).arg(y);
                if (!in && alpha >= 160)
                    return QStringLiteral("drawn outside the shape at ") + at;
                if (in && alpha < 96)
                    return QStringLiteral("black inside the shape at ") + at;
                kept += int(in);
            }
        }
        return kept > 0 ? QString() : QStringLiteral("nothing shown");
    };
    QList<QImage> pictures;
    for (const double level : {0.2, 0.9, 0.5, 0.7, 0.3}) {
        const QImage before = OverlayPanels::grab(window);
        QVERIFY(nextFrame(level));
        const QImage shown = OverlayPanels::grab(window);
        QVERIFY2(shown != before, "the frame did not reach the window");
        // The whole composition as drawn at once: the frame laid its moving
        // part over the still silhouette.
        const QImage drawn = expected();
        const int wrong = differing(shown, drawn, shown.rect());
        QVERIFY2(!whole || wrong < shown.width() * shown.height() / 400,
                 qPrintable(QStringLiteral("%1 pixels differ").arg(wrong)));
        if (composited) {
            QVERIFY(window->mask().isEmpty());
        } else if (whole) {
            const QString cut = cutToPixels(drawn, window->mask());
            QVERIFY2(cut.isEmpty(), qPrintable(cut));
        } else {
            // Seen over black, as the grab keeps it: nothing that shows
            // brighter than half cover could is cut away.
            const QRegion shape = window->mask();
            for (int y = 0; y < shown.height(); ++y) {
                for (int x = 0; x < shown.width(); ++x) {
                    const QRgb c = shown.pixel(x, y);
                    if (std::max({qRed(c), qGreen(c), qBlue(c)}) >= 160 && !shape.contains(QPoint(x, y)))
                        QFAIL(qPrintable(QStringLiteral("drawn outside the shape at %1, %2").arg(x).arg(y)));
                }
            }
        }
        pictures << shown;
    }
    // The style moves: no two frames in a row alike.
    for (int i = 1; i < pictures.size(); ++i)
        QVERIFY(pictures[i - 1] != pictures[i]);
}

void OverlayWindowsTest::panelsRiseOnceAboveWindowsThatComeUp()
{
    Desktop desktop;
    const QStringList ids = desktop.ids();
    desktop.start(QJsonObject{{ids[0], virtualNotchDesign(5)}, {ids[1], virtualNotchDesign(5)}});
    QCoreApplication::processEvents();
    const int raises = desktop.overlayDesktop.raises();
    // Three windows mapped in one turn of the event loop.
    for (int i = 0; i < 3; ++i)
        desktop.overlayDesktop.mapOtherWindow();
    QCOMPARE(desktop.overlayDesktop.raises(), raises);
    QTRY_COMPARE(desktop.overlayDesktop.raises(), raises + 1);
    QCoreApplication::processEvents();
    QCOMPARE(desktop.overlayDesktop.raises(), raises + 1);
}

int main(int argc, char** argv)
{
    // Two screens side by side; Qt's offscreen platform takes them from a file.
    QTemporaryFile config(QDir::tempPath() + QStringLiteral("/zorvane-screens-XXXXXX.json"));
    if (!config.open())
        qFatal("no temporary file for the screen layout");
    config.write(R"({"screens": [
        {"name": "Left", "x": 0, "y": 0, "width": 1512, "height": 982, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "Right", "x": 1512, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
    ]})");
    config.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    OverlayWindowsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "OverlayWindowsTest.moc"
