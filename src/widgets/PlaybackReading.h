#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The two players a reading can come from: `spotify` is Spotify's own MPRIS
// name; `music` stands for any other player (the one chosen in the settings,
// else one that runs), shown by its own name.
enum class PlaybackSource { Music, Spotify };

QString playbackSourceRawValue(PlaybackSource source);  // "music", "spotify"
QString playbackSourceDisplayName(PlaybackSource source);  // "Music", "Spotify"

struct PlaybackSnapshot {
    enum class State { Playing, Paused, Stopped };

    PlaybackSource source = PlaybackSource::Music;
    State state = State::Stopped;
    QString title;
    QString artist;
    QString album;
    double duration = 0;  // seconds, never negative
    double position = 0;  // seconds, never negative
    std::optional<QUrl> artworkURL;
    QDateTime sampledAt;
    // The player that answered: what status sentences call it, and where
    // transport commands go.
    QString playerName;
    QString busName;

    QString identity() const;
    bool isPlayable() const { return !title.isEmpty() && state != State::Stopped; }
    QString displayName() const
    {
        return playerName.isEmpty() ? playbackSourceDisplayName(source) : playerName;
    }
    double projectedPosition(const QDateTime& at) const;

    friend bool operator==(const PlaybackSnapshot&, const PlaybackSnapshot&) = default;
};

namespace PlaybackLogic {
// A playing, playable reading first; else the first playable one.
std::optional<PlaybackSnapshot> preferred(const QList<PlaybackSnapshot>& snapshots);
// "m:ss" of the whole seconds; "0:00" for what is not a finite count of
// seconds a 64-bit integer can hold.
QString timeLabel(double seconds);
} // namespace PlaybackLogic
