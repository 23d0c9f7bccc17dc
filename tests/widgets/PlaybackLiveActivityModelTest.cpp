/*
 * Drives the playback model without any QML: in-memory players stand in for the bus, a manual
 * clock for time and a fake HTTP side for cover downloads. Most tests set players, call make() and
 * refresh(), then compare the published snapshot, status and cover. Reads, commands and cover work
 * finish later than the call that starts them, so results are awaited, and a semaphore holds a
 * read or a decode where its timing matters. Polling and the read after a command depend on the
 * fixture's clock and come only when a test advances it. The last two tests call PlaybackArtwork
 * directly.
 */
#include "PictureBombs.h"
#include "PlaybackArtwork.h"
#include "PlaybackModelFixture.h"

#include <QFile>
#include <QMutex>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {
// VLC and mpv both count as the "Music" source, of which one player is chosen; Spotify is a source
// of its own.
const QString kVlc = QStringLiteral("org.mpris.MediaPlayer2.vlc");
const QString kMpv = QStringLiteral("org.mpris.MediaPlayer2.mpv");
const QString kSpotify = QStringLiteral("org.mpris.MediaPlayer2.spotify");
// The one error name here that the model takes as a refusal and answers by asking for access.
const QString kDenied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");

using Players = QMap<QString, MemoryMediaPlayerBridge::Player>;

// A player that is on the bus but answers with the given error. Despite its name it also serves
// for errors that are no refusal, such as a missing reply.
MemoryMediaPlayerBridge::Player refused(const QString& name, const QString& message)
{
    MemoryMediaPlayerBridge::Player p;
    p.errorName = name;
    p.errorMessage = message;
    return p;
}
} // namespace

class PlaybackLiveActivityModelTest : public QObject {
    Q_OBJECT
private slots:
    void statusSentences_data();
    void statusSentences();
    void musicIsTheChosenPlayerElseAPlayingOne();
    void enabledFlagIsStoredAndReadBack();
    void cardsStartAndStopPolling();
    void replyAfterStopChangesNothing();
    void transportGoesToThePlayerThatWasRead();
    void refusedCommandAsksForAccess();
    void sameTrackKeepsTheCover();
    void coverFromLocalAddresses_data();
    void coverFromLocalAddresses();
    void coverDownloadRules_data();
    void coverDownloadRules();
    void coverOfAnEarlierTrackIsDropped();
    void coverWorkOfPassedTracksIsSkipped();
    void tintFollowsTheCover_data();
    void tintFollowsTheCover();
    void oversizedPictureIsRefusedBeforeDecoding();
};

void PlaybackLiveActivityModelTest::statusSentences_data()
{
    using P = MemoryMediaPlayerBridge::Player;
    QTest::addColumn<Players>("running");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("denied");
    QTest::addColumn<QString>("title");  // the published title; "" none
    // A function pointer carries no default arguments, so the rows have to spell out all five, the
    // last being the player's identity.
    const auto F = PlaybackModelFixture::player;
    QTest::newRow("no player") << Players{} << "Open Music or Spotify to begin" << false << "";
    // A stopped player without a title leaves no snapshot, but the sentence differs from the one
    // for no player at all.
    QTest::newRow("a stopped player") << Players{{kVlc, F("Stopped", "", {}, {}, {})}} << "Nothing is playing"
                                      << false << "";
    // Without a title a playing status is not enough: the model publishes nothing, just as for a
    // stopped player.
    QTest::newRow("playing titled nothing") << Players{{kVlc, F("Playing", "", {}, {}, {})}}
                                            << "Nothing is playing" << false << "";
    QTest::newRow("playing, named by its identity")
        << Players{{kVlc, F("Playing", "Song", "Ann", {}, "VLC media player")}}
        << "Playing from VLC media player" << false << "Song";
    // With an empty identity the sentence falls back to the source's name, "Music" for VLC.
    QTest::newRow("paused, no identity") << Players{{kVlc, F("Paused", "Song", {}, {}, {})}}
                                         << "Paused in Music" << false << "Song";
    // Music wins a tie between two playing sources; in the next row a playing Spotify wins over
    // paused music.
    QTest::newRow("both playing: music") << Players{{kVlc, F("Playing", "A", {}, {}, {})},
                                                             {kSpotify, F("Playing", "B", {}, {}, {})}}
                                         << "Playing from Music" << false << "A";
    QTest::newRow("music paused, spotify playing") << Players{{kVlc, F("Paused", "A", {}, {}, {})},
                                                                       {kSpotify, F("Playing", "B", {}, {}, {})}}
                                                   << "Playing from Spotify" << false << "B";
    QTest::newRow("refused") << Players{{kSpotify, refused(kDenied, "Rejected send message")}}
                             << "Allow media automation to show playback" << true << "";
    // A refusal by one source stays hidden while the other one plays, so denied is false here.
    QTest::newRow("music refused, spotify playing")
        << Players{{kVlc, refused(kDenied, "no")}, {kSpotify, F("Playing", "B", {}, {}, {})}}
        << "Playing from Spotify" << false << "B";
    // The bus's own words never reach the card.
    QTest::newRow("no answer")
        << Players{{kSpotify, refused("org.freedesktop.DBus.Error.NoReply", "Did not receive a reply")}}
        << "Nothing is playing" << false << "";
    // A missing reply counts as nothing playing, while other errors, and an answer without the
    // expected properties, are reported as an unexpected response.
    QTest::newRow("another failure")
        << Players{{kVlc, refused("org.freedesktop.DBus.Error.UnknownMethod", "No such method 'GetAll'")}}
        << "Unexpected playback response." << false << "";
    QTest::newRow("properties not a map") << Players{{kSpotify, P{}}} << "Unexpected playback response."
                                          << false << "";
}

void PlaybackLiveActivityModelTest::statusSentences()
{
    QFETCH(Players, running);
    QFETCH(QString, status);
    QFETCH(bool, denied);
    QFETCH(QString, title);
    PlaybackModelFixture f;
    for (auto it = running.begin(); it != running.end(); ++it)
        f.players.setPlayer(it.key(), it.value());
    f.make();
    // Before the first reading the model has a waiting sentence of its own, whatever players are
    // there.
    QCOMPARE(f.model->statusMessage(), QStringLiteral("Waiting for Music or Spotify"));
    QVERIFY(f.refresh());
    QCOMPARE(f.model->statusMessage(), status);
    QCOMPARE(f.model->automationDenied(), denied);
    // The snapshot is empty when nothing is published, which the rows write as an empty title.
    QCOMPARE(f.model->snapshot() ? f.model->snapshot()->title : QString(), title);
    QVERIFY(!f.model->isRefreshing());
    QCOMPARE(f.model->titleLine(), title.isEmpty() ? QStringLiteral("Not Playing") : title);
    // With no title the line depends on the refusal alone. With one it is the artist, or the
    // player's display name if the artist is empty, as for "B" on Spotify. The snapshot is reached
    // only for a non-empty title, which the check above has already matched.
    QCOMPARE(f.model->artistLine(), title.isEmpty()
                                        ? (denied ? QStringLiteral("Automation access needed") : QStringLiteral("Music or Spotify"))
                                        : f.model->snapshot()->artist.isEmpty() ? f.model->snapshot()->displayName()
                                                                                : f.model->snapshot()->artist);
}

void PlaybackLiveActivityModelTest::musicIsTheChosenPlayerElseAPlayingOne()
{
    PlaybackModelFixture f;
    // The suffix is one that a further instance of a player adds to its bus name; choosing "mpv"
    // has to find it all the same.
    f.players.setPlayer(kMpv + ".instance42", PlaybackModelFixture::player("Paused", "From mpv"));
    f.players.setPlayer(kVlc, PlaybackModelFixture::player("Playing", "From vlc"));
    f.make();
    QVERIFY(f.refresh());
    QCOMPARE(f.model->snapshot()->title, QStringLiteral("From vlc"));  // the playing one
    // No make() follows: the choice must take effect at the next reading of the same model. It
    // also outranks playing, since mpv is paused.
    f.defaults.setString("playback.mprisPlayer", "mpv");
    QVERIFY(f.refresh());
    QCOMPARE(f.model->snapshot()->title, QStringLiteral("From mpv"));
    QCOMPARE(f.model->snapshot()->busName, kMpv + ".instance42");
}

void PlaybackLiveActivityModelTest::enabledFlagIsStoredAndReadBack()
{
    PlaybackModelFixture f;
    f.make();
    QVERIFY(f.model->isEnabled());
    QSignalSpy stored(&f.defaults, &Defaults::valueChanged);
    // Setting the value it already has must not write to the defaults.
    f.model->setEnabled(true);
    QCOMPARE(stored.count(), 0);
    f.model->setEnabled(false);
    QCOMPARE(f.model->statusMessage(), QStringLiteral("Playback activity is off"));
    QCOMPARE(f.defaults.boolValue("playback.liveActivity.enabled"), std::optional<bool>(false));
    // A new model over the same defaults: it can know that it is off only from the stored value.
    f.make();
    QVERIFY(!f.model->isEnabled());
    // The card is counted although the model is off; that count is what lets setEnabled(true)
    // start polling below.
    f.model->cardAppeared();
    QVERIFY(!f.model->isPolling());
    // Switching on with a card on screen starts polling.
    f.model->setEnabled(true);
    QVERIFY(f.model->isPolling());
}

void PlaybackLiveActivityModelTest::cardsStartAndStopPolling()
{
    PlaybackModelFixture f;
    f.players.setPlayer(kVlc, PlaybackModelFixture::player("Playing", "Song"));
    f.make();
    QVERIFY(!f.model->isPolling());
    // The first card starts a read at once. It is settled here so that the spy below sees only the
    // read that the clock brings.
    QVERIFY(f.settle([&] { f.model->cardAppeared(); }));
    f.model->cardAppeared();  // a second card starts no second timer
    QCOMPARE(f.model->visibleCards(), 2);
    QVERIFY(f.model->isPolling());
    QSignalSpy handled(f.model.get(), &PlaybackLiveActivityModel::replyHandled);
    // One second is the polling interval. The clock is the fixture's, so the test spends no real
    // second on it.
    f.clock.advance(1000);
    QVERIFY(handled.wait(10000));

    f.model->cardDisappeared();
    // One of two cards is still on screen, so polling must go on until the second one leaves.
    QVERIFY(f.model->isPolling());
    f.model->cardDisappeared();
    QVERIFY(!f.model->isPolling());
    QCOMPARE(f.model->snapshot()->title, QStringLiteral("Song"));  // the reading stays
    // One call too many must leave the count at 0; at -1 the next card would not bring it above
    // zero, and polling would not start.
    f.model->cardDisappeared();  // no count recorded
    QCOMPARE(f.model->visibleCards(), 0);
    handled.clear();
    // Five intervals pass on the fixture's clock; the 50 ms of real time are there for a stray
    // reply to arrive.
    f.clock.advance(5000);
    QVERIFY(!handled.wait(50));
}

void PlaybackLiveActivityModelTest::replyAfterStopChangesNothing()
{
    PlaybackModelFixture f;
    f.players.setPlayer(kVlc, PlaybackModelFixture::player("Playing", "Song"));
    QSemaphore entered, release;
    // The gate blocks the read on its own thread, which leaves the test free to stop the model in
    // the middle of it.
    f.players.setGate([&] {
        entered.release();
        release.acquire();
    });
    f.make();
    QSignalSpy handled(f.model.get(), &PlaybackLiveActivityModel::replyHandled);
    f.model->refresh();
    QVERIFY(f.model->isRefreshing());
    // Without this wait stop() could run before the read has begun, and the late reply would not
    // be tested.
    QVERIFY(entered.tryAcquire(1, 10000));
    f.model->stop();
    f.players.setGate({});
    release.release(10);
    // The late reply is still reported as handled, which gives the test something to wait for; its
    // content is dropped.
    QVERIFY(handled.wait(10000));
    QVERIFY(!f.model->snapshot());
    QCOMPARE(f.model->statusMessage(), QStringLiteral("Playback activity is off"));
    QVERIFY(!f.model->isRefreshing());
}

void PlaybackLiveActivityModelTest::transportGoesToThePlayerThatWasRead()
{
    PlaybackModelFixture f;
    f.players.setPlayer(kVlc, PlaybackModelFixture::player("Playing", "Song"));
    f.make();
    // If this call were sent, the list compared below would begin with an extra "Next".
    f.model->perform(PlaybackTransportAction::Next);  // no reading: nothing
    QVERIFY(f.refresh());
    // Spotify starts to play after the reading, so it must not receive the commands: they go to
    // the player of the last snapshot.
    f.players.setPlayer(kSpotify, PlaybackModelFixture::player("Playing", "Other"));
    QSignalSpy handled(f.model.get(), &PlaybackLiveActivityModel::replyHandled);
    // The integers are the form in which actions arrive from QML: 0 is Previous, 1 PlayPause and 2
    // Next.
    for (int action : {0, 1, 2})
        f.model->performAction(action);
    QTRY_COMPARE(f.players.player(kVlc).invoked, (QStringList{"Previous", "PlayPause", "Next"}));
    QVERIFY(f.players.player(kSpotify).invoked.isEmpty());
    // The fixture's clock stands still during this wait, so a read arriving now would have ignored
    // the delay.
    QTest::qWait(20);
    QCOMPARE(handled.count(), 0);  // the read comes 0.18 s after the command
    // Each command's result may still be on its way back: time moves on
    // until the read that follows has come.
    QTRY_VERIFY_WITH_TIMEOUT((f.clock.advance(180), handled.count() > 0), 10000);
}

void PlaybackLiveActivityModelTest::refusedCommandAsksForAccess()
{
    PlaybackModelFixture f;
    f.players.setPlayer(kVlc, PlaybackModelFixture::player("Playing", "Song"));
    f.make();
    QVERIFY(f.refresh());
    auto p = PlaybackModelFixture::player("Playing", "Song");
    // The error is set only after a good reading, so the model still has a player to send the
    // command to.
    p.errorName = kDenied;
    f.players.setPlayer(kVlc, p);
    QSignalSpy status(f.model.get(), &PlaybackLiveActivityModel::statusChanged);
    f.model->perform(PlaybackTransportAction::PlayPause);
    // The fake player records the command even though it refuses it.
    QTRY_COMPARE(f.players.player(kVlc).invoked.size(), 1);
    // The comma expression moves the clock by 180 ms on each try, since the command's result and
    // the read after it arrive at no fixed moment.
    QTRY_VERIFY_WITH_TIMEOUT((f.clock.advance(180), f.model->automationDenied()), 10000);
    // Compared right after the refusal is seen, with no event handling in between: the reply of
    // the next read replaces this sentence.
    QCOMPARE(f.model->statusMessage(), QStringLiteral("Allow media automation to use controls"));
    // The read that follows finds the player refusing reads as well.
    QTRY_COMPARE(f.model->statusMessage(), QStringLiteral("Allow media automation to show playback"));
    f.model->openAutomationSettings();
    QCOMPARE(f.automationSettingsOpened, 1);
}

void PlaybackLiveActivityModelTest::sameTrackKeepsTheCover()
{
    PlaybackModelFixture f;
    QTemporaryDir dir;
    QFile cover(dir.filePath("cover.png"));
    QVERIFY(cover.open(QIODevice::WriteOnly));
    cover.write(PlaybackModelFixture::png(Qt::red));
    cover.close();
    const QString url = QUrl::fromLocalFile(cover.fileName()).toString();
    f.players.setPlayer(kVlc, PlaybackModelFixture::player("Playing", "Song", "Ann", url));
    f.make();
    QVERIFY(f.refresh());
    QTRY_VERIFY(f.model->hasArtwork());
    QSignalSpy artwork(f.model.get(), &PlaybackLiveActivityModel::artworkChanged);
    auto later = PlaybackModelFixture::player("Playing", "Song", "Ann", url);
    // MPRIS gives positions in microseconds: 90,000,000 becomes 90.0 seconds in the snapshot.
    later.player["Position"] = qlonglong(90'000'000);
    f.players.setPlayer(kVlc, later);
    QVERIFY(f.refresh());
    QCOMPARE(f.model->snapshot()->position, 90.0);
    // Title, artist, address and player are the same, so the cover must not be cleared and loaded
    // again, which would make the card flicker.
    QCOMPARE(artwork.count(), 0);
    QVERIFY(f.model->hasArtwork());
    // The same track on the other player is another identity.
    f.players.removePlayer(kVlc);
    // This player names no cover, so an old one still showing could only come from VLC's track.
    f.players.setPlayer(kSpotify, PlaybackModelFixture::player("Playing", "Song", "Ann"));
    QVERIFY(f.refresh());
    QVERIFY(!f.model->hasArtwork());
    QVERIFY(!f.model->artworkTint());
}

void PlaybackLiveActivityModelTest::coverFromLocalAddresses_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("a regular file") << "file" << true;
    // Opening a fifo for reading blocks until somebody writes, and nobody does here; a loader that
    // tried would hang its thread.
    QTest::newRow("a fifo") << "fifo" << false;
    QTest::newRow("a missing file") << "missing" << false;
    // One byte over the cap. The file begins with a whole PNG, so its size is the only reason to
    // refuse it.
    QTest::newRow("a file past the cap") << "huge" << false;
    QTest::newRow("base64 data") << "data" << true;
    // The base64 is valid and the failure comes from the decoder.
    QTest::newRow("data that is no picture") << "garbage" << false;
    QTest::newRow("plain http") << "http" << false;
}

void PlaybackLiveActivityModelTest::coverFromLocalAddresses()
{
    QFETCH(QString, kind);
    QFETCH(bool, loaded);
    QTemporaryDir dir;
    const QString path = dir.filePath("cover");
    // The address for the file kinds. For "missing" nothing is created at the path, and the data
    // and http kinds replace the address below.
    QString url = QUrl::fromLocalFile(path).toString();
    const QByteArray png = PlaybackModelFixture::png(Qt::blue);
    if (kind == "file" || kind == "huge") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(png);
        if (kind == "huge")
            f.resize(PlaybackArtwork::maxBytes + 1);
    } else if (kind == "fifo") {
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "data") {
        url = "data:image/png;base64," + QString::fromLatin1(png.toBase64());
    } else if (kind == "garbage") {
        url = "data:image/png;base64," + QString::fromLatin1(QByteArray("nothing").toBase64());
    } else if (kind == "http") {
        url = "http://covers.example/a.png";
    }
    PlaybackModelFixture f;
    f.players.setPlayer(kVlc, PlaybackModelFixture::player("Playing", "Song", "Ann", url));
    f.make();
    QVERIFY(f.refresh());
    if (loaded) {
        QTRY_VERIFY(f.model->hasArtwork());
        QCOMPARE(f.model->artworkImage().pixelColor(4, 4), QColor(Qt::blue));
        QVERIFY(f.model->artworkTint());
    } else {
        // There is no signal for a cover that is refused, so the test allows some time in which a
        // wrong one could appear.
        QTest::qWait(100);
        QVERIFY(!f.model->hasArtwork());
        QVERIFY(!f.model->artworkTint());
        // Without a cover the card is filled with a fixed dark grey instead of the tint.
        QCOMPARE(f.model->fillColor(), QColor::fromRgbF(0.17f, 0.17f, 0.17f));
    }
    // Holds for all rows: local covers need no request, and the plain http address is refused
    // before one is made.
    QCOMPARE(f.http.requests().size(), 0);
}

void PlaybackLiveActivityModelTest::coverDownloadRules_data()
{
    QTest::addColumn<QList<HttpResponse>>("responses");
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("loaded");
    const auto ok = [](const QByteArray& body) {
        HttpResponse r;
        r.result = HttpResponse::Result::Completed;
        r.status = 200;
        r.body = body;
        return r;
    };
    // Redirects are handed to the model's side as ordinary answers, so each hop it follows appears
    // as a request of its own.
    const auto redirect = [](const QString& to) {
        HttpResponse r;
        r.result = HttpResponse::Result::Completed;
        r.status = 302;
        r.location = QUrl(to);
        return r;
    };
    // The body is a good picture, so only the status can keep it off the card.
    HttpResponse notFound = ok(PlaybackModelFixture::png(Qt::green));
    notFound.status = 404;
    // The HTTP side reports an overrun as a result and gives no body, although the status is 200.
    HttpResponse tooLarge;
    tooLarge.result = HttpResponse::Result::TooLarge;
    tooLarge.status = 200;
    HttpResponse timedOut;
    timedOut.result = HttpResponse::Result::TimedOut;
    // Zero bytes after the picture's end bring it to exactly the cap, which must still be
    // accepted; decoding ignores them.
    QByteArray exactlyCap = PlaybackModelFixture::png(Qt::green);
    exactlyCap.resize(PlaybackArtwork::maxBytes, '\0');  // trailing bytes after the picture's end

    const QByteArray png = PlaybackModelFixture::png(Qt::green);
    QTest::newRow("200") << QList{ok(png)} << 1 << true;
    QTest::newRow("exactly the cap") << QList{ok(exactlyCap)} << 1 << true;
    QTest::newRow("past the cap") << QList{tooLarge} << 1 << false;
    QTest::newRow("404 with a body") << QList{notFound} << 1 << false;
    QTest::newRow("timed out") << QList{timedOut} << 1 << false;
    // The first request and three followed redirects make 4, and the last answer is the picture.
    QTest::newRow("three redirects") << QList{redirect("https://a/1"), redirect("https://a/2"), redirect("https://a/3"), ok(png)}
                                     << 4 << true;
    // Again 4 requests: the fourth redirect is received, but its target is not asked for.
    QTest::newRow("a fourth redirect") << QList{redirect("https://a/1"), redirect("https://a/2"), redirect("https://a/3"),
                                                redirect("https://a/4")}
                                       << 4 << false;
    // A cover that starts on https may not move to plain http, so no second request goes out.
    QTest::newRow("a redirect to http") << QList{redirect("http://a/1")} << 1 << false;
}

void PlaybackLiveActivityModelTest::coverDownloadRules()
{
    QFETCH(QList<HttpResponse>, responses);
    QFETCH(int, requests);
    QFETCH(bool, loaded);
    PlaybackModelFixture f;
    f.players.setPlayer(kSpotify, PlaybackModelFixture::player("Playing", "Song", "Ann", "https://i.example/c.png"));
    f.make();
    QVERIFY(f.refresh());
    for (const HttpResponse& r : responses) {
        QTRY_COMPARE(f.http.pendingCount(), 1);
        f.http.respond(r);
        QTRY_COMPARE(f.http.pendingCount(), 0);
        // Gives a follow-up request time to go out. After the last answer it also lets one too
        // many show up in the count below.
        QTest::qWait(10);
    }
    QCOMPARE(f.http.requests().size(), requests);
    // The time limit and the byte limit are handed to the HTTP side with the request, so a
    // download can be ended before its whole body is in.
    QCOMPARE(f.http.requests().first().timeoutMs, 8000);
    QCOMPARE(f.http.requests().first().maxBodyBytes, 8'000'000);
    if (loaded) {
        QTRY_VERIFY(f.model->hasArtwork());
    } else {
        QTest::qWait(100);
        QVERIFY(!f.model->hasArtwork());
    }
}

void PlaybackLiveActivityModelTest::coverOfAnEarlierTrackIsDropped()
{
    PlaybackModelFixture f;
    f.players.setPlayer(kSpotify, PlaybackModelFixture::player("Playing", "First", "Ann", "https://i.example/1.png"));
    f.make();
    QVERIFY(f.refresh());
    // The first track's download has to be under way before the track changes.
    QTRY_COMPARE(f.http.pendingCount(), 1);
    // The second track names no cover, so a cover seen at the end could only be the first one's.
    f.players.setPlayer(kSpotify, PlaybackModelFixture::player("Playing", "Second", "Ann"));
    QVERIFY(f.refresh());
    HttpResponse r;
    r.result = HttpResponse::Result::Completed;
    r.status = 200;
    r.body = PlaybackModelFixture::png(Qt::red);
    f.http.respond(r);
    QTest::qWait(150);
    QVERIFY(!f.model->hasArtwork());
}

void PlaybackLiveActivityModelTest::coverWorkOfPassedTracksIsSkipped()
{
    // Three tracks, each with a cover of its own colour; the first one's
    // decode holds the covers' worker until the third track plays.
    QTemporaryDir dir;
    // Also searched backwards: covers.key(bytes) turns the bytes given to the decoder into the
    // track's name, which works because the three pictures differ.
    QMap<QString, QByteArray> covers;
    const QList<std::pair<QString, QColor>> colors{{"A", Qt::red}, {"B", Qt::green}, {"C", Qt::blue}};
    for (const auto& [name, color] : colors) {
        covers[name] = PlaybackModelFixture::png(color);
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(covers[name]);
    }
    const auto track = [&dir](const QString& name) {
        return PlaybackModelFixture::player("Playing", name, "Ann", QUrl::fromLocalFile(dir.filePath(name)).toString());
    };
    // Guards decoded, which the worker fills and the test reads.
    QMutex mutex;
    QStringList decoded;
    QSemaphore firstStarted, gate;
    // Declared after the objects that the decoder captures by reference, so the fixture and its
    // model are destroyed before them.
    PlaybackModelFixture f;
    // Built by hand instead of by make(), to pass a decoder that records its calls and can be
    // held.
    f.model = std::make_unique<PlaybackLiveActivityModel>(PlaybackLiveActivityModel::Services{
        f.defaults, f.clock, f.players, f.http, {}, [&](const QByteArray& bytes) {
            bool first = false;
            {
                // The inner block ends the lock before the wait at the gate, so the mutex is not
                // held while the worker stands still.
                QMutexLocker lock(&mutex);
                decoded << covers.key(bytes);
                first = decoded.size() == 1;
            }
            if (first) {
                firstStarted.release();
                gate.acquire();
            }
            return PlaybackArtwork::decode(bytes);
        }});
    // Never leaves the worker waiting, also when a check fails early.
    const auto opened = qScopeGuard([&gate] { gate.release(); });
    QSignalSpy artwork(f.model.get(), &PlaybackLiveActivityModel::artworkChanged);

    f.players.setPlayer(kVlc, track("A"));
    QVERIFY(f.refresh());
    // From here A occupies the worker, and the covers of B and C can only queue behind it.
    QTRY_VERIFY_WITH_TIMEOUT(firstStarted.available() == 1, 10000);
    f.players.setPlayer(kVlc, track("B"));
    QVERIFY(f.refresh());
    f.players.setPlayer(kVlc, track("C"));
    QVERIFY(f.refresh());
    // One permit is enough, since only the first decode waits at the gate.
    gate.release();

    QTRY_VERIFY(f.model->hasArtwork());
    QCOMPARE(f.model->artworkImage().pixelColor(4, 4), QColor(Qt::blue));
    QTest::qWait(100);
    // The worker may still be running, so the list is read under its mutex.
    QMutexLocker lock(&mutex);
    // A had already begun and runs to its end. B was passed by C while still queued, so it is not
    // decoded at all.
    QCOMPARE(decoded, (QStringList{"A", "C"}));
    // Each track cleared the cover once, and only C's was shown.
    QCOMPARE(artwork.count(), 4);
    // Checked again after the wait: A's result, finished late, must not have replaced C's.
    QCOMPARE(f.model->artworkImage().pixelColor(4, 4), QColor(Qt::blue));
}

void PlaybackLiveActivityModelTest::tintFollowsTheCover_data()
{
    QTest::addColumn<QColor>("cover");
    QTest::addColumn<double>("hue");
    QTest::addColumn<double>("saturation");
    QTest::addColumn<double>("brightness");
    // The tint keeps brightness between 0.14 and 0.36, so light text stays readable on it: white
    // comes down to 0.36, and black in the next row goes up to 0.14.
    QTest::newRow("white") << QColor(Qt::white) << 0.0 << 0.0 << 0.36;
    QTest::newRow("black") << QColor(Qt::black) << 0.0 << 0.0 << 0.14;
    // Full red has a saturation of 1, which is reduced to 0.65.
    QTest::newRow("red") << QColor(Qt::red) << 0.0 << 0.65 << 0.36;
    // White with no opacity averages to black, so it gets the same tint as the black cover.
    QTest::newRow("transparent darkens") << QColor(255, 255, 255, 0) << 0.0 << 0.0 << 0.14;
}

void PlaybackLiveActivityModelTest::tintFollowsTheCover()
{
    QFETCH(QColor, cover);
    QFETCH(double, hue);
    QFETCH(double, saturation);
    QFETCH(double, brightness);
    const auto average = PlaybackArtwork::averageColor(PlaybackModelFixture::png(cover, 100));
    QVERIFY(average);
    const auto hsb = PlaybackArtwork::backgroundHSB(average->red, average->green, average->blue);
    // Compared in whole thousandths, 0.36 as 360, since averaging 8-bit colours leaves small
    // rounding differences.
    QCOMPARE(qRound(hsb.hue * 1000), qRound(hue * 1000));
    QCOMPARE(qRound(hsb.saturation * 1000), qRound(saturation * 1000));
    QCOMPARE(qRound(hsb.brightness * 1000), qRound(brightness * 1000));
    // Bytes that are no picture give no average rather than a default colour.
    QVERIFY(!PlaybackArtwork::averageColor(QByteArray("not a picture")));
}

void PlaybackLiveActivityModelTest::oversizedPictureIsRefusedBeforeDecoding()
{
    // A tiny file claiming a 40000 × 40000 picture: decoding it whole would
    // take 6 GB; the reader refuses it.
    QImage small(1, 1, QImage::Format_RGB32);
    small.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Saving a real 1 × 1 picture gives a valid header, so after the patch only the claimed size
    // is wrong.
    small.save(&buffer, "BMP");
    // Patch the BMP header's width and height.
    qint32 side = 40000;
    // A BMP keeps its width at byte 18 and its height at byte 22, four bytes each in little-endian
    // order, which is what memcpy writes on a little-endian machine.
    memcpy(bytes.data() + 18, &side, 4);
    memcpy(bytes.data() + 22, &side, 4);
    QVERIFY(!PlaybackArtwork::decode(bytes));
    // A 150-kilobyte PNG of 6100 × 6100 zero pixels: decoded down to the
    // cover's size it costs seconds of CPU and no large allocation.
    QVERIFY(!PlaybackArtwork::decode(PictureBombs::zeroPng(QSize(6100, 6100), true)));

    // A large cover is kept at the largest size shown.
    const auto decoded = PlaybackArtwork::decode(PlaybackModelFixture::png(Qt::green, 1500));
    QVERIFY(decoded);
    // 1500 × 1500 is scaled down to 512 × 512, so the memory a kept cover takes does not grow with
    // the source.
    QCOMPARE(decoded->image.size(), QSize(512, 512));
}

QTEST_MAIN(PlaybackLiveActivityModelTest)
#include "PlaybackLiveActivityModelTest.moc"
