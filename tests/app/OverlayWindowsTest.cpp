// The overlay as a user's screens show it: real windows on Qt's offscreen
// platform with two screens, driven by the app model.

#include "AppModelFixture.h"
#include "CompositionArtworkItem.h"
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
#include "OverlayWindows.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QQuickItemGrabResult>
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
    OverlayWindows overlay{engine, &overlayDesktop};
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
};

QImage drawnAlone(const CompositionArtworkItem& item, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    CompositionPainter composition;
    composition.draw(painter, image.size(), 0, item.composition(), item.steps());
    return image;
}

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

// The artwork window's rectangle inside its planned frame.
QRect covered(const Desktop& desktop, const QString& id)
{
    const QQuickWindow* window = desktop.overlay.window(id, OverlayWindows::Kind::Artwork);
    const CompositionArtworkItem* item = desktop.overlay.artwork(id);
    if (!window || !item)
        return QRect();
    return window->geometry().translated(-item->mapToGlobal(QPointF(0, 0)).toPoint());
}

// Every pixel the item draws now lies inside the rectangle.
bool drawnInside(const CompositionArtworkItem& item, const QRect& rect)
{
    const QImage drawn = drawnAlone(item, item.size().toSize());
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
    void aPieceMadeLaterShowsTheArtworksMoment();
    void lampPanelsTakeThePointerOnlyNearTheLamp();
    void panelsFollowScreensAndSleep();
    void withoutACompositorPanelsAreCutToWhatTheyDraw();
    void withoutACompositorEachFrameIsCutToItsPixels_data();
    void withoutACompositorEachFrameIsCutToItsPixels();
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
        QQuickWindow* window = desktop.overlay.window(ids[i], OverlayWindows::Kind::Artwork);
        QVERIFY2(window, qPrintable(ids[i]));
        QVERIFY(window->isVisible());
        QCOMPARE(window->screen(), screens[i]);
        const QRect screen = screens[i]->geometry();
        QCOMPARE(window->geometry().top(), screen.top());
        QVERIFY(qAbs(window->geometry().center().x() - screen.center().x()) <= 1);
        // The planned 512 x 232 frame, of which the window covers what the design can draw.
        const QRect frame(screen.center().x() + 1 - 256, screen.top(), 512, 232);
        QVERIFY2(frame.contains(window->geometry()), qPrintable(ids[i]));
        QVERIFY(window->flags().testFlag(Qt::WindowTransparentForInput));
        QVERIFY(window->flags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(window->flags().testFlag(Qt::WindowDoesNotAcceptFocus));

        // What the window shows is the composition of that display.
        CompositionArtworkItem* item = desktop.overlay.artwork(ids[i]);
        QVERIFY(item);
        QCOMPARE(item->composition().baseTheme->id, i == 0 ? 5 : 73);
        QTRY_COMPARE(item->size(), QSizeF(frame.size()));
        QCOMPARE(item->mapToGlobal(QPointF(0, 0)), QPointF(frame.topLeft()));
        const QSharedPointer<QQuickItemGrabResult> grab = item->grabToImage();
        QVERIFY(grab);
        QSignalSpy ready(grab.data(), &QQuickItemGrabResult::ready);
        QVERIFY(ready.wait(5000));
        const QImage shown = grab->image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage expected = drawnAlone(*item, frame.size());
        QCOMPARE(shown.size(), expected.size());
        // The virtual notch is drawn black at the top centre; the corners stay clear.
        QCOMPARE(qAlpha(shown.pixel(256, 4)), 255);
        QCOMPARE(qGray(shown.pixel(256, 4)), 0);
        QCOMPARE(qAlpha(shown.pixel(2, 2)), 0);
        int differing = 0;
        const QRect covered = window->geometry().translated(-frame.topLeft());
        QVERIFY2(covered.size().width() < 512 && covered.height() < 232, qPrintable(ids[i]));
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
                // Nothing drawn falls outside the window.
                if (qAlpha(b) > 0 && !covered.contains(x, y))
                    QFAIL(qPrintable(QStringLiteral("%1, %2 drawn outside on %3").arg(x).arg(y).arg(ids[i])));
                if (qAbs(qAlpha(a) - qAlpha(b)) > 8 || qAbs(qGray(a) - qGray(b)) > 8)
                    ++differing;
            }
        }
        QVERIFY2(differing < shown.width() * shown.height() / 200,
                 qPrintable(QStringLiteral("%1 pixels differ on %2").arg(differing).arg(ids[i])));
    }
    QCOMPARE(desktop.overlay.windowCount(), 2);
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
    const CompositionArtworkItem* item = desktop.overlay.artwork(ids[0]);
    QVERIFY(item);
    QCOMPARE(item->size(), QSizeF(512, 232));
    const QRect rect = covered(desktop, ids[0]);
    if (whole) {
        QCOMPARE(rect, QRect(0, 0, 512, 232));
        return;
    }
    // From the top edge, centred on the notch, and smaller than the frame.
    QCOMPARE(rect.top(), 0);
    QVERIFY(qAbs(rect.center().x() - 256) <= 1);
    QVERIFY2(rect.width() < 512 && rect.height() < 232, qPrintable(QDebug::toString(rect)));
    QVERIFY(drawnInside(*item, rect));
    if (knownExtent) {
        // As wide and as low as the band can reach, whatever the live data.
        live->grow(KnownExtentRenderer::widest);
        QVERIFY(drawnInside(*item, rect));
        QCOMPARE(covered(desktop, ids[0]), rect);
    }

    // Without a compositor the window keeps its place and is cut inside it.
    desktop.overlayDesktop.setCompositing(false);
    QCOMPARE(covered(desktop, ids[0]), rect);
    QVERIFY(!desktop.overlay.window(ids[0], OverlayWindows::Kind::Artwork)->mask().isEmpty());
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
    const CompositionArtworkItem* item = desktop.overlay.artwork(ids[0]);
    QVERIFY(item);
    QVERIFY(item->composition().animate);
    const QRect rect = covered(desktop, ids[0]);
    QVERIFY2(rect.width() < 512 && rect.height() < 232, qPrintable(QDebug::toString(rect)));

    // The frame clock's ticks from an ordinary moment, over 2 pi seconds,
    // the longest period any of them moves with.
    CompositionPainter painter;
    QImage image(item->size().toSize(), QImage::Format_ARGB32_Premultiplied);
    const double start = 818'000'000.0 + id * 0.37;
    for (double t = start; t < start + 2 * std::numbers::pi; t += FrameClock::intervalMs / 1000.0) {
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            painter.draw(p, image.size(), t, item->composition(), item->steps(), t);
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
    const CompositionArtworkItem* item = desktop.overlay.artwork(ids[0]);
    QVERIFY(item);
    QVERIFY(item->composition().automaticChargingRim);
    const QRect still = covered(desktop, ids[0]);
    QVERIFY(still.width() < 512);

    const size_t stepsBefore = item->steps().size();
    charging.set(true);
    QCOMPARE(item->steps().size(), stepsBefore + 1);
    const QRect withRim = covered(desktop, ids[0]);
    QVERIFY2(withRim.contains(still) && withRim != still, qPrintable(QDebug::toString(withRim)));
    QVERIFY(drawnInside(*item, withRim));

    charging.set(false);
    QCOMPARE(covered(desktop, ids[0]), still);
}

// XWayland's compositors give the pointer to a window anywhere in its
// rectangle: a cone's undrawn corners are left to the windows beneath by a
// stack of narrower windows, each showing its piece of the same drawing.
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
    const CompositionArtworkItem* item = desktop.overlay.artwork(ids[0]);
    QVERIFY(item);
    const QPoint origin = item->mapToGlobal(QPointF(0, 0)).toPoint();
    const QImage expected = drawnAlone(*item, item->size().toSize());
    const QRect drawn = drawnArea(expected);
    QVERIFY(drawn.height() > 100);

    const auto pieces = [&] {
        std::vector<QRect> out;
        for (QQuickWindow* w : desktop.overlay.artworkWindows(ids[0]))
            out.push_back(w->geometry().translated(-origin));
        return out;
    };
    const std::vector<QRect> shown = pieces();
    QVERIFY2(shown.size() >= 2 && shown.size() <= 3, qPrintable(QDebug::toString(shown)));
    // The other display's artwork, and the lamp's click and cord panels.
    const int others = int(desktop.overlay.artworkWindows(ids[1]).size()) + 2;
    QCOMPARE(desktop.overlay.windowCount(), others + int(shown.size()));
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
    for (QQuickWindow* w : desktop.overlay.artworkWindows(ids[0])) {
        QVERIFY(w->isVisible());
        QVERIFY(w->flags().testFlag(Qt::WindowTransparentForInput));
        QVERIFY(w->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
        const QRect r = w->geometry().translated(-origin);
        const QImage grabbed = w->grabWindow().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(grabbed.size(), r.size());
        // A grab may lose the alpha: compared as seen over black.
        int differing = 0;
        for (int y = 0; y < r.height(); ++y) {
            const auto* shownLine = reinterpret_cast<const QRgb*>(grabbed.constScanLine(y));
            const auto* drawnLine = reinterpret_cast<const QRgb*>(expected.constScanLine(r.top() + y)) + r.left();
            for (int x = 0; x < r.width(); ++x) {
                const QRgb a = shownLine[x], b = drawnLine[x];
                if (qAbs(qRed(a) - qRed(b)) > 8 || qAbs(qGreen(a) - qGreen(b)) > 8 || qAbs(qBlue(a) - qBlue(b)) > 8)
                    ++differing;
            }
        }
        QVERIFY2(differing < r.width() * r.height() / 200,
                 qPrintable(QStringLiteral("%1 pixels differ in %2").arg(differing).arg(QDebug::toString(r))));
    }

    // Cut to its drawing without a compositor, the artwork is one window
    // again; back in pieces once one runs.
    desktop.overlayDesktop.setCompositing(false);
    QCOMPARE(desktop.overlay.artworkWindows(ids[0]).size(), size_t(1));
    QCOMPARE(desktop.overlay.windowCount(), 1 + 3);
    const QRect single = covered(desktop, ids[0]);
    QVERIFY2(single.contains(held.boundingRect()), qPrintable(QDebug::toString(single)));
    QVERIFY(!desktop.overlay.window(ids[0], OverlayWindows::Kind::Artwork)->mask().isEmpty());
    desktop.overlayDesktop.setCompositing(true);
    QCOMPARE(pieces(), shown);
    QVERIFY(desktop.overlay.window(ids[0], OverlayWindows::Kind::Artwork)->mask().isEmpty());

    // A design that moves by itself stays in one window: each piece would
    // draw its every frame. One that starts moving goes back to one window,
    // and to its pieces once it stops.
    if (cone) {
        cone->setMoving(true);
        QTRY_COMPARE(desktop.overlay.artworkWindows(ids[0]).size(), size_t(1));
        QVERIFY2(covered(desktop, ids[0]).contains(held.boundingRect()), qPrintable(QDebug::toString(shown)));
        cone->setMoving(false);
        QTRY_COMPARE(pieces(), shown);
    }
    Desktop moving;
    moving.overlayDesktop.routePointerByRectangle(true);
    moving.start(QJsonObject{{ids[0], virtualNotchDesign(28, {28, 62})}, {ids[1], virtualNotchDesign(5)}});
    QCOMPARE(moving.overlay.artworkWindows(ids[0]).size(), size_t(1));
}

// Roots is still but drawn at the moment of its first frame: a piece made
// long after the artwork's window must show that moment, not its own.
void OverlayWindowsTest::aPieceMadeLaterShowsTheArtworksMoment()
{
    LiveStack stack;
    const auto uninstall = qScopeGuard([] { LiveArtworkRenderer::install(nullptr); });
    Desktop desktop;
    desktop.overlayDesktop.routePointerByRectangle(true);
    const QStringList ids = desktop.ids();
    desktop.start(QJsonObject{{ids[0], virtualNotchDesign(30, {30, 62})}, {ids[1], virtualNotchDesign(5)}});
    const auto items = [&] {
        std::vector<CompositionArtworkItem*> out;
        for (QQuickWindow* w : desktop.overlay.artworkWindows(ids[0])) {
            (void)w->grabWindow();  // its first frame
            out.push_back(qobject_cast<CompositionArtworkItem*>(w->contentItem()->childItems().value(0)));
        }
        return out;
    };
    const std::vector<CompositionArtworkItem*> first = items();
    QVERIFY2(first.size() > 1, "the artwork in one window");
    QVERIFY(first.front() && first.front()->stillTime());
    const double moment = *first.front()->stillTime();

    // The pieces go with the compositor and come back well after.
    desktop.overlayDesktop.setCompositing(false);
    QTest::qWait(20);
    desktop.overlayDesktop.setCompositing(true);
    const std::vector<CompositionArtworkItem*> later = items();
    QCOMPARE(later.size(), first.size());
    for (CompositionArtworkItem* item : later) {
        QVERIFY(item && item->stillTime());
        QCOMPARE(*item->stillTime(), moment);
    }
}

void OverlayWindowsTest::rendersReuseTheWindows()
{
    Desktop desktop;
    const QStringList ids = desktop.ids();
    AppModel& model = desktop.start(QJsonObject{{ids[0], virtualNotchDesign(5)}, {ids[1], virtualNotchDesign(5)}});
    QQuickWindow* first = desktop.overlay.window(ids[0], OverlayWindows::Kind::Artwork);
    QVERIFY(first);
    model.render();
    model.render();
    model.flushRender();
    model.render();
    model.flushRender();
    QCOMPARE(desktop.overlay.windowCount(), 2);
    QCOMPARE(desktop.overlay.window(ids[0], OverlayWindows::Kind::Artwork), first);
}

void OverlayWindowsTest::lampPanelsTakeThePointerOnlyNearTheLamp()
{
    Desktop desktop;
    const QStringList ids = desktop.ids();
    AppModel& model = desktop.start(QJsonObject{{ids[0], virtualNotchDesign(5, {62})}, {ids[1], virtualNotchDesign(5)}});
    QQuickWindow* click = desktop.overlay.window(ids[0], OverlayWindows::Kind::LampClick);
    QQuickWindow* cord = desktop.overlay.window(ids[0], OverlayWindows::Kind::LampCord);
    QVERIFY(click && cord);
    QVERIFY(!desktop.overlay.window(ids[1], OverlayWindows::Kind::LampCord));
    QCOMPARE(desktop.overlay.windowCount(), 4);
    QVERIFY(!click->flags().testFlag(Qt::WindowTransparentForInput));
    QVERIFY(cord->flags().testFlag(Qt::WindowTransparentForInput));
    QCOMPARE(cord->size(), QSize(24, 28));
    QCOMPARE(click->geometry(), QRect(756 - 93, 0, 186, 37));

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
    const QPointer<QQuickItem> clickView = desktop.overlay.content(ids[0], OverlayWindows::Kind::LampClick);
    const QPointer<QQuickItem> cordView = content;
    QVERIFY(clickView && cordView);
    desktop.overlay.closeAll();
    QVERIFY(!clickView);
    QVERIFY(!cordView);
}

void OverlayWindowsTest::panelsFollowScreensAndSleep()
{
    Desktop desktop;
    const QStringList ids = desktop.ids();
    desktop.start(QJsonObject{{ids[0], virtualNotchDesign(5)}, {ids[1], virtualNotchDesign(5)}});
    QQuickWindow* window = desktop.overlay.window(ids[0], OverlayWindows::Kind::Artwork);
    desktop.events.sleep();
    QTRY_VERIFY(!window->isVisible());
    QCOMPARE(desktop.events.sleepWorkDoneCount(), 1);
    desktop.events.wake();
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(desktop.overlay.windowCount(), 2);
}

void OverlayWindowsTest::withoutACompositorPanelsAreCutToWhatTheyDraw()
{
    BandRenderer live;
    Desktop desktop;
    const QStringList ids = desktop.ids();
    // The lamp's click panel lies over the notch and the top of the band.
    desktop.start(QJsonObject{{ids[0], virtualNotchDesign(5, {5, 66, 62})}, {ids[1], virtualNotchDesign(5)}});
    QQuickWindow* artwork = desktop.overlay.window(ids[0], OverlayWindows::Kind::Artwork);
    QQuickWindow* click = desktop.overlay.window(ids[0], OverlayWindows::Kind::LampClick);
    QVERIFY(artwork && click);
    QVERIFY(artwork->mask().isEmpty());

    desktop.overlayDesktop.setCompositing(false);
    const QImage drawn = drawnAlone(*desktop.overlay.artwork(ids[0]), artwork->size());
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
    QVERIFY(artwork->mask().contains(farOut));
    // A tick that changes nothing the style shows draws nothing to cut again.
    const int draws = live.draws;
    live.tick();
    live.tick();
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
    QVERIFY(desktop.overlay.window(ids[1], OverlayWindows::Kind::Artwork)->mask().isEmpty());
}

void OverlayWindowsTest::withoutACompositorEachFrameIsCutToItsPixels_data()
{
    QTest::addColumn<int>("themeID");
    QTest::addColumn<bool>("overMusic");
    // Whether the desktop takes the frames past the window's scene graph.
    QTest::addColumn<bool>("framesTaken");
    // A frame for each block of sound; a frame for each tick, with the sound;
    // a frame for each tick, without it.
    QTest::newRow("equalizer") << 57 << true << false;
    QTest::newRow("equalizer, frames taken") << 57 << true << true;
    QTest::newRow("line flow") << 63 << true << false;
    QTest::newRow("rain curtain") << 72 << false << false;
    // Only where the rain moved, in tiles.
    QTest::newRow("rain curtain, frames taken") << 72 << false << true;
    // Its beat follows the processor's load, which changes between frames.
    QTest::newRow("cpu heartbeat") << 67 << false << false;
}

void OverlayWindowsTest::withoutACompositorEachFrameIsCutToItsPixels()
{
    QFETCH(int, themeID);
    QFETCH(bool, overMusic);
    QFETCH(bool, framesTaken);
    LiveStack live;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    MemoryOverlayDesktop desktop;
    desktop.setCompositing(false);
    desktop.takeFrames(framesTaken);
    OverlayWindows overlay(engine, &desktop);

    const QString id = QStringLiteral("Left");
    CompositionArtwork composition;
    composition.layerThemes = {*Theme::find(themeID)};
    composition.displayID = id;
    composition.animate = true;
    composition.showHardware = true;
    DisplayOverlayPlan display;
    display.displayID = id;
    display.artworkFrame = QRectF(500, 0, 512, 232);
    display.composition = composition;
    overlay.show(OverlayPlan{{display}});
    CompositionArtworkItem* item = overlay.artwork(id);
    QQuickWindow* window = overlay.window(id, OverlayWindows::Kind::Artwork);
    QVERIFY(item && window);
    item->setFrameClock(&live.frames);

    // The shape in force when a frame's pixels leave for the display.
    QRegion sentShape;
    int sent = 0;
    connect(
        window, &QQuickWindow::afterRendering, window,
        [&] {
            sentShape = window->mask();
            ++sent;
        },
        Qt::DirectConnection);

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
    QTRY_VERIFY_WITH_TIMEOUT(item->isAnimating(), 10'000);

    // The window's frames so far as each frame is sent past it.
    QList<int> drawnAtPut;
    connect(item, &CompositionArtworkItem::frameToSend, window, [&] { drawnAtPut << sent; });
    // Lets the window draw what it was asked to, until it draws no more.
    const auto settle = [&] {
        for (int seen = -1; seen != sent;) {
            seen = sent;
            (void)QTest::qWaitFor([&] { return sent > seen; }, 100);
        }
        drawnAtPut.clear();
    };
    // The window's pixels drawn by its scene graph, in item coordinates.
    const auto grabbed = [&] {
        const QSharedPointer<QQuickItemGrabResult> grab = item->grabToImage();
        QSignalSpy ready(grab.data(), &QQuickItemGrabResult::ready);
        return grab && ready.wait(10'000) ? grab->image().convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                          : QImage();
    };
    // The next frame, with news before it as the live data brings every
    // second: the frame draws them, and its cut must take in what it drew.
    const auto nextFrame = [&](double level) {
        if (overMusic && !live.hear(level, 150 + 1000 * level))
            return false;
        ticks.active += quint64(1000 * level);
        ticks.idle += quint64(1000 * (1 - level));
        live.metrics.cpu = ticks;
        live.state.refreshMetrics(live.clock.now());
        // A style whose motion needs fewer frames skips the ticks between.
        live.clock.advance(std::max(FrameClock::intervalMs, item->frameInterval()));
        return true;
    };
    // The first frame is cut whole and drawn by the window, which may draw
    // once more to catch up with frames sent past it meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(sent > 0, 10'000);
    settle();
    const QPoint inWindow = item->mapToScene(QPointF(0, 0)).toPoint();
    // Cut at half cover: blending the artwork's moving part over the rest
    // rounds a pixel near that on either side, so the checks keep clear of it.
    // picture: in item coordinates.
    const auto cutToPixels = [&](const QImage& picture, const QRegion& shape, const QRect& where) {
        int shown = 0;
        for (int y = where.top(); y <= where.bottom(); ++y) {
            for (int x = where.left(); x <= where.right(); ++x) {
                const int alpha = qAlpha(picture.pixel(QPoint(x, y) - inWindow));
                const bool kept = shape.contains(QPoint(x, y));
                const QString at = QStringLiteral("%1, %2").arg(x).arg(y);
                if (!kept && alpha >= 160)
                    return QStringLiteral("drawn outside the shape at ") + at;
                if (kept && alpha < 96)
                    return QStringLiteral("black inside the shape at ") + at;
                shown += int(kept);
            }
        }
        return shown > 0 ? QString() : QStringLiteral("nothing shown");
    };
    // The moving part as the frames put left it, in window coordinates.
    const auto putMotion = [&] { return desktop.shown(window).copy(item->motionRect().translated(inWindow)); };
    // A frame sent past the window, which draws nothing for it.
    const auto framePut = [&](double level) {
        const int putBefore = desktop.framesPut();
        if (!nextFrame(level) || !QTest::qWaitFor([&] { return desktop.framesPut() > putBefore; }, 10'000))
            return false;
        // Time for a frame of the window's own, had the sent one asked for it.
        (void)QTest::qWaitFor([&] { return sent > drawnAtPut.last(); }, 50);
        return true;
    };
    QList<QImage> pictures;
    for (const double level : {0.2, 0.9, 0.5, 0.7, 0.3}) {
        const int before = sent;
        if (framesTaken) {
            // Sent as drawn: what was sent is cut to the shape set with it.
            QVERIFY(framePut(level));
            const QRect moving = item->motionRect().translated(inWindow);
            const QImage put = putMotion();
            QVERIFY(!moving.isEmpty() && put.size() == moving.size());
            QImage asItem(item->size().toSize(), QImage::Format_ARGB32_Premultiplied);
            asItem.fill(Qt::transparent);
            QPainter(&asItem).drawImage(moving.topLeft() - inWindow, put);
            const QString wrong = cutToPixels(asItem, window->mask(), moving);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
            pictures << put;
            continue;
        }
        QVERIFY(nextFrame(level));
        QTRY_VERIFY_WITH_TIMEOUT(sent > before, 10'000);
        // The window's pixels with their cover (the test's display has
        // none), from a frame of their own: the shape is the one in force
        // when that frame was sent.
        const QRegion shape = sentShape;
        const QImage picture = grabbed();
        QVERIFY(!picture.isNull());
        const QString wrong = cutToPixels(picture, shape, QRect(0, 0, window->width(), window->height()));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        pictures << picture;
    }
    // The style moves: no two frames in a row alike.
    for (int i = 1; i < pictures.size(); ++i)
        QVERIFY(pictures[i - 1] != pictures[i]);
    if (!framesTaken)
        return;
    // The window drew nothing for them.
    QVERIFY(drawnAtPut.size() >= 5);
    QCOMPARE(drawnAtPut.last(), drawnAtPut.first());
    // Asked to draw (as an exposure asks it), the window shows the moving
    // part as last sent.
    const QRect moving = item->motionRect();
    QCOMPARE(grabbed().copy(moving), putMotion());

    // Under a compositor the panel is whole, and the frames still go past
    // the window, laid over what lies under them.
    desktop.setCompositing(true);
    QVERIFY(window->mask().isEmpty());
    QVERIFY(nextFrame(0.6));
    settle();
    for (const double level : {0.4, 0.8, 0.1})
        QVERIFY(framePut(level));
    QVERIFY(drawnAtPut.size() >= 3);
    QCOMPARE(drawnAtPut.last(), drawnAtPut.first());
    QVERIFY(window->mask().isEmpty());
    QCOMPARE(grabbed().copy(moving), putMotion());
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
