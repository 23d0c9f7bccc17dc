#pragma once

#include "MediaPlayerBridge.h"
#include "PlaybackReading.h"

#include <QVariantList>
#include <QVariantMap>

#include <optional>

enum class PlaybackTransportAction { Previous, PlayPause, Next };

// Reads players and sends them commands over MPRIS. A player's properties
// are first turned into the seven-item reply (state, title, artist, album,
// duration and position in seconds, cover address), which one parser reads.
// Everything here blocks on the player and runs only on the playback queue.
// A failed read never passes the bus's own error text on: a refusal is a
// denied read, a player that quit or never answered plays nothing, and any
// other failure is an unexpected response.
namespace PlaybackBridge {

inline const QString spotifyBusName = QStringLiteral("org.mpris.MediaPlayer2.spotify");
inline const QString playerSettingKey = QStringLiteral("playback.mprisPlayer");

struct Result {
    std::optional<PlaybackSnapshot> snapshot;
    bool automationDenied = false;
    std::optional<QString> message;
    friend bool operator==(const Result&, const Result&) = default;
};

struct Poll {
    bool anyRunning = false;
    QList<Result> results;  // music's first, then Spotify's
};

// The most players that may stand for music: past them a bus full of
// players is not read at all.
inline constexpr int maxCandidates = 16;

// The results made of kept answers (MediaPlayerReply::serial), so that an
// answer is read once however many polls it serves. One source's last
// result each; used on one thread at a time.
class Readings {
public:
    struct Made {
        QString busName;
        quint64 player = 0;
        quint64 root = 0;
        Result result;
    };
    Made& of(PlaybackSource source) { return m_made[source == PlaybackSource::Spotify ? 1 : 0]; }

private:
    Made m_made[2];
};

// The item (counted from 1) as trimmed text; "" when missing or not text.
QString string(int item, const QVariantList& reply);
// The seven items from the player interface's properties; a value of the
// wrong type is left out, so it takes the item's default.
QVariantList replyFromProperties(const QVariantMap& properties);
// A reply of fewer than seven items gives "Unexpected playback response.".
Result parseReply(const QVariantList& reply, PlaybackSource source, const QDateTime& sampledAt);

// Both sources: the running player standing for each (for music the player
// named by the setting, its full bus name or the part after the MPRIS
// prefix, else another of the first maxCandidates, a playing one first),
// read; a player that no longer runs gives the empty result. Every player
// asked is asked at once, so a poll waits one timeout at most however many
// players stay silent. With readings, kept answers read before are not
// read again.
Poll poll(MediaPlayerBridge& bridge, const QString& setting, const QDateTime& sampledAt, Readings* readings = nullptr);
Result control(MediaPlayerBridge& bridge, PlaybackTransportAction action, const QString& busName);

} // namespace PlaybackBridge
