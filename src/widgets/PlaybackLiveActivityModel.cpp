/*
 * Keeps the now-playing card's text, status and cover in step with the media players. A timer
 * calls refresh(), which runs one poll on the playback queue; applyReply() then picks a snapshot
 * and hands it to apply(), or clears the card. A new track also starts cover work, on a queue of
 * its own. Two counters guard against late results: m_pollingGeneration drops replies to polls
 * asked before polling stopped, and m_coverTracks drops covers of earlier tracks.
 */
#include "PlaybackLiveActivityModel.h"

#include "Clock.h"
#include "Defaults.h"
#include "HttpClient.h"
#include "MediaPlayerBridge.h"
#include "PlaybackArtwork.h"

namespace {
const QString kEnabledKey = QStringLiteral("playback.liveActivity.enabled");
} // namespace

PlaybackLiveActivityModel::PlaybackLiveActivityModel(Services services, bool startPolling, QObject* parent)
    : QObject(parent), m_defaults(services.defaults), m_clock(services.clock), m_players(services.players),
      m_http(services.http), m_openAutomationSettings(std::move(services.openAutomationSettings)),
      m_decodeCover(std::move(services.decodeCover))
{
    m_isEnabled = m_defaults.boolValue(kEnabledKey).value_or(true);
    // The shown cover depends on both the image and whether the snapshot is playable, so a change
    // of either must announce it.
    connect(this, &PlaybackLiveActivityModel::artworkChanged, this, &PlaybackLiveActivityModel::coverChanged);
    connect(this, &PlaybackLiveActivityModel::snapshotChanged, this, &PlaybackLiveActivityModel::coverChanged);
    if (startPolling && m_isEnabled)
        start();
}

PlaybackLiveActivityModel::~PlaybackLiveActivityModel()
{
    leaveShared();
}

QColor PlaybackLiveActivityModel::fillColor() const
{
    return m_artworkTint.value_or(QColor::fromRgbF(0.17f, 0.17f, 0.17f));
}

QString PlaybackLiveActivityModel::titleLine() const
{
    return playable() ? m_snapshot->title : QStringLiteral("Not Playing");
}

QString PlaybackLiveActivityModel::artistLine() const
{
    // A track without an artist shows the player's name instead; accessibleName() reads this line
    // too.
    if (playable())
        return m_snapshot->artist.isEmpty() ? m_snapshot->displayName() : m_snapshot->artist;
    return m_automationDenied ? QStringLiteral("Automation access needed") : QStringLiteral("Music or Spotify");
}

QString PlaybackLiveActivityModel::albumLine() const
{
    return playable() ? m_snapshot->album : QString();
}

QString PlaybackLiveActivityModel::sourceName() const
{
    return playable() ? m_snapshot->displayName() : QString();
}

QString PlaybackLiveActivityModel::sourceSymbol() const
{
    return playable() && m_snapshot->source == PlaybackSource::Spotify ? QStringLiteral("waveform")
                                                                       : QStringLiteral("music.note");
}

QString PlaybackLiveActivityModel::accessibleName() const
{
    if (!playable())
        return QStringLiteral("Not playing");
    return QStringLiteral("Now playing ") + m_snapshot->title + QStringLiteral(" by ") + artistLine();
}

double PlaybackLiveActivityModel::projectedPosition() const
{
    return m_snapshot ? m_snapshot->projectedPosition(m_clock.now()) : 0;
}

void PlaybackLiveActivityModel::setEnabled(bool enabled)
{
    if (enabled == m_isEnabled)
        return;
    // Must change before start(), which does nothing while the model is disabled.
    m_isEnabled = enabled;
    m_defaults.setBool(kEnabledKey, enabled);
    emit isEnabledChanged();
    if (!enabled)
        stop();
    else if (m_visibleCards > 0)
        start();
}

void PlaybackLiveActivityModel::start()
{
    // The timer doubles as the sign that polling is on, so a second card's start() changes
    // nothing.
    if (!m_isEnabled || m_timer)
        return;
    // While polling, the bus is asked only about what changed since; each
    // poll reads what the players last said.
    MediaPlayerBridge* players = &m_players;
    // Queued ahead of the first poll, so that poll already finds the players followed.
    m_queue.post([players] { players->follow(true); });
    // Asks at once; otherwise the card would wait a full interval for its first reading.
    refresh();
    m_timer = m_clock.createTimer();
    m_timer->setCallback([this] { refresh(); });
    m_timer->start(pollIntervalMs);
}

void PlaybackLiveActivityModel::stopPolling()
{
    // Makes the reply of a poll still under way stale. applyReply() leaves the refreshing flag
    // alone for such a reply, so it is reset below; left set, it would block every later
    // refresh().
    ++m_pollingGeneration;
    // Following is ended only if start() began it.
    if (m_timer) {
        MediaPlayerBridge* players = &m_players;
        m_queue.post([players] { players->follow(false); });
    }
    m_timer.reset();
    setRefreshing(false);
}

void PlaybackLiveActivityModel::stop()
{
    // Unlike the last card's disappearance, which keeps the snapshot for a card that returns, this
    // also empties the card.
    stopPolling();
    clearSnapshot();
    setStatus(QStringLiteral("Playback activity is off"), m_automationDenied);
}

void PlaybackLiveActivityModel::cardAppeared()
{
    ++m_visibleCards;
    start();
}

void PlaybackLiveActivityModel::cardDisappeared()
{
    const int old = m_visibleCards;
    m_visibleCards = std::max(old - 1, 0);
    // From two cards to one, polling goes on; from one to none, it stops. An unmatched call leaves
    // the count at 0 and still stops polling.
    if (old >= 2)
        return;
    stopPolling();
}

void PlaybackLiveActivityModel::refresh()
{
    // One poll at a time: ticks that come while a slow player is being waited for are skipped
    // rather than queued up.
    if (!m_isEnabled || m_isRefreshing)
        return;
    setRefreshing(true);
    const quint64 generation = m_pollingGeneration;
    // Read here and copied into the job, which works only on what it captures and never on this
    // object's members.
    const QString setting = m_defaults.stringValue(PlaybackBridge::playerSettingKey).value_or(QString());
    MediaPlayerBridge* players = &m_players;
    Clock* clock = &m_clock;
    // Both players in one job: a poll costs one trip to the queue.
    m_queue.run<Poll>(
        [players, clock, setting, readings = m_readings] {
            // The time is taken when the job runs, not when it was queued, so waiting in the queue
            // does not make the sample look older.
            return PlaybackBridge::poll(*players, setting, clock->now(), readings.get());
        },
        this, [this, generation](const Poll& poll) { applyReply(poll, generation); });
}

void PlaybackLiveActivityModel::applyReply(const Poll& poll, quint64 generation)
{
    // The flag is not reset here, because after a stop and restart it may belong to a newer poll.
    if (!m_isEnabled || generation != m_pollingGeneration) {
        emit replyHandled();
        return;
    }
    setRefreshing(false);
    if (!poll.anyRunning) {
        clearSnapshot();
        setStatus(QStringLiteral("Open Music or Spotify to begin"), false);
        emit replyHandled();
        return;
    }
    QList<PlaybackSnapshot> snapshots;
    bool denied = false;
    std::optional<QString> message;
    for (const PlaybackBridge::Result& r : poll.results) {
        if (r.snapshot)
            snapshots << *r.snapshot;
        denied = denied || r.automationDenied;
        // The first message wins, so music's comes before Spotify's.
        if (!message && r.message)
            message = r.message;
    }
    if (const auto preferred = PlaybackLogic::preferred(snapshots)) {
        apply(*preferred);
    } else {
        clearSnapshot();
        // With nothing to show, a denied read from either source outranks the other's message.
        if (denied)
            setStatus(QStringLiteral("Allow media automation to show playback"), true);
        else
            setStatus(message.value_or(QStringLiteral("Nothing is playing")), false);
    }
    emit replyHandled();
}

void PlaybackLiveActivityModel::apply(const PlaybackSnapshot& snapshot)
{
    const QString sentence = snapshot.state == PlaybackSnapshot::State::Playing
                                 ? QStringLiteral("Playing from ") + snapshot.displayName()
                                 : QStringLiteral("Paused in ") + snapshot.displayName();
    // A reading the player gave once serves many polls; the card is told only of a new one.
    if (m_snapshot == snapshot) {
        // The status may still differ, for instance after a command was denied, so it is set even
        // for an unchanged reading.
        setStatus(sentence, false);
        return;
    }
    // Compared before the snapshot is replaced. A pause or a new position keeps the identity, so
    // the cover stays instead of blanking and loading again.
    const bool sameTrack = m_snapshot && m_snapshot->identity() == snapshot.identity();
    m_snapshot = snapshot;
    emit snapshotChanged();
    emit cardTextChanged();
    setStatus(sentence, false);
    if (!sameTrack) {
        m_artworkURL = snapshot.artworkURL;
        loadArtwork(snapshot);
    }
}

void PlaybackLiveActivityModel::clearSnapshot()
{
    // Taken before the reset, so clearing an empty card on every idle poll emits nothing.
    const bool had = m_snapshot || m_artworkURL || !m_artworkImage.isNull() || m_artworkTint;
    // Keeps a cover still being decoded from appearing on the cleared card.
    m_coverTracks.advance();
    m_snapshot.reset();
    m_artworkURL.reset();
    m_artworkImage = QImage();
    m_artworkTint.reset();
    if (had) {
        emit snapshotChanged();
        emit cardTextChanged();
        emit artworkChanged();
    }
}

void PlaybackLiveActivityModel::loadArtwork(const PlaybackSnapshot& snapshot)
{
    // This ticket makes work for the previous track stale, and the old image goes at once so that
    // it is never shown beside the new title.
    const Generations::Ticket track = m_coverTracks.advance();
    m_artworkImage = QImage();
    m_artworkTint.reset();
    emit artworkChanged();

    // Reading, decoding and measuring run off the GUI thread, and only while
    // the track is still the one they were asked for.
    const auto decodeAndPublish = [this, track](std::optional<QByteArray> bytes) {
        if (!bytes)
            return;
        // The decoder and the bytes are captured by value, since the job runs on the worker; the
        // image and tint are set in the second callback.
        m_covers.runWhileCurrent<std::optional<PlaybackArtwork::Decoded>>(
            track, [decode = m_decodeCover, bytes = std::move(*bytes)] { return decode(bytes); }, this,
            [this](const std::optional<PlaybackArtwork::Decoded>& decoded) {
                if (!decoded)
                    return;
                m_artworkImage = decoded->image;
                m_artworkTint = decoded->average ? std::optional(PlaybackArtwork::tint(*decoded->average)) : std::nullopt;
                emit artworkChanged();
            });
    };
    if (!snapshot.artworkURL)
        return;
    const QUrl url = *snapshot.artworkURL;
    // Web covers go through the HTTP client, while local files and data URLs are read on the cover
    // queue. Other schemes, plain http included, leave the placeholder.
    if (url.scheme() == QLatin1String("https")) {
        PlaybackArtwork::data(snapshot, m_http, this, decodeAndPublish);
    } else if (url.isLocalFile() || url.scheme() == QLatin1String("data")) {
        m_covers.runWhileCurrent<std::optional<QByteArray>>(
            track, [url] { return PlaybackArtwork::localData(url); }, this, decodeAndPublish);
    }
}

void PlaybackLiveActivityModel::perform(PlaybackTransportAction action)
{
    if (!m_snapshot)
        return;
    // Copied now, so the command goes to the player shown when it was given, even if a poll picks
    // another one meanwhile.
    const QString busName = m_snapshot->busName;
    MediaPlayerBridge* players = &m_players;
    m_queue.run<PlaybackBridge::Result>(
        [players, action, busName] { return PlaybackBridge::control(*players, action, busName); }, this,
        [this](const PlaybackBridge::Result& result) {
            // Players take a moment to report their new state.
            m_clock.singleShot(commandSettleMs, this, [this, result] {
                if (result.automationDenied)
                    setStatus(QStringLiteral("Allow media automation to use controls"), true);
                refresh();
            });
        });
}

void PlaybackLiveActivityModel::performAction(int action)
{
    // Checked before the cast; the range matches the enum's order, Previous to Next.
    if (action >= 0 && action <= 2)
        perform(static_cast<PlaybackTransportAction>(action));
}

void PlaybackLiveActivityModel::openAutomationSettings()
{
    if (m_openAutomationSettings)
        m_openAutomationSettings();
}

void PlaybackLiveActivityModel::setStatus(const QString& message, bool denied)
{
    if (message == m_statusMessage && denied == m_automationDenied)
        return;
    const bool deniedChanged = denied != m_automationDenied;
    m_statusMessage = message;
    m_automationDenied = denied;
    emit statusChanged();
    // artistLine() depends on the denied flag when nothing is playable, so the card's text changes
    // with it.
    if (deniedChanged)
        emit cardTextChanged();
}

void PlaybackLiveActivityModel::setRefreshing(bool refreshing)
{
    if (std::exchange(m_isRefreshing, refreshing) != refreshing)
        emit isRefreshingChanged();
}
