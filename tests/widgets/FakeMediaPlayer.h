#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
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
