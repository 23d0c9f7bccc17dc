#include "../platform/VdirFixture.h"
#include "FakeMediaPlayer.h"
#include "PlaybackModelFixture.h"
#include "PrivateBus.h"
#include "ShelfStoreFixture.h"
#include "UserText.h"

#include <QScopeGuard>
#include <QTest>
#include <QThread>

namespace {
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.hostile");
constexpr int kBound = UserText::outsideUnits;
} // namespace

// Texts from outside (players, calendar files, file names) of any length and
// with any direction controls are kept bounded, never splitting a surrogate
// pair, and without controls that would reorder what follows them. How much
// of them shows is the cards' business: they elide.
class OutsideTextLengthTest : public QObject {
    Q_OBJECT
private slots:
    void playerTextsAreKeptBounded_data();
    void playerTextsAreKeptBounded();
    void calendarTitlesAreKeptBounded();
    void shelfNamesAreKeptBounded();
};

void OutsideTextLengthTest::playerTextsAreKeptBounded_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("kept");

    QTest::newRow("plain text of 1 MB") << QString(1'000'000, u'a') << QString(kBound, u'a');
    QTest::newRow("a surrogate pair across the bound is left out whole")
        << QString(kBound - 1, u'a') + QStringLiteral("\U0001F600") << QString(kBound - 1, u'a');
    QTest::newRow("override left open") << QStringLiteral("Harbour \u202Elights") << QStringLiteral("Harbour lights");
    QTest::newRow("closes with nothing to close")
        << QStringLiteral("\u202C\u2069Harbour\u2069") << QStringLiteral("Harbour");
    QTest::newRow("paired controls and right-to-left text kept")
        << QStringLiteral("Song \u2067\u05E9\u05D9\u05E8\u2069 \u202Bx\u202C")
        << QStringLiteral("Song \u2067\u05E9\u05D9\u05E8\u2069 \u202Bx\u202C");
    QTest::newRow("an isolate's close ends the override inside it")
        << QStringLiteral("\u2067a\u202Eb\u2069c") << QStringLiteral("\u2067a\u202Eb\u2069c");
    // Each piece: an override, an isolate's close, an isolate, and an
    // embedding's close that cannot reach past the isolate. A piece's
    // isolate is closed in the next piece, taking that piece's override with
    // it; the first override and isolate close, every embedding close, and
    // what the bound leaves open pair with nothing.
    QTest::newRow("1 MB of mixed direction controls")
        << QStringLiteral("\u202Eab\u2069\u2067cd\u202C").repeated(125'000)
        << QStringLiteral("ab\u2067cd") + QStringLiteral("\u202Eab\u2069\u2067cd").repeated(kBound / 8 - 2)
               + QStringLiteral("\u202Eab\u2069cd");
}

// Through a player on a bus of the test's own, as the application reads it.
void OutsideTextLengthTest::playerTextsAreKeptBounded()
{
    QFETCH(QString, title);
    QFETCH(QString, kept);
    PrivateBus bus;
    const QString problem = bus.start();
    if (!problem.isEmpty())
        QSKIP(qPrintable(problem));
    // The player answers from a thread of its own, as a separate process would.
    QThread thread;
    thread.start();
    auto* player = new FakeMediaPlayer;
    const auto stop = qScopeGuard([&] {
        QMetaObject::invokeMethod(player, [player] { delete player; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    });
    player->identity = title;
    player->metadata = {{"xesam:title", title},
                        {"xesam:artist", QStringList{"Ann"}},
                        {"xesam:album", "Album"},
                        {"mpris:length", qlonglong(215'000'000)}};
    new FakeRootAdaptor(player);
    new FakePlayerAdaptor(player);
    player->moveToThread(&thread);
    QDBusConnection connection = bus.connect("player");
    QVERIFY(connection.registerObject("/org/mpris/MediaPlayer2", player, QDBusConnection::ExportAdaptors));
    QVERIFY(connection.registerService(kPlayer));

    MemoryDefaults defaults;
    ManualClock clock;
    MemoryHttpClient http;
    // As long as a slow machine needs to move a megabyte over the bus.
    DBusMediaPlayerBridge bridge(bus.connect("reader"), 20000);
    PlaybackLiveActivityModel model({defaults, clock, bridge, http, {}});
    QSignalSpy handled(&model, &PlaybackLiveActivityModel::replyHandled);
    model.refresh();
    QVERIFY(handled.wait(60000));

    QCOMPARE(model.titleLine(), kept);
    QCOMPARE(model.artistLine(), QStringLiteral("Ann"));
    QCOMPARE(model.albumLine(), QStringLiteral("Album"));
    QCOMPARE(model.sourceName(), kept);
    QCOMPARE(model.statusMessage(), QStringLiteral("Playing from ") + kept);
}

void OutsideTextLengthTest::calendarTitlesAreKeptBounded()
{
    VdirFixture f;
    const QString folder = f.collection("work", QString(4000, u'n'));
    f.write(folder + "/standup.ics",
            VdirFixture::event("standup", QString(1'000'000, u's'), "DTSTART:20260310T090000Z\r\nDTEND:20260310T100000Z\r\n"));
    f.write(folder + "/rent.ics", VdirFixture::todo("rent", QStringLiteral("Pay \u202Erent")));

    const auto events = f.fetchEvents(QDateTime(QDate(2026, 3, 10), QTime(0, 0), Qt::UTC),
                                      QDateTime(QDate(2026, 3, 11), QTime(0, 0), Qt::UTC));
    QVERIFY(events.events);
    QCOMPARE(events.events->size(), 1);
    QCOMPARE(events.events->first().title, QString(kBound, u's'));
    QCOMPARE(events.events->first().calendarName, QString(kBound, u'n'));

    const auto reminders = f.fetchReminders();
    QVERIFY(reminders.open);
    QCOMPARE(reminders.open->size(), 1);
    QCOMPARE(reminders.open->first().title, QStringLiteral("Pay rent"));
}

void OutsideTextLengthTest::shelfNamesAreKeptBounded()
{
    // A stored entry's name, as a hostile settings file can hold it.
    ShelfStoreFixture f;
    f.useMemoryBookmarks = true;
    const QString stored = f.file("stored");
    ShelfStoredItem item = ShelfFixtures::entry(stored, 1);
    item.bookmarkData = "memory:" + stored.toUtf8();
    item.displayName = QString(1'000'000, u'y');
    f.defaults.setData(ShelfStore::defaultPersistenceKey, ShelfPersistenceEnvelope{1, {item}}.encode());
    ShelfStore& store = f.start();
    QCOMPARE(store.items().size(), 1);
    QCOMPARE(store.items().first().stored.displayName, QString(kBound, u'y'));

    // A file named to show its extension backwards.
    const QString disguised = f.file(QStringLiteral("invoice\u202Efdp.exe"));
    f.addAndSettle({disguised});
    QCOMPARE(store.items().first().stored.displayName, QStringLiteral("invoicefdp.exe"));
}

QTEST_MAIN(OutsideTextLengthTest)
#include "OutsideTextLengthTest.moc"
