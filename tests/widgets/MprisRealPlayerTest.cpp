/*
 * Plays a generated tone in a real mpv on a private bus and checks that the bridge and model read,
 * control and follow it. initTestCase writes the sound and its cover into a temporary folder and
 * starts one mpv that both cases share, in whatever state the case before left it. Because mpv is
 * a separate process that changes in its own time, each case repeats its reads until the expected
 * state shows or the attempts run out. playerctl, where installed, serves as a second reader and
 * as the other program that changes the player.
 */
#include "MediaPlayerBridge.h"
#include "PlaybackModelFixture.h"
#include "PrivateBus.h"

#include <QDataStream>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {
const QString kScript = QStringLiteral("/usr/lib/mpv-mpris/mpris.so");

// Twenty seconds of a quiet tone as 8 kHz mono 16-bit PCM.
bool writeTone(const QString& path)
{
    // 8000 samples a second for 20 seconds make 160'000 samples, or 320'000 bytes at two bytes
    // each.
    const int rate = 8000;
    const int samples = rate * 20;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&f);
    // WAV numbers are little-endian, while QDataStream writes big-endian unless told otherwise.
    out.setByteOrder(QDataStream::LittleEndian);
    // writeRawData puts down the bare tag; the stream operator would put a length before the text.
    out.writeRawData("RIFF", 4);
    // The size counts all that follows this field: 36 bytes of remaining header plus the samples,
    // here 320'036.
    out << quint32(36 + samples * 2);
    out.writeRawData("WAVEfmt ", 8);
    // The format block: its length of 16, PCM, one channel, samples per second, bytes per second
    // (16'000), bytes per sample frame and bits per sample.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(samples * 2);
    for (int i = 0; i < samples; ++i)
        out << qint16(2000 * std::sin(2 * M_PI * 440 * i / rate));
    return out.status() == QDataStream::Ok;
}
} // namespace

// A real player: mpv with its MPRIS script on a private bus, playing a file
// with a cover beside it, read by the model and seen by playerctl too. mpv
// plays into a null audio output, so no sound device is needed.
class MprisRealPlayerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void readsAndControlsMpv();
    void followsWhatAnotherProgramChanges();

private:
    QString playerctl(const QStringList& arguments);

    // Destroyed in reverse order: the mpv process first, then the folder it plays from, then the
    // bus it is connected to.
    PrivateBus m_bus;
    QTemporaryDir m_dir;
    QProcess m_mpv;
};

void MprisRealPlayerTest::initTestCase()
{
    if (QStandardPaths::findExecutable("mpv").isEmpty() || !QFile::exists(kScript))
        QSKIP("mpv with its MPRIS script is not installed (scripts/setup-deps installs it)");
    const QString problem = m_bus.start();
    if (!problem.isEmpty())
        QSKIP(qPrintable(problem));
    QVERIFY(writeTone(m_dir.filePath("Test Tone.wav")));
    QVERIFY(PlaybackModelFixture::png(QColor(200, 40, 40), 64).size() > 0);
    QFile cover(m_dir.filePath("cover.png"));
    QVERIFY(cover.open(QIODevice::WriteOnly));
    cover.write(PlaybackModelFixture::png(QColor(200, 40, 40), 64));
    cover.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Sends mpv to the private bus, so the test neither sees nor controls players of the desktop
    // session.
    env.insert("DBUS_SESSION_BUS_ADDRESS", m_bus.address());
    m_mpv.setProcessEnvironment(env);
    m_mpv.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_mpv.setStandardOutputFile(QProcess::nullDevice());
    // Looping keeps the 20-second tone playing however long the cases take, and --no-config keeps
    // the user's own settings out.
    m_mpv.start("mpv", {"--no-config", "--script=" + kScript, "--ao=null", "--vo=null", "--no-video",
                        "--loop-file=inf", "--no-terminal", m_dir.filePath("Test Tone.wav")});
    // Only the process has started by now; its name may not be on the bus yet, which is why the
    // cases retry.
    QVERIFY(m_mpv.waitForStarted(10000));
}

void MprisRealPlayerTest::cleanupTestCase()
{
    // Asks mpv to end and kills it if it has not within five seconds. After a skipped start there
    // is no process and nothing is done.
    if (m_mpv.state() != QProcess::NotRunning) {
        m_mpv.terminate();
        if (!m_mpv.waitForFinished(5000)) {
            m_mpv.kill();
            m_mpv.waitForFinished(5000);
        }
    }
}

// Runs playerctl on the private bus and returns its trimmed output. The result is also empty when
// the program could not start or took over ten seconds, so callers compare it with an exact text.
QString MprisRealPlayerTest::playerctl(const QStringList& arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", m_bus.address());
    p.setProcessEnvironment(env);
    p.start("playerctl", QStringList{"--player=mpv"} + arguments);
    if (!p.waitForFinished(10000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void MprisRealPlayerTest::readsAndControlsMpv()
{
    MemoryDefaults defaults;
    ManualClock clock;
    MemoryHttpClient http;
    DBusMediaPlayerBridge bridge(m_bus.connect("reader"));
    PlaybackLiveActivityModel model({defaults, clock, bridge, http, {}});

    // mpv takes a moment to start, load the file and fill in its metadata.
    const auto readUntil = [&](const std::function<bool()>& done) {
        // At most 150 reads with 100 ms between them, so some 15 seconds of pauses plus the reads
        // themselves. A read that gets no reply in ten seconds ends the loop at once.
        for (int attempt = 0; attempt < 150; ++attempt) {
            QSignalSpy handled(&model, &PlaybackLiveActivityModel::replyHandled);
            model.refresh();
            if (!handled.wait(10000))
                return false;
            if (done())
                return true;
            QTest::qWait(100);
        }
        return false;
    };
    QVERIFY2(readUntil([&] { return model.playing() && model.duration() > 19; }), qPrintable(model.statusMessage()));
    // A copy, because later refreshes replace the model's snapshot while s is still compared at
    // the end.
    const PlaybackSnapshot s = *model.snapshot();
    QVERIFY(s.busName.startsWith("org.mpris.MediaPlayer2.mpv"));
    QVERIFY(!s.title.isEmpty());
    QCOMPARE(qRound(s.duration), 20);
    QCOMPARE(model.statusMessage(), QStringLiteral("Playing from ") + s.displayName());
    QCOMPARE(s.artworkURL, std::optional(QUrl::fromLocalFile(m_dir.filePath("cover.png"))));
    // The image is fetched apart from the reply that names it, so it can arrive later.
    QTRY_VERIFY_WITH_TIMEOUT(model.hasArtwork(), 10000);
    // The cover is one flat colour, so any pixel serves.
    QCOMPARE(model.artworkImage().pixelColor(10, 10), QColor(200, 40, 40));
    QVERIFY(model.artworkTint());

    const bool havePlayerctl = !QStandardPaths::findExecutable("playerctl").isEmpty();
    if (havePlayerctl) {
        QCOMPARE(playerctl({"status"}), QStringLiteral("Playing"));
        QCOMPARE(playerctl({"metadata", "mpris:artUrl"}), QUrl::fromLocalFile(m_dir.filePath("cover.png")).toString());
    }

    model.perform(PlaybackTransportAction::PlayPause);
    QVERIFY(readUntil([&] {
        // The manual clock moves only when told to, so each check carries it on by the settle time
        // that follows a command before the next refresh.
        clock.advance(PlaybackLiveActivityModel::commandSettleMs);
        return model.snapshot() && model.snapshot()->state == PlaybackSnapshot::State::Paused;
    }));
    QCOMPARE(model.statusMessage(), QStringLiteral("Paused in ") + s.displayName());
    if (havePlayerctl)
        QCOMPARE(playerctl({"status"}), QStringLiteral("Paused"));
}

// While a card shows, the model follows mpv: a pause or a play from
// another program shows through mpv's own announcements.
void MprisRealPlayerTest::followsWhatAnotherProgramChanges()
{
    if (QStandardPaths::findExecutable("playerctl").isEmpty())
        QSKIP("playerctl is not installed (scripts/setup-deps installs it)");
    MemoryDefaults defaults;
    ManualClock clock;
    MemoryHttpClient http;
    DBusMediaPlayerBridge bridge(m_bus.connect("follower"));
    PlaybackLiveActivityModel model({defaults, clock, bridge, http, {}});
    // Never calls refresh(): advancing the clock by the poll interval makes the model read on its
    // own, as it does while a card shows. The state is checked first, so one already reached needs
    // no further read.
    const auto pollUntil = [&](PlaybackSnapshot::State state) {
        for (int attempt = 0; attempt < 150; ++attempt) {
            if (model.snapshot() && model.snapshot()->state == state)
                return true;
            QSignalSpy handled(&model, &PlaybackLiveActivityModel::replyHandled);
            clock.advance(PlaybackLiveActivityModel::pollIntervalMs);
            if (!handled.wait(10000))
                return false;
            QTest::qWait(100);
        }
        return false;
    };
    model.cardAppeared();
    // The case before leaves mpv paused. Playing first gives a known state, so the pause that
    // follows is a real change.
    playerctl({"play"});
    QVERIFY2(pollUntil(PlaybackSnapshot::State::Playing), qPrintable(model.statusMessage()));
    playerctl({"pause"});
    QVERIFY2(pollUntil(PlaybackSnapshot::State::Paused), qPrintable(model.statusMessage()));
    playerctl({"play"});
    QVERIFY2(pollUntil(PlaybackSnapshot::State::Playing), qPrintable(model.statusMessage()));
    model.cardDisappeared();
}

QTEST_MAIN(MprisRealPlayerTest)
#include "MprisRealPlayerTest.moc"
