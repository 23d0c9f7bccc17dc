/*
 * Checks when a ThemeArtworkItem animates, which frame time it paints with and how it drives the
 * shared FrameClock. Stage ties the parts together: items sit in a shown window and subscribe to a
 * clock on manual time, so tests advance time by hand and count subscribers and ticks without
 * waiting. Live designs also need a renderer, installed through a static call and uninstalled
 * before the local object goes out of scope. The remaining tests cover notch sizes, a declaration
 * in QML and the pixels of a grabbed window.
 */
#include "Clock.h"
#include "FrameClock.h"
#include "LiveArtworkRenderer.h"
#include "ThemeArtworkItem.h"
#include "QmlWarnings.h"

#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// Links in the static QML plugins, so that the import in declaredInQml finds its module.
Q_IMPORT_QML_PLUGIN(Zorvane_ArtworkPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_ResourcesPlugin)

namespace {

// Paints nothing, as the tests ask whether an item animates with a renderer installed, not what it
// shows.
class AnimatedLiveRenderer : public LiveArtworkRenderer {
public:
    void draw(QPainter&, QSizeF, double, const ThemeArtworkOptions&) override {}
};

// A live style whose motion needs a frame every 100 ms.
class SlowLiveRenderer : public AnimatedLiveRenderer {
public:
    // Left changeable so that a test can ask for another pace while the renderer stays installed.
    int interval = 100;
    int frameInterval(QSizeF, const ThemeArtworkOptions&) const override { return interval; }
};

// A frame clock on manual time and a shown window to host items in.
struct Stage {
    // Declared in this order because frames is built from clock, and because the window, with the
    // items still in it, is destroyed before the clock they subscribe to.
    ManualClock clock;
    FrameClock frames{clock};
    QQuickWindow window;

    Stage()
    {
        window.resize(400, 120);
        // An item in a hidden window does not animate, so the window is shown before items are
        // added.
        window.show();
    }

    // Owned by the window's content item; deleted by the caller or with it.
    ThemeArtworkItem* add(int themeID, bool animate = true)
    {
        auto* item = new ThemeArtworkItem(window.contentItem());
        item->setFrameClock(&frames);
        item->setSize(QSizeF(400, 120));
        item->setThemeID(themeID);
        item->setAppearance(Appearance::preferred(themeID));
        item->setAnimate(animate);
        return item;
    }
};

// Paints the item once, as the scene graph would.
double paintOnce(ThemeArtworkItem& item)
{
    QImage image(400, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Read before painting and handed back, since callers compare the time and not the pixels.
    const double time = item.frameTime();
    item.paint(&painter);
    return time;
}

} // namespace

class ThemeArtworkItemTest : public QObject {
    Q_OBJECT
private slots:
    void init() { failOnQmlWarnings(); }
    void animatesOnlyWhenEverythingAllowsIt_data();
    void animatesOnlyWhenEverythingAllowsIt();
    void clockRunsOnlyForVisibleAnimatingItems();
    void itemsShareOneClock();
    void ticksAtMostThirtyTimesASecond();
    void ticksAdvanceTheFrameTime();
    void clockKeepsThePaceOfItsMostDemandingItem();
    void stillDesignKeepsItsFirstFrameTime();
    void liveDesignsAnimateOnlyWithARenderer();
    void declaredInQml();
    void notchSizeIsKeptAsDrawn_data();
    void notchSizeIsKeptAsDrawn();
    void paintsInTheScene();
};

// The first row allows everything. The next three each turn one condition the wrong way, and the
// last two leave the flags alone but use designs that do not move.
void ThemeArtworkItemTest::animatesOnlyWhenEverythingAllowsIt_data()
{
    QTest::addColumn<int>("themeID");
    QTest::addColumn<bool>("animate");
    QTest::addColumn<bool>("motion");
    QTest::addColumn<bool>("reduceMotion");
    QTest::addColumn<bool>("animating");

    QTest::newRow("animated design, all allowed") << 24 << true << true << false << true;
    QTest::newRow("reduce motion") << 24 << true << true << true << false;
    QTest::newRow("motion off") << 24 << true << false << false << false;
    QTest::newRow("animation not allowed") << 24 << false << true << false << false;
    QTest::newRow("still design") << 23 << true << true << false << false;
    QTest::newRow("vector outline") << 33 << true << true << false << false;
}

void ThemeArtworkItemTest::animatesOnlyWhenEverythingAllowsIt()
{
    QFETCH(int, themeID);
    QFETCH(bool, animate);
    QFETCH(bool, motion);
    QFETCH(bool, reduceMotion);
    QFETCH(bool, animating);

    Stage stage;
    std::unique_ptr<ThemeArtworkItem> item(stage.add(themeID, animate));
    Appearance appearance = item->appearance();
    appearance.motion = motion;
    item->setAppearance(appearance);
    item->setReduceMotion(reduceMotion);

    QCOMPARE(item->isAnimating(), animating);
    // An item that may not animate must not be subscribed at all; with no subscriber the clock
    // stops.
    QCOMPARE(stage.frames.subscriberCount(), animating ? 1 : 0);
    QCOMPARE(stage.frames.isRunning(), animating);

    // Switching reduce motion on stops every animation at once.
    item->setReduceMotion(true);
    QVERIFY(!item->isAnimating());
    QVERIFY(!stage.frames.isRunning());
}

void ThemeArtworkItemTest::clockRunsOnlyForVisibleAnimatingItems()
{
    Stage stage;
    QVERIFY(!stage.frames.isRunning());
    ThemeArtworkItem* item = stage.add(24);
    QSignalSpy animatingChanged(item, &ThemeArtworkItem::animatingChanged);
    QVERIFY(stage.frames.isRunning());

    item->setVisible(false);
    QCOMPARE(stage.frames.subscriberCount(), 0);
    QVERIFY(!stage.frames.isRunning());
    item->setVisible(true);
    QVERIFY(stage.frames.isRunning());

    // Hidden through its parent.
    stage.window.contentItem()->setVisible(false);
    QVERIFY(!stage.frames.isRunning());
    stage.window.contentItem()->setVisible(true);
    QVERIFY(stage.frames.isRunning());

    stage.window.hide();
    QVERIFY(!stage.frames.isRunning());
    stage.window.show();
    QVERIFY(stage.frames.isRunning());

    // Out of the scene.
    item->setParentItem(nullptr);
    QVERIFY(!stage.frames.isRunning());
    item->setParentItem(stage.window.contentItem());
    QVERIFY(stage.frames.isRunning());
    // Item, parent, window and scene each went away and came back: four stops and four starts make
    // 8 signals. The start inside add came before the spy and is not counted.
    QCOMPARE(animatingChanged.count(), 8);

    // Deleting an item that is still animating must take it off the clock, or the clock would run
    // on for nobody.
    delete item;
    QCOMPARE(stage.frames.subscriberCount(), 0);
    QVERIFY(!stage.frames.isRunning());
}

void ThemeArtworkItemTest::itemsShareOneClock()
{
    Stage stage;
    std::unique_ptr<ThemeArtworkItem> first(stage.add(24));
    std::unique_ptr<ThemeArtworkItem> second(stage.add(4));
    std::unique_ptr<ThemeArtworkItem> still(stage.add(16));
    QCOMPARE(stage.frames.subscriberCount(), 2);

    first->setAnimate(false);
    // One subscriber is left, which keeps the clock going; the still item does not hold it up once
    // second is gone.
    QVERIFY(stage.frames.isRunning());
    second.reset();
    QCOMPARE(stage.frames.subscriberCount(), 0);
    QVERIFY(!stage.frames.isRunning());
}

void ThemeArtworkItemTest::ticksAtMostThirtyTimesASecond()
{
    Stage stage;
    std::unique_ptr<ThemeArtworkItem> item(stage.add(24));
    QSignalSpy ticks(&stage.frames, &FrameClock::tick);
    stage.clock.advance(3000);
    // Three seconds at thirty ticks are 90 at most; the floor of 85 catches a clock that runs
    // slow.
    QVERIFY2(ticks.count() <= 90 && ticks.count() >= 85, qPrintable(QString::number(ticks.count())));

    item->setAnimate(false);
    ticks.clear();
    stage.clock.advance(3000);
    QCOMPARE(ticks.count(), 0);
}

void ThemeArtworkItemTest::ticksAdvanceTheFrameTime()
{
    Stage stage;
    std::unique_ptr<ThemeArtworkItem> item(stage.add(24));
    const double start = Clock::secondsSinceReferenceDate(stage.clock.now());
    // Manual time has not moved since the item was added, so its frame time is the clock's present
    // time; one interval later it has moved by that interval.
    QCOMPARE(paintOnce(*item), start);
    stage.clock.advance(FrameClock::intervalMs);
    QCOMPARE(paintOnce(*item), start + FrameClock::intervalMs / 1000.0);
}

// A slow style alone wakes the clock only as often as it needs; beside a
// design that needs every tick, it still takes only its own frames.
void ThemeArtworkItemTest::clockKeepsThePaceOfItsMostDemandingItem()
{
    SlowLiveRenderer live;
    LiveArtworkRenderer::install(&live);
    Stage stage;
    std::unique_ptr<ThemeArtworkItem> slow(stage.add(67));
    QVERIFY(slow->isAnimating());
    QSignalSpy ticks(&stage.frames, &FrameClock::tick);
    QSet<double> slowFrames;
    // The slow item keeps its frame time through ticks it does not take, and a set holds a
    // repeated time once, so the size counts its own frames. The item is the context object, so
    // the connection ends with it.
    connect(&stage.frames, &FrameClock::tick, slow.get(), [&] { slowFrames.insert(slow->frameTime()); });
    stage.clock.advance(3000);
    const int aloneTicks = int(ticks.count());

    std::unique_ptr<ThemeArtworkItem> fast(stage.add(24));
    QVERIFY(fast->isAnimating());
    ticks.clear();
    slowFrames.clear();
    stage.clock.advance(3000);
    const int sharedTicks = int(ticks.count());
    const int sharedSlowFrames = int(slowFrames.size());

    // The pace follows the items: the fast one gone, the slow one's again.
    fast.reset();
    ticks.clear();
    stage.clock.advance(3000);
    const int afterTicks = int(ticks.count());
    // 20 ms would make 150 ticks in 3000 ms, more than the clock gives. The field changes without
    // a signal, so animate is switched off and on to have the item subscribe afresh.
    live.interval = 20;
    slow->setAnimate(false);
    slow->setAnimate(true);
    ticks.clear();
    stage.clock.advance(3000);
    const int fastestTicks = int(ticks.count());
    slow.reset();
    LiveArtworkRenderer::install(nullptr);

    // The counts are judged after the renderer is uninstalled, since a failing QVERIFY2 returns at
    // once and would skip that. Alone, 3000 ms at 100 ms a frame are 30 ticks at most.
    QVERIFY2(aloneTicks >= 28 && aloneTicks <= 30, qPrintable(QString::number(aloneTicks)));
    QVERIFY2(sharedTicks >= 85 && sharedTicks <= 90, qPrintable(QString::number(sharedTicks)));
    // May reach 31: a tick meant for the fast item can first record the time the slow one already
    // held, and 30 frames of its own follow.
    QVERIFY2(sharedSlowFrames >= 27 && sharedSlowFrames <= 31, qPrintable(QString::number(sharedSlowFrames)));
    QVERIFY2(afterTicks >= 28 && afterTicks <= 30, qPrintable(QString::number(afterTicks)));
    // Never more than the clock's most.
    QVERIFY2(fastestTicks >= 85 && fastestTicks <= 90, qPrintable(QString::number(fastestTicks)));
}

void ThemeArtworkItemTest::stillDesignKeepsItsFirstFrameTime()
{
    Stage stage;
    // Barcode is still but reads the time: it keeps its first frame's.
    std::unique_ptr<ThemeArtworkItem> item(stage.add(23));
    const double first = paintOnce(*item);
    QCOMPARE(first, Clock::secondsSinceReferenceDate(stage.clock.now()));
    stage.clock.advance(5000);
    QCOMPARE(paintOnce(*item), first);
    QVERIFY(!stage.frames.isRunning());

    // With motion off it draws at time 0.
    Appearance appearance = item->appearance();
    appearance.motion = false;
    item->setAppearance(appearance);
    // The time kept from the earlier frames gives way to 0 once motion is off.
    QCOMPARE(paintOnce(*item), 0.0);
}

void ThemeArtworkItemTest::liveDesignsAnimateOnlyWithARenderer()
{
    Stage stage;
    std::unique_ptr<ThemeArtworkItem> withoutRenderer(stage.add(57));
    QVERIFY(!withoutRenderer->isAnimating());

    AnimatedLiveRenderer live;
    LiveArtworkRenderer::install(&live);
    std::unique_ptr<ThemeArtworkItem> withRenderer(stage.add(57));
    // Kept in variables so that the renderer is uninstalled before a failing check can return;
    // otherwise a pointer to a local object that is gone would stay installed.
    const bool animating = withRenderer->isAnimating();
    withRenderer->setAnimate(false);
    const bool animatingWhenNotAllowed = withRenderer->isAnimating();
    LiveArtworkRenderer::install(nullptr);

    QVERIFY(animating);
    QVERIFY(!animatingWhenNotAllowed);
}

void ThemeArtworkItemTest::notchSizeIsKeptAsDrawn_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("kept");
    QTest::newRow("not a number") << qQNaN() << 0.0;
    // Infinity counts as no size and becomes 0, while a finite size that is too large is cut to
    // the maximum.
    QTest::newRow("infinite") << qInf() << 0.0;
    QTest::newRow("negative") << -20.0 << 0.0;
    QTest::newRow("outsized") << 1e12 << ThemeArtwork::maximumDurevExtent;
    QTest::newRow("ordinary") << 220.5 << 220.5;
}

// As a binding sets them: the odd value is kept as drawn, once; setting it
// again is no change and no repaint.
void ThemeArtworkItemTest::notchSizeIsKeptAsDrawn()
{
    QFETCH(double, value);
    QFETCH(double, kept);
    for (const char* property : {"durevWidth", "durevHeight"}) {
        ThemeArtworkItem item;
        const QMetaProperty meta = item.metaObject()->property(item.metaObject()->indexOfProperty(property));
        QSignalSpy changed(&item, meta.notifySignal());
        QVERIFY(item.setProperty(property, value));
        QVERIFY(item.setProperty(property, value));
        QCOMPARE(item.property(property).toDouble(), kept);
        // With NaN this needs the setter to compare what it would keep, as NaN is unequal to
        // itself. The rows kept as 0 also need an item that does not start at 0, or no signal
        // would come.
        QCOMPARE(changed.count(), 1);
    }
}

void ThemeArtworkItemTest::declaredInQml()
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData(R"(
        import Zorvane.Artwork
        ThemeArtworkItem {
            themeID: 35
            durevWidth: 220
            durevHeight: 38
            showHardware: true
            lampRenderPart: ThemeArtworkItem.LampCordOnly
            appearance: ({ themeID: 35, enabled: true, scale: 1.2, reach: 1, intensity: 0.5,
                           motion: true, accent: 3, autoAdapt: true })
        }
    )",
                      QUrl());
    // create gives null when the text does not load; errorString then says why.
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    auto* item = qobject_cast<ThemeArtworkItem*>(object.get());
    QVERIFY(item);
    QCOMPARE(item->options().theme.id, 35);
    QCOMPARE(item->options().theme.name, QStringLiteral("Neon Outline"));
    QCOMPARE(item->options().durevWidth, 220.0);
    QCOMPARE(item->options().lampRenderPart, LampRenderPart::CordOnly);
    QCOMPARE(item->appearance().scale, 1.2);
    QCOMPARE(item->appearance().accent, 3);

    // A record that does not decode draws with the design's defaults.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("appearance not usable"));
    // The expected warning has to be announced before this line sets it off. One bad field drops
    // the record whole, and the declared appearance does not stay either.
    item->setProperty("appearance", QJsonObject{{QStringLiteral("scale"), QStringLiteral("big")}});
    QCOMPARE(item->appearance(), Appearance::preferred(35));
}

void ThemeArtworkItemTest::paintsInTheScene()
{
    Stage stage;
    stage.window.setColor(Qt::white);
    std::unique_ptr<ThemeArtworkItem> item(stage.add(16, false));
    item->setShowHardware(true);
    QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
    const QImage frame = stage.window.grabWindow();
    QVERIFY(!frame.isNull());
    const qreal dpr = frame.devicePixelRatio();
    // The notch and its lens at the top centre, the canopy beside it,
    // nothing far below.
    QCOMPARE(frame.pixelColor(int(200 * dpr), int(20 * dpr)), QColor(Qt::black));
    // The grab is in device pixels, so positions are scaled: at 2x the lens at (200, 10) is read
    // at (400, 20).
    QCOMPARE(frame.pixelColor(int(200 * dpr), int(10 * dpr)), QColor(31, 31, 31));
    QVERIFY(frame.pixelColor(int(85 * dpr), int(32 * dpr)).lightness() < 200);
    // White is the window's own colour, so the item must have left this spot unpainted.
    QCOMPARE(frame.pixelColor(int(200 * dpr), int(100 * dpr)), QColor(Qt::white));
}

QTEST_MAIN(ThemeArtworkItemTest)
#include "ThemeArtworkItemTest.moc"
