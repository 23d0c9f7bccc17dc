/*
 * Checks what the now-playing model shows when a media player answers with D-Bus values of the
 * wrong type. OddPlayer sits on a private bus in a thread of its own and sends back whatever the
 * current row gave it. The bridge reads that over a second connection, and the model turns it into
 * a status sentence. The answers have to be set before refresh(), and the result may be read only
 * after replyHandled has been seen.
 */
#include "MediaPlayerBridge.h"
#include "PlaybackModelFixture.h"
#include "PrivateBus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QTest>
#include <QThread>

namespace {
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kUnexpected = QStringLiteral("Unexpected playback response.");

// A player that answers a properties read with whatever it is given, of
// any D-Bus type, as a faulty or hostile program on the session bus may.
class OddPlayer : public QDBusVirtualObject {
    Q_OBJECT
public:
    explicit OddPlayer(QDBusConnection bus) : m_bus(std::move(bus)) {}
    // Describes nothing, which does no harm: a virtual object receives the calls to its path in
    // handleMessage() whether or not they are described.
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        // The object lives in the player thread while answer() is called from the test's thread,
        // so both take the lock before touching the two lists.
        QMutexLocker lock(&m_mutex);
        // The first argument of the call names the interface being read. The root interface gets
        // its own answer; anything else gets the player's.
        const bool root = message.arguments().value(0).toString() == QLatin1String(MediaPlayerBridge::rootInterface);
        // The list becomes the arguments of the reply, so a list with two entries makes a reply
        // with two arguments.
        m_bus.send(message.createReply(root ? m_root : m_player));
        return true;
    }
    void answer(const QVariantList& player, const QVariantList& root)
    {
        QMutexLocker lock(&m_mutex);
        m_player = player;
        m_root = root;
    }

private:
    QDBusConnection m_bus;
    QMutex m_mutex;
    QVariantList m_player;
    QVariantList m_root;
};

// Containers of any signature, written as a sender would put them on the wire.
QVariant textsByText()
{
    // A map has to be told its key and value types before the first entry, and they fix the
    // signature even for a single pair. This one is a{ss}, where a map of properties is a{sv}.
    QDBusArgument a;
    a.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
    a.beginMapEntry();
    a << QStringLiteral("xesam:title") << QStringLiteral("Song");
    a.endMapEntry();
    a.endMap();
    return QVariant::fromValue(a);
}

QVariant variantsByNumber()
{
    // The values are variants as they should be, but the keys are numbers: a{iv}.
    QDBusArgument a;
    a.beginMap(QMetaType::fromType<int>(), QMetaType::fromType<QDBusVariant>());
    a.beginMapEntry();
    a << 1 << QDBusVariant(QStringLiteral("Song"));
    a.endMapEntry();
    a.endMap();
    return QVariant::fromValue(a);
}

QVariant textsByNumber()
{
    // Keys and values are both of the wrong type here: a{is}.
    QDBusArgument a;
    a.beginMap(QMetaType::fromType<int>(), QMetaType::fromType<QString>());
    a.beginMapEntry();
    a << 1 << QStringLiteral("Song");
    a.endMapEntry();
    a.endMap();
    return QVariant::fromValue(a);
}

QVariant numbers()
{
    // An array with the signature ai, so not a map at all.
    QDBusArgument a;
    a.beginArray(QMetaType::fromType<int>());
    a << 1 << 2;
    a.endArray();
    return QVariant::fromValue(a);
}

QVariant structure()
{
    // A structure declares no member types; its signature (si) follows from the values written
    // into it.
    QDBusArgument a;
    a.beginStructure();
    a << QStringLiteral("Song") << 7;
    a.endStructure();
    return QVariant::fromValue(a);
}

QVariantList playing(const QVariant& metadata)
{
    // One reply argument, the map of properties. The status is always good, so a row built with
    // this can be refused only for its metadata.
    return {QVariantMap{{"PlaybackStatus", "Playing"}, {"Metadata", metadata}}};
}
} // namespace

// Every answer passes through the real bridge over a bus of the test's own,
// then the now-playing model, up to the sentence the card shows.
class MprisAnswerTypesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void answerOfAnotherTypeIsUnexpected_data();
    void answerOfAnotherTypeIsUnexpected();

private:
    PrivateBus m_bus;
    // Lets the player answer independently of what the test's own thread is doing.
    QThread m_playerThread;
    // Owned by this class and deleted by hand in cleanupTestCase(). It stays null if the bus could
    // not be started, and deleting null does nothing.
    OddPlayer* m_player = nullptr;
};

void MprisAnswerTypesTest::initTestCase()
{
    const QString problem = m_bus.start();
    if (!problem.isEmpty())
        QSKIP(qPrintable(problem));
    m_playerThread.start();
    QDBusConnection connection = m_bus.connect(QStringLiteral("player"));
    // Created without a parent, because an object that has one cannot be moved to another thread.
    m_player = new OddPlayer(connection);
    m_player->moveToThread(&m_playerThread);
    // The object is registered before the service name, so whoever finds the name also finds
    // something answering at the path.
    QVERIFY(connection.registerVirtualObject(kPath, m_player));
    QVERIFY(connection.registerService(QStringLiteral("org.mpris.MediaPlayer2.odd")));
}

void MprisAnswerTypesTest::cleanupTestCase()
{
    // The thread has to be finished before the player is deleted, or a message could still be in
    // its hands.
    m_playerThread.quit();
    m_playerThread.wait();
    delete m_player;
}

void MprisAnswerTypesTest::answerOfAnotherTypeIsUnexpected_data()
{
    QTest::addColumn<QVariantList>("player");  // the answer for the player interface
    QTest::addColumn<QVariantList>("root");    // and for the root interface
    QTest::addColumn<QString>("status");
    const QVariantList identity{QVariantMap{{"Identity", "Odd"}}};
    const QVariantMap song{{"xesam:title", "Song"}};

    // Shows that a well-formed answer gets through; without this row, a bridge refusing everything
    // would pass all the rows that expect kUnexpected.
    QTest::newRow("as players answer") << playing(song) << identity << "Playing from Odd";
    QTest::newRow("metadata a{ss}") << playing(textsByText()) << identity << kUnexpected;
    QTest::newRow("metadata a{iv}") << playing(variantsByNumber()) << identity << kUnexpected;
    QTest::newRow("metadata a{is}") << playing(textsByNumber()) << identity << kUnexpected;
    QTest::newRow("metadata a list of numbers") << playing(numbers()) << identity << kUnexpected;
    QTest::newRow("metadata a structure") << playing(structure()) << identity << kUnexpected;
    QTest::newRow("metadata a{ss} inside a second variant")
        << playing(QVariant::fromValue(QDBusVariant(textsByText()))) << identity << kUnexpected;
    // The metadata map itself is well formed and the wrong type sits one level deeper, in the
    // title.
    QTest::newRow("title a{is} inside the metadata")
        << playing(QVariantMap{{"xesam:title", textsByNumber()}}) << identity << kUnexpected;
    // Good metadata does not make up for a status of the wrong type: the whole answer is refused.
    QTest::newRow("status a structure beside good metadata")
        << QVariantList{QVariantMap{{"PlaybackStatus", structure()}, {"Metadata", song}}} << identity << kUnexpected;
    QTest::newRow("whole answer a{ss}") << QVariantList{textsByText()} << identity << kUnexpected;
    QTest::newRow("whole answer a{iv}") << QVariantList{variantsByNumber()} << identity << kUnexpected;
    QTest::newRow("whole answer a{is}") << QVariantList{textsByNumber()} << identity << kUnexpected;
    QTest::newRow("whole answer text") << QVariantList{"Playing"} << identity << kUnexpected;
    // constFirst() takes the good map out of the list and a second argument follows it, so a
    // correct first argument is not enough.
    QTest::newRow("whole answer followed by more")
        << QVariantList{playing(song).constFirst(), "extra"} << identity << kUnexpected;
    // The player's name only adds to a reading: of the wrong type, the
    // source's name stands in for it and the reading is shown.
    QTest::newRow("identity answer a{ss}") << playing(song) << QVariantList{textsByText()} << "Playing from Music";
}

void MprisAnswerTypesTest::answerOfAnotherTypeIsUnexpected()
{
    QFETCH(QVariantList, player);
    QFETCH(QVariantList, root);
    QFETCH(QString, status);
    m_player->answer(player, root);

    MemoryDefaults defaults;
    // Matches the last part of the service name registered in initTestCase(), so the model reads
    // from that player.
    defaults.setString("playback.mprisPlayer", "odd");
    ManualClock clock;
    MemoryHttpClient http;
    DBusMediaPlayerBridge bridge(m_bus.connect(QStringLiteral("reader")), 5000);
    PlaybackLiveActivityModel model({defaults, clock, bridge, http, {}});
    // Created before refresh(), so that a reply handled early is not missed.
    QSignalSpy handled(&model, &PlaybackLiveActivityModel::replyHandled);
    model.refresh();
    // The 30 seconds are only an upper bound; the wait ends as soon as the reply has been handled.
    QVERIFY(handled.wait(30000));
    QCOMPARE(model.statusMessage(), status);
    // Playable only in the first and the last row, "Playing from Odd" and "Playing from Music"; in
    // the rows between, the refused answer leaves nothing to play.
    QCOMPARE(model.playable(), status != kUnexpected);
    if (model.playable())
        QCOMPARE(model.titleLine(), QStringLiteral("Song"));
}

QTEST_MAIN(MprisAnswerTypesTest)
#include "MprisAnswerTypesTest.moc"
