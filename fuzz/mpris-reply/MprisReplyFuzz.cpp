#include "FuzzSupport.h"
#include "MediaPlayerBridge.h"
#include "PlaybackBridge.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusServer>
#include <QDeadlineTimer>
#include <QRegularExpression>

#include <dbus/dbus.h>

#include <cmath>
#include <mutex>
#include <thread>

// The input is a player's answer as it crosses the wire: its signature, a
// NUL, then the body in little-endian order. libdbus checks the whole message
// as any receiver does (what it refuses never reaches a reader); the rest is
// sent over a real connection, so the bridge reads each answer exactly as Qt
// hands a player's answer over, of whatever type it is.

namespace {

const QString kUnexpected = QStringLiteral("Unexpected playback response.");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.fuzz");
const QString kSpotify = QStringLiteral("org.mpris.MediaPlayer2.spotify");

void align(QByteArray& bytes, int boundary)
{
    while (bytes.size() % boundary)
        bytes.append('\0');
}

void appendUint32(QByteArray& bytes, quint32 value)
{
    align(bytes, 4);
    for (int shift = 0; shift < 32; shift += 8)
        bytes.append(char((value >> shift) & 0xff));
}

void appendField(QByteArray& fields, int code, char type, QByteArrayView value)
{
    align(fields, 8);
    fields.append(char(code)).append('\x01').append(type).append('\0');
    if (type == 'g')
        fields.append(char(value.size()));
    else
        appendUint32(fields, quint32(value.size()));
    fields.append(value).append('\0');
}

// A message of the type with its header fields and the body; the fields
// start at offset 16, a multiple of 8, so aligning them on their own keeps
// the wire's alignment.
QByteArray wireMessage(int type, QByteArray fields, QByteArrayView signature, QByteArrayView body)
{
    if (!signature.isEmpty())
        appendField(fields, DBUS_HEADER_FIELD_SIGNATURE, 'g', signature);
    QByteArray message("l", 1);
    message.append(char(type)).append('\0').append('\x01');
    appendUint32(message, quint32(body.size()));
    appendUint32(message, 1);
    appendUint32(message, quint32(fields.size()));
    message.append(fields);
    align(message, 8);
    message.append(body);
    return message;
}

// A method return carrying the body.
QByteArray wireAnswer(QByteArrayView signature, QByteArrayView body)
{
    QByteArray fields;
    align(fields, 8);
    fields.append(char(DBUS_HEADER_FIELD_REPLY_SERIAL)).append("\x01u\0", 3);
    appendUint32(fields, 1);
    return wireMessage(DBUS_MESSAGE_TYPE_METHOD_RETURN, fields, signature, body);
}

// A player's announcement carrying the body.
QByteArray wireAnnouncement(QByteArrayView interface, QByteArrayView member, QByteArrayView signature, QByteArrayView body)
{
    QByteArray fields;
    appendField(fields, DBUS_HEADER_FIELD_PATH, 'o', "/org/mpris/MediaPlayer2");
    appendField(fields, DBUS_HEADER_FIELD_INTERFACE, 's', interface);
    appendField(fields, DBUS_HEADER_FIELD_MEMBER, 's', member);
    return wireMessage(DBUS_MESSAGE_TYPE_SIGNAL, fields, signature, body);
}

DBusMessage* demarshal(const QByteArray& wire)
{
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* message = dbus_message_demarshal(wire.constData(), int(wire.size()), &error);
    dbus_error_free(&error);
    return message;
}

// The announcements as they reach the near end.
class Heard : public QObject {
    Q_OBJECT
public slots:
    void heard(const QDBusMessage& message) { messages << message; }

public:
    QList<QDBusMessage> messages;
};

// A player and a bus daemon in one: the far end of a connection of the
// fuzzer's own, answering on a thread of its own as another process would.
class FarEnd {
public:
    static FarEnd& shared()
    {
        static FarEnd* farEnd = new FarEnd;  // lives as long as the process
        return *farEnd;
    }

    QDBusConnection connection() const { return m_near; }

    // Sends a message of the player's own, taking it.
    void send(DBusMessage* message)
    {
        dbus_connection_send(m_far, message, nullptr);
        dbus_connection_flush(m_far);
        dbus_message_unref(message);
    }

    // The answer to the players' property reads; with everything, also to
    // the bus's listing and owner questions. Takes the message.
    void answerWith(DBusMessage* answer, bool everything)
    {
        std::lock_guard lock(m_mutex);
        if (m_answer)
            dbus_message_unref(m_answer);
        m_answer = answer;
        m_everything = everything;
    }

private:
    FarEnd()
    {
        static int argc = 1;
        static char name[] = "fuzz-mpris-reply";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        dbus_threads_init_default();

        m_server = new QDBusServer(QStringLiteral("unix:tmpdir=/tmp"));
        fuzzRequire(m_server->isConnected(), "a private D-Bus server");
        QObject::connect(m_server, &QDBusServer::newConnection, m_server,
                         [this](const QDBusConnection& connection) { m_near = connection; });
        DBusError error;
        dbus_error_init(&error);
        m_far = dbus_connection_open_private(m_server->address().toUtf8().constData(), &error);
        fuzzRequire(m_far, "connecting to the private server");
        dbus_connection_set_exit_on_disconnect(m_far, false);
        const QDeadlineTimer deadline(30000);
        while (!(m_near.isConnected() && dbus_connection_get_is_authenticated(m_far)) && !deadline.hasExpired()) {
            dbus_connection_read_write(m_far, 10);
            QCoreApplication::processEvents();
        }
        fuzzRequire(m_near.isConnected() && dbus_connection_get_is_authenticated(m_far), "a connection of our own");
        dbus_connection_add_filter(m_far, &FarEnd::answer, this, nullptr);
        // The thread lets go of the connection's I/O every few milliseconds:
        // a send from the fuzzer's own thread waits for it.
        m_thread = std::thread([this] {
            while (dbus_connection_read_write_dispatch(m_far, 5)) {
            }
        });
        m_thread.detach();
    }

    static DBusHandlerResult answer(DBusConnection* connection, DBusMessage* call, void* self)
    {
        auto* farEnd = static_cast<FarEnd*>(self);
        if (dbus_message_get_type(call) != DBUS_MESSAGE_TYPE_METHOD_CALL)
            return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        const bool bus = dbus_message_has_interface(call, DBUS_INTERFACE_DBUS);
        DBusMessage* reply = nullptr;
        {
            std::lock_guard lock(farEnd->m_mutex);
            if ((!bus || farEnd->m_everything) && farEnd->m_answer)
                reply = dbus_message_copy(farEnd->m_answer);
        }
        if (reply) {
            dbus_message_set_serial(reply, ++farEnd->m_serial);
            dbus_message_set_reply_serial(reply, dbus_message_get_serial(call));
        } else if (dbus_message_has_member(call, "ListNames")) {
            reply = dbus_message_new_method_return(call);
            const QByteArray player = kPlayer.toUtf8(), spotify = kSpotify.toUtf8();
            const char* names[] = {player.constData(), spotify.constData()};
            const char** list = names;
            dbus_message_append_args(reply, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &list, 2, DBUS_TYPE_INVALID);
        } else if (dbus_message_has_member(call, "NameHasOwner")) {
            reply = dbus_message_new_method_return(call);
            const dbus_bool_t owned = true;
            dbus_message_append_args(reply, DBUS_TYPE_BOOLEAN, &owned, DBUS_TYPE_INVALID);
        } else {
            reply = dbus_message_new_error(call, DBUS_ERROR_UNKNOWN_METHOD, "no such method");
        }
        dbus_connection_send(connection, reply, nullptr);
        dbus_message_unref(reply);
        return DBUS_HANDLER_RESULT_HANDLED;
    }

    QDBusServer* m_server = nullptr;
    QDBusConnection m_near{QStringLiteral("fuzz-none")};
    DBusConnection* m_far = nullptr;
    std::thread m_thread;
    std::mutex m_mutex;
    DBusMessage* m_answer = nullptr;
    bool m_everything = false;
    dbus_uint32_t m_serial = 1;
};

void checkSnapshot(const PlaybackSnapshot& s)
{
    fuzzRequire(std::isfinite(s.duration) && s.duration >= 0, "a duration is finite and never negative");
    fuzzRequire(std::isfinite(s.position) && s.position >= 0, "a position is finite and never negative");
    for (const QString* text : {&s.title, &s.artist, &s.album, &s.playerName})
        fuzzRequire(*text == text->trimmed(), "texts are trimmed");
    fuzzRequire(!s.playerName.isEmpty(), "a reading names its player");
    fuzzRequire(!s.artworkURL || s.artworkURL->isValid(), "a cover address is valid");
    const double projected = s.projectedPosition(s.sampledAt.addSecs(3600));
    fuzzRequire(projected >= 0 && projected <= s.duration, "a projected position lies within the track");
    static const QRegularExpression label(QStringLiteral("^\\d+:\\d\\d$"));
    fuzzRequire(label.match(PlaybackLogic::timeLabel(s.duration)).hasMatch(), "a time label is minutes:seconds");
    fuzzRequire(s.identity().startsWith(QStringLiteral("music|")), "the identity starts with the source");
    fuzzRequire(s.busName == kPlayer, "a reading names the player read");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    const qsizetype end = input.indexOf('\0');
    if (end < 0 || end > 255)
        return 0;
    const QByteArray signature = input.first(end).toByteArray();
    // Descriptors travel beside the message, and this one carries none.
    if (signature.contains('h'))
        return 0;
    const QByteArrayView body = input.sliced(end + 1);
    DBusMessage* answer = demarshal(wireAnswer(signature, body));
    if (!answer)
        return 0;

    FarEnd& farEnd = FarEnd::shared();

    // The same body as the player's announcements: only the types the
    // bridge follows say anything.
    static Heard* heard = [&farEnd] {
        auto* h = new Heard;
        for (const char* member : {"PropertiesChanged", "Seeked"})
            farEnd.connection().connect(QString(), QStringLiteral("/org/mpris/MediaPlayer2"), QString(),
                                        QLatin1String(member), h, SLOT(heard(QDBusMessage)));
        return h;
    }();
    heard->messages.clear();
    DBusMessage* changed = demarshal(wireAnnouncement("org.freedesktop.DBus.Properties", "PropertiesChanged", signature, body));
    DBusMessage* seeked = demarshal(wireAnnouncement(MediaPlayerBridge::playerInterface, "Seeked", signature, body));
    fuzzRequire(changed && seeked, "an announcement of a body an answer can carry");
    farEnd.send(changed);
    farEnd.send(seeked);
    const QDeadlineTimer deadline(30000);
    while (heard->messages.size() < 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    fuzzRequire(heard->messages.size() == 2, "both announcements arrive");
    for (const QDBusMessage& message : std::as_const(heard->messages)) {
        fuzzRequire(MediaPlayerAnnouncement::changedInterface(message).has_value() == (signature == "sa{sv}as"),
                    "only a change of the standard type names an interface");
        fuzzRequire(MediaPlayerAnnouncement::seekedPosition(message).has_value() == (signature == "x"),
                    "only a 64-bit number is a position");
    }
    DBusMediaPlayerBridge bridge(farEnd.connection(), 10000);

    // The bus's own answers of the wrong type name no player and no owner.
    farEnd.answerWith(dbus_message_ref(answer), true);
    const QStringList names = bridge.playerNames();
    fuzzRequire(signature == "as" || names.isEmpty(), "only a list of names lists players");
    for (const QString& name : names)
        fuzzRequire(name.startsWith(QLatin1String(MediaPlayerBridge::namePrefix)), "only players are listed");
    fuzzRequire(signature == "b" || !bridge.hasOwner(kSpotify), "only a truth value says a name has an owner");

    // Both interfaces of a player answer with the input.
    farEnd.answerWith(answer, false);
    const QDateTime sampledAt(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    // The setting names the player, so music's result is its reading.
    const auto poll = PlaybackBridge::poll(bridge, kPlayer, sampledAt);
    fuzzRequire(!poll.results.isEmpty(), "a result for music");
    const PlaybackBridge::Result& result = poll.results.first();
    fuzzRequire(!result.automationDenied, "an answer is never a refusal");
    fuzzRequire(result.snapshot.has_value() != result.message.has_value(), "a reading or a sentence");
    fuzzRequire(!result.message || *result.message == kUnexpected, "the one sentence is the unexpected response");
    fuzzRequire(signature == "a{sv}" || result.message, "an answer of another type is unexpected");
    if (result.snapshot)
        checkSnapshot(*result.snapshot);
    return 0;
}

#include "MprisReplyFuzz.moc"
