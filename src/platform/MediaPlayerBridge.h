#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

// The answer of one call to a media player over D-Bus.
struct MediaPlayerReply {
    QVariantMap properties;     // for a properties read
    QString errorName;          // the D-Bus error's name; empty on success
    QString errorMessage;
    // A kept answer (see follow()) has a number of its own, new each time
    // it is read again or changes; 0 for one read just now and not kept.
    quint64 serial = 0;
    // How long ago the player gave it, for a kept answer.
    qint64 ageMs = 0;
    bool ok() const { return errorName.isEmpty(); }
};

// The media players on the session bus (MPRIS). Every call blocks its thread
// until the player answers or the timeout passes, so it is made only on a
// worker thread, never on the GUI thread.
class MediaPlayerBridge {
public:
    static constexpr const char* namePrefix = "org.mpris.MediaPlayer2.";
    static constexpr const char* rootInterface = "org.mpris.MediaPlayer2";
    static constexpr const char* playerInterface = "org.mpris.MediaPlayer2.Player";

    virtual ~MediaPlayerBridge() = default;
    // Every bus name under the MPRIS prefix that has an owner, sorted.
    virtual QStringList playerNames() = 0;
    virtual bool hasOwner(const QString& busName) = 0;
    // All properties of one interface of the player's object. An answer that
    // is not a dictionary of named values, or that holds a container other
    // than lists of text or bytes and such dictionaries, fails as InvalidSignature.
    virtual MediaPlayerReply properties(const QString& busName, const QString& interface) = 0;
    struct PropertiesRequest {
        QString busName;
        QString interface;
    };
    // The properties of several players, in request order. Every player is
    // asked before any answer is awaited, so players that never answer cost
    // one timeout together rather than one each. This one asks in turn.
    virtual QList<MediaPlayerReply> propertiesOfAll(const QList<PropertiesRequest>& requests);
    // A method without arguments on the player interface ("Next", "PlayPause", ...).
    virtual MediaPlayerReply invoke(const QString& busName, const QString& method) = 0;
    // While on, the names and answers are kept and a player is asked again
    // only once it announces a change, changes hands or its failure has
    // grown old; off drops all that is kept. Called on the thread that makes
    // the reads, which runs an event loop: the announcements come there
    // between reads.
    virtual void follow(bool on) { Q_UNUSED(on); }
};

// What a player's announcement says, as the bridge reads it: the interface
// a PropertiesChanged names, the position (microseconds) a Seeked gives;
// nothing from an announcement of any other type.
namespace MediaPlayerAnnouncement {
std::optional<QString> changedInterface(const QDBusMessage& message);
std::optional<qlonglong> seekedPosition(const QDBusMessage& message);
} // namespace MediaPlayerAnnouncement

class DBusMediaPlayerBridge : public MediaPlayerBridge {
public:
    // How long a kept answer serves before the player is asked again: one
    // that failed from retryMs on, doubling with each failure in a row up to
    // maxRetryMs; one the player announced a change of at once. Either way
    // no sooner than the answer's cost allows (costFactor times as long as
    // it took to come, failedCostFactor times for a failure), so that a
    // player whose answers are huge or never come costs a bounded share of
    // a core however often it announces.
    static constexpr int retryMs = 5000;
    static constexpr int maxRetryMs = 600'000;
    static constexpr int costFactor = 20;
    static constexpr int failedCostFactor = 60;
    static qint64 askAgainAfterMs(bool ok, bool stale, qint64 tookMs, int failures);
    // The most names listed and answers kept; a bus holding more names than
    // this (thousands of players) is served from the first of them.
    static constexpr int maxNames = 4096;
    static constexpr int maxKept = 64;

    // A player that has not answered within timeoutMs counts as failed.
    explicit DBusMediaPlayerBridge(QDBusConnection bus, int timeoutMs = 1000);
    ~DBusMediaPlayerBridge() override;

    QStringList playerNames() override;
    bool hasOwner(const QString& busName) override;
    MediaPlayerReply properties(const QString& busName, const QString& interface) override;
    QList<MediaPlayerReply> propertiesOfAll(const QList<PropertiesRequest>& requests) override;
    MediaPlayerReply invoke(const QString& busName, const QString& method) override;
    void follow(bool on) override;

    class Watch;

private:
    // The answers, and with tookMs how long each took to come.
    QList<MediaPlayerReply> ask(const QList<PropertiesRequest>& requests, QList<qint64>* tookMs = nullptr);

    QDBusConnection m_bus;
    int m_timeoutMs;
    std::unique_ptr<Watch> m_watch;  // while following
};

// Players as plain records; every call is counted and can be refused.
class MemoryMediaPlayerBridge : public MediaPlayerBridge {
public:
    struct Player {
        QVariantMap root;     // Identity, ...
        QVariantMap player;   // PlaybackStatus, Metadata, Position
        QString errorName;    // every call fails with it when set
        QString errorMessage;
        QStringList invoked;  // methods called, oldest first
    };

    QStringList playerNames() override;
    bool hasOwner(const QString& busName) override;
    MediaPlayerReply properties(const QString& busName, const QString& interface) override;
    MediaPlayerReply invoke(const QString& busName, const QString& method) override;

    void setPlayer(const QString& busName, const Player& player);
    void removePlayer(const QString& busName);
    Player player(const QString& busName) const;
    // Runs inside every call, on the calling thread, before it answers.
    void setGate(std::function<void()> gate);

private:
    mutable QMutex m_mutex;
    QMap<QString, Player> m_players;
    std::function<void()> m_gate;
};
