/*
 * Asks the media players on the bus what they are playing, turns the answers into snapshots and
 * sends transport commands. poll chooses the players and fetches their properties in one call;
 * replyFromProperties lays each player's answer out as a fixed seven-item list, which parseReply
 * reads into a snapshot. Music and Spotify are handled as separate sources, each with its own
 * result. A caller that passes Readings lets poll reuse a result while the answers behind it are
 * the same. Failed calls of poll and control are sorted by the same helper.
 */
#include "PlaybackBridge.h"

#include "MediaPlayerBridge.h"
#include "PlaybackArtwork.h"
#include "UserText.h"


#include <cmath>

namespace PlaybackBridge {

namespace {
const QString kUnexpected = QStringLiteral("Unexpected playback response.");
const QString kAccessDenied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");

// QVariant would also convert a number to text, so the type itself is checked: a value of the
// wrong type then counts as missing.
bool isText(const QVariant& v)
{
    return v.typeId() == QMetaType::QString;
}

// MPRIS times are 64-bit microsecond counts; players differ in signedness.
std::optional<double> microseconds(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
        return v.toDouble();
    default:
        return std::nullopt;
    }
}

// Items count from 1, as in string. A value that is missing, not a double, negative or not finite
// becomes 0.
double seconds(const QVariantList& reply, int item)
{
    if (reply.size() < item)
        return 0;
    const QVariant& v = reply.at(item - 1);
    if (v.typeId() != QMetaType::Double)
        return 0;
    const double s = v.toDouble();
    return std::isfinite(s) && s > 0 ? s : 0;
}

// A blank result, without snapshot or message, means there is nothing to report; only an error
// that is neither a refusal nor a timeout gets the message.
Result failure(MediaPlayerBridge& bridge, const QString& busName, const MediaPlayerReply& reply)
{
    // Quit between the listing and the call: nothing plays there any more.
    if (!bridge.hasOwner(busName))
        return {};
    Result r;
    if (reply.errorName == kAccessDenied) {
        r.automationDenied = true;
        return r;
    }
    // A player that never answered has nothing to show.
    static const QStringList silent = {QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
                                       QStringLiteral("org.freedesktop.DBus.Error.Timeout"),
                                       QStringLiteral("org.freedesktop.DBus.Error.TimedOut")};
    if (!silent.contains(reply.errorName))
        r.message = kUnexpected;
    return r;
}

QString playerStatus(const QVariantMap& properties)
{
    const QVariant v = properties.value(QStringLiteral("PlaybackStatus"));
    return isText(v) ? v.toString() : QString();
}

bool isPlaying(const MediaPlayerReply& reply)
{
    return reply.ok() && playerStatus(reply.properties) == QLatin1String("Playing");
}

// The result of one player from its answers; root is asked for music only.
Result resultOf(MediaPlayerBridge& bridge, const QString& busName, const MediaPlayerReply& player,
                const MediaPlayerReply* root, PlaybackSource source, const QDateTime& sampledAt)
{
    if (!player.ok())
        return failure(bridge, busName, player);
    // Reported here because parseReply would turn seven empty items into a stopped player without
    // a title.
    if (player.properties.isEmpty())
        return Result{std::nullopt, false, kUnexpected};
    Result result = parseReply(replyFromProperties(player.properties), source, sampledAt);
    if (!result.snapshot)
        return result;
    result.snapshot->busName = busName;
    const QVariant identity = root ? root->properties.value(QStringLiteral("Identity")) : QVariant();
    // A missing, blank or non-text identity costs only the name: the source's display name takes
    // its place and the reading stays.
    const QString name = isText(identity) ? UserText::fromOutside(identity.toString().trimmed()) : QString();
    result.snapshot->playerName = name.isEmpty() ? playbackSourceDisplayName(source) : name;
    return result;
}

// As resultOf, made once for the same kept answers. A kept answer's
// position was read when the player gave it.
Result rememberedResultOf(MediaPlayerBridge& bridge, const QString& busName, const MediaPlayerReply& player,
                          const MediaPlayerReply* root, PlaybackSource source, const QDateTime& sampledAt,
                          Readings* readings)
{
    // An answer with serial 0 is not remembered, and one such answer of the two is enough to rule
    // the pair out.
    Readings::Made* made = readings && player.serial != 0 && (!root || root->serial != 0) ? &readings->of(source)
                                                                                          : nullptr;
    const quint64 rootSerial = root ? root->serial : 0;
    // The bus name belongs to the key, so a switch to another player cannot return the former
    // one's result. A reused result keeps the sampling time worked out when it was made, which
    // still fits its position.
    if (made && made->busName == busName && made->player == player.serial && made->root == rootSerial)
        return made->result;
    // An answer that is 1,500 ms old in a poll at 12:00:10.0 is stamped 12:00:08.5.
    Result result = resultOf(bridge, busName, player, root, source, sampledAt.addMSecs(-player.ageMs));
    if (made)
        *made = {busName, player.serial, rootSerial, result};
    return result;
}

// The players that may stand for music: the one the setting names (its full
// bus name or the part after the MPRIS prefix; a second copy of a player adds
// ".instance<pid>"), else the first maxCandidates but Spotify.
QStringList musicCandidates(const QStringList& names, const QString& setting)
{
    const QString prefix = QLatin1String(MediaPlayerBridge::namePrefix);
    if (!setting.isEmpty()) {
        // The dot added to the wanted name keeps the match to whole names: "player" accepts
        // "player.instance42" but not "player2". If no running player matches, the general list
        // below is used.
        const QString wanted = setting.startsWith(prefix) ? setting : prefix + setting;
        const QString instance = wanted + QLatin1Char('.');
        for (const QString& name : names) {
            if (name == wanted || name.startsWith(instance))
                return {name};
        }
    }
    // Spotify is left out because poll asks it separately; a setting that names it has already
    // returned above.
    QStringList candidates;
    for (const QString& name : names) {
        if (candidates.size() == maxCandidates)
            break;
        if (name != spotifyBusName)
            candidates << name;
    }
    return candidates;
}

// The artists as one line, joined no further than outside text is kept.
QString artistLine(const QStringList& artists)
{
    QString line;
    for (const QString& artist : artists) {
        // Tested before adding, so the line can pass the limit by one separator and one shortened
        // name; parseReply runs the result through UserText::fromOutside.
        if (line.size() > UserText::outsideUnits)
            break;
        if (!line.isEmpty())
            line += QStringLiteral(", ");
        line += artist.left(UserText::outsideUnits);
    }
    return line;
}

// A playing one first, else the first.
qsizetype chosen(const QList<MediaPlayerReply>& replies, qsizetype count, qsizetype stride)
{
    // stride is the number of replies per player: with 2, players 0, 1 and 2 are read at 0, 2 and
    // 4. The fallback to 0 needs at least one player, which poll checks before calling.
    for (qsizetype i = 0; i < count; ++i) {
        if (isPlaying(replies.at(i * stride)))
            return i;
    }
    return 0;
}
} // namespace

// item counts from 1; a number out of range or a value that is not text gives an empty string.
QString string(int item, const QVariantList& reply)
{
    if (item < 1 || item > reply.size() || !isText(reply.at(item - 1)))
        return QString();
    return reply.at(item - 1).toString().trimmed();
}

QVariantList replyFromProperties(const QVariantMap& properties)
{
    // The order is state, title, artist, album, length, position, cover. The indexes here count
    // from 0 while parseReply counts from 1, so the title is reply[1] here and item 2 there. An
    // entry left unset reads as empty text or 0 seconds.
    QVariantList reply(7);
    reply[0] = isText(properties.value(QStringLiteral("PlaybackStatus"))) ? properties.value(QStringLiteral("PlaybackStatus"))
                                                                          : QVariant();
    const QVariant metadataValue = properties.value(QStringLiteral("Metadata"));
    const QVariantMap metadata = metadataValue.typeId() == QMetaType::QVariantMap ? metadataValue.toMap() : QVariantMap();
    for (const auto& [key, index] : {std::pair{"xesam:title", 1}, std::pair{"xesam:album", 3}, std::pair{"mpris:artUrl", 6}}) {
        const QVariant v = metadata.value(QLatin1String(key));
        if (isText(v))
            reply[index] = v;
    }
    const QVariant artist = metadata.value(QStringLiteral("xesam:artist"));
    if (artist.typeId() == QMetaType::QStringList)
        reply[2] = artistLine(artist.toStringList());
    // The division also yields a double, the only type seconds accepts: a length of 215,000,000
    // becomes 215.0.
    if (const auto length = microseconds(metadata.value(QStringLiteral("mpris:length"))))
        reply[4] = *length / 1e6;
    if (const auto position = microseconds(properties.value(QStringLiteral("Position"))))
        reply[5] = *position / 1e6;
    return reply;
}

Result parseReply(const QVariantList& reply, PlaybackSource source, const QDateTime& sampledAt)
{
    Result result;
    if (reply.size() < 7) {
        result.message = kUnexpected;
        return result;
    }
    PlaybackSnapshot s;
    s.source = source;
    const QString state = string(1, reply).toLower();
    // Matches on part of the lowercased word, so "Playing" and "Paused" both fit; any other state,
    // a missing one included, counts as stopped.
    s.state = state.contains(QLatin1String("play"))    ? PlaybackSnapshot::State::Playing
              : state.contains(QLatin1String("pause")) ? PlaybackSnapshot::State::Paused
                                                       : PlaybackSnapshot::State::Stopped;
    s.title = UserText::fromOutside(string(2, reply));
    s.artist = UserText::fromOutside(string(3, reply));
    s.album = UserText::fromOutside(string(4, reply));
    s.duration = seconds(reply, 5);
    s.position = seconds(reply, 6);
    // An address too long to name a cover the card would take is not parsed.
    if (isText(reply.at(6)) && reply.at(6).toString().size() <= PlaybackArtwork::maxAddressLength) {
        // Strict parsing makes a malformed address invalid instead of repairing it, and one
        // without a scheme is dropped too. The track then simply has no cover address.
        const QUrl cover(string(7, reply), QUrl::StrictMode);
        if (cover.isValid() && !cover.scheme().isEmpty())
            s.artworkURL = cover;
    }
    s.sampledAt = sampledAt;
    result.snapshot = s;
    return result;
}

// Gives at most two results, music before Spotify, and none when no player is found.
Poll poll(MediaPlayerBridge& bridge, const QString& setting, const QDateTime& sampledAt, Readings* readings)
{
    const QStringList names = bridge.playerNames();
    const QStringList music = musicCandidates(names, setting);
    const bool spotify = names.contains(spotifyBusName);
    // Each music candidate's two interfaces, then Spotify's player.
    QList<MediaPlayerBridge::PropertiesRequest> requests;
    // The indexes below rely on this order: candidate i has its player answer at 2i and its root
    // answer at 2i + 1, with Spotify's last. Two candidates and Spotify make five requests,
    // Spotify's at index 4.
    for (const QString& name : music) {
        requests.append({name, QLatin1String(MediaPlayerBridge::playerInterface)});
        requests.append({name, QLatin1String(MediaPlayerBridge::rootInterface)});
    }
    if (spotify)
        requests.append({spotifyBusName, QLatin1String(MediaPlayerBridge::playerInterface)});
    const QList<MediaPlayerReply> replies = requests.isEmpty() ? QList<MediaPlayerReply>()
                                                               : bridge.propertiesOfAll(requests);
    Poll result;
    // Says that a player is there, even if its answer turns out to be a failure.
    result.anyRunning = !music.isEmpty() || spotify;
    if (!music.isEmpty()) {
        // Only the chosen candidate is reported. If none is playing the first one stands for
        // music, so its failure, if any, is what the caller sees.
        const qsizetype index = chosen(replies, music.size(), 2);
        result.results << rememberedResultOf(bridge, music.at(index), replies.at(2 * index),
                                             &replies.at(2 * index + 1), PlaybackSource::Music, sampledAt, readings);
    }
    if (spotify)
        result.results << rememberedResultOf(bridge, spotifyBusName, replies.constLast(), nullptr,
                                             PlaybackSource::Spotify, sampledAt, readings);
    return result;
}

Result control(MediaPlayerBridge& bridge, PlaybackTransportAction action, const QString& busName)
{
    // A command for a player that has quit is dropped without a message, just as failure treats
    // one that quits during the call.
    if (busName.isEmpty() || !bridge.hasOwner(busName))
        return {};
    const QString method = action == PlaybackTransportAction::Previous    ? QStringLiteral("Previous")
                           : action == PlaybackTransportAction::PlayPause ? QStringLiteral("PlayPause")
                                                                          : QStringLiteral("Next");
    const MediaPlayerReply reply = bridge.invoke(busName, method);
    return reply.ok() ? Result{} : failure(bridge, busName, reply);
}

} // namespace PlaybackBridge
