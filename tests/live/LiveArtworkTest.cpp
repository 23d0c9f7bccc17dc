/*
 * Checks how a LiveArtwork turns machine figures, captured sound, lamp and focus state and a clock
 * into the frames of the live styles. A Fixture wires it to memory-backed sources and a hand-moved
 * clock; a test changes a source, advances the clock if age matters, then asks the renderer what
 * it would gather, animate, cover or redraw. Some tests read back drawn pixels and compare them
 * with the rectangle the renderer named. Others put artwork items in a window, which find the
 * renderer through LiveArtworkRenderer::install: it is installed before the items are made and
 * taken out after they are deleted.
 */
#include "CompositionArtworkItem.h"
#include "FrameClock.h"
#include "LiveArtwork.h"
#include "LiveState.h"
#include "ScriptedSound.h"
#include "SystemAudio.h"
#include "ThemeArtworkItem.h"
#include "Tones.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <array>
#include <cmath>
#include <memory>

namespace {

using Script = ScriptedAudioCapture::Script;

// Hands back whatever the test last wrote to value. Left unset it is an empty optional, so tests
// that do not care about the battery run with no snapshot at all. Writing the field sends no
// signal; the new value is seen when the renderer next asks.
class TestCharging : public ChargingSnapshotSource {
public:
    std::optional<ChargingSnapshot> value;
    std::optional<ChargingSnapshot> snapshot() const override { return value; }
};

// Progress is set by plain assignment, which tells nobody: a test that expects a view to react
// must emit changed() itself. start() does no work but count, so a test can tell one start from a
// repeated one.
class TestReminders : public ReminderProgressSource {
public:
    ReminderProgress value;
    int starts = 0;
    ReminderProgress progress() const override { return value; }
    void start() override { ++starts; }
};

// The display that options() binds a view to. Tests pass the same string to the lamp and music
// preview calls, since that state is kept per display and another key would not reach the view.
const QString display = QStringLiteral("display-1");

// Members are built in this order and destroyed in reverse, and the order matters: state refers to
// the four sources above it, script and audio are references into sound, and live refers to nearly
// everything. Moving live further up would hand it objects not yet constructed.
struct Fixture {
    MemoryDefaults defaults;
    ManualClock clock;
    MemoryPowerSource power;
    MemoryMetricSource metrics;
    LiveState state{defaults, clock, power, metrics, false};
    ScriptedSound sound{clock};
    std::shared_ptr<Script>& script = sound.script;
    SystemAudio& audio = sound.audio;
    TestCharging charging;
    TestReminders reminders;
    LiveArtwork live{state, audio, clock, &charging, &reminders};

    bool connectAudio() { return sound.connect(); }

    // Plays one block of a 1 kHz tone (0: silence); true once its levels arrived.
    bool hear(double amplitude) { return sound.hear(Tones::sine(2048, 1000, amplitude)); }
    // A second at this load and traffic, sampled as the live clock does.
    void second(double load, quint64 down, quint64 up)
    {
        // The clock moves before the counters are read, so this sample lies 1000 ms after the last
        // one and the differences are per-second rates.
        clock.advance(1000);
        // The counters are running totals, so the load is added to them: 0.3 adds 300 active and
        // 700 idle ticks, and the difference between two samples gives back 0.3. Both cpu and
        // network are dereferenced here, so a test must set them before its first call.
        metrics.cpu = CPUTicks{metrics.cpu->active + quint64(load * 1000), metrics.cpu->idle + quint64((1 - load) * 1000)};
        metrics.network = NetworkBytes{metrics.network->down + down, metrics.network->up + up};
        state.tick(clock.now());
        state.refreshMetrics(clock.now());
    }

    // Options of a moving view on the test display, with the design's preferred appearance. The
    // result of Theme::find is dereferenced unchecked, so id must be a known design. Tests get a
    // copy and change the single option they are about.
    static ThemeArtworkOptions options(int id)
    {
        ThemeArtworkOptions o;
        o.theme = *Theme::find(id);
        o.appearance = Appearance::preferred(id);
        o.animate = true;
        o.displayID = display;
        return o;
    }
    // The clock as seconds since the reference date, the form gather() and draw() take.
    // LiveState's calls take clock.now(), a QDateTime, instead; both read the same manual clock
    // and so agree.
    double now() const { return clock.nowSinceReferenceDate(); }
};

} // namespace

// Qt Test runs the private slots in this order and, where a slot has a partner ending in _data,
// once for each row that partner adds. Each test builds its own Fixture, so no state or clock time
// carries over between rows.
class LiveArtworkTest : public QObject {
    Q_OBJECT
private slots:
    void pauseRule_data();
    void pauseRule();
    void audioInputs_data();
    void audioInputs();
    void taskProgress_data();
    void taskProgress();
    void showcaseReplacesTheMachinesData();
    void stillViewHoldsTimeAtZero();
    void networkTransition();
    void lampRevealAndPull();
    void releasedCordSpringsBack();
    void changesAreCoalescedPerTurn();
    void stillLiveStyleStaysOffTheFrameClock();
    void audioFollowsVisibleMusicStyles();
    void remindersStartWhenTheRingIsShown();
    void figuresFollowTheStylesOnScreen_data();
    void figuresFollowTheStylesOnScreen();
    void drawingUsesTheGatheredInputs();
    void extentHoldsEveryFrame_data();
    void extentHoldsEveryFrame();
    void lampWindowHoldsEveryPose_data();
    void lampWindowHoldsEveryPose();
    void frameChangeHoldsWhatMoves_data();
    void frameChangeHoldsWhatMoves();
    void frameRateFollowsTheMotion_data();
    void frameRateFollowsTheMotion();
    void stillStateFollowsWhatIsShown_data();
    void stillStateFollowsWhatIsShown();
    void movingStateLeavesOutTheFrameTime_data();
    void movingStateLeavesOutTheFrameTime();
    void stillViewRedrawsOnlyForWhatItShows();
    void musicMovesOnlyWhileItHearsSound();
    void musicStylesDrawOneFramePerBlock_data();
    void musicStylesDrawOneFramePerBlock();
};

// The condition strings are a small vocabulary that pauseRule() matches by text. An empty or
// misspelt one matches nothing and leaves the default fixture, so a new condition needs its branch
// there as well as its row here.
void LiveArtworkTest::pauseRule_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("animates");
    QTest::newRow("rain runs") << 72 << "" << true;
    QTest::newRow("not animated") << 72 << "still" << false;
    QTest::newRow("motion off") << 72 << "no motion" << false;
    QTest::newRow("reduce motion") << 72 << "reduce motion" << false;
    QTest::newRow("music without audio") << 57 << "" << false;
    QTest::newRow("music, audio connected and silent") << 57 << "audio" << false;
    QTest::newRow("music hearing sound") << 57 << "sound" << true;
    QTest::newRow("music, sound gone stale") << 64 << "stale sound" << false;
    QTest::newRow("music in the showcase") << 63 << "showcase" << true;
    QTest::newRow("music during its intro") << 58 << "intro" << true;
    QTest::newRow("music during another's intro") << 59 << "intro" << false;
    QTest::newRow("focus ring") << 61 << "audio" << false;
    QTest::newRow("memory ring") << 66 << "" << false;
    QTest::newRow("reminders ring") << 68 << "" << false;
    QTest::newRow("ripple without a pulse") << 70 << "" << false;
    QTest::newRow("ripple with a pulse") << 70 << "pulse" << true;
    QTest::newRow("battery not charging") << 60 << "" << false;
    QTest::newRow("battery charged") << 60 << "charged" << false;
    QTest::newRow("battery charging") << 60 << "charging" << true;
    QTest::newRow("comet") << 71 << "" << true;
    QTest::newRow("lamp, pointer away") << 62 << "" << false;
    QTest::newRow("lamp, pointer near") << 62 << "lamp near" << true;
    QTest::newRow("lamp, cord forced") << 62 << "cord" << true;
}

// Applies the row's one condition to a default moving view and asks animates() directly, with no
// window or frame clock involved. The answer comes from the options and the state at the clock's
// present time.
void LiveArtworkTest::pauseRule()
{
    QFETCH(int, id);
    QFETCH(QString, condition);
    QFETCH(bool, animates);
    Fixture f;
    ThemeArtworkOptions o = Fixture::options(id);
    if (condition == "still")
        o.animate = false;
    if (condition == "no motion")
        o.appearance.motion = false;
    if (condition == "reduce motion")
        o.reduceMotion = true;
    // The suffix match takes in both "sound" and "stale sound", while "audio" connects without a
    // block being heard. That separates a silent connection, which must not animate, from one with
    // levels.
    if (condition == "audio" || condition.endsWith("sound"))
        QVERIFY(f.connectAudio());
    if (condition.endsWith("sound"))
        QVERIFY(f.hear(0.5));
    // Sound counts as live for less than 500 ms, the limit audioInputs() pins down, so 600 ms
    // makes the block just heard too old.
    if (condition == "stale sound")
        f.clock.advance(600);
    if (condition == "showcase")
        o.liveShowcase = true;
    // The intro is started for design 58 whatever the row's id is. The row with 59 therefore shows
    // that an intro moves the design it belongs to and leaves another music style on the same
    // display still.
    if (condition == "intro")
        f.state.previewMusic(display, 58, f.clock.now());
    if (condition == "pulse")
        f.state.triggerNotificationRipple(f.clock.now());
    if (condition == "charged")
        f.charging.value = ChargingSnapshot{100, ChargingSnapshot::State::Charged};
    if (condition == "charging")
        f.charging.value = ChargingSnapshot{40, ChargingSnapshot::State::Charging};
    if (condition == "lamp near")
        f.state.setLampNearby(true, display, f.clock.now());
    if (condition == "cord")
        o.forceLampCordVisible = true;
    QCOMPARE(f.live.animates(o), animates);
}

// The rows sit on both sides of the limit: levels 499 ms old still count, and at exactly 500 ms
// they no longer do.
void LiveArtworkTest::audioInputs_data()
{
    QTest::addColumn<qint64>("age");
    QTest::addColumn<bool>("live");
    QTest::newRow("fresh") << qint64(100) << true;
    QTest::newRow("just under half a second") << qint64(499) << true;
    QTest::newRow("half a second is stale") << qint64(500) << false;
}

// Ages one captured block by the row's time and looks at what gather() passes on. Waiting for the
// block uses real time, but the manual clock stands still meanwhile, so the age is exactly the
// amount advanced.
void LiveArtworkTest::audioInputs()
{
    QFETCH(qint64, age);
    QFETCH(bool, live);
    Fixture f;
    QVERIFY(f.connectAudio());
    // 2048 mono samples at 48000 a second, about 43 ms, all at 0.5. The levels come in through the
    // event loop, so the test has to wait for them before it ages them.
    f.script->push(AudioFormat{48000, 1, true}, {std::vector<float>(2048, 0.5f)});
    QVERIFY(QTest::qWaitFor([&] { return f.audio.left() > 0; }));
    f.clock.advance(age);
    LiveArtwork::Frame frame;
    f.live.gather(Fixture::options(57), f.now(), frame);
    // There are 24 bands in the stale case too: old sound turns the values to zero and does not
    // shorten the list, so drawing code can count on its size.
    QCOMPARE(frame.inputs.bands.size(), size_t(24));
    QCOMPARE(frame.inputs.left > 0, live);
    if (!live)
        QVERIFY(std::all_of(frame.inputs.bands.begin(), frame.inputs.bands.end(), [](double v) { return v == 0; }));
}

// Progress is the completed share of all reminders: 1 done and 3 left gives 1 / (1 + 3) = 0.25.
// With none at all the share would be 0 / 0, and the first row fixes it at 0 and not finished, so
// an empty day does not look like a completed one.
void LiveArtworkTest::taskProgress_data()
{
    QTest::addColumn<int>("completed");
    QTest::addColumn<int>("remaining");
    QTest::addColumn<double>("progress");
    QTest::addColumn<bool>("finished");
    QTest::newRow("nothing due") << 0 << 0 << 0.0 << false;
    QTest::newRow("all done") << 3 << 0 << 1.0 << true;
    QTest::newRow("one of four") << 1 << 3 << 0.25 << false;
}

void LiveArtworkTest::taskProgress()
{
    QFETCH(int, completed);
    QFETCH(int, remaining);
    QFETCH(double, progress);
    QFETCH(bool, finished);
    Fixture f;
    f.reminders.value = {completed, remaining};
    LiveArtwork::Frame frame;
    f.live.gather(Fixture::options(68), f.now(), frame);
    QCOMPARE(frame.inputs.taskProgress, progress);
    QCOMPARE(frame.inputs.taskFinished, finished);
}

// liveShowcase is not set here: a still view with an empty display ID has to become a showcase by
// itself. Its figures are then fixed demonstration values, compared exactly, whatever the machine
// reports. The battery is the exception and still comes from the charging source, 55 percent as
// 0.55.
void LiveArtworkTest::showcaseReplacesTheMachinesData()
{
    Fixture f;
    f.charging.value = ChargingSnapshot{55, ChargingSnapshot::State::PluggedIn};
    ThemeArtworkOptions o = Fixture::options(69);
    o.animate = false;
    o.displayID.clear();  // a still preview bound to no display
    LiveArtwork::Frame frame;
    f.live.gather(o, f.now(), frame);
    QVERIFY(frame.showcase);
    QCOMPARE(frame.inputs.memory, std::optional<double>(0.68));
    QCOMPARE(frame.inputs.cpu, std::optional<double>(0.42));
    QCOMPARE(frame.inputs.networkDown, 1'800'000.0);
    QCOMPARE(frame.inputs.networkDownHistory.size(), size_t(12));
    QCOMPARE(frame.inputs.notificationAge, std::optional<double>(0.35));
    QCOMPARE(frame.inputs.lampReveal, 1.0);
    // The battery stays the real one, and is not charging.
    QCOMPARE(frame.inputs.battery, std::optional<double>(0.55));
    QVERIFY(!frame.inputs.charging);
    // Demonstration bands pass the listening rule.
    QVERIFY(LiveDrawing::isListening(frame.inputs.bands, frame.inputs.left, frame.inputs.right));
}

// A view that may not move gets time 0 however far ahead the asked time is, so its picture does
// not depend on when it is drawn. The same options with reduceMotion off pass the asked time
// through unchanged.
void LiveArtworkTest::stillViewHoldsTimeAtZero()
{
    Fixture f;
    ThemeArtworkOptions o = Fixture::options(72);
    o.reduceMotion = true;
    LiveArtwork::Frame frame;
    f.live.gather(o, f.now() + 12.5, frame);
    QCOMPARE(frame.inputs.time, 0.0);
    // The frame's own date is still taken from the clock, not from the asked time 12.5 seconds
    // ahead and not from the zeroed one.
    QCOMPARE(frame.now, f.clock.now());
    o.reduceMotion = false;
    f.live.gather(o, f.now() + 12.5, frame);
    QCOMPARE(frame.inputs.time, f.now() + 12.5);
}

// Traffic needs two readings: the first gives the counters a base, the second, a second later,
// gives the rate and starts the transition. From that sample the transition stands at one half
// after 0.4 s and is full and held at 1 by 0.9 s.
void LiveArtworkTest::networkTransition()
{
    Fixture f;
    f.metrics.network = NetworkBytes{0, 0};
    f.state.refreshMetrics(f.clock.now());
    f.clock.advance(1000);
    f.metrics.network = NetworkBytes{4000, 1000};
    f.state.refreshMetrics(f.clock.now());
    LiveArtwork::Frame frame;
    f.live.gather(Fixture::options(69), f.now() + 0.4, frame);
    // A tolerance is used because the elapsed time is the difference of two large second counts,
    // which loses some of the last digits.
    QVERIFY(qAbs(frame.inputs.networkTransition - 0.5) < 1e-6);
    f.live.gather(Fixture::options(69), f.now() + 0.9, frame);
    QCOMPARE(frame.inputs.networkTransition, 1.0);
}

// Follows the cord from hidden, 0 before any pointer is near, to fully shown. The state is set
// under "panel" and not under the display, so the second gather finds it only through
// lampInteractionID.
void LiveArtworkTest::lampRevealAndPull()
{
    Fixture f;
    ThemeArtworkOptions o = Fixture::options(62);
    LiveArtwork::Frame frame;
    f.live.gather(o, f.now(), frame);
    QCOMPARE(frame.inputs.lampReveal, 0.0);
    // The lamp key is the interaction ID when there is one.
    f.state.setLampNearby(true, QStringLiteral("panel"), f.clock.now());
    f.state.setLampPull(20, QStringLiteral("panel"));
    o.lampInteractionID = QStringLiteral("panel");
    // Two seconds on, the reveal has settled but may still be a trace off its rest, so it is
    // checked to within 0.01. The pull is held, not released, and comes through as exactly 20.
    f.live.gather(o, f.now() + 2, frame);
    QVERIFY(qAbs(frame.inputs.lampReveal - 1) < 0.01);
    QCOMPARE(frame.inputs.lampPull, 20.0);
}

// Samples the swing at chosen moments after the release: still 30 at the start, between 30 and 0
// after 0.1 s, past the rest and negative after 0.3 s, home after 3 s. A pull that merely faded to
// zero would fail the third of these.
void LiveArtworkTest::releasedCordSpringsBack()
{
    Fixture f;
    ThemeArtworkOptions o = Fixture::options(62);
    f.state.setLampNearby(true, display, f.clock.now());
    f.state.setLampPull(30, display);
    f.state.setLampPull(0, display);
    // setLampPull() is given no time, and the clock has not moved since the pull was set to 0, so
    // this is the moment of the release from which the later times are counted.
    const double released = f.now();
    // With motion the cord springs back, past the rest and home.
    QCOMPARE(f.live.displayedLampPull(o, f.clock.now()), 30.0);
    const double soon = f.live.displayedLampPull(o, Clock::fromSecondsSinceReferenceDate(released + 0.1));
    QVERIFY(soon > 0 && soon < 30);
    QVERIFY(f.live.displayedLampPull(o, Clock::fromSecondsSinceReferenceDate(released + 0.3)) < 0);
    // Comparing with 0.0 leaves no room for a small remainder, so the swing must end at exactly
    // zero and not just become tiny.
    QCOMPARE(f.live.displayedLampPull(o, Clock::fromSecondsSinceReferenceDate(released + 3)), 0.0);
    // Without motion it is at rest at once.
    o.appearance.motion = false;
    QCOMPARE(f.live.displayedLampPull(o, Clock::fromSecondsSinceReferenceDate(released + 0.1)), 0.0);
}

// Two publications in one turn of the event loop must reach the views as one changed signal, or
// each live second would make them look at their state twice.
void LiveArtworkTest::changesAreCoalescedPerTurn()
{
    Fixture f;
    QSignalSpy changed(&f.live, &LiveArtworkRenderer::changed);
    // One tick of the live clock publishes the time and the metrics.
    f.state.tick(f.clock.now());
    f.state.refreshMetrics(f.clock.now());
    // Nothing may be sent from inside the state's own calls. The signal comes once control is back
    // in the event loop, when both updates are complete.
    QCOMPARE(changed.count(), 0);
    QVERIFY(changed.wait(1000));
    // Runs what is still queued, so that a second signal from the same turn would be counted by
    // the check below.
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 1);
}

// A live style that has nothing moving must not keep the frame clock awake. The memory ring never
// asks for it, and the ripple gives it up once its pulse is over, which the final isRunning()
// check confirms for both items together.
void LiveArtworkTest::stillLiveStyleStaysOffTheFrameClock()
{
    Fixture f;
    // The items are given no renderer of their own; they use the installed one. It is uninstalled
    // at the end because f.live goes away with this function.
    LiveArtworkRenderer::install(&f.live);
    FrameClock frames(f.clock);
    QQuickWindow window;
    window.resize(400, 120);
    window.show();
    // Makes an animated item that shares the test's frame clock. The window's content item is its
    // parent, and the item keeps a pointer to frames, so it must not outlive that clock.
    const auto add = [&](int id) {
        auto* item = new ThemeArtworkItem(window.contentItem());
        item->setFrameClock(&frames);
        item->setSize(QSizeF(400, 120));
        item->setThemeID(id);
        item->setAppearance(Appearance::preferred(id));
        item->setDisplayID(display);
        item->setAnimate(true);
        return item;
    };
    ThemeArtworkItem* memory = add(66);
    QVERIFY(!memory->isAnimating());
    QVERIFY(!frames.isRunning());
    // A ripple animates while its pulse lasts, and stops with the next change after it.
    ThemeArtworkItem* ripple = add(70);
    QVERIFY(!ripple->isAnimating());
    f.state.triggerNotificationRipple(f.clock.now());
    QVERIFY(QTest::qWaitFor([&] { return ripple->isAnimating(); }));
    // The pulse has run out 2.1 seconds after its trigger on the manual clock. The wait that
    // follows leaves the event loop time to bring the item that news.
    f.clock.advance(2100);
    QVERIFY(QTest::qWaitFor([&] { return !ripple->isAnimating(); }));
    QVERIFY(!frames.isRunning());
    delete ripple;
    delete memory;
    LiveArtworkRenderer::install(nullptr);
}

// Capture is held for as long as at least one view shows a moving music style, and is let go with
// the last one. setShown() replaces the whole list of what its view shows, so an empty list means
// the view shows nothing.
void LiveArtworkTest::audioFollowsVisibleMusicStyles()
{
    Fixture f;
    QObject view;
    QObject other;
    // Nothing is captured before the user connects system audio.
    f.live.setShown(&view, {Fixture::options(57)});
    // The event loop is turned twice so that a capture start put off to a later turn would have
    // happened before the check that there is none. The same is done for the still preview at the
    // end.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QVERIFY(!f.audio.starting() && !f.audio.active());
    QVERIFY(f.connectAudio());
    QVERIFY(QTest::qWaitFor([&] { return f.live.holdsAudio(); }));
    // A second view, then the first going away, keeps it.
    f.live.setShown(&other, {Fixture::options(64)});
    // The views overlap: the second is added before the first is removed. The hold must therefore
    // be kept per view, not dropped as soon as any one of them stops showing music.
    f.live.setShown(&view, {});
    QCoreApplication::processEvents();
    QVERIFY(f.audio.active());
    // The last one going stops it.
    f.live.setShown(&other, {});
    QVERIFY(QTest::qWaitFor([&] { return !f.audio.active(); }));
    QVERIFY(!f.live.holdsAudio());

    // Connected once, capture comes back with the next music style shown.
    f.live.setShown(&view, {Fixture::options(58)});
    // This time no connectAudio() is called: showing the style asks for the capture by itself, and
    // the script answers the request.
    f.script->answerOpen();
    QVERIFY(QTest::qWaitFor([&] { return f.audio.active(); }));
    f.live.setShown(&view, {});
    QVERIFY(QTest::qWaitFor([&] { return !f.audio.active(); }));

    // A still preview does not read the audio.
    ThemeArtworkOptions still = Fixture::options(57);
    still.animate = false;
    f.live.setShown(&view, {still});
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QVERIFY(!f.audio.starting() && !f.audio.active());
}

// The reminders source is started by setShown() itself, at once and without the event loop, when
// the ring first appears. Keeping the ring on screen while another design leaves does not start it
// again.
void LiveArtworkTest::remindersStartWhenTheRingIsShown()
{
    Fixture f;
    QObject view;
    f.live.setShown(&view, {Fixture::options(66)});
    QCOMPARE(f.reminders.starts, 0);
    f.live.setShown(&view, {Fixture::options(66), Fixture::options(68)});
    QCOMPARE(f.reminders.starts, 1);
    f.live.setShown(&view, {Fixture::options(68)});
    QCOMPARE(f.reminders.starts, 1);
    // A preview bound to no display has no store to start.
    ThemeArtworkOptions preview = Fixture::options(68);
    preview.displayID.clear();
    QObject other;
    f.live.setShown(&other, {preview});
    QCOMPARE(f.reminders.starts, 1);
}

// A design is given by its number, and a minus sign marks it as a showcase, so -66 is the memory
// ring drawing made-up figures. The expected value is a set of bits, the union of what both views
// need.
void LiveArtworkTest::figuresFollowTheStylesOnScreen_data()
{
    QTest::addColumn<QList<int>>("first");   // the designs one view shows; negative: as a showcase
    QTest::addColumn<QList<int>>("second");  // and another view
    QTest::addColumn<int>("figures");
    // Each figure is a bit of its own, so two of them combine with | and 0 stands for no figure
    // read.
    const int memory = LiveState::MemoryFigure, processor = LiveState::ProcessorFigure,
              network = LiveState::NetworkFigure;
    QTest::newRow("a silhouette") << QList{5} << QList<int>{} << 0;
    QTest::newRow("styles that read no figure") << QList{57, 60, 61, 62, 68, 70, 71, 72} << QList<int>{} << 0;
    QTest::newRow("the memory ring") << QList{5, 66} << QList<int>{} << memory;
    QTest::newRow("the heartbeat and the currents") << QList{67} << QList{69} << (processor | network);
    QTest::newRow("a showcase draws its own figures") << QList{-66, -67, -69} << QList<int>{} << 0;
    QTest::newRow("a showcase beside the real ring") << QList{-66} << QList{66} << memory;
}

// Only the figures a style on screen draws are sampled.
void LiveArtworkTest::figuresFollowTheStylesOnScreen()
{
    QFETCH(QList<int>, first);
    QFETCH(QList<int>, second);
    QFETCH(int, figures);
    // Turns the signed numbers into options: -66 gives design 66 with liveShowcase on, 66 the same
    // design with it off.
    const auto designs = [](const QList<int>& ids) {
        std::vector<ThemeArtworkOptions> out;
        for (int id : ids) {
            ThemeArtworkOptions o = Fixture::options(std::abs(id));
            o.liveShowcase = id < 0;
            out.push_back(o);
        }
        return out;
    };
    Fixture f;
    QObject view;
    QObject other;
    f.live.setShown(&view, designs(first));
    f.live.setShown(&other, designs(second));
    // Read right after setShown(), so the set of figures is updated at once. In the mixed row the
    // showcase adds nothing and the real ring alone accounts for the memory bit.
    QCOMPARE(f.state.figuresRead(), figures);
    // Views that go take their figures with them.
    f.live.setShown(&view, {});
    f.live.setShown(&other, {});
    QCOMPARE(f.state.figuresRead(), 0);
    f.live.setShown(&other, {Fixture::options(66)});
    {
        // A second renderer on the same state, made without battery and reminder sources. While it
        // lives its processor figure is added to the first one's memory figure; destroying it must
        // withdraw its own share and leave the other's, even though its view was never cleared.
        LiveArtwork gone(f.state, f.audio, f.clock);
        gone.setShown(&view, {Fixture::options(67)});
        QCOMPARE(f.state.figuresRead(), LiveState::MemoryFigure | LiveState::ProcessorFigure);
    }
    QCOMPARE(f.state.figuresRead(), int(LiveState::MemoryFigure));
}

// What a style draws follows the frame gathered for it: the sound captured
// and the frame's time.
void LiveArtworkTest::drawingUsesTheGatheredInputs()
{
    Fixture f;
    const QSize canvas(511, 232);
    // Goes the whole way through the renderer, which gathers the inputs for this time and then
    // paints them, unlike the extent test, which makes up its inputs. The canvas starts
    // transparent, so any pixel with alpha was painted by the style.
    const auto draw = [&](int id, double time) {
        ThemeArtworkOptions o = Fixture::options(id);
        o.durevWidth = 185;
        o.durevHeight = 32;
        QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        f.live.draw(painter, QSizeF(canvas), time, o);
        return image;
    };
    const auto anythingDrawn = [](const QImage& image) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) > 0)
                    return true;
            }
        }
        return false;
    };

    QVERIFY(f.connectAudio());
    // Without sound the equalizer leaves the canvas empty. This has to be checked before the tone
    // is pushed, since afterwards the bars would show the levels of that block.
    QVERIFY(!anythingDrawn(draw(57, f.now())));  // silence
    f.script->push(AudioFormat{48000, 1, true}, {Tones::sine(2048, 1000, 0.8)});
    QVERIFY(QTest::qWaitFor([&] { return f.audio.left() > 0.5; }));
    QVERIFY2(anythingDrawn(draw(57, f.now())), "the equalizer drew no bars for a loud tone");

    // The rain's streaks move with the time it is drawn at.
    QVERIFY(draw(72, f.now()) != draw(72, f.now() + 0.4));
}

// The rows vary what moves or enlarges a shape: scale, reach, a hidden notch and, for rings, the
// comet and the battery rim, the lane. The lane counts from 0, so ringIndex 2 is the third. Every
// row expects an extent smaller than the canvas.
void LiveArtworkTest::extentHoldsEveryFrame_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("reach");
    QTest::addColumn<bool>("hidden");  // the virtual notch hidden
    QTest::addColumn<int>("ringIndex");
    QTest::addColumn<bool>("bounded");  // smaller than the canvas

    for (int id : {57, 58, 59, 63, 64, 65}) {
        const QByteArray name = QByteArray::number(id);
        QTest::newRow(name + ", defaults") << id << 1.0 << 1.0 << false << 0 << true;
        QTest::newRow(name + ", large and far") << id << 1.4 << 1.8 << false << 0 << true;
        QTest::newRow(name + ", small, notch hidden") << id << 0.7 << 0.6 << true << 0 << true;
    }
    for (int id : {67, 69, 70, 72}) {
        const QByteArray name = QByteArray::number(id);
        QTest::newRow(name + ", defaults") << id << 1.0 << 1.0 << false << 0 << true;
        QTest::newRow(name + ", large and far") << id << 1.4 << 1.8 << false << 0 << true;
        QTest::newRow(name + ", notch hidden") << id << 1.0 << 1.0 << true << 0 << true;
    }
    QTest::newRow("comet") << 71 << 1.0 << 1.0 << false << 0 << true;
    QTest::newRow("comet, third lane, large") << 71 << 1.4 << 1.0 << false << 2 << true;
    QTest::newRow("battery rim") << 60 << 1.0 << 1.0 << false << 0 << true;
    QTest::newRow("battery rim, third lane, large") << 60 << 1.4 << 1.0 << false << 2 << true;
    QTest::newRow("battery rim, notch hidden") << 60 << 1.0 << 1.0 << true << 1 << true;
    for (int id : {61, 66, 68}) {
        const QByteArray name = "ring " + QByteArray::number(id);
        QTest::newRow(name + ", defaults") << id << 1.0 << 1.0 << false << 0 << true;
        QTest::newRow(name + ", third lane, large") << id << 1.4 << 1.0 << false << 2 << true;
        QTest::newRow(name + ", small, notch hidden") << id << 0.7 << 1.0 << true << 1 << true;
    }
    QTest::newRow("lamp") << 62 << 1.0 << 1.0 << false << 0 << true;
    QTest::newRow("lamp, large and far") << 62 << 1.4 << 1.8 << false << 0 << true;
    QTest::newRow("lamp, small, notch hidden") << 62 << 0.7 << 0.6 << true << 0 << true;
}

// Whatever the inputs and the moment, a style draws nothing outside its
// extent: a view repainting only that would otherwise leave stale pixels.
void LiveArtworkTest::extentHoldsEveryFrame()
{
    QFETCH(int, id);
    QFETCH(double, scale);
    QFETCH(double, reach);
    QFETCH(bool, hidden);
    QFETCH(int, ringIndex);
    QFETCH(bool, bounded);

    Fixture f;
    const QSize canvas(511, 232);
    ThemeArtworkOptions o = Fixture::options(id);
    o.durevWidth = 185;
    o.durevHeight = 32;
    o.ringIndex = ringIndex;
    o.appearance.scale = scale;
    o.appearance.reach = reach;
    o.appearance.liveGain = 2.5;
    o.appearance.virtualDurev = hidden;
    o.appearance.virtualDurevHidden = hidden;
    o.forceLampCordVisible = true;
    // The extent is asked for once, from the options alone, and has to hold for all 90 frames
    // below whatever their inputs are. The forced cord is set before this call, so the lamp's
    // extent includes it.
    const QRectF extent = f.live.extent(QSizeF(canvas), o);
    // Cutting the extent to the canvas must change nothing, which means it lies wholly inside. The
    // next check makes sure it is not simply the full canvas, which would pass the pixel test
    // without proving anything.
    QCOMPARE(extent.intersected(QRectF(QPointF(), QSizeF(canvas))), extent);
    QCOMPARE(extent != QRectF(QPointF(), QSizeF(canvas)), bounded);
    // Rounds outward to whole pixels: an edge at 10.4 becomes 10 on the left, and one at 20.2
    // becomes 21 on the right. Pixels only partly covered along the border thus count as inside.
    const QRect allowed = extent.toAlignedRect();

    // Everything at full strength: the largest shapes each style draws.
    const std::vector<double> loud(24, 1.0);
    const std::vector<double> history{1e3, 5e6, 2e4, 8e6, 1e5, 6e6, 3e6, 9e6, 4e5, 7e6, 2e6, 1e7};
    QRect drawn;
    // The frames lie 0.137 s apart, from 1000 to about 1012.2 s, while the inputs below run
    // through shorter cycles, so the shapes meet different values at different phases of their
    // motion.
    for (int frame = 0; frame < 90; ++frame) {
        LiveInputs in;
        in.time = 1000 + frame * 0.137;
        in.bands = loud;
        in.left = 1;
        in.right = 1;
        in.battery = 1;
        in.charging = true;
        in.cpu = 1;
        // The memory ring's line is widest when full, narrowest when low.
        in.memory = frame % 3 == 0 ? 0.2 : 1.0;
        in.progress = 1;
        in.taskProgress = 1;
        in.networkDown = 1e7;
        in.networkUp = 1e7;
        in.networkDownHistory = history;
        in.networkUpHistory = history;
        // Steps from 0 to 1 in ninths over ten frames, so both the start and the completed end of
        // the change to a new sample are drawn.
        in.networkTransition = (frame % 10) / 9.0;
        // Thirty steps of 0.07 s take the pulse from its start to an age of 2.03 s, and then it
        // begins again.
        in.notificationAge = (frame % 30) * 0.07;
        in.ringIndex = ringIndex;
        // The cord from hardly shown to the spring's crest, at rest and pulled all the way.
        in.lampReveal = std::array{0.02, 0.5, 1.0, LiveArtwork::lampRevealPeak()}[frame % 4];
        // The pull repeats every three frames and the reveal every four, so any twelve frames in a
        // row go through all twelve pairs of the two.
        in.lampPull = std::array{0.0, 20.0, 34.0}[frame % 3];
        QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // Painted by LiveDrawing directly, without gather(), so the extreme inputs arrive as they
        // are set here.
        LiveDrawing::draw(painter, QSizeF(canvas), id, o.appearance, o.durevWidth, o.durevHeight, false, in);
        painter.end();
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Each painted pixel is joined to the bounding box as a rectangle of one pixel. An
                // empty QRect joined with another gives that other one, so the first pixel needs
                // no special case.
                if (qAlpha(line[x]) > 0)
                    drawn |= QRect(x, y, 1, 1);
            }
        }
    }
    QVERIFY2(!drawn.isEmpty(), "the style drew nothing");
    QVERIFY2(allowed.contains(drawn), qPrintable(QStringLiteral("drawn (%1,%2 %3x%4) outside the extent (%5,%6 %7x%8)")
                                                     .arg(drawn.x()).arg(drawn.y()).arg(drawn.width()).arg(drawn.height())
                                                     .arg(allowed.x()).arg(allowed.y()).arg(allowed.width())
                                                     .arg(allowed.height())));
}

// lit switches the lamp itself on, while opaque sets reduceTransparency on the composition. The
// last two rows take the window to its largest and smallest, with scale and reach moved together.
void LiveArtworkTest::lampWindowHoldsEveryPose_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("reach");
    QTest::addColumn<bool>("lit");
    QTest::addColumn<bool>("opaque");
    QTest::newRow("lit") << 1.0 << 1.0 << true << false;
    QTest::newRow("off") << 1.0 << 1.0 << false << false;
    QTest::newRow("lit, reduce transparency") << 1.0 << 1.0 << true << true;
    QTest::newRow("large and far") << 1.4 << 1.8 << true << false;
    QTest::newRow("small and near") << 0.7 << 0.6 << true << false;
}

// The artwork's window covers what the lamp over a silhouette can reach,
// which is far less than its frame; every frame of the cord coming down with
// its spring, swinging, pulled as far as it goes and going back up stays in it.
void LiveArtworkTest::lampWindowHoldsEveryPose()
{
    QFETCH(double, scale);
    QFETCH(double, reach);
    QFETCH(bool, lit);
    QFETCH(bool, opaque);

    Fixture f;
    LiveArtworkRenderer::install(&f.live);
    CompositionArtwork c;
    c.baseTheme = Theme::find(5);
    c.layerThemes = {*Theme::find(62)};
    c.animate = true;
    c.reduceTransparency = opaque;
    c.displayID = display;
    Appearance lamp = Appearance::preferred(62);
    lamp.scale = scale;
    lamp.reach = reach;
    lamp.lampEnabled = lit;
    c.appearances.insert(62, lamp);
    // The same steps serve for the window, the shape and each frame drawn, so all three speak of
    // one and the same composition.
    const std::vector<CompositionStep> steps = CompositionPainter::steps(c, c.layerThemes);
    const QSize frame(512, 232);
    const QRect window = CompositionPainter::reach(frame, c, steps);
    // The window must stay under half the frame: 512 x 232 is 118784 pixels, so fewer than 59392.
    // Without this limit a window as large as the frame would pass the containment checks below.
    QVERIFY2(window.width() * window.height() < frame.width() * frame.height() / 2,
             qPrintable(QDebug::toString(window)));
    // Row by row it follows the cone: its undrawn corners are left out.
    const QRegion shape = CompositionPainter::reachShape(frame, c, steps);
    // The shape has to touch all four sides of the window. If its bounding box were smaller, the
    // window would be larger than it needs to be.
    QCOMPARE(shape.boundingRect(), window);
    qint64 shapeArea = 0;
    for (const QRect& r : shape)
        shapeArea += qint64(r.width()) * r.height();
    // At least a tenth of the window must be left out of the shape. The product is multiplied by 9
    // before the division by 10, so whole-number rounding costs less than a pixel.
    QVERIFY2(shapeArea < qint64(window.width()) * window.height() * 9 / 10, qPrintable(QDebug::toString(window)));

    CompositionPainter painter;
    QRect drawn;
    // Every pixel any frame drew.
    QImage ever(frame, QImage::Format_Alpha8);
    // One byte for each pixel, zero until some frame paints there. The box in drawn is enough for
    // the window but fills in empty corners, so the shape needs this map.
    ever.fill(0);
    // Draws the composition at the clock's present time and adds what was painted to both records.
    // The inner block destroys the QPainter before the image is read.
    const auto look = [&] {
        QImage image(frame, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            painter.draw(p, QSizeF(frame), f.now(), c, steps);
        }
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            uchar* mark = ever.scanLine(y);
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(line[x]) > 0) {
                    drawn |= QRect(x, y, 1, 1);
                    mark[x] = 255;
                }
            }
        }
    };
    // A frame at each tick of the frame clock for this long.
    const auto run = [&](int ms) {
        // Draws first and advances afterwards, so the first frame falls on the very moment of the
        // change of state made just before the call.
        for (int elapsed = 0; elapsed < ms; elapsed += FrameClock::intervalMs) {
            look();
            f.clock.advance(FrameClock::intervalMs);
        }
    };
    look();  // at rest, the cord hidden
    f.state.setLampNearby(true, display, f.clock.now());
    run(700);  // down, past its rest and back
    // The pulls follow one another without a release, so each swing starts from where the last one
    // came to rest. 34 is the full pull in the extent test; 60 asks for more and still has to stay
    // inside the window.
    for (double pull : {10.0, 22.0, 34.0, 60.0}) {
        f.state.setLampPull(pull, display);
        run(1300);  // one whole swing
    }
    // Letting go swings the cord past its rest position, a pose none of the held pulls reaches.
    // Only when that is over does the pointer leave and the cord go up.
    f.state.setLampPull(0, display);
    run(1300);
    f.state.setLampNearby(false, display, f.clock.now());
    run(500);
    LiveArtworkRenderer::install(nullptr);

    QVERIFY(!drawn.isEmpty());
    QVERIFY2(window.contains(drawn), qPrintable(QStringLiteral("drawn %1 outside the window %2")
                                                     .arg(QDebug::toString(drawn), QDebug::toString(window))));
    // The window check cannot notice a pixel in a corner that the shape leaves out, so each pixel
    // ever painted is looked up in the region itself.
    for (int y = 0; y < ever.height(); ++y) {
        for (int x = 0; x < ever.width(); ++x) {
            if (ever.constScanLine(y)[x] && !shape.contains(QPoint(x, y)))
                QFAIL(qPrintable(QStringLiteral("drawn at %1, %2 outside the shape").arg(x).arg(y)));
        }
    }
}

// The heartbeat is tried idle, busy and at its largest; the comet in each of three lanes, with a
// different scale in each. The last column keeps the named change small, since naming the whole
// extent would hold every pixel and save nothing.
void LiveArtworkTest::frameChangeHoldsWhatMoves_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("reach");
    QTest::addColumn<int>("ringIndex");
    QTest::addColumn<double>("load");
    // At most this share of the extent changes from one frame to the next,
    // in three frames out of four.
    QTest::addColumn<double>("share");
    QTest::newRow("heartbeat, idle") << 67 << 1.0 << 1.0 << 0 << 0.05 << 0.55;
    QTest::newRow("heartbeat, busy") << 67 << 1.0 << 1.0 << 0 << 0.95 << 0.55;
    QTest::newRow("heartbeat, large and far") << 67 << 1.4 << 1.8 << 0 << 0.5 << 0.55;
    QTest::newRow("comet") << 71 << 1.0 << 1.0 << 0 << 0.0 << 0.3;
    QTest::newRow("comet, third lane, large") << 71 << 1.4 << 1.0 << 2 << 0.0 << 0.3;
    QTest::newRow("comet, small") << 71 << 0.7 << 1.0 << 1 << 0.0 << 0.3;
}

// Between two frames a style changes no pixel outside the change it names,
// which is a small part of its extent: a view repainting only that shows
// every frame whole.
void LiveArtworkTest::frameChangeHoldsWhatMoves()
{
    QFETCH(int, id);
    QFETCH(double, scale);
    QFETCH(double, reach);
    QFETCH(int, ringIndex);
    QFETCH(double, load);
    QFETCH(double, share);

    Fixture f;
    const QSize canvas(511, 232);
    ThemeArtworkOptions o = Fixture::options(id);
    o.ringIndex = ringIndex;
    o.appearance.scale = scale;
    o.appearance.reach = reach;
    const QRectF extent = f.live.extent(QSizeF(canvas), o);
    // Draws one moment with inputs that differ in nothing but the time, so any difference between
    // two pictures comes from motion. The load is given to the drawing alone and not to the state,
    // so the rectangle frameChange() names has to hold without being told it.
    const auto drawn = [&](double time) {
        LiveInputs in;
        in.time = time;
        in.cpu = load;
        in.ringIndex = ringIndex;
        QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        LiveDrawing::draw(painter, QSizeF(canvas), id, o.appearance, o.durevWidth, o.durevHeight, false, in);
        return image;
    };
    // The two pictures compared lie as far apart as the renderer's own frames for this design; the
    // interval is in milliseconds and the drawing time in seconds.
    const double step = f.live.frameInterval(QSizeF(canvas), o) / 1000.0;
    std::vector<double> shares;
    // Sixty starting points 0.161 s apart span about 9.5 s. Each is a separate pair of frames, not
    // one continuous run.
    for (int frame = 0; frame < 60; ++frame) {
        // Around the whole outline for the comet, through every phase of a beat.
        const double from = 8e8 + frame * 0.161;
        const QImage before = drawn(from);
        const QImage after = drawn(from + step);
        const QRectF named = f.live.frameChange(QSizeF(canvas), o, from, from + step);
        // The rasteriser's running sums along a row may round a pixel right
        // of a change a level apart: not a change anyone could see.
        QRect changed;
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                const QRgb a = before.pixel(x, y), b = after.pixel(x, y);
                if (std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                              std::abs(qAlpha(a) - qAlpha(b))}) > 1)
                    changed |= QRect(x, y, 1, 1);
            }
        }
        // The test for no change comes first because QRect::contains() answers false for an empty
        // rectangle, which would make a pair of equal frames fail.
        QVERIFY2(changed.isEmpty() || named.toAlignedRect().contains(changed),
                 qPrintable(QStringLiteral("frame %1 changed %2 outside %3")
                                .arg(frame)
                                .arg(QDebug::toString(changed), QDebug::toString(named))));
        shares.push_back(named.width() * named.height() / (extent.width() * extent.height()));
    }
    // Most frames: the comet's tail passing from one end of the outline to
    // the other spans it all.
    std::sort(shares.begin(), shares.end());
    // With 60 sorted shares this is the one at index 45, so at most 14 frames may lie above the
    // limit. An average would let a few frames that span the whole outline spoil the result.
    const double typical = shares[shares.size() * 3 / 4];
    QVERIFY2(typical <= share, qPrintable(QStringLiteral("%1 of the extent").arg(typical)));
}

// The bounds are in frames a second, while frameInterval() answers in milliseconds, so the larger
// number of frames gives the shorter interval allowed. Where both bounds are equal the rate is
// fixed but for rounding.
void LiveArtworkTest::frameRateFollowsTheMotion_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<double>("durevWidth");
    QTest::addColumn<double>("load");
    QTest::addColumn<int>("fewest");  // frames a second
    QTest::addColumn<int>("most");
    // A beat reads as one at a dozen frames a second, more as it speeds up.
    QTest::newRow("heartbeat, idle") << 67 << 185.0 << 0.02 << 12 << 12;
    QTest::newRow("heartbeat, busy") << 67 << 185.0 << 0.98 << 15 << 15;
    // Gliding shapes move at most a pixel and a half a frame: more frames
    // for a larger notch, never more than the clock's 30.
    QTest::newRow("comet") << 71 << 185.0 << 0.0 << 12 << 20;
    QTest::newRow("comet, large notch") << 71 << 400.0 << 0.0 << 25 << 30;
    QTest::newRow("rain") << 72 << 185.0 << 0.0 << 12 << 16;
    QTest::newRow("music") << 59 << 185.0 << 0.0 << 30 << 30;
}

void LiveArtworkTest::frameRateFollowsTheMotion()
{
    QFETCH(int, id);
    QFETCH(double, durevWidth);
    QFETCH(double, load);
    QFETCH(int, fewest);
    QFETCH(int, most);
    Fixture f;
    // The load is worked out from two readings, so the counters start at zero and are read again a
    // second later: 0.98 becomes 980 active ticks and 20 idle ones.
    f.metrics.cpu = CPUTicks{0, 0};
    f.state.refreshMetrics(f.clock.now());
    f.clock.advance(1000);
    f.metrics.cpu = CPUTicks{quint64(load * 1000), quint64((1 - load) * 1000)};
    f.state.refreshMetrics(f.clock.now());
    ThemeArtworkOptions o = Fixture::options(id);
    o.durevWidth = durevWidth;
    const int interval = f.live.frameInterval(QSizeF(durevWidth + 200, 150), o);
    // Whole milliseconds cannot hit most rates exactly, so the range is rounded outward and given
    // one more at the top. For 30 frames a second, 33.3 ms, an interval from 33 to 35 passes; for
    // 12, from 83 to 85.
    QVERIFY2(interval >= std::floor(1000.0 / most) && interval <= std::ceil(1000.0 / fewest) + 1,
             qPrintable(QString::number(interval)));
}

// The rows come in groups around one design: a change its still picture shows must alter the
// state, and one it does not show, or shows by less than a pixel, must not.
void LiveArtworkTest::stillStateFollowsWhatIsShown_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("differs");
    QTest::newRow("reminders ring, a tick") << 68 << "tick" << false;
    QTest::newRow("reminders ring, one more done") << 68 << "reminder done" << true;
    QTest::newRow("focus ring without a session, a tick") << 61 << "tick" << false;
    QTest::newRow("focus ring, a session starts") << 61 << "focus" << true;
    QTest::newRow("battery rim, a tick") << 60 << "tick" << false;
    QTest::newRow("battery rim, the level drops") << 60 << "battery" << true;
    QTest::newRow("memory ring, a tick") << 66 << "tick" << false;
    QTest::newRow("memory ring, memory fills") << 66 << "memory" << true;
    // A few megabytes of a large memory: under a pixel of the ring.
    QTest::newRow("memory ring, memory wavers") << 66 << "memory wavers" << false;
    QTest::newRow("lamp without its cord, a tick") << 62 << "tick" << false;
    QTest::newRow("equalizer without audio, a tick") << 57 << "tick" << false;
    QTest::newRow("equalizer, silence captured") << 57 << "silence" << false;
    QTest::newRow("equalizer, sound captured") << 57 << "sound" << true;
    QTest::newRow("rain without motion, a tick") << 72 << "still tick" << false;
    QTest::newRow("rain in motion, a tick") << 72 << "tick" << true;
    QTest::newRow("still rain, the machine's data change") << 72 << "data" << false;
    QTest::newRow("still comet, the machine's data change") << 71 << "data" << false;
    // A few pixels' worth of a large memory: under a pixel of the ring.
    QTest::newRow("memory ring, memory wavers a little more") << 66 << "memory wavers more" << false;
    // Drawn still, the heartbeat is a line at rest, orange above 0.85; the
    // currents show the latest sample's blips, whenever they are drawn.
    QTest::newRow("still heartbeat, a steady second") << 67 << "steady" << false;
    QTest::newRow("still heartbeat, the load wavers") << 67 << "load wavers" << false;
    QTest::newRow("still heartbeat, the load runs high") << 67 << "load high" << true;
    QTest::newRow("still currents, a steady second") << 69 << "steady" << false;
    QTest::newRow("still currents, during the change to a sample") << 69 << "mid sample" << false;
    QTest::newRow("still currents, the traffic wavers") << 69 << "traffic wavers" << false;
    QTest::newRow("still currents, the traffic surges") << 69 << "traffic surges" << true;
}

// What a still frame reads: a change the picture does not show leaves the
// state alone, so its views are not drawn again.
void LiveArtworkTest::stillStateFollowsWhatIsShown()
{
    QFETCH(int, id);
    QFETCH(QString, change);
    QFETCH(bool, differs);
    Fixture f;
    f.charging.value = ChargingSnapshot{60, ChargingSnapshot::State::Discharging};
    f.metrics.memory = 0.5;
    // Only these two designs are put through whole seconds of load and traffic, and second() adds
    // to counters that must already hold a value.
    if (id == 67 || id == 69) {
        f.metrics.cpu = CPUTicks{0, 0};
        f.metrics.network = NetworkBytes{0, 0};
    }
    f.state.refreshMetrics(f.clock.now());
    const auto second = [&f](double load, quint64 down, quint64 up) { f.second(load, down, up); };
    if (id == 67 || id == 69) {
        // Two equal seconds, so the sample before the latest is the same as the latest. A third
        // equal one then brings no new figure, and a state that differs would have to come from
        // something the picture does not show.
        second(0.3, 40'000, 9'000);
        second(0.3, 40'000, 9'000);
    }
    ThemeArtworkOptions o = Fixture::options(id);
    if (change == "still tick")
        o.appearance.motion = false;
    // As without a compositor.
    if (id == 67 || id == 69 || change == "data")
        o.animate = false;
    if (change == "silence" || change == "sound")
        QVERIFY(f.connectAudio());
    const QByteArray before = f.live.stillState(o);
    // Two empty states would compare as equal, and every row that expects no difference would pass
    // without testing anything.
    QVERIFY(!before.isEmpty());
    // Matches both "tick" and "still tick"; the latter has already turned motion off in the
    // options.
    if (change.endsWith("tick")) {
        // The live clock's second: the time moves on, the metrics are read again.
        f.clock.advance(1000);
        f.state.tick(f.clock.now());
        f.state.refreshMetrics(f.clock.now());
    }
    if (change == "reminder done")
        f.reminders.value = {1, 2};
    if (change == "focus")
        f.state.startFocus(25);
    if (change == "battery")
        f.charging.value = ChargingSnapshot{59, ChargingSnapshot::State::Discharging};
    if (change == "memory" || change == "memory wavers" || change == "memory wavers more") {
        // From 0.5, a step to 0.50012 or 0.5016 is too small to see on the ring and must leave the
        // state alone, while 0.52 must change it. The state thus holds the figure as coarsely as
        // it is drawn, not the raw reading.
        f.metrics.memory = change == "memory" ? 0.52 : change == "memory wavers" ? 0.50012 : 0.5016;
        f.state.refreshMetrics(f.clock.now());
    }
    // Changes memory, reminders and battery together while the clock stands still, so nothing but
    // these figures could alter the state of a design that reads none of them.
    if (change == "data") {
        f.metrics.memory = 0.7;
        f.state.refreshMetrics(f.clock.now());
        f.reminders.value = {1, 2};
        f.charging.value = ChargingSnapshot{20, ChargingSnapshot::State::Charging};
    }
    if (change == "steady" || change == "mid sample")
        second(0.3, 40'000, 9'000);
    // Comes on top of the steady second above. 400 ms after a sample the transition is halfway, as
    // networkTransition() shows, yet the still picture already has the finished sample and must
    // not follow it.
    if (change == "mid sample")
        f.clock.advance(400);
    // Against the 0.3 from before, 0.33 stays on the same side of the 0.85 at which the line turns
    // orange, and the 0.9 of the next branch crosses it.
    if (change == "load wavers")
        second(0.33, 40'000, 9'000);
    if (change == "load high")
        second(0.9, 40'000, 9'000);
    // Traffic goes from 40000 to 41000 bytes down and from 9000 to 9200 up, too little to show.
    // The surge below is a hundred times the usual download.
    if (change == "traffic wavers")
        second(0.3, 41'000, 9'200);
    if (change == "traffic surges")
        second(0.3, 4'000'000, 9'000);
    if (change == "silence")
        QVERIFY(f.hear(0));
    if (change == "sound")
        QVERIFY(f.hear(0.5));
    QCOMPARE(f.live.stillState(o) != before, differs);
}

// The counterpart for views in motion: time passing must not count as a change here, while a new
// level, load or loudness the style reads must.
void LiveArtworkTest::movingStateLeavesOutTheFrameTime_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("differs");
    QTest::newRow("comet, a second with the machine's data") << 71 << "second" << false;
    QTest::newRow("rain, a second with the machine's data") << 72 << "second" << false;
    QTest::newRow("charging rim, a second") << 60 << "charging second" << false;
    QTest::newRow("charging rim, the level rises") << 60 << "charging level" << true;
    QTest::newRow("heartbeat, a steady second") << 67 << "steady" << false;
    QTest::newRow("heartbeat, the load runs high") << 67 << "load high" << true;
    QTest::newRow("equalizer, the sound grows louder") << 57 << "louder" << true;
}

// A moving frame takes its time from the frame clock: only a change of what
// the style reads besides makes its moving part draw again whole.
void LiveArtworkTest::movingStateLeavesOutTheFrameTime()
{
    QFETCH(int, id);
    QFETCH(QString, change);
    QFETCH(bool, differs);
    Fixture f;
    // The battery rim moves only while charging, and the test requires a moving view, so the rows
    // for it start from a charging battery and the others from a discharging one.
    f.charging.value = ChargingSnapshot{60, change.startsWith("charging") ? ChargingSnapshot::State::Charging
                                                                          : ChargingSnapshot::State::Discharging};
    f.metrics.memory = 0.5;
    f.metrics.cpu = CPUTicks{0, 0};
    f.metrics.network = NetworkBytes{0, 0};
    f.state.refreshMetrics(f.clock.now());
    // Every figure of the machine moves each second.
    const auto second = [&f](double load) {
        // Memory climbs by 0.05 a second, 0.55 and 0.60 after the two seconds below, so it differs
        // in each sample even when load and traffic are steady. A state that took in a figure its
        // style does not draw would show up as a difference.
        f.metrics.memory = *f.metrics.memory + 0.05;
        f.second(load, 40'000, 9'000);
    };
    second(0.3);
    second(0.3);
    const ThemeArtworkOptions o = Fixture::options(id);
    // A music style moves only while it hears something, so a soft block comes first; the louder
    // one later is then a change of level and not the start of the motion.
    if (change == "louder") {
        QVERIFY(f.connectAudio());
        QVERIFY(f.hear(0.1));
    }
    QVERIFY(f.live.animates(o));
    const QByteArray before = f.live.movingState(o);
    const QByteArray stillBefore = f.live.stillState(o);
    // Kept to tell whether the row's change moved the clock. Where it did, the still state must
    // differ even if the moving one does not, because the still state includes the time of the
    // picture; where it did not, that last check is skipped.
    const QDateTime at = f.clock.now();
    QVERIFY(!before.isEmpty());
    if (change == "second" || change == "charging second" || change == "steady")
        second(0.3);
    if (change == "charging level")
        f.charging.value = ChargingSnapshot{61, ChargingSnapshot::State::Charging};
    if (change == "load high")
        second(0.9);
    if (change == "louder")
        QVERIFY(f.hear(0.5));
    QCOMPARE(f.live.movingState(o) != before, differs);
    // A still picture, drawn at the time it is asked for, moves on with it.
    if (f.clock.now() != at)
        QVERIFY(f.live.stillState(o) != stillBefore);
}

namespace {
// Counts how often the scene asks the item to paint and then paints as usual, so a test can tell a
// redrawn item from a window that merely rendered again.
class CountingCompositionItem : public CompositionArtworkItem {
public:
    using CompositionArtworkItem::CompositionArtworkItem;
    int paints = 0;
    void paint(QPainter* painter) override
    {
        ++paints;
        CompositionArtworkItem::paint(painter);
    }
};

// The same count for a single style shown on its own, again with the real painting left in place.
class CountingThemeItem : public ThemeArtworkItem {
public:
    using ThemeArtworkItem::ThemeArtworkItem;
    int paints = 0;
    void paint(QPainter* painter) override
    {
        ++paints;
        ThemeArtworkItem::paint(painter);
    }
};

// Renders the window once more; true when a frame went out.
bool renderAgain(QQuickWindow& window)
{
    // The spy is set up before the update is asked for, so the frame cannot be missed. Knowing
    // that a frame went out gives an unchanged paint count its meaning: the item was left as it
    // was, not just waiting for a render.
    QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
    window.update();
    return swapped.wait(10'000);
}
} // namespace

// The silhouette of a closed dock carries the dock's rings: the live clock's
// second must not draw it again while the rings stay as they are.
void LiveArtworkTest::stillViewRedrawsOnlyForWhatItShows()
{
    qputenv("QT_QUICK_BACKEND", "software");
    Fixture f;
    LiveArtworkRenderer::install(&f.live);
    FrameClock frames(f.clock);
    QQuickWindow window;
    window.resize(400, 120);
    window.show();
    CompositionArtwork c;
    c.baseTheme = Theme::find(1);
    c.layerThemes = {*Theme::find(68), *Theme::find(61)};
    c.displayID = display;
    c.animate = true;
    auto* item = new CountingCompositionItem(window.contentItem());
    item->setFrameClock(&frames);
    item->setSize(QSizeF(400, 120));
    item->setComposition(c);
    QTRY_VERIFY_WITH_TIMEOUT(item->paints > 0, 10'000);
    QVERIFY(!item->isAnimating());
    // One more render after the first paint, so that anything still pending from setting up the
    // item is done before its count is taken as the base.
    QVERIFY(renderAgain(window));
    const int painted = item->paints;

    // The wait on this spy shows that the tick did reach the views. The item hears of the change,
    // finds the rings as they were and stays unpainted through the render that follows.
    QSignalSpy changed(&f.live, &LiveArtworkRenderer::changed);
    f.clock.advance(1000);
    f.state.tick(f.clock.now());
    QVERIFY(changed.wait(10'000));
    QVERIFY(renderAgain(window));
    QCOMPARE(item->paints, painted);

    f.reminders.value = {1, 1};
    // The source has to announce its new value, since the assignment above tells nobody. One of
    // two reminders done moves the ring from empty to half, which the silhouette must show with a
    // single new paint.
    emit f.reminders.changed();
    QTRY_COMPARE_WITH_TIMEOUT(item->paints, painted + 1, 10'000);
    delete item;
    LiveArtworkRenderer::install(nullptr);
}

// A connected capture in silence runs no frames: the equalizer moves while
// it hears sound and stops with silence or when the sound stops arriving.
void LiveArtworkTest::musicMovesOnlyWhileItHearsSound()
{
    // Goes through silence, sound, silence and sound again, and then lets the sound grow old with
    // no further block. The two ways of stopping are told apart: a block of silence brings new
    // levels, a paused capture brings nothing.
    Fixture f;
    LiveArtworkRenderer::install(&f.live);
    FrameClock frames(f.clock);
    QQuickWindow window;
    window.resize(400, 120);
    window.show();
    auto* item = new ThemeArtworkItem(window.contentItem());
    item->setFrameClock(&frames);
    item->setSize(QSizeF(400, 120));
    item->setThemeID(57);
    item->setAppearance(Appearance::preferred(57));
    item->setDisplayID(display);
    item->setAnimate(true);
    QVERIFY(f.connectAudio());
    QVERIFY(f.hear(0));
    QCoreApplication::processEvents();
    // A block has arrived, but a silent one, so being connected and receiving is not enough to
    // move the equalizer or wake the frame clock.
    QVERIFY(!item->isAnimating());
    QVERIFY(!frames.isRunning());

    QVERIFY(f.hear(0.5));
    QTRY_VERIFY(item->isAnimating());
    QVERIFY(f.hear(0));
    QTRY_VERIFY(!item->isAnimating());

    QVERIFY(f.hear(0.5));
    QTRY_VERIFY(item->isAnimating());
    // The capture pauses: no more levels arrive.
    f.clock.advance(600);
    // No block tells the item that the sound has ended; it has to stop because the levels are 600
    // ms old, past the half second for which they count.
    QTRY_VERIFY(!item->isAnimating());
    QVERIFY(!frames.isRunning());
    delete item;
    LiveArtworkRenderer::install(nullptr);
}

// paced tells what drives the frames: the blocks heard, with the frame clock asleep, or the
// clock's own ticks. Previewed styles are the second kind, because their levels do not come from
// the capture.
void LiveArtworkTest::musicStylesDrawOneFramePerBlock_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("previewing");
    QTest::addColumn<bool>("paced");
    QTest::newRow("equalizer") << 57 << false << true;
    QTest::newRow("stereo wings") << 58 << false << true;
    QTest::newRow("LED bars") << 64 << false << true;
    // These move with the frame time too, read once a block.
    QTest::newRow("wave ribbon") << 59 << false << true;
    QTest::newRow("line flow") << 63 << false << true;
    QTest::newRow("bass droplets") << 65 << false << true;
    // The preview's levels are made up from the frame time.
    QTest::newRow("equalizer previewed") << 57 << true << false;
    QTest::newRow("wave ribbon previewed") << 59 << true << false;
}

// Music styles draw one frame per block heard, none between, and the frame
// clock is not woken for them; a preview keeps to the clock.
void LiveArtworkTest::musicStylesDrawOneFramePerBlock()
{
    QFETCH(int, id);
    QFETCH(bool, previewing);
    QFETCH(bool, paced);
    qputenv("QT_QUICK_BACKEND", "software");
    Fixture f;
    LiveArtworkRenderer::install(&f.live);
    FrameClock frames(f.clock);
    QQuickWindow window;
    window.resize(400, 240);
    window.show();
    // As the overlay shows it, and alone.
    CompositionArtwork c;
    c.layerThemes = {*Theme::find(id)};
    c.displayID = display;
    c.animate = true;
    // Both kinds of item show the same design at once, the composition in the upper half of the
    // window and the single style in the lower. Paints are counted on the second, but both have to
    // be animating before the counting starts.
    auto* composition = new CompositionArtworkItem(window.contentItem());
    composition->setFrameClock(&frames);
    composition->setSize(QSizeF(400, 120));
    composition->setComposition(c);
    auto* item = new CountingThemeItem(window.contentItem());
    item->setFrameClock(&frames);
    item->setY(120);
    item->setSize(QSizeF(400, 120));
    item->setThemeID(id);
    item->setAppearance(Appearance::preferred(id));
    item->setDisplayID(display);
    item->setAnimate(true);
    QVERIFY(f.connectAudio());
    if (previewing)
        f.state.previewMusic(display, id, f.clock.now());
    QVERIFY(f.hear(0.5));
    QTRY_VERIFY_WITH_TIMEOUT(item->isAnimating() && composition->isAnimating(), 10'000);
    // For a style drawn by the blocks the frame clock must be asleep although both items report
    // that they are animating; for a preview it must be running.
    QCOMPARE(frames.isRunning(), !paced);
    QVERIFY(renderAgain(window));

    QSignalSpy advanced(&f.live, &LiveArtworkRenderer::framesAdvanced);
    // The two loudnesses differ from each other and from the 0.5 heard first, so each block brings
    // new levels to draw.
    for (const double amplitude : {0.3, 0.6}) {
        const int painted = item->paints;
        QVERIFY(f.hear(amplitude));
        if (paced) {
            QTRY_COMPARE_WITH_TIMEOUT(item->paints, painted + 1, 10'000);
        } else {
            // Drawn with the clock's ticks, not with the blocks.
            QVERIFY(renderAgain(window));
            // A block arrives and the window renders, but a preview takes nothing from the sound
            // and stays unpainted until the clock is advanced by one interval.
            QCOMPARE(item->paints, painted);
            f.clock.advance(FrameClock::intervalMs);
            QTRY_COMPARE_WITH_TIMEOUT(item->paints, painted + 1, 10'000);
        }
    }
    // One advance for each turn of the loop, whether a block or a tick caused it. Two items
    // listening must not double the count.
    QCOMPARE(advanced.count(), 2);
    // Between blocks the window's own renders paint nothing more.
    const int painted = item->paints;
    QVERIFY(renderAgain(window));
    QCOMPARE(item->paints, painted);
    // Both items go before the renderer is uninstalled and while the frame clock they point to
    // still exists.
    delete item;
    delete composition;
    LiveArtworkRenderer::install(nullptr);
}

// Supplies main() with an application object and runs the slots above. The moc output is included
// below because the Q_OBJECT class is defined in a source file, where no header would bring it in.
QTEST_MAIN(LiveArtworkTest)
#include "LiveArtworkTest.moc"
