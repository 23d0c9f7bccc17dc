// The real application on a virtual desktop with its dock open on the Now
// Playing card, while the players on its session bus hand it what a broken
// or hostile program may. Whatever they hand it, its GUI thread keeps
// returning to its event loop, its memory stays bounded, and once the
// players were read it goes quiet again.

#include "Appearance.h"
#include "GuiThreadProbe.h"
#include "PrivateBus.h"
#include "ProcessFigures.h"
#include "StartSettings.h"
#include "VirtualDesktop.h"

#include <QBuffer>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QImage>
#include <QMutex>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <atomic>

namespace {
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
constexpr double kQuietShare = 0.10;  // of a core, once the players were read
constexpr qint64 kMemoryGrowthKb = 200 * 1024;

// Players that answer every properties read of theirs with one answer for
// each interface, however many names they go by; the reads are counted.
class Players : public QDBusVirtualObject {
    Q_OBJECT
public:
    Players(QDBusConnection bus, QVariantMap player, QVariantMap root)
        : m_bus(std::move(bus)), m_player(std::move(player)), m_root(std::move(root))
    {
    }
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        if (message.member() != QLatin1String("GetAll")) {
            m_bus.send(message.createErrorReply(QDBusError::UnknownMethod, QString()));
            return true;
        }
        const bool root = message.arguments().value(0).toString() == QLatin1String("org.mpris.MediaPlayer2");
        m_bus.send(message.createReply(QVariant(root ? m_root : m_player)));
        {
            QMutexLocker lock(&m_mutex);
            m_caller = message.service();
        }
        // Counted once the answer is queued, so a message sent after it
        // reaches the reader after the answer.
        ++reads;
        return true;
    }
    QString caller() const
    {
        QMutexLocker lock(&m_mutex);
        return m_caller;
    }
    std::atomic<int> reads = 0;

private:
    QDBusConnection m_bus;
    QVariantMap m_player;
    QVariantMap m_root;
    mutable QMutex m_mutex;
    QString m_caller;
};

QVariantMap playing(const QVariantMap& metadata)
{
    return {{QStringLiteral("PlaybackStatus"), QStringLiteral("Playing")},
            {QStringLiteral("Metadata"), metadata},
            {QStringLiteral("Position"), qlonglong(5'000'000)}};
}

// A picture of noise, which no compression makes much smaller.
QByteArray noisePng(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        QRandomGenerator::global()->fillRange(line, side);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class HostilePlayersDesktopTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void applicationStaysResponsiveAndGoesQuiet_data();
    void applicationStaysResponsiveAndGoesQuiet();

private:
    QString m_executable;
};

void HostilePlayersDesktopTest::initTestCase()
{
    if (const QStringList missing = VirtualDesktop::missingPrograms(); !missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("not installed: ") + missing.join(QStringLiteral(", "))));
    // Another build (a reference) may be measured in its place.
    m_executable = qEnvironmentVariable("ZORVANE_EXECUTABLE", QStringLiteral(ZORVANE_EXECUTABLE));
}

void HostilePlayersDesktopTest::applicationStaysResponsiveAndGoesQuiet_data()
{
    QTest::addColumn<int>("names");
    QTest::addColumn<QVariantMap>("player");
    const QVariantMap song{{QStringLiteral("xesam:title"), QStringLiteral("Song")}};
    QTest::newRow("1,000 players")
        << 1000 << QVariantMap{{QStringLiteral("PlaybackStatus"), QStringLiteral("Paused")}, {QStringLiteral("Metadata"), song}};
    QTest::newRow("a title of 30 MB")
        << 1 << playing({{QStringLiteral("xesam:title"), QString(30'000'000, u'a')}});
    QTest::newRow("a cover address of 4 MB")
        << 1
        << playing({{QStringLiteral("xesam:title"), QStringLiteral("Song")},
                    {QStringLiteral("mpris:artUrl"),
                     QString::fromLatin1("data:image/png;base64," + noisePng(1000).toBase64())}});
    QStringList artists;
    for (int i = 0; i < 100'000; ++i)
        artists << QStringLiteral("Artist %1").arg(i);
    QTest::newRow("100,000 artists")
        << 1 << playing({{QStringLiteral("xesam:title"), QStringLiteral("Song")}, {QStringLiteral("xesam:artist"), artists}});
}

void HostilePlayersDesktopTest::applicationStaysResponsiveAndGoesQuiet()
{
    QFETCH(int, names);
    QFETCH(QVariantMap, player);

    PrivateBus bus;
    const QString problem = bus.start();
    if (!problem.isEmpty())
        QSKIP(qPrintable(problem));
    // The players answer on a thread of their own, as other processes would.
    QThread playerThread;
    playerThread.start();
    QDBusConnection connection = bus.connect(QStringLiteral("players"));
    Players players(connection, player, {{QStringLiteral("Identity"), QStringLiteral("Hostile")}});
    players.moveToThread(&playerThread);
    auto stopPlayers = qScopeGuard([&] {
        connection.unregisterObject(kPath);
        playerThread.quit();
        playerThread.wait();
    });
    QVERIFY(connection.registerVirtualObject(kPath, &players));
    for (int i = 0; i < names; ++i)
        QVERIFY(connection.registerService(QStringLiteral("org.mpris.MediaPlayer2.hostile%1").arg(i, 4, 10, QChar(u'0'))));

    QTemporaryDir home;
    QVERIFY(home.isValid());
    VirtualDesktop desktop(160, 169);
    const QString started = desktop.start(home.path());
    QVERIFY2(started.isEmpty(), qPrintable(started));
    Appearance a = Appearance::preferred(1);
    a.enabled = true;
    a.virtualDurev = true;
    QVERIFY(StartSettings::write(home.path(), a));

    QProcess app;
    QProcessEnvironment env = desktop.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(m_executable, {});
    QVERIFY(app.waitForStarted(30000));
    auto stopApp = qScopeGuard([&] {
        app.terminate();
        if (!app.waitForFinished(30000))
            app.kill();
        app.waitForFinished(10000);
    });
    const qint64 pid = app.processId();
    // The application's panels; the dock's is wider than any of the notch's.
    const auto overlays = [&desktop](bool dock) {
        QList<xcb_window_t> shown;
        for (const VirtualDesktop::TopWindow& w : desktop.topWindows()) {
            if (w.mapped && w.name == QStringLiteral("Zorvane overlay") && (w.geometry.width() > 512) == dock)
                shown << w.id;
        }
        return shown;
    };
    QVERIFY2(VirtualDesktop::waitFor([&] { return !overlays(false).isEmpty(); }, 120000), "no overlay appeared");
    const qint64 memoryBefore = ProcessFigures::anonymousKb(pid);
    QVERIFY(memoryBefore > 0);

    // Onto the notch, so the dock drops with its Now Playing card, and then
    // resting inside it, near its top.
    GuiThreadProbe probe(env.value(QStringLiteral("DISPLAY")), overlays(false).constFirst());
    QVERIFY(probe.running());
    qint64 memoryPeak = memoryBefore;
    const auto waitSampling = [&](auto condition, int timeout) {
        return VirtualDesktop::waitFor(
            [&] {
                memoryPeak = std::max(memoryPeak, ProcessFigures::anonymousKb(pid));
                return condition();
            },
            timeout);
    };
    const auto dockShown = [&] { return !overlays(true).isEmpty(); };
    QVERIFY(desktop.movePointer({700, 400}));
    QVERIFY(desktop.movePointer({756, 12}));
    QVERIFY(desktop.movePointer({757, 14}));
    QVERIFY2(waitSampling(dockShown, 60000), "the dock did not drop");
    QVERIFY(desktop.movePointer({756, 30}));
    // Building the dock's views is no player's doing.
    probe.reset();
    QVERIFY2(waitSampling([&] { return players.reads > 0; }, 120000), "the card never read the players");

    // Once the players were read, a few seconds on a loaded machine, the
    // application settles; then it stays quiet.
    const auto share = [&](int ms) {
        const qint64 before = ProcessFigures::cpuMs(pid);
        QElapsedTimer window;
        window.start();
        waitSampling([&] { return window.elapsed() >= ms; }, ms + 60000);
        return double(ProcessFigures::cpuMs(pid) - before) / double(window.elapsed());
    };
    double quiet = 1;
    QElapsedTimer settling;
    settling.start();
    const auto settle = [&] {
        quiet = 1;
        while (quiet >= kQuietShare && settling.elapsed() < 120000 && app.state() == QProcess::Running)
            quiet = share(3000);
    };
    settle();
    // A large answer can still be on its way while the reader waits for it,
    // quiet; once it answers a ping sent after every answer so far, it has
    // them all, and the quiet that counts comes after.
    const QDBusMessage ping = connection.call(
        QDBusMessage::createMethodCall(players.caller(), QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.Peer"),
                                       QStringLiteral("Ping")),
        QDBus::Block, 120000);
    QCOMPARE(ping.type(), QDBusMessage::ReplyMessage);
    settle();
    QVERIFY2(app.state() == QProcess::Running, "the application ended");
    QVERIFY2(quiet < kQuietShare, qPrintable(QStringLiteral("never settled: %1 % of a core").arg(100 * quiet, 0, 'f', 1)));
    const int readsSettled = players.reads;
    const double after = share(6000);
    // Players that announce no change are not asked again.
    const int readsAfter = players.reads;
    const qint64 growth = memoryPeak - memoryBefore;
    // Else nothing was asked of the players meanwhile, and the figures prove nothing.
    QVERIFY2(dockShown(), "the dock closed");
    qInfo("reads %d then %d; %.1f %% of a core settling, %.1f %% settled; +%lld MB; longest stall %lld ms",
          readsSettled, readsAfter, 100 * quiet, 100 * after, growth / 1024, probe.longestMs());
    QVERIFY2(after < kQuietShare, qPrintable(QStringLiteral("%1 % of a core once settled").arg(100 * after, 0, 'f', 1)));
    QCOMPARE(readsAfter, readsSettled);
    QVERIFY2(growth <= kMemoryGrowthKb, qPrintable(QStringLiteral("memory grew %1 MB").arg(growth / 1024)));
    QVERIFY(probe.answered() > 10);
#ifdef ZORVANE_SANITIZED
    // A sanitized build runs many times slower: its stalls say nothing of
    // what a user meets, while what it reports still counts.
    return;
#endif
    QVERIFY2(probe.longestMs() < 1000,
             qPrintable(QStringLiteral("the GUI thread went %1 ms without its event loop").arg(probe.longestMs())));
}

QTEST_MAIN(HostilePlayersDesktopTest)
#include "HostilePlayersDesktopTest.moc"
