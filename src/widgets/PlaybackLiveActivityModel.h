#pragma once

#include "PlaybackArtwork.h"
#include "PlaybackBridge.h"
#include "PlaybackReading.h"
#include "SerialQueue.h"
#include "SharedInstance.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class Defaults;
class HttpClient;
class MediaPlayerBridge;

// What a media player plays, with transport control. Polls once a second
// while at least one now-playing card is on screen, following the players
// meanwhile (MediaPlayerBridge::follow), so that a poll asks the bus only
// about what changed; every call to a player runs on the playback queue,
// one at a time, each with its own timeout.
class PlaybackLiveActivityModel : public QObject, public SharedInstance<PlaybackLiveActivityModel> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The now-playing model is made by the application.")
    Q_PROPERTY(bool playable READ playable NOTIFY snapshotChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY snapshotChanged)
    Q_PROPERTY(QString titleLine READ titleLine NOTIFY cardTextChanged)
    Q_PROPERTY(QString artistLine READ artistLine NOTIFY cardTextChanged)
    Q_PROPERTY(QString albumLine READ albumLine NOTIFY cardTextChanged)
    Q_PROPERTY(QString sourceName READ sourceName NOTIFY snapshotChanged)
    Q_PROPERTY(QString sourceSymbol READ sourceSymbol NOTIFY snapshotChanged)
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY cardTextChanged)
    Q_PROPERTY(double duration READ duration NOTIFY snapshotChanged)
    // What the card's cover square shows: the cover only with a playable reading.
    Q_PROPERTY(QImage coverImage READ coverImage NOTIFY coverChanged)
    Q_PROPERTY(bool showsCover READ showsCover NOTIFY coverChanged)
    Q_PROPERTY(QColor fillColor READ fillColor NOTIFY artworkChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusChanged)
    Q_PROPERTY(bool automationDenied READ automationDenied NOTIFY statusChanged)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY isRefreshingChanged)
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setEnabled NOTIFY isEnabledChanged)
public:
    static constexpr int pollIntervalMs = 1000;
    static constexpr int commandSettleMs = 180;

    struct Services {
        Defaults& defaults;
        Clock& clock;
        MediaPlayerBridge& players;
        HttpClient& http;
        // Opens where the desktop lets the user allow access; may be empty.
        std::function<void()> openAutomationSettings;
        // Runs on the covers' worker thread.
        PlaybackArtwork::Decoder decodeCover = PlaybackArtwork::decode;
    };

    explicit PlaybackLiveActivityModel(Services services, bool startPolling = false, QObject* parent = nullptr);
    ~PlaybackLiveActivityModel() override;

    static PlaybackLiveActivityModel* shared() { return sharedIfSet(); }

    const std::optional<PlaybackSnapshot>& snapshot() const { return m_snapshot; }
    std::optional<QUrl> artworkURL() const { return m_artworkURL; }
    QImage artworkImage() const { return m_artworkImage; }
    bool hasArtwork() const { return !m_artworkImage.isNull(); }
    bool showsCover() const { return hasArtwork() && playable(); }
    QImage coverImage() const { return showsCover() ? m_artworkImage : QImage(); }
    std::optional<QColor> artworkTint() const { return m_artworkTint; }
    QColor fillColor() const;
    QString statusMessage() const { return m_statusMessage; }
    bool automationDenied() const { return m_automationDenied; }
    bool isRefreshing() const { return m_isRefreshing; }
    bool isEnabled() const { return m_isEnabled; }
    bool isPolling() const { return m_timer != nullptr; }
    int visibleCards() const { return m_visibleCards; }

    bool playable() const { return m_snapshot && m_snapshot->isPlayable(); }
    bool playing() const { return playable() && m_snapshot->state == PlaybackSnapshot::State::Playing; }
    QString titleLine() const;
    QString artistLine() const;
    QString albumLine() const;
    QString sourceName() const;
    QString sourceSymbol() const;
    QString accessibleName() const;
    double duration() const { return m_snapshot ? m_snapshot->duration : 0; }

    Q_INVOKABLE void setEnabled(bool enabled);
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void cardAppeared();
    Q_INVOKABLE void cardDisappeared();
    void perform(PlaybackTransportAction action);
    // 0 previous, 1 play/pause, 2 next.
    Q_INVOKABLE void performAction(int action);
    Q_INVOKABLE void openAutomationSettings();

    // For the card's progress: the position projected to now, on the model's clock.
    Q_INVOKABLE double projectedPosition() const;
    Q_INVOKABLE static QString timeLabel(double seconds) { return PlaybackLogic::timeLabel(seconds); }

signals:
    void snapshotChanged();
    void cardTextChanged();
    void artworkChanged();
    void coverChanged();
    void statusChanged();
    void isRefreshingChanged();
    void isEnabledChanged();
    // A reply of the players was applied or dropped; for tests and tools.
    void replyHandled();

private:
    using Poll = PlaybackBridge::Poll;

    void applyReply(const Poll& poll, quint64 generation);
    void apply(const PlaybackSnapshot& snapshot);
    void clearSnapshot();
    void loadArtwork(const PlaybackSnapshot& snapshot);
    void stopPolling();
    void setStatus(const QString& message, bool denied);
    void setRefreshing(bool refreshing);

    Defaults& m_defaults;
    Clock& m_clock;
    MediaPlayerBridge& m_players;
    HttpClient& m_http;
    std::function<void()> m_openAutomationSettings;
    PlaybackArtwork::Decoder m_decodeCover;

    std::optional<PlaybackSnapshot> m_snapshot;
    std::optional<QUrl> m_artworkURL;
    QImage m_artworkImage;
    std::optional<QColor> m_artworkTint;
    QString m_statusMessage = QStringLiteral("Waiting for Music or Spotify");
    bool m_automationDenied = false;
    bool m_isRefreshing = false;
    bool m_isEnabled = true;
    // Advanced whenever the track changes or goes: cover work for an earlier
    // one is skipped, however many tracks went by while a cover decoded.
    Generations m_coverTracks;
    std::unique_ptr<ClockTimer> m_timer;
    quint64 m_pollingGeneration = 0;
    // Used by the polls alone, on the queue.
    std::shared_ptr<PlaybackBridge::Readings> m_readings = std::make_shared<PlaybackBridge::Readings>();
    int m_visibleCards = 0;
    // Declared last, so they stop before the members their jobs reach.
    SerialQueue m_covers{QStringLiteral("playback covers")};
    SerialQueue m_queue{QStringLiteral("playback")};
};
