#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QStringList>
#include <QVariantMap>

// A media player on a test's bus: the MPRIS root and player interfaces with
// their properties and transport methods.
class FakeMediaPlayer : public QObject {
    Q_OBJECT
public:
    QString identity = QStringLiteral("Fake Player");
    QString status = QStringLiteral("Playing");
    QVariantMap metadata;
    qlonglong position = 0;
    QStringList invoked;
};

class FakeRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(QString Identity READ identity)
public:
    explicit FakeRootAdaptor(FakeMediaPlayer* player) : QDBusAbstractAdaptor(player), m_player(player) {}
    QString identity() const { return m_player->identity; }

private:
    FakeMediaPlayer* m_player;
};

class FakePlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
public:
    explicit FakePlayerAdaptor(FakeMediaPlayer* player) : QDBusAbstractAdaptor(player), m_player(player) {}
    QString playbackStatus() const { return m_player->status; }
    QVariantMap metadata() const { return m_player->metadata; }
    qlonglong position() const { return m_player->position; }

public slots:
    void Next() { m_player->invoked << QStringLiteral("Next"); }
    void Previous() { m_player->invoked << QStringLiteral("Previous"); }
    void PlayPause()
    {
        m_player->invoked << QStringLiteral("PlayPause");
        m_player->status = m_player->status == QLatin1String("Playing") ? QStringLiteral("Paused") : QStringLiteral("Playing");
    }

private:
    FakeMediaPlayer* m_player;
};

// A player that takes every call and never answers, or refuses every call.
class SilentMediaPlayer : public QDBusVirtualObject {
    Q_OBJECT
public:
    explicit SilentMediaPlayer(QDBusConnection bus, bool refuse) : m_bus(std::move(bus)), m_refuse(refuse) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        ++calls;
        if (m_refuse)
            m_bus.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("Rejected by policy")));
        return true;
    }
    int calls = 0;

private:
    QDBusConnection m_bus;
    bool m_refuse;
};

// Players that take every call and answer none until told to: while they
// hold, the calls that reached them show what was asked at once.
class HoldingMediaPlayers : public QDBusVirtualObject {
    Q_OBJECT
public:
    explicit HoldingMediaPlayers(QDBusConnection bus) : m_bus(std::move(bus)) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        QMutexLocker lock(&m_mutex);
        m_held << message;
        return true;
    }
    qsizetype held() const
    {
        QMutexLocker lock(&m_mutex);
        return m_held.size();
    }
    // Answers every call held so far with the error.
    void release(const QString& errorName, const QString& errorMessage)
    {
        QMutexLocker lock(&m_mutex);
        for (const QDBusMessage& message : std::as_const(m_held))
            m_bus.send(message.createErrorReply(errorName, errorMessage));
        m_held.clear();
    }

private:
    QDBusConnection m_bus;
    mutable QMutex m_mutex;
    QList<QDBusMessage> m_held;
};
