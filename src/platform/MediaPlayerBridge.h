#pragma once

#include <QDBusConnection>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

// The answer of one call to a media player over D-Bus.
struct MediaPlayerReply {
    QVariantMap properties;     // for a properties read
    QString errorName;          // the D-Bus error's name; empty on success
    QString errorMessage;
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
};

class DBusMediaPlayerBridge : public MediaPlayerBridge {
public:
    // A player that has not answered within timeoutMs counts as failed.
    explicit DBusMediaPlayerBridge(QDBusConnection bus, int timeoutMs = 1000);

    QStringList playerNames() override;
    bool hasOwner(const QString& busName) override;
    MediaPlayerReply properties(const QString& busName, const QString& interface) override;
    QList<MediaPlayerReply> propertiesOfAll(const QList<PropertiesRequest>& requests) override;
    MediaPlayerReply invoke(const QString& busName, const QString& method) override;

private:
    QDBusConnection m_bus;
    int m_timeoutMs;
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
