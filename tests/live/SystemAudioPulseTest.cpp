// End to end: a private sound server with a silent output device, a tone
// played into it, and the capture of that device's monitor.

#include "SystemAudio.h"
#include "Tones.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// An upper bound for a slow machine; the waits that use it return as soon as their condition
// holds.
constexpr int serverTimeoutMs = 30'000;

// A server of its own in a short folder (a socket path holds 107 bytes).
class PrivateSoundServer {
public:
    // The six X are replaced to make the folder unique. With "/native" added the socket path has
    // 24 bytes.
    PrivateSoundServer() : m_dir(QStringLiteral("/tmp/zv-pa-XXXXXX")) {}
    ~PrivateSoundServer()
    {
        // The player goes first, while the server it talks to is still there. A process that was
        // not started is skipped.
        for (QProcess* p : {&m_player, &m_server}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000))
                    p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    // Without an output device there is no monitor to capture.
    bool start(bool withOutput = true)
    {
        // The rest of the environment is kept, so the programs are still found on the path; the
        // two folders keep the server's files apart from the user's own.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        env.insert(QStringLiteral("HOME"), m_dir.path());
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.setStandardOutputFile(QProcess::nullDevice());
        // As root the server needs --system=false; -n skips the default
        // script, so only the two modules given here run.
        QStringList arguments{QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--system=false"),
                              QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                              QStringLiteral("--log-level=error"),
                              QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=")
                                  + socketPath()};
        // The sink's name has to match the --device=test of play(), and its rate and format are
        // those of the tone.
        if (withOutput)
            arguments << QStringLiteral("--load=module-null-sink sink_name=test rate=48000 format=float32le");
        m_server.start(QStringLiteral("pulseaudio"), arguments);
        // A started process may not listen yet, so the socket file is awaited as well. If the
        // server quits before creating it, this gives false after the timeout.
        return m_server.waitForStarted(serverTimeoutMs)
            && QTest::qWaitFor([this] { return QFile::exists(socketPath()); }, serverTimeoutMs);
    }

    // Gone without a word, as a server that crashed.
    void kill()
    {
        m_server.kill();
        m_server.waitForFinished(serverTimeoutMs);
    }

    void stopPlaying()
    {
        m_player.terminate();
        m_player.waitForFinished(serverTimeoutMs);
    }

    QString socketPath() const { return m_dir.filePath(QStringLiteral("native")); }
    QString address() const { return QStringLiteral("unix:") + socketPath(); }
    bool running() const { return m_server.state() == QProcess::Running; }

    // Plays a sine into the device for the given seconds.
    bool play(double frequency, double amplitude, int seconds)
    {
        const QString path = m_dir.filePath(QStringLiteral("tone.raw"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // One second of sound: 48,000 frames of two interleaved channels, written to the file once
        // per second asked for.
        std::vector<float> frames(static_cast<size_t>(48000 * 2));
        for (int s = 0; s < seconds; ++s) {
            for (int i = 0; i < 48000; ++i) {
                // The phase restarts with each second. That leaves no jump for whole-number
                // frequencies: 1000 Hz takes 48 samples a cycle and ends the second on a full one.
                const float v = float(amplitude * std::sin(2 * std::numbers::pi * frequency * i / 48000));
                frames[size_t(2 * i)] = v;
                frames[size_t(2 * i + 1)] = v;
            }
            file.write(reinterpret_cast<const char*>(frames.data()), qint64(frames.size() * sizeof(float)));
        }
        // Closed before pacat opens it, so that buffered samples have reached the file.
        file.close();
        m_player.setProcessChannelMode(QProcess::ForwardedChannels);
        // The file has no header, so the options must state the layout written above.
        m_player.start(QStringLiteral("pacat"),
                       {QStringLiteral("--server=") + address(), QStringLiteral("--playback"),
                        QStringLiteral("--device=test"), QStringLiteral("--raw"), QStringLiteral("--format=float32le"),
                        QStringLiteral("--rate=48000"), QStringLiteral("--channels=2"), path});
        // True means that pacat has started, not that its sound has arrived; the tests wait for
        // that themselves.
        return m_player.waitForStarted(serverTimeoutMs);
    }

private:
    // Declared first and so destroyed last: the folder is removed after both processes are gone.
    QTemporaryDir m_dir;
    QProcess m_server;
    QProcess m_player;
};
// Linux keeps one folder per thread of the process there, so counting the folders counts the
// threads.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}
} // namespace

class SystemAudioPulseTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void capturesWhatIsPlayed();
    void captureWaitsWhileNothingPlays();
    void serverGoneWhileCapturingEndsTheStream();
    void noSoundServerIsAClearStatus();
    void noOutputDeviceIsAClearStatus();
};

// A failure here makes Qt Test skip the tests that follow, so a missing tool is reported once.
void SystemAudioPulseTest::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("pacat")).isEmpty())
        QFAIL("pulseaudio and pacat are needed (scripts/setup-deps installs them)");
}

void SystemAudioPulseTest::capturesWhatIsPlayed()
{
    PrivateSoundServer server;
    QVERIFY(server.start());
    QVERIFY(server.play(1000, 0.5, 20));

    ManualClock clock;
    const QString address = server.address();
    SystemAudio audio(clock, [address] { return std::make_unique<PulseAudioCapture>(address); });
    // Taken before the capture starts, as the number to come back to once the opening thread is
    // gone.
    const int threads = threadCount();
    audio.start();
    QTRY_VERIFY_WITH_TIMEOUT(audio.active(), serverTimeoutMs);
    QCOMPARE(audio.status(), SystemAudio::runningText);
    // 1 kHz lies in band 12 (979.9 Hz to 1218 Hz).
    QTRY_VERIFY_WITH_TIMEOUT(Tones::loudestBand(audio.bands()) == 12 && audio.bands()[12] > 0.5, serverTimeoutMs);
    QVERIFY(audio.left() > 0.5);
    QVERIFY(server.running());
    // The blocks reach this thread with no thread of the capture's between:
    // the one that opened the connection is gone.
    QTRY_COMPARE_WITH_TIMEOUT(threadCount(), threads, serverTimeoutMs);
    // The stamps come from the manual clock, which stands still by itself. Without the advance a
    // new block would get the same time and the wait would fail.
    const QDateTime sample = audio.lastSample();
    clock.advance(1000);
    QTRY_VERIFY_WITH_TIMEOUT(audio.lastSample() > sample, serverTimeoutMs);
    audio.stop();
    QCOMPARE(audio.bands(), QList<double>(24, 0.0));
}

namespace {
// Counts what a capture hands over.
struct BlockCounter : AudioCapture::Listener {
    int loudBlocks = 0;
    bool ended = false;
    // The first channel is enough, as play() writes the same value to both. The 0.1 threshold
    // leaves silent blocks out, while the tone peaks at 0.5.
    void blockHeard(const AudioBlock& block) override
    {
        if (std::any_of(block.first.begin(), block.first.end(), [](float v) { return std::abs(v) > 0.1f; }))
            ++loudBlocks;
    }
    void streamEnded(const QString&) override { ended = true; }
};
} // namespace

// Silence is not delivered block after block: the stream pauses until
// something plays into the output, and comes back when it does.
void SystemAudioPulseTest::captureWaitsWhileNothingPlays()
{
    PrivateSoundServer server;
    QVERIFY(server.start());
    PulseAudioCapture capture(server.address());
    QString error;
    QVERIFY2(capture.open(&error), qPrintable(error));
    BlockCounter counter;
    capture.listen(&counter);
    // Nothing has been played yet, so the stream has to pause on silence alone.
    QTRY_VERIFY_WITH_TIMEOUT(capture.paused(), serverTimeoutMs);

    QVERIFY(server.play(1000, 0.5, 20));
    QTRY_VERIFY_WITH_TIMEOUT(counter.loudBlocks > 0 && !capture.paused(), serverTimeoutMs);
    server.stopPlaying();
    QTRY_VERIFY_WITH_TIMEOUT(capture.paused(), serverTimeoutMs);
    const int heard = counter.loudBlocks;
    // Runs the event loop, so a loud block still being delivered would raise the count.
    QTest::qWait(300);
    QCOMPARE(counter.loudBlocks, heard);
    QVERIFY(!counter.ended);
    // The counter is destroyed before the capture, which must not be left with a pointer to it.
    capture.listen(nullptr);
}

void SystemAudioPulseTest::serverGoneWhileCapturingEndsTheStream()
{
    PrivateSoundServer server;
    QVERIFY(server.start());
    QVERIFY(server.play(1000, 0.5, 20));
    ManualClock clock;
    QString address = server.address();
    // Captured by reference: the address of the second server, set further down, is used when the
    // next start makes a new capture.
    SystemAudio audio(clock, [&address] { return std::make_unique<PulseAudioCapture>(address); });
    audio.start();
    QTRY_VERIFY_WITH_TIMEOUT(audio.active() && audio.left() > 0.5, serverTimeoutMs);
    server.kill();
    QTRY_VERIFY_WITH_TIMEOUT(!audio.active(), serverTimeoutMs);
    QVERIFY2(audio.status().startsWith(SystemAudio::endedText), qPrintable(audio.status()));
    // Checks that a reason follows the fixed text without tying the test to its wording.
    QVERIFY(audio.status().size() > SystemAudio::endedText.size());
    QCOMPARE(audio.bands(), QList<double>(24, 0.0));
    // Connects again once a server is back.
    PrivateSoundServer again;
    QVERIFY(again.start());
    address = again.address();
    audio.start();
    QTRY_VERIFY_WITH_TIMEOUT(audio.active(), serverTimeoutMs);
}

void SystemAudioPulseTest::noSoundServerIsAClearStatus()
{
    QTemporaryDir empty(QStringLiteral("/tmp/zv-pa-XXXXXX"));
    const QString address = QStringLiteral("unix:") + empty.filePath(QStringLiteral("native"));
    ManualClock clock;
    SystemAudio audio(clock, [address] { return std::make_unique<PulseAudioCapture>(address); });
    audio.start();
    QTRY_VERIFY_WITH_TIMEOUT(!audio.starting(), serverTimeoutMs);
    QVERIFY(!audio.active());
    QVERIFY2(audio.status().startsWith(SystemAudio::failedText), qPrintable(audio.status()));
    QVERIFY(audio.status().size() > SystemAudio::failedText.size());
}

void SystemAudioPulseTest::noOutputDeviceIsAClearStatus()
{
    PrivateSoundServer server;
    QVERIFY(server.start(false));
    ManualClock clock;
    const QString address = server.address();
    SystemAudio audio(clock, [address] { return std::make_unique<PulseAudioCapture>(address); });
    audio.start();
    QTRY_VERIFY_WITH_TIMEOUT(!audio.starting(), serverTimeoutMs);
    QVERIFY(!audio.active());
    // This server can be reached, so the failure lies with the missing output, and the whole text
    // is compared.
    QCOMPARE(audio.status(), SystemAudio::failedText + QStringLiteral("No audio output is available."));
}

QTEST_GUILESS_MAIN(SystemAudioPulseTest)
#include "SystemAudioPulseTest.moc"
