#include "MediaPlayerBridge.h"

#include "DBusValue.h"

#include <QDBusMessage>
#include <QDBusPendingCall>

namespace {
const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");

MediaPlayerReply errorOf(const QDBusMessage& message)
{
    MediaPlayerReply reply;
    reply.errorName = message.errorName().isEmpty() ? QStringLiteral("org.freedesktop.DBus.Error.Failed")
                                                    : message.errorName();
    reply.errorMessage = message.errorMessage();
    return reply;
}

// A player's answer of a type no player sends; the reader takes it as the
// player's unexpected answer, as it does any other failure.
MediaPlayerReply wrongTypeOf(const QDBusMessage& message)
{
    return {{}, QStringLiteral("org.freedesktop.DBus.Error.InvalidSignature"),
            QStringLiteral("properties answered as \"%1\"").arg(message.signature())};
}
} // namespace

QList<MediaPlayerReply> MediaPlayerBridge::propertiesOfAll(const QList<PropertiesRequest>& requests)
{
    QList<MediaPlayerReply> replies;
    for (const PropertiesRequest& request : requests)
        replies << properties(request.busName, request.interface);
    return replies;
}

DBusMediaPlayerBridge::DBusMediaPlayerBridge(QDBusConnection bus, int timeoutMs)
    : m_bus(std::move(bus)), m_timeoutMs(timeoutMs)
{
}

QStringList DBusMediaPlayerBridge::playerNames()
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, m_timeoutMs);
    QStringList names;
    const auto arguments = DBusValue::arguments(reply, "as");
    if (reply.type() != QDBusMessage::ReplyMessage || !arguments)
        return names;
    for (const QString& name : arguments->constFirst().toStringList()) {
        if (name.startsWith(QLatin1String(namePrefix)))
            names << name;
    }
    names.sort();
    return names;
}

bool DBusMediaPlayerBridge::hasOwner(const QString& busName)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    call << busName;
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, m_timeoutMs);
    const auto arguments = DBusValue::arguments(reply, "b");
    return reply.type() == QDBusMessage::ReplyMessage && arguments && arguments->constFirst().toBool();
}

MediaPlayerReply DBusMediaPlayerBridge::properties(const QString& busName, const QString& interface)
{
    return propertiesOfAll({{busName, interface}}).constFirst();
}

QList<MediaPlayerReply> DBusMediaPlayerBridge::propertiesOfAll(const QList<PropertiesRequest>& requests)
{
    QList<QDBusPendingCall> calls;
    calls.reserve(requests.size());
    for (const PropertiesRequest& request : requests) {
        QDBusMessage call = QDBusMessage::createMethodCall(request.busName, kObjectPath,
                                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("GetAll"));
        call << request.interface;
        calls << m_bus.asyncCall(call, m_timeoutMs);
    }
    QList<MediaPlayerReply> replies;
    replies.reserve(calls.size());
    for (QDBusPendingCall& call : calls) {
        // All were sent together, so their timeouts run out together too.
        call.waitForFinished();
        const QDBusMessage reply = call.reply();
        if (reply.type() != QDBusMessage::ReplyMessage) {
            replies << errorOf(reply);
            continue;
        }
        const auto arguments = DBusValue::arguments(reply, "a{sv}");
        const auto properties = arguments ? DBusValue::plain(arguments->constFirst()) : std::nullopt;
        replies << (properties ? MediaPlayerReply{properties->toMap(), {}, {}} : wrongTypeOf(reply));
    }
    return replies;
}

MediaPlayerReply DBusMediaPlayerBridge::invoke(const QString& busName, const QString& method)
{
    const QDBusMessage call = QDBusMessage::createMethodCall(busName, kObjectPath, QLatin1String(playerInterface), method);
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, m_timeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage ? MediaPlayerReply{} : errorOf(reply);
}

// MemoryMediaPlayerBridge

QStringList MemoryMediaPlayerBridge::playerNames()
{
    QMutexLocker lock(&m_mutex);
    return m_players.keys();
}

bool MemoryMediaPlayerBridge::hasOwner(const QString& busName)
{
    QMutexLocker lock(&m_mutex);
    return m_players.contains(busName);
}

MediaPlayerReply MemoryMediaPlayerBridge::properties(const QString& busName, const QString& interface)
{
    std::function<void()> gate;
    {
        QMutexLocker lock(&m_mutex);
        gate = m_gate;
    }
    if (gate)
        gate();
    QMutexLocker lock(&m_mutex);
    const auto it = m_players.constFind(busName);
    if (it == m_players.constEnd())
        return {{}, QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"), QStringLiteral("gone")};
    if (!it->errorName.isEmpty())
        return {{}, it->errorName, it->errorMessage};
    return {interface == QLatin1String(rootInterface) ? it->root : it->player, {}, {}};
}

MediaPlayerReply MemoryMediaPlayerBridge::invoke(const QString& busName, const QString& method)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_players.find(busName);
    if (it == m_players.end())
        return {{}, QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"), QStringLiteral("gone")};
    it->invoked << method;
    if (!it->errorName.isEmpty())
        return {{}, it->errorName, it->errorMessage};
    return {};
}

void MemoryMediaPlayerBridge::setPlayer(const QString& busName, const Player& player)
{
    QMutexLocker lock(&m_mutex);
    m_players.insert(busName, player);
}

void MemoryMediaPlayerBridge::removePlayer(const QString& busName)
{
    QMutexLocker lock(&m_mutex);
    m_players.remove(busName);
}

MemoryMediaPlayerBridge::Player MemoryMediaPlayerBridge::player(const QString& busName) const
{
    QMutexLocker lock(&m_mutex);
    return m_players.value(busName);
}

void MemoryMediaPlayerBridge::setGate(std::function<void()> gate)
{
    QMutexLocker lock(&m_mutex);
    m_gate = std::move(gate);
}
