/*
 * Checks how raw player properties become a snapshot, and what is then derived from one. Property
 * maps pass through replyFromProperties() into a flat seven-item reply, which parseReply() turns
 * into a snapshot; the tables cover odd types, sizes and missing items on that path. Further tests
 * cover how many players one poll asks, which reading is preferred, how a position is projected in
 * time, and how times and identities are written. A fixed time stands in for the present
 * throughout, so results do not depend on when the tests run.
 */
#include "PlaybackArtwork.h"
#include "PlaybackBridge.h"
#include "PlaybackReading.h"
#include "UserText.h"

#include <QTest>

#include <atomic>

#include <limits>

// Qt needs the enum as a metatype before it can be a table column or be read back with QFETCH.
Q_DECLARE_METATYPE(PlaybackSnapshot::State)

namespace {
const QDateTime kNow(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);

// Artist, album, position and duration keep their defaults; a test that needs them sets them
// afterwards.
PlaybackSnapshot reading(PlaybackSource source, PlaybackSnapshot::State state, const QString& title)
{
    PlaybackSnapshot s;
    s.source = source;
    s.state = state;
    s.title = title;
    s.sampledAt = kNow;
    return s;
}
} // namespace

class PlaybackReadingTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs each private slot as a test and first calls the slot of the same name ending in
    // _data to fill its table, so the two names must change together.
    void propertiesMakeTheReply_data();
    void propertiesMakeTheReply();
    void shortReplyIsUnexpected();
    void aPollAsksTheFirstCandidatesOnly();
    void preferredReading_data();
    void preferredReading();
    void projectedPosition_data();
    void projectedPosition();
    void timeLabel_data();
    void timeLabel();
    void identityNamesTheSource();
};

// Each row gives a player's properties and the snapshot fields expected from them. Times go in as
// whole microseconds and come out as seconds.
void PlaybackReadingTest::propertiesMakeTheReply_data()
{
    QTest::addColumn<QVariantMap>("properties");
    QTest::addColumn<PlaybackSnapshot::State>("state");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("album");
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("position");
    QTest::addColumn<QString>("cover");  // "" for none
    using S = PlaybackSnapshot::State;

    // 61'500'000 becomes 61.5 s and 215'000'000 becomes 215 s. The position is signed and the
    // length unsigned, so both integer types must be accepted. The title loses its outer spaces
    // and line break, and the artists are joined with a comma.
    const QVariantMap full{
        {"PlaybackStatus", "Playing"},
        {"Position", qlonglong(61'500'000)},
        {"Metadata", QVariantMap{{"xesam:title", "  Song\n"},
                                 {"xesam:artist", QStringList{"Ann", "Bo"}},
                                 {"xesam:album", "Album"},
                                 {"mpris:length", qulonglong(215'000'000)},
                                 {"mpris:artUrl", "https://i.example/cover.jpg"}}}};
    QTest::newRow("every item") << full << S::Playing << "Song" << "Ann, Bo" << "Album" << 215.0 << 61.5
                                << "https://i.example/cover.jpg";

    // With no metadata at all the reply still parses: texts are empty and times are zero.
    QTest::newRow("stopped with nothing") << QVariantMap{{"PlaybackStatus", "Stopped"}} << S::Stopped << ""
                                          << "" << "" << 0.0 << 0.0 << "";
    QTest::newRow("state word in any case")
        << QVariantMap{{"PlaybackStatus", "pAUSED"}, {"Metadata", QVariantMap{{"xesam:title", "T"}}}} << S::Paused
        << "T" << "" << "" << 0.0 << 0.0 << "";
    // An unknown word counts as stopped, yet the title is still read.
    QTest::newRow("a state word without play or pause")
        << QVariantMap{{"PlaybackStatus", "Rewinding"}, {"Metadata", QVariantMap{{"xesam:title", "T"}}}} << S::Stopped
        << "T" << "" << "" << 0.0 << 0.0 << "";

    // Wrongly typed values take the item's default; the rest stands.
    QTest::newRow("status not text")
        << QVariantMap{{"PlaybackStatus", 1}, {"Metadata", QVariantMap{{"xesam:title", "T"}}}} << S::Stopped << "T"
        << "" << "" << 0.0 << 0.0 << "";
    QTest::newRow("metadata not a map") << QVariantMap{{"PlaybackStatus", "Playing"}, {"Metadata", "Song"}}
                                        << S::Playing << "" << "" << "" << 0.0 << 0.0 << "";
    // QVariant itself would turn 7 into "7" and "Ann" into a one-item list. The expected blanks
    // hold the code to checking the stored type instead of converting.
    QTest::newRow("title a number, artist a plain string")
        << QVariantMap{{"PlaybackStatus", "Playing"},
                       {"Metadata", QVariantMap{{"xesam:title", 7}, {"xesam:artist", "Ann"}, {"xesam:album", "A"}}}}
        << S::Playing << "" << "" << "A" << 0.0 << 0.0 << "";
    // The text would convert to 215 s and the double to a number, but times count only as
    // integers, so both end at 0.
    QTest::newRow("length as text, position as a double")
        << QVariantMap{{"PlaybackStatus", "Playing"},
                       {"Position", 3.5},
                       {"Metadata", QVariantMap{{"xesam:title", "T"}, {"mpris:length", "215000000"}}}}
        << S::Playing << "T" << "" << "" << 0.0 << 0.0 << "";
    // The position is raised to 0 while the valid length of 10 s is kept.
    QTest::newRow("negative position")
        << QVariantMap{{"PlaybackStatus", "Playing"},
                       {"Position", qlonglong(-5'000'000)},
                       {"Metadata", QVariantMap{{"xesam:title", "T"}, {"mpris:length", qlonglong(10'000'000)}}}}
        << S::Playing << "T" << "" << "" << 10.0 << 0.0 << "";
    QTest::newRow("cover not an address")
        << QVariantMap{{"PlaybackStatus", "Playing"},
                       {"Metadata", QVariantMap{{"xesam:title", "T"}, {"mpris:artUrl", "not a url"}}}}
        << S::Playing << "T" << "" << "" << 0.0 << 0.0 << "";
    QTest::newRow("cover a local file")
        << QVariantMap{{"PlaybackStatus", "Paused"},
                       {"Metadata", QVariantMap{{"xesam:title", "T"}, {"mpris:artUrl", "file:///music/cover.jpg"}}}}
        << S::Paused << "T" << "" << "" << 0.0 << 0.0 << "file:///music/cover.jpg";
    // Outside text of any size: what the card shows of it, the rest read no further.
    QStringList artists;
    for (int i = 0; i < 100'000; ++i)
        artists << QStringLiteral("Artist %1").arg(i);
    // The expected artist goes through the same UserText call as outside text, so this row follows
    // its limit without repeating the number.
    QTest::newRow("100,000 artists")
        << QVariantMap{{"PlaybackStatus", "Playing"}, {"Metadata", QVariantMap{{"xesam:title", "T"}, {"xesam:artist", artists}}}}
        << S::Playing << "T" << UserText::fromOutside(artists.join(QStringLiteral(", "))) << "" << 0.0 << 0.0 << "";
    const QString base64Cover = QStringLiteral("data:image/png;base64,");
    // The padding brings the whole address, prefix included, to exactly maxAddressLength
    // characters.
    const QString largestCover = base64Cover + QString(PlaybackArtwork::maxAddressLength - base64Cover.size(), u'A');
    QTest::newRow("the longest cover address taken")
        << QVariantMap{{"PlaybackStatus", "Playing"}, {"Metadata", QVariantMap{{"xesam:title", "T"}, {"mpris:artUrl", largestCover}}}}
        << S::Playing << "T" << "" << "" << 0.0 << 0.0 << largestCover;
    // One character over the limit drops the cover entirely; a shortened address would point to
    // something else.
    QTest::newRow("a cover address one longer")
        << QVariantMap{{"PlaybackStatus", "Playing"},
                       {"Metadata", QVariantMap{{"xesam:title", "T"}, {"mpris:artUrl", largestCover + u'A'}}}}
        << S::Playing << "T" << "" << "" << 0.0 << 0.0 << "";
    // QVariant converts a one-item string list to its string, so a plain toString() would let this
    // address through.
    QTest::newRow("cover a list") << QVariantMap{{"PlaybackStatus", "Playing"},
                                                 {"Metadata", QVariantMap{{"xesam:title", "T"},
                                                                          {"mpris:artUrl", QStringList{"https://a/b"}}}}}
                                  << S::Playing << "T" << "" << "" << 0.0 << 0.0 << "";
}

void PlaybackReadingTest::propertiesMakeTheReply()
{
    QFETCH(QVariantMap, properties);
    QFETCH(PlaybackSnapshot::State, state);
    QFETCH(QString, title);
    QFETCH(QString, artist);
    QFETCH(QString, album);
    QFETCH(double, duration);
    QFETCH(double, position);
    QFETCH(QString, cover);

    const QVariantList reply = PlaybackBridge::replyFromProperties(properties);
    // The count is checked before parsing because parseReply() reads the items by their place in
    // the list.
    QCOMPARE(reply.size(), 7);
    const auto result = PlaybackBridge::parseReply(reply, PlaybackSource::Spotify, kNow);
    QVERIFY(result.snapshot);
    QVERIFY(!result.message);
    QVERIFY(!result.automationDenied);
    const PlaybackSnapshot& s = *result.snapshot;
    QCOMPARE(s.state, state);
    QCOMPARE(s.title, title);
    QCOMPARE(s.artist, artist);
    QCOMPARE(s.album, album);
    QCOMPARE(s.duration, duration);
    QCOMPARE(s.position, position);
    // A snapshot without a cover holds no URL, which is compared as the empty string used in the
    // table.
    QCOMPARE(s.artworkURL ? s.artworkURL->toString() : QString(), cover);
    QCOMPARE(s.sampledAt, kNow);
    QCOMPARE(s.source, PlaybackSource::Spotify);
}

// Six items are one too few, giving a message and no snapshot.
void PlaybackReadingTest::shortReplyIsUnexpected()
{
    const QVariantList six{"playing", "T", "A", "B", 1.0, 2.0};
    const auto result = PlaybackBridge::parseReply(six, PlaybackSource::Music, kNow);
    QVERIFY(!result.snapshot);
    QCOMPARE(result.message, std::optional<QString>("Unexpected playback response."));
    // Items after the seventh are ignored; a missing item has no text.
    QCOMPARE(PlaybackBridge::string(9, six), QString());
    // Adding two items makes eight: an empty seventh, which is accepted, and one surplus.
    QVERIFY(PlaybackBridge::parseReply(six + QVariantList{"", "extra"}, PlaybackSource::Music, kNow).snapshot);
}

// However many players run, a poll asks a bounded few; the setting still
// reaches any of them.
void PlaybackReadingTest::aPollAsksTheFirstCandidatesOnly()
{
    MemoryMediaPlayerBridge bridge;
    const auto player = [](const QString& status, const QString& title) {
        MemoryMediaPlayerBridge::Player p;
        p.player = {{"PlaybackStatus", status}, {"Metadata", QVariantMap{{"xesam:title", title}}}};
        return p;
    };
    // Padding to three digits keeps name order equal to number order, so p099, the one player that
    // is playing, sorts after p000 to p098.
    for (int i = 0; i < 99; ++i)
        bridge.setPlayer(QStringLiteral("org.mpris.MediaPlayer2.p%1").arg(i, 3, 10, QChar(u'0')), player("Paused", "First"));
    bridge.setPlayer(QStringLiteral("org.mpris.MediaPlayer2.p099"), player("Playing", "Last"));
    std::atomic<int> asked = 0;
    // The gate counts the calls that reach the bridge; the expected totals come to two for each
    // player asked.
    bridge.setGate([&asked] { ++asked; });

    PlaybackBridge::Poll poll = PlaybackBridge::poll(bridge, QString(), kNow);
    QCOMPARE(asked.load(), 2 * PlaybackBridge::maxCandidates);
    // A paused title wins although p099 is playing, which shows that p099 was not among those
    // asked.
    QCOMPARE(poll.results.constFirst().snapshot->title, QStringLiteral("First"));
    asked = 0;
    // The setting holds the part of the bus name after the common MPRIS prefix. Naming a player
    // asks that one alone, so the count is 2 however many are running.
    poll = PlaybackBridge::poll(bridge, QStringLiteral("p099"), kNow);
    QCOMPARE(asked.load(), 2);
    QCOMPARE(poll.results.constFirst().snapshot->title, QStringLiteral("Last"));
}

// Playing beats paused, and at equal state the music reading wins. A reading that is stopped or
// has no title is passed over, whatever its other fields say.
void PlaybackReadingTest::preferredReading_data()
{
    QTest::addColumn<QList<PlaybackSnapshot>>("readings");
    QTest::addColumn<int>("expected");  // index, -1 none
    using S = PlaybackSnapshot::State;
    const auto music = [](S s, const QString& t) { return reading(PlaybackSource::Music, s, t); };
    const auto spotify = [](S s, const QString& t) { return reading(PlaybackSource::Spotify, s, t); };
    QTest::newRow("both playing: music") << QList{music(S::Playing, "a"), spotify(S::Playing, "b")} << 0;
    QTest::newRow("music paused, spotify playing") << QList{music(S::Paused, "a"), spotify(S::Playing, "b")} << 1;
    QTest::newRow("both paused: music") << QList{music(S::Paused, "a"), spotify(S::Paused, "b")} << 0;
    QTest::newRow("stopped never") << QList{music(S::Stopped, "")} << -1;
    QTest::newRow("stopped with a title never") << QList{music(S::Stopped, "a")} << -1;
    // The playing reading drops out for its empty title, so the paused one at index 1 is taken.
    QTest::newRow("playing without a title never") << QList{music(S::Playing, ""), spotify(S::Paused, "b")} << 1;
    QTest::newRow("nothing") << QList<PlaybackSnapshot>{} << -1;
}

void PlaybackReadingTest::preferredReading()
{
    QFETCH(QList<PlaybackSnapshot>, readings);
    QFETCH(int, expected);
    // The index is used only when it is not negative, since at(-1) would be out of range. The
    // whole snapshot is compared, not just its title.
    QCOMPARE(PlaybackLogic::preferred(readings), expected < 0 ? std::nullopt : std::optional(readings.at(expected)));
}

void PlaybackReadingTest::projectedPosition_data()
{
    QTest::addColumn<PlaybackSnapshot::State>("state");
    QTest::addColumn<double>("position");
    QTest::addColumn<double>("duration");
    QTest::addColumn<int>("secondsLater");
    QTest::addColumn<double>("expected");
    using S = PlaybackSnapshot::State;
    QTest::newRow("playing runs on") << S::Playing << 10.0 << 100.0 << 5 << 15.0;
    // 10 + 5 would give 15, which is held to the duration of 12.
    QTest::newRow("playing stops at the end") << S::Playing << 10.0 << 12.0 << 5 << 12.0;
    QTest::newRow("paused stands") << S::Paused << 10.0 << 100.0 << 5 << 10.0;
    // The limit applies even when no time has passed and nothing is playing.
    QTest::newRow("paused past the end is clamped") << S::Paused << 30.0 << 20.0 << 0 << 20.0;
    // Five seconds before the sample counts as no time passed, so the position does not run back
    // to 5.
    QTest::newRow("a date before the reading") << S::Playing << 10.0 << 100.0 << -5 << 10.0;
    // A duration of 0 acts as the upper limit like any other, so 15 becomes 0.
    QTest::newRow("a stream of duration 0") << S::Playing << 10.0 << 0.0 << 5 << 0.0;
}

void PlaybackReadingTest::projectedPosition()
{
    QFETCH(PlaybackSnapshot::State, state);
    QFETCH(double, position);
    QFETCH(double, duration);
    QFETCH(int, secondsLater);
    QFETCH(double, expected);
    PlaybackSnapshot s = reading(PlaybackSource::Music, state, "T");
    s.position = position;
    s.duration = duration;
    // reading() sets sampledAt to kNow, so secondsLater is exactly the time elapsed since the
    // sample.
    QCOMPARE(s.projectedPosition(kNow.addSecs(secondsLater)), expected);
}

void PlaybackReadingTest::timeLabel_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("expected");
    QTest::newRow("fraction dropped") << 59.9 << "0:59";
    QTest::newRow("minutes and seconds") << 187.0 << "3:07";
    // 3725 is 62 * 60 + 5; minutes run past 59 with no hours part.
    QTest::newRow("hours stay minutes") << 3725.0 << "62:05";
    QTest::newRow("an hour") << 3600.0 << "60:00";
    QTest::newRow("negative") << -1.0 << "0:00";
    // Values that cannot be held in a 64-bit integer have to be caught before the cast, which is
    // undefined for them in C++.
    QTest::newRow("not a number") << qQNaN() << "0:00";
    QTest::newRow("infinite (0 W, a stream)") << std::numeric_limits<double>::infinity() << "0:00";
    QTest::newRow("beyond a 64-bit count") << 1e30 << "0:00";
    // This is 2^63 - 1024, the nearest double below 2^63. Dividing by 60 leaves a remainder of 4,
    // hence the ":04".
    QTest::newRow("the largest whole count below 2^63") << 9223372036854774784.0 << "153722867280912913:04";
}

void PlaybackReadingTest::timeLabel()
{
    QFETCH(double, seconds);
    QFETCH(QString, expected);
    QCOMPARE(PlaybackLogic::timeLabel(seconds), expected);
}

// The same song from two sources must give two identities; only the first part changes between the
// checks.
void PlaybackReadingTest::identityNamesTheSource()
{
    PlaybackSnapshot s = reading(PlaybackSource::Spotify, PlaybackSnapshot::State::Playing, "Song");
    s.artist = "Artist";
    s.album = "Album";
    QCOMPARE(s.identity(), QStringLiteral("spotify|Song|Artist|Album"));
    s.source = PlaybackSource::Music;
    QCOMPARE(s.identity(), QStringLiteral("music|Song|Artist|Album"));
}

// The guiless main creates a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(PlaybackReadingTest)
#include "PlaybackReadingTest.moc"
