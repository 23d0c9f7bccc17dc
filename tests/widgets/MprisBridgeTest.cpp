/*
 * Runs DBusMediaPlayerBridge, and the poll, control and model code above it, against fake players
 * on a private bus. initTestCase puts two answering players on a thread of their own, and each
 * case then opens its bridge on a freshly named connection. Players added by the refusal and hang
 * cases stay on the bus for the cases after them, so the slots depend on running in declaration
 * order. The later cases count calls that players received, to show when the bridge asks and when
 * it reuses an answer.
 */
#include "FakeMediaPlayer.h"
#include "MediaPlayerBridge.h"
#include "PlaybackModelFixture.h"
#include "PrivateBus.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <limits>

namespace {
// Every player exports its object at this same path; they do not clash because each sits on a
// connection of its own.
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QString::fromLatin1(MediaPlayerBridge::playerInterface);

// A player that answers properties reads, counting them, and announces
// what it is told to on its connection, well typed or not.
class AnnouncingPlayer : public QDBusVirtualObject {
    Q_OBJECT
public:
    // Signals must leave through the connection that owns the player's bus name, or a listener
    // would see them coming from a different sender.
    explicit AnnouncingPlayer(QDBusConnection bus) : m_bus(std::move(bus)) {}
    QString introspect(const QString&) const override { return {}; }
    // Answers any message with the same full property map, whatever interface or member was
    // called, so the count covers every call that arrives. It runs on the player's thread while
    // the test's thread calls reads() and setTitle(), hence the lock.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        QMutexLocker lock(&m_mutex);
        ++m_reads;
        m_bus.send(message.createReply(QVariant(QVariantMap{
            {"PlaybackStatus", "Playing"}, {"Metadata", QVariantMap{{"xesam:title", m_title}}}, {"Position", qlonglong(0)}})));
        // True tells Qt the call was dealt with; false would make Qt answer it with an error as
        // well.
        return true;
    }
    int reads() const
    {
        QMutexLocker lock(&m_mutex);
        return m_reads;
    }
    void setTitle(const QString& title)
    {
        QMutexLocker lock(&m_mutex);
        m_title = title;
    }
    // Sends the arguments as given with no check of count or type, which is what lets a case send
    // malformed signals.
    void announce(const QString& interface, const QString& member, const QVariantList& arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, interface, member);
        signal.setArguments(arguments);
        m_bus.send(signal);
    }
    void propertiesChanged(const QString& interface)
    {
        // Only the status travels in the signal. A title changed with setTitle() can therefore
        // reach the bridge only through a new read.
        announce("org.freedesktop.DBus.Properties", "PropertiesChanged",
                 {interface, QVariantMap{{"PlaybackStatus", "Playing"}}, QStringList()});
    }

private:
    QDBusConnection m_bus;
    mutable QMutex m_mutex;
    int m_reads = 0;
    QString m_title = QStringLiteral("First");
};

// A missing key or a value that is not a map converts to an empty one, so a failed reply gives an
// empty title instead of an error.
QString titleOf(const MediaPlayerReply& reply)
{
    return reply.properties.value("Metadata").toMap().value("xesam:title").toString();
}
} // namespace

// Players answer on a thread of their own, as separate processes would, so
// the bridge's blocking calls can be made from the test's thread.
class MprisBridgeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void listsAndReadsPlayers();
    void refusalStandsForDeniedAutomation();
    void hungPlayerTimesOutWithoutStallingTheGuiThread();
    void transportReachesThePlayer();
    void playerThatQuitGivesTheEmptyResult();
    void silentPlayersAreAskedTogether();
    void followedPlayerIsAskedAgainOnlyAfterAChange();
    void askingAgainIsBoundedByTheAnswersCost_data();
    void askingAgainIsBoundedByTheAnswersCost();

private:
    void addPlayer(const QString& name, QObject* object, QDBusVirtualObject* virtualObject = nullptr);

    PrivateBus m_bus;
    QThread m_players;
    // Once moved to m_players these two belong to that thread; the test reads their fields only
    // through a call queued there.
    FakeMediaPlayer* m_fake = nullptr;
    FakeMediaPlayer* m_spotify = nullptr;
    // Null until the case that needs the player creates it; cleanupTestCase deletes both either
    // way.
    SilentMediaPlayer* m_hung = nullptr;
    SilentMediaPlayer* m_refusing = nullptr;
    int m_connections = 0;
    QMap<QString, QString> m_ownerConnections;  // bus name → the connection that owns it
};

// Gives the player a numbered connection, exports it there and claims the name. With a
// virtualObject the object argument is ignored; otherwise the adaptors attached to object are
// exported. A failed QVERIFY leaves only this helper, and the calling case carries on.
void MprisBridgeTest::addPlayer(const QString& name, QObject* object, QDBusVirtualObject* virtualObject)
{
    // Incremented before use, so the first player gets "player1"; the insert at the end reuses the
    // same number.
    QDBusConnection connection = m_bus.connect(QStringLiteral("player%1").arg(++m_connections));
    QVERIFY(connection.isConnected());
    if (virtualObject)
        QVERIFY(connection.registerVirtualObject(kPath, virtualObject));
    else
        QVERIFY(connection.registerObject(kPath, object, QDBusConnection::ExportAdaptors));
    // The name is claimed last, so whoever sees it on the bus already finds an object behind it.
    QVERIFY(connection.registerService(name));
    m_ownerConnections.insert(name, QStringLiteral("player%1").arg(m_connections));
}

void MprisBridgeTest::initTestCase()
{
    // A non-empty text means the bus could not start. Skipping here skips every case, not just
    // this function.
    const QString problem = m_bus.start();
    if (!problem.isEmpty())
        QSKIP(qPrintable(problem));
    m_players.start();

    // Created without a parent, since a QObject that has one cannot be moved to another thread.
    m_fake = new FakeMediaPlayer;
    // MPRIS gives times in microseconds: the length 215'000'000 must read as 215.0 seconds and the
    // position 61'000'000 as 61.0. The two artists must come out joined as "Ann, Bo".
    m_fake->metadata = {{"xesam:title", "Song"},
                        {"xesam:artist", QStringList{"Ann", "Bo"}},
                        {"xesam:album", "Album"},
                        {"mpris:length", qlonglong(215'000'000)},
                        {"mpris:artUrl", "file:///nowhere/cover.png"}};
    m_fake->position = 61'000'000;
    // The adaptors are children of the player, so they have to be attached before moveToThread,
    // which takes the children along.
    new FakeRootAdaptor(m_fake);
    new FakePlayerAdaptor(m_fake);
    m_fake->moveToThread(&m_players);
    addPlayer("org.mpris.MediaPlayer2.fake", m_fake);

    m_spotify = new FakeMediaPlayer;
    m_spotify->status = "Paused";
    m_spotify->metadata = {{"xesam:title", "Other"}, {"mpris:length", qulonglong(1'000'000)}};
    new FakeRootAdaptor(m_spotify);
    new FakePlayerAdaptor(m_spotify);
    m_spotify->moveToThread(&m_players);
    addPlayer("org.mpris.MediaPlayer2.spotify", m_spotify);
}

void MprisBridgeTest::cleanupTestCase()
{
    // The thread has to be finished before its objects are deleted from this one. After a skipped
    // start this still runs: the thread never started and the pointers are null, so nothing
    // happens.
    m_players.quit();
    m_players.wait();
    delete m_fake;
    delete m_spotify;
    delete m_hung;
    delete m_refusing;
}

void MprisBridgeTest::listsAndReadsPlayers()
{
    DBusMediaPlayerBridge bridge(m_bus.connect("reader1"));
    // Exactly these two, in this order, which holds because no earlier case has added a player.
    QCOMPARE(bridge.playerNames(), (QStringList{"org.mpris.MediaPlayer2.fake", "org.mpris.MediaPlayer2.spotify"}));
    QVERIFY(bridge.hasOwner("org.mpris.MediaPlayer2.spotify"));
    QVERIFY(!bridge.hasOwner("org.mpris.MediaPlayer2.vlc"));

    // With no player named, both listed ones are read, and the results follow the order of the
    // list.
    const auto poll = PlaybackBridge::poll(bridge, QString(), QDateTime::currentDateTimeUtc());
    QVERIFY(poll.anyRunning);
    QCOMPARE(poll.results.size(), 2);
    const auto& result = poll.results.first();
    QVERIFY(result.snapshot);
    const PlaybackSnapshot& s = *result.snapshot;
    QCOMPARE(s.title, QStringLiteral("Song"));
    QCOMPARE(s.artist, QStringLiteral("Ann, Bo"));
    QCOMPARE(s.album, QStringLiteral("Album"));
    QCOMPARE(s.duration, 215.0);
    QCOMPARE(s.position, 61.0);
    QCOMPARE(s.artworkURL, std::optional(QUrl("file:///nowhere/cover.png")));
    QCOMPARE(s.playerName, QStringLiteral("Fake Player"));
    QCOMPARE(s.state, PlaybackSnapshot::State::Playing);

    const auto& other = poll.results.last();
    QCOMPARE(other.snapshot->duration, 1.0);  // an unsigned length reads too
    QCOMPARE(other.snapshot->displayName(), QStringLiteral("Spotify"));
}

void MprisBridgeTest::refusalStandsForDeniedAutomation()
{
    DBusMediaPlayerBridge bridge(m_bus.connect("reader2"));
    // The player must live on the other thread: poll blocks this one until the reply comes, so a
    // player living here could never answer.
    m_refusing = new SilentMediaPlayer(m_bus.connect("refusing"), true);
    m_refusing->moveToThread(&m_players);
    addPlayer("org.mpris.MediaPlayer2.locked", nullptr, m_refusing);
    // poll is given the last part of the bus name, "locked", while control below takes the full
    // name.
    const auto result = PlaybackBridge::poll(bridge, "locked", QDateTime::currentDateTimeUtc()).results.first();
    QVERIFY(!result.snapshot);
    QVERIFY(result.automationDenied);
    // The bus's own words are never passed on.
    QCOMPARE(result.message, std::nullopt);
    const auto command = PlaybackBridge::control(bridge, PlaybackTransportAction::Next, "org.mpris.MediaPlayer2.locked");
    QVERIFY(command.automationDenied);
    // A player that quit takes no command and reports nothing.
    QCOMPARE(PlaybackBridge::control(bridge, PlaybackTransportAction::Next, "org.mpris.MediaPlayer2.gone"),
             PlaybackBridge::Result{});
}

void MprisBridgeTest::hungPlayerTimesOutWithoutStallingTheGuiThread()
{
    m_hung = new SilentMediaPlayer(m_bus.connect("hung"), false);
    m_hung->moveToThread(&m_players);
    addPlayer("org.mpris.MediaPlayer2.hung", nullptr, m_hung);

    // Calls through this bridge give up after 1000 ms, well before the test would be held up
    // noticeably.
    DBusMediaPlayerBridge bridge(m_bus.connect("reader3"), 1000);
    QElapsedTimer elapsed;
    elapsed.start();
    const auto result = PlaybackBridge::poll(bridge, "hung", QDateTime::currentDateTimeUtc()).results.first();
    // The lower bound shows that the call really waited; the 100 ms of slack allows for coarse
    // timers.
    QVERIFY(elapsed.elapsed() >= 900);  // it was given its second
    QVERIFY(!result.snapshot);
    // A timeout must stay distinct from a refusal: there is no snapshot, but no denial is reported
    // either.
    QVERIFY(!result.automationDenied);
    QCOMPARE(result.message, std::nullopt);

    // The model reads on its queue: the GUI thread keeps turning while the
    // hung player (the one chosen) holds the read, and the other player is
    // still shown.
    MemoryDefaults defaults;
    defaults.setString("playback.mprisPlayer", "hung");
    ManualClock clock;
    MemoryHttpClient http;
    DBusMediaPlayerBridge modelBridge(m_bus.connect("reader4"), 1000);
    // Declared after everything it is given, so it is destroyed before any of that.
    PlaybackLiveActivityModel model({defaults, clock, modelBridge, http, {}});
    // The ticker can fire only while this thread's event loop runs. A read of about 1000 ms leaves
    // room for some 50 ticks of 20 ms, so asking for 5 tolerates a slow machine and still fails if
    // the thread was blocked.
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
    ticker.start(20);
    // The spy has to exist before refresh(), or a quick reply could be missed.
    QSignalSpy handled(&model, &PlaybackLiveActivityModel::replyHandled);
    model.refresh();
    QVERIFY(handled.wait(15000));
    QVERIFY(turns >= 5);
    QVERIFY(model.snapshot());
    QCOMPARE(model.snapshot()->title, QStringLiteral("Other"));
    QCOMPARE(model.statusMessage(), QStringLiteral("Paused in Spotify"));
}

void MprisBridgeTest::transportReachesThePlayer()
{
    DBusMediaPlayerBridge bridge(m_bus.connect("reader5"));
    for (auto action : {PlaybackTransportAction::Previous, PlaybackTransportAction::PlayPause, PlaybackTransportAction::Next})
        QCOMPARE(PlaybackBridge::control(bridge, action, "org.mpris.MediaPlayer2.fake"), PlaybackBridge::Result{});
    QStringList invoked;
    // Reads the list on the thread that writes it, behind whatever is already queued there.
    // Blocking is allowed only because the player lives on another thread; on the same one this
    // would deadlock.
    QMetaObject::invokeMethod(m_fake, [this] { return m_fake->invoked; }, Qt::BlockingQueuedConnection, &invoked);
    QCOMPARE(invoked, (QStringList{"Previous", "PlayPause", "Next"}));
}

void MprisBridgeTest::playerThatQuitGivesTheEmptyResult()
{
    // The player is listed, then gone before it is asked.
    struct ListedBridge : DBusMediaPlayerBridge {
        using DBusMediaPlayerBridge::DBusMediaPlayerBridge;
        // A fixed list keeps the name in the poll after its owner has gone, where the real list
        // would already have dropped it.
        QStringList playerNames() override { return {QStringLiteral("org.mpris.MediaPlayer2.quitting")}; }
    };
    ListedBridge bridge(m_bus.connect("reader6"));
    // Left on the test's thread, because it is never asked for its properties.
    auto* player = new FakeMediaPlayer;
    new FakeRootAdaptor(player);
    new FakePlayerAdaptor(player);
    {
        // The inner scope drops this handle. Qt closes a connection only when the last handle to
        // it is gone, so otherwise disconnectFromBus would leave the name owned.
        QDBusConnection quitting = m_bus.connect("quitting");
        QVERIFY(quitting.registerObject(kPath, player, QDBusConnection::ExportAdaptors));
        QVERIFY(quitting.registerService("org.mpris.MediaPlayer2.quitting"));
    }
    QVERIFY(bridge.hasOwner("org.mpris.MediaPlayer2.quitting"));
    QDBusConnection::disconnectFromBus("quitting");
    // The bus notices the closed connection in its own time, so the poll has to wait until the
    // name is free.
    QTRY_VERIFY_WITH_TIMEOUT(!bridge.hasOwner("org.mpris.MediaPlayer2.quitting"), 10000);
    delete player;
    const auto poll = PlaybackBridge::poll(bridge, "quitting", QDateTime::currentDateTimeUtc());
    // One entry that equals a default Result: the player is neither left out nor reported as an
    // error.
    QCOMPARE(poll.results, QList<PlaybackBridge::Result>{PlaybackBridge::Result{}});
}

void MprisBridgeTest::silentPlayersAreAskedTogether()
{
    // The hung player of an earlier case would hold this poll for the whole
    // timeout below.
    const QString hung = QStringLiteral("org.mpris.MediaPlayer2.hung");
    // Looks up the still open connection by the name addPlayer stored, since only a name's owner
    // can release it. The entry exists only once the hung player's case has run.
    QVERIFY(QDBusConnection(m_ownerConnections.value(hung)).unregisterService(hung));
    QDBusConnection connection = m_bus.connect("silent");
    // This object stays on the test's thread: the model reads on its own queue, and the waits
    // below keep this event loop turning so calls can arrive.
    HoldingMediaPlayers silent(connection);
    QVERIFY(connection.registerVirtualObject(kPath, &silent));
    for (int i = 1; i <= 10; ++i)
        QVERIFY(connection.registerService(QStringLiteral("org.mpris.MediaPlayer2.silent%1").arg(i, 2, 10, QChar(u'0'))));

    // A timeout far longer than the test may take: only players asked at
    // once can all have been reached while the first still holds its call.
    MemoryDefaults defaults;
    ManualClock clock;
    MemoryHttpClient http;
    // Ten minutes, against waits of 30 seconds below: no call can time out and let a
    // player-by-player read pass.
    DBusMediaPlayerBridge bridge(m_bus.connect("reader7"), 600000);
    PlaybackLiveActivityModel model({defaults, clock, bridge, http, {}});
    QSignalSpy handled(&model, &PlaybackLiveActivityModel::replyHandled);
    model.refresh();
    // Each silent player's root and player interfaces.
    QTRY_COMPARE_WITH_TIMEOUT(silent.held(), 20, 30000);
    // Nothing is handed to the model while calls are held, even though the answering players could
    // have replied long before.
    QCOMPARE(handled.count(), 0);
    // Fails all held calls at once, with a text that can be searched for in what the model shows.
    silent.release("org.freedesktop.DBus.Error.Failed", "secret bus words");
    QVERIFY(handled.wait(30000));
    // The answering player that plays is shown; the silent ones add nothing.
    QVERIFY(model.snapshot());
    QCOMPARE(model.snapshot()->title, QStringLiteral("Song"));
    QVERIFY(!model.statusMessage().contains("secret"));
    // The connection outlives this function in Qt's list of names, so the local object is taken
    // off it before it is destroyed.
    connection.unregisterObject(kPath);
}

// Followed, a player is asked once and then only after it announces a
// change of its own interface, or comes back under another owner; what it
// announces of another type changes nothing.
void MprisBridgeTest::followedPlayerIsAskedAgainOnlyAfterAChange()
{
    const QString name = QStringLiteral("org.mpris.MediaPlayer2.announcing");
    QDBusConnection connection = m_bus.connect("announcing");
    AnnouncingPlayer player(connection);
    player.moveToThread(&m_players);
    // Runs on every way out, a failed QVERIFY included, and before player is destroyed. An object
    // can be moved only from the thread it lives in, so the move back is made there; the player
    // can then be destroyed on this thread.
    auto stop = qScopeGuard([&] {
        connection.unregisterService(name);
        connection.unregisterObject(kPath);
        QMetaObject::invokeMethod(&player, [&player] { player.moveToThread(qApp->thread()); },
                                  Qt::BlockingQueuedConnection);
    });
    QVERIFY(connection.registerVirtualObject(kPath, &player));
    QVERIFY(connection.registerService(name));

    DBusMediaPlayerBridge bridge(m_bus.connect("reader8"));
    bridge.follow(true);
    const auto read = [&] { return bridge.properties(name, kPlayerInterface); };
    QVERIFY(bridge.playerNames().contains(name));
    QCOMPARE(titleOf(read()), QStringLiteral("First"));
    // The serial marks an answer: it stays the same while the answer is reused and differs once
    // its content has changed.
    const quint64 serial = read().serial;
    QVERIFY(serial != 0);
    QCOMPARE(read().serial, serial);
    QCOMPARE(player.reads(), 1);

    // Announcements of another interface or of the wrong type, then a seek:
    // once the seek shows, those before it were heard and read nothing.
    player.propertiesChanged(QStringLiteral("org.example.Other"));
    // PropertiesChanged has three arguments; with only the interface name it has to be ignored.
    player.announce("org.freedesktop.DBus.Properties", "PropertiesChanged", {kPlayerInterface});
    player.announce(kPlayerInterface, "Seeked", {QStringLiteral("42")});
    // The one valid signal of the four. D-Bus keeps the order of one sender's messages, so when it
    // shows, the three before it have been delivered.
    player.announce(kPlayerInterface, "Seeked", {qlonglong(42'000'000)});
    QTRY_COMPARE(read().properties.value("Position"), QVariant(qlonglong(42'000'000)));
    QVERIFY(read().serial != serial);
    // The new position came from the signal itself and was put into the kept answer, without a
    // call to the player.
    QCOMPARE(player.reads(), 1);

    // Set before the announcement, so the read it causes cannot still find "First".
    player.setTitle(QStringLiteral("Second"));
    player.propertiesChanged(kPlayerInterface);
    QTRY_COMPARE(titleOf(read()), QStringLiteral("Second"));
    // However often the line above retried, the change cost a single call.
    QCOMPARE(player.reads(), 2);
    read();
    QCOMPARE(player.reads(), 2);

    // Gone, the name is known to be gone from the bus's announcement; back,
    // the player is asked anew.
    QVERIFY(connection.unregisterService(name));
    QTRY_VERIFY(!bridge.hasOwner(name));
    QVERIFY(!bridge.playerNames().contains(name));
    QVERIFY(connection.registerService(name));
    QTRY_VERIFY(bridge.playerNames().contains(name));
    read();
    // From 2 to 3: the kept answer was dropped with the name, although the same connection took it
    // back.
    QCOMPARE(player.reads(), 3);

    // Not following, every read asks.
    bridge.follow(false);
    read();
    read();
    // Two reads, two calls: 3 + 2 = 5.
    QCOMPARE(player.reads(), 5);
}

void MprisBridgeTest::askingAgainIsBoundedByTheAnswersCost_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("stale");
    QTest::addColumn<qint64>("tookMs");
    QTest::addColumn<int>("failures");
    QTest::addColumn<qint64>("waitMs");
    // The largest qint64 stands for no time limit: a good answer that is not stale does not expire
    // by age.
    QTest::newRow("an answer serves until the player changes") << true << false << qint64(3) << 0
                                                                 << std::numeric_limits<qint64>::max();
    QTest::newRow("a cheap change is asked for at once") << true << true << qint64(0) << 0 << qint64(0);
    // Twenty times the cost: 800 ms gives 16'000, so asking takes about a twentieth of the time at
    // most.
    QTest::newRow("a costly change waits for its cost") << true << true << qint64(800) << 0 << qint64(16'000);
    QTest::newRow("a quick failure is tried again soon") << false << false << qint64(2) << 1 << qint64(5000);
    // 5000 after the first failure, 10'000 after the second, 20'000 after the third.
    QTest::newRow("each failure in a row doubles the wait") << false << false << qint64(2) << 3 << qint64(20'000);
    QTest::newRow("a call that timed out waits a minute") << false << false << qint64(1000) << 1 << qint64(60'000);
    // A thousand doublings would overflow any integer, so the growth has to stop at the limit of
    // ten minutes.
    QTest::newRow("the wait stops growing") << false << false << qint64(2) << 1000 << qint64(600'000);
    // An announced change sets the failure count aside: the wait is again twenty times the cost,
    // 1000 ms giving 20'000, not the minute of a timeout.
    QTest::newRow("a failed player that announces a change") << false << true << qint64(1000) << 4 << qint64(20'000);
}

// A player whose answers are huge or never come is asked again rarely
// enough that asking costs a bounded share of a core.
void MprisBridgeTest::askingAgainIsBoundedByTheAnswersCost()
{
    QFETCH(bool, ok);
    QFETCH(bool, stale);
    QFETCH(qint64, tookMs);
    QFETCH(int, failures);
    QFETCH(qint64, waitMs);
    QCOMPARE(DBusMediaPlayerBridge::askAgainAfterMs(ok, stale, tookMs, failures), waitMs);
}

QTEST_MAIN(MprisBridgeTest)
#include "MprisBridgeTest.moc"
