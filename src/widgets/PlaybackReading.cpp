/*
 * Holds the rules for a playback reading: its track identity, its position projected to a given
 * time, which of several readings to show, and how times are written.
 */
#include "PlaybackReading.h"

#include <algorithm>
#include <cmath>

QString playbackSourceRawValue(PlaybackSource source)
{
    return source == PlaybackSource::Spotify ? QStringLiteral("spotify") : QStringLiteral("music");
}

QString playbackSourceDisplayName(PlaybackSource source)
{
    return source == PlaybackSource::Spotify ? QStringLiteral("Spotify") : QStringLiteral("Music");
}

QString PlaybackSnapshot::identity() const
{
    return QStringList{playbackSourceRawValue(source), title, artist, album}.join(QLatin1Char('|'));
}

double PlaybackSnapshot::projectedPosition(const QDateTime& at) const
{
    // A clock set back counts as no time passed. Position 178 read 5 seconds ago in a 180 second
    // track gives 180, not 183; an unknown duration of 0 gives 0.
    double elapsed = 0;
    if (state == State::Playing)
        elapsed = std::max(double(sampledAt.msecsTo(at)) / 1000.0, 0.0);
    return std::min(std::max(position + elapsed, 0.0), std::max(duration, 0.0));
}

namespace PlaybackLogic {

std::optional<PlaybackSnapshot> preferred(const QList<PlaybackSnapshot>& snapshots)
{
    // A playing reading wins over an earlier paused one; among equals the first in the list is
    // taken.
    auto it = std::ranges::find_if(snapshots, [](const PlaybackSnapshot& s) {
        return s.state == PlaybackSnapshot::State::Playing && s.isPlayable();
    });
    if (it == snapshots.end())
        it = std::ranges::find_if(snapshots, &PlaybackSnapshot::isPlayable);
    return it != snapshots.end() ? std::optional(*it) : std::nullopt;
}

QString timeLabel(double seconds)
{
    // 2^63 is the first double beyond a signed 64-bit count.
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= 9223372036854775808.0)
        return QStringLiteral("0:00");
    // Fractions are dropped and minutes are not split into hours: 3725.9 becomes 62:05.
    const qint64 whole = qint64(seconds);
    return QString::asprintf("%lld:%02lld", static_cast<long long>(whole / 60), static_cast<long long>(whole % 60));
}

} // namespace PlaybackLogic
