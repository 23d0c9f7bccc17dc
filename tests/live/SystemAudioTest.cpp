#include "AudioAnalysis.h"
#include "AudioProcessor.h"
#include "SystemAudio.h"
#include "Tones.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {
using Script = ScriptedAudioCapture::Script;

struct Fixture {
    ManualClock clock;
    std::shared_ptr<Script> script = std::make_shared<Script>();
    SystemAudio audio{clock, [s = script] { return std::make_unique<ScriptedAudioCapture>(s); }};

    ~Fixture()
    {
        // Lets an opening still waiting on the script finish.
        script->answerOpen(QStringLiteral("test over"));
        script->end(QStringLiteral("test over"));
    }

    int opens()
    {
        std::lock_guard lock(script->mutex);
        return script->opens;
    }
    int captures()
    {
        std::lock_guard lock(script->mutex);
        return script->captures;
    }
    // Starts and lets the connection through; true once running.
    bool connect()
    {
        audio.start();
        script->answerOpen();
        return QTest::qWaitFor([this] { return audio.active(); });
    }
    // Plays one block; true once its result arrived.
    bool playOneBlock()
    {
        pushTone(1000, 0.5);
        return QTest::qWaitFor([this] { return audio.left() > 0; });
    }
    void pushTone(double frequency, double amplitude)
    {
        script->push(AudioFormat{48000, 1, true}, {Tones::sine(2048, frequency, amplitude)});
    }
};
} // namespace

class SystemAudioTest : public QObject {
    Q_OBJECT
private slots:
    void startsAndAnalyses();
    void secondStartWhileStartingReturnsAtOnce();
    void stopDuringTheStartLeavesTheStopState();
    void failedStartSaysWhy();
    void streamEndingResetsWithItsReason();
    void stopClearsAtOnceAndDropsLateResults();
    void aBlockRightAfterTheOpeningIsShown();
    void levelsHeldByAFrameStayAsTheyWere();
    void stopWakesAWaitingCapture_data();
    void stopWakesAWaitingCapture();
    void smoothing_data();
    void smoothing();
};

void SystemAudioTest::startsAndAnalyses()
{
    Fixture f;
    QCOMPARE(f.audio.status(), SystemAudio::idleText);
    QCOMPARE(f.audio.bands(), QList<double>(24, 0.0));
    f.audio.start();
    QVERIFY(f.audio.starting());
    QCOMPARE(f.audio.status(), SystemAudio::startingText);
    f.script->answerOpen();
    QTRY_VERIFY(f.audio.active());
    QVERIFY(!f.audio.starting());
    QCOMPARE(f.audio.status(), SystemAudio::runningText);

    QSignalSpy levels(&f.audio, &SystemAudio::levelsChanged);
    f.pushTone(46 * 48000.0 / 2048, 1.0); // bin-centred in band 12
    QTRY_COMPARE(levels.count(), 1);
    QCOMPARE(Tones::loudestBand(f.audio.bands()), 12);
    // A rising band moves 65 % of the way from 0.
    QVERIFY(qAbs(f.audio.bands()[12] - 0.65 * 0.9629) < 0.002);
    QCOMPARE(f.audio.left(), std::min(std::sqrt(0.5) * 5, 1.0));
    QCOMPARE(f.audio.lastSample(), f.clock.now());
}

void SystemAudioTest::secondStartWhileStartingReturnsAtOnce()
{
    Fixture f;
    f.audio.start();
    const quint64 generation = f.audio.generation();
    f.audio.start();
    QCOMPARE(f.audio.generation(), generation);
    QTRY_COMPARE(f.opens(), 1);
    f.script->answerOpen();
    QTRY_VERIFY(f.audio.active());
    f.audio.start(); // running: nothing to do
    QCOMPARE(f.audio.generation(), generation);
    QCOMPARE(f.opens(), 1);
}

void SystemAudioTest::stopDuringTheStartLeavesTheStopState()
{
    Fixture f;
    f.audio.start();
    QTRY_COMPARE(f.opens(), 1);
    f.audio.stop();
    QCOMPARE(f.audio.status(), SystemAudio::stoppedText);
    QSignalSpy state(&f.audio, &SystemAudio::stateChanged);
    f.script->answerOpen(); // the connection comes through after all
    // The stale start closes its own capture and changes nothing.
    QTRY_COMPARE(f.captures(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(state.count(), 0);
    QVERIFY(!f.audio.active());
    QCOMPARE(f.audio.status(), SystemAudio::stoppedText);
}

void SystemAudioTest::failedStartSaysWhy()
{
    Fixture f;
    f.audio.start();
    f.script->answerOpen(QStringLiteral("Connection refused"));
    QTRY_VERIFY(!f.audio.starting());
    QVERIFY(!f.audio.active());
    QCOMPARE(f.audio.status(), SystemAudio::failedText + QStringLiteral("Connection refused"));
    // Idle again: a new start proceeds.
    f.audio.start();
    QVERIFY(f.audio.starting());
}

void SystemAudioTest::streamEndingResetsWithItsReason()
{
    Fixture f;
    QVERIFY(f.connect());
    QVERIFY(f.playOneBlock());
    f.script->end(QStringLiteral("Connection terminated"));
    QTRY_VERIFY(!f.audio.active());
    QCOMPARE(f.audio.status(), SystemAudio::endedText + QStringLiteral("Connection terminated"));
    QCOMPARE(f.audio.bands(), QList<double>(24, 0.0));
    QCOMPARE(f.audio.left(), 0.0);
}

void SystemAudioTest::stopClearsAtOnceAndDropsLateResults()
{
    Fixture f;
    QVERIFY(f.connect());
    QVERIFY(f.playOneBlock());
    // Blocks already on their way when the stop comes.
    f.pushTone(1000, 0.5);
    f.audio.stop();
    QCOMPARE(f.audio.bands(), QList<double>(24, 0.0));
    QCOMPARE(f.audio.left(), 0.0);
    QCOMPARE(f.audio.right(), 0.0);
    QVERIFY(!f.audio.active());
    f.pushTone(1000, 0.5);
    QTRY_COMPARE(f.captures(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(f.audio.left(), 0.0);
    QCOMPARE(f.audio.status(), SystemAudio::stoppedText);
}

// The opening and the first block reach the main thread together: the block
// must not be taken before the capture counts as running.
void SystemAudioTest::aBlockRightAfterTheOpeningIsShown()
{
    Fixture f;
    QSignalSpy levels(&f.audio, &SystemAudio::levelsChanged);
    f.audio.start();
    f.pushTone(46 * 48000.0 / 2048, 1.0);
    QTRY_COMPARE(f.opens(), 1);
    f.script->answerOpen();
    QTRY_COMPARE(levels.count(), 1);
    QVERIFY(f.audio.active());
    QCOMPARE(Tones::loudestBand(f.audio.bands()), 12);
}

// A frame keeps the list it read while newer levels arrive: the new levels
// must not be written into it, and must still move on from the last ones.
void SystemAudioTest::levelsHeldByAFrameStayAsTheyWere()
{
    Fixture f;
    QVERIFY(f.connect());
    QSignalSpy levels(&f.audio, &SystemAudio::levelsChanged);
    QList<double> expected(24, 0.0);
    auto play = [&](double frequency) {
        const int before = int(levels.count());
        // Past the analyses' thirty-a-second limit.
        QTest::qWait(int(AudioProcessor::minInterval * 1000) + 10);
        f.pushTone(frequency, 1.0);
        if (!QTest::qWaitFor([&] { return levels.count() > before; }))
            return false;
        const auto target = AudioAnalysis::spectrum(Tones::sine(2048, frequency, 1.0), 48000, 24);
        for (qsizetype i = 0; i < expected.size(); ++i)
            expected[i] = SystemAudio::smoothed(expected[i], target[i]);
        return true;
    };
    QVERIFY(play(46 * 48000.0 / 2048));
    QList<double> held = f.audio.bands();
    const QList<double> first = held;
    QVERIFY(play(8 * 48000.0 / 2048));
    QCOMPARE(held, first);
    QCOMPARE(f.audio.bands(), expected);
    // The frame lets its list go and reads the next: the lists alternate.
    held = f.audio.bands();
    const QList<double> second = held;
    QVERIFY(play(120 * 48000.0 / 2048));
    QVERIFY(play(46 * 48000.0 / 2048));
    QCOMPARE(held, second);
    QCOMPARE(f.audio.bands(), expected);
}

void SystemAudioTest::smoothing_data()
{
    QTest::addColumn<double>("old");
    QTest::addColumn<double>("target");
    QTest::addColumn<double>("value");
    QTest::newRow("rising moves 65 %") << 0.2 << 1.0 << 0.72;
    QTest::newRow("falling moves 23 %") << 1.0 << 0.0 << 0.77;
    QTest::newRow("unchanged") << 0.5 << 0.5 << 0.5;
}

void SystemAudioTest::smoothing()
{
    QFETCH(double, old);
    QFETCH(double, target);
    QFETCH(double, value);
    QVERIFY(qAbs(SystemAudio::smoothed(old, target) - value) < 1e-12);
}

void SystemAudioTest::stopWakesAWaitingCapture_data()
{
    QTest::addColumn<bool>("connected");
    QTest::newRow("waiting for sound") << true;
    QTest::newRow("waiting for the server") << false;
}

// A capture paused for silence may wait for sound for hours: a stop must not
// leave its thread and connection behind until then.
void SystemAudioTest::stopWakesAWaitingCapture()
{
    QFETCH(bool, connected);
    Fixture f;
    if (connected) {
        QVERIFY(f.connect());
    } else {
        f.audio.start();
        QTRY_COMPARE(f.opens(), 1);
    }
    QCOMPARE(f.captures(), 1);
    f.audio.stop();
    QTRY_COMPARE_WITH_TIMEOUT(f.captures(), 0, 10'000);
    QVERIFY(!f.audio.active());
    QCOMPARE(f.audio.status(), SystemAudio::stoppedText);
}

QTEST_MAIN(SystemAudioTest)
#include "SystemAudioTest.moc"
