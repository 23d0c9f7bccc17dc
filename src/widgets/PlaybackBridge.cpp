#include "PlaybackBridge.h"

#include "MediaPlayerBridge.h"

#include <QDBusObjectPath>

#include <cmath>

namespace PlaybackBridge {

namespace {
const QString kUnexpected = QStringLiteral("Unexpected playback response.");
const QString kAccessDenied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");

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

Result failure(const MediaPlayerReply& reply)
{
    Result r;
    r.automationDenied = reply.errorName == kAccessDenied;
    r.message = reply.errorMessage;
    return r;
}

QString playerStatus(const QVariantMap& properties)
{
    const QVariant v = properties.value(QStringLiteral("PlaybackStatus"));
    return isText(v) ? v.toString() : QString();
}
} // namespace

QString string(int item, const QVariantList& reply)
{
    if (item < 1 || item > reply.size() || !isText(reply.at(item - 1)))
        return QString();
    return reply.at(item - 1).toString().trimmed();
}

QVariantList replyFromProperties(const QVariantMap& properties)
{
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
        reply[2] = artist.toStringList().join(QStringLiteral(", "));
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
    s.state = state.contains(QLatin1String("play"))    ? PlaybackSnapshot::State::Playing
              : state.contains(QLatin1String("pause")) ? PlaybackSnapshot::State::Paused
                                                       : PlaybackSnapshot::State::Stopped;
    s.title = string(2, reply);
    s.artist = string(3, reply);
    s.album = string(4, reply);
    s.duration = seconds(reply, 5);
    s.position = seconds(reply, 6);
    const QUrl cover(string(7, reply), QUrl::StrictMode);
    if (cover.isValid() && !cover.scheme().isEmpty())
        s.artworkURL = cover;
    s.sampledAt = sampledAt;
    result.snapshot = s;
    return result;
}

std::optional<Player> runningPlayer(MediaPlayerBridge& bridge, PlaybackSource source, const QString& setting)
{
    if (source == PlaybackSource::Spotify) {
        if (bridge.hasOwner(spotifyBusName))
            return Player{spotifyBusName, {}};
        return std::nullopt;
    }
    const QStringList names = bridge.playerNames();
    const QString prefix = QLatin1String(MediaPlayerBridge::namePrefix);
    if (!setting.isEmpty()) {
        const QString wanted = setting.startsWith(prefix) ? setting : prefix + setting;
        for (const QString& name : names) {
            // A second copy of a player adds ".instance<pid>" to its name.
            if (name == wanted || name.startsWith(wanted + QLatin1Char('.')))
                return Player{name, {}};
        }
    }
    std::optional<Player> first;
    for (const QString& name : names) {
        if (name == spotifyBusName)
            continue;
        const MediaPlayerReply reply = bridge.properties(name, QLatin1String(MediaPlayerBridge::playerInterface));
        Player player{name, reply.ok() ? reply.properties : QVariantMap()};
        if (reply.ok() && playerStatus(reply.properties) == QLatin1String("Playing"))
            return player;
        if (!first)
            first = player;
    }
    return first;
}

Result read(MediaPlayerBridge& bridge, const Player& player, PlaybackSource source, const QDateTime& sampledAt)
{
    QVariantMap properties = player.properties;
    if (properties.isEmpty()) {
        const MediaPlayerReply reply = bridge.properties(player.busName, QLatin1String(MediaPlayerBridge::playerInterface));
        if (!reply.ok())
            return failure(reply);
        properties = reply.properties;
    }
    if (properties.isEmpty())
        return Result{std::nullopt, false, kUnexpected};
    Result result = parseReply(replyFromProperties(properties), source, sampledAt);
    if (!result.snapshot)
        return result;
    result.snapshot->busName = player.busName;
    if (source == PlaybackSource::Music) {
        const MediaPlayerReply root = bridge.properties(player.busName, QLatin1String(MediaPlayerBridge::rootInterface));
        const QVariant identity = root.properties.value(QStringLiteral("Identity"));
        result.snapshot->playerName = isText(identity) && !identity.toString().trimmed().isEmpty()
                                          ? identity.toString().trimmed()
                                          : playbackSourceDisplayName(source);
    } else {
        result.snapshot->playerName = playbackSourceDisplayName(source);
    }
    return result;
}

Result control(MediaPlayerBridge& bridge, PlaybackTransportAction action, const QString& busName)
{
    if (busName.isEmpty() || !bridge.hasOwner(busName))
        return {};
    const QString method = action == PlaybackTransportAction::Previous    ? QStringLiteral("Previous")
                           : action == PlaybackTransportAction::PlayPause ? QStringLiteral("PlayPause")
                                                                          : QStringLiteral("Next");
    const MediaPlayerReply reply = bridge.invoke(busName, method);
    return reply.ok() ? Result{} : failure(reply);
}

} // namespace PlaybackBridge
