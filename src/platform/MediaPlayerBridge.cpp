/*
 * Reads the properties of MPRIS media players over D-Bus and calls their methods, with an
 * in-memory counterpart for tests. Without following, each read goes to the bus. With follow(true)
 * a Watch keeps the name list and the answers; signals from the bus and the players mark answers
 * stale, patch them or drop them, and propertiesOfAll() asks again only where askAgainAfterMs()
 * allows it. The Watch has no lock, so reads and signals must share one thread. The in-memory
 * bridge guards its records with a mutex instead.
 */
#include "MediaPlayerBridge.h"

#include "DBusValue.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace {
const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");

MediaPlayerReply errorOf(const QDBusMessage& message)
{
    MediaPlayerReply reply;
    // A reply counts as successful when its error name is empty, so a failure that carries no name
    // must be given one.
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

// Calls the blocking properties() once per request, so the waits add up; the D-Bus bridge
// overrides this to send its questions together.
QList<MediaPlayerReply> MediaPlayerBridge::propertiesOfAll(const QList<PropertiesRequest>& requests)
{
    QList<MediaPlayerReply> replies;
    for (const PropertiesRequest& request : requests)
        replies << properties(request.busName, request.interface);
    return replies;
}

// What following keeps: the names on the bus and the answers of the players
// asked for, each marked stale when its player announces a change. It lives
// on the thread that reads, so the announcements come between reads.
class DBusMediaPlayerBridge::Watch {
public:
    // One kept answer. Failures are kept too, so that a player that does not answer is left alone
    // for a while.
    struct Kept {
        MediaPlayerReply reply;
        qint64 readAt = 0;  // on the watch's clock
        qint64 tookMs = 0;  // how long the answer took to come
        int failures = 0;   // failed answers in a row
        bool stale = false;
    };
    struct Player {
        std::optional<Kept> player;
        std::optional<Kept> root;
        // Only the order of these numbers matters: trim() drops the players with the lowest.
        quint64 asked = 0;  // the read that last asked for it
        std::unique_ptr<QObject> listener;
        // What is kept of one of its interfaces; none for another interface.
        std::optional<Kept>* slot(const QString& interface)
        {
            return interface == QLatin1String(playerInterface) ? &player
                   : interface == QLatin1String(rootInterface) ? &root
                                                               : nullptr;
        }
        // Null both for an interface that is not kept and for one not yet answered, so callers
        // need a single check.
        Kept* kept(const QString& interface)
        {
            std::optional<Kept>* s = slot(interface);
            return s && *s ? &**s : nullptr;
        }
    };

    // The trailing * widens the match from one name to the names below it; ownerChanged() then
    // filters by the full prefix.
    explicit Watch(QDBusConnection bus)
        : m_bus(bus), m_owners(QString::fromLatin1(rootInterface) + QLatin1Char('*'), bus)
    {
        m_clock.start();
        QObject::connect(&m_owners, &QDBusServiceWatcher::serviceOwnerChanged, &m_owners,
                         [this](const QString& busName, const QString&, const QString& newOwner) {
                             ownerChanged(busName, newOwner);
                         });
    }

    qint64 now() const { return m_clock.elapsed(); }
    // Unique across watches and bridges, so a reader's memory of a serial
    // never meets an answer of another following.
    static quint64 nextSerial()
    {
        // Counting up before returning makes the first serial 1, which leaves 0 free to mean an
        // answer that is not kept.
        static std::atomic<quint64> serials = 0;
        return ++serials;
    }

    // Unset means not listed yet, which differs from a listing that found no players.
    std::optional<QStringList> names;  // once listed, sorted, at most maxNames
    std::map<QString, Player> players;

    // The player's announcements, heard from before it is first asked so
    // that no change falls between its answer and the listening.
    void listen(const QString& busName, Player& player);
    void changed(const QString& busName, const QDBusMessage& message);
    void seeked(const QString& busName, const QDBusMessage& message);
    // Keeps the players asked for most recently.
    void trim();

private:
    void ownerChanged(const QString& busName, const QString& newOwner);

    QDBusConnection m_bus;
    QDBusServiceWatcher m_owners;
    QElapsedTimer m_clock;
};

namespace {
// One player's announcements, told to the watch with the name they came for.
class PlayerListener : public QObject {
    Q_OBJECT
public:
    // The reference to the watch stays valid because the watch's own player entries own the
    // listeners.
    PlayerListener(DBusMediaPlayerBridge::Watch& watch, QString busName) : m_watch(watch), m_busName(std::move(busName)) {}

public slots:
    void propertiesChanged(const QDBusMessage& message) { m_watch.changed(m_busName, message); }
    void seeked(const QDBusMessage& message) { m_watch.seeked(m_busName, message); }

private:
    DBusMediaPlayerBridge::Watch& m_watch;
    QString m_busName;
};
} // namespace

void DBusMediaPlayerBridge::Watch::listen(const QString& busName, Player& player)
{
    // One subscription per entry. When the entry is erased its listener goes with it, and the next
    // read of that player subscribes afresh.
    if (player.listener)
        return;
    player.listener = std::make_unique<PlayerListener>(*this, busName);
    // A slot taking the message alone takes a signal of any signature; the
    // listener checks it.
    m_bus.connect(busName, kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                  QStringLiteral("PropertiesChanged"), player.listener.get(), SLOT(propertiesChanged(QDBusMessage)));
    m_bus.connect(busName, kObjectPath, QLatin1String(playerInterface), QStringLiteral("Seeked"),
                  player.listener.get(), SLOT(seeked(QDBusMessage)));
}

std::optional<QString> MediaPlayerAnnouncement::changedInterface(const QDBusMessage& message)
{
    // Only which interface changed is read: the values come with the next
    // read, once however often the player announces.
    const auto arguments = DBusValue::arguments(message, "sa{sv}as");
    return arguments ? std::optional(arguments->constFirst().toString()) : std::nullopt;
}

std::optional<qlonglong> MediaPlayerAnnouncement::seekedPosition(const QDBusMessage& message)
{
    const auto arguments = DBusValue::arguments(message, "x");
    return arguments ? std::optional(arguments->constFirst().toLongLong()) : std::nullopt;
}

void DBusMediaPlayerBridge::Watch::changed(const QString& busName, const QDBusMessage& message)
{
    const auto interface = MediaPlayerAnnouncement::changedInterface(message);
    const auto it = players.find(busName);
    if (!interface || it == players.end())
        return;
    // The old answer stays and may still be served until its cost has been waited out. With no
    // answer kept there is nothing to mark.
    if (Kept* kept = it->second.kept(*interface))
        kept->stale = true;
}

void DBusMediaPlayerBridge::Watch::seeked(const QString& busName, const QDBusMessage& message)
{
    const auto position = MediaPlayerAnnouncement::seekedPosition(message);
    const auto it = players.find(busName);
    Kept* kept = it != players.end() ? it->second.kept(QLatin1String(playerInterface)) : nullptr;
    if (!position || !kept || !kept->reply.ok())
        return;
    // The signal carries the new position itself, so the kept answer is patched without asking the
    // player.
    kept->reply.properties.insert(QStringLiteral("Position"), *position);
    // A new serial shows readers that the answer changed, and restarting readAt makes its age
    // count from the seek. The stale mark is left as it was, so an announced change is still
    // outstanding.
    kept->reply.serial = nextSerial();
    kept->readAt = now();
}

void DBusMediaPlayerBridge::Watch::trim()
{
    if (players.size() <= maxKept)
        return;
    std::vector<quint64> asked;
    asked.reserve(size_t(players.size()));
    for (const auto& [name, player] : players)
        asked.push_back(player.asked);
    // Puts the 64th highest number in its sorted place. With 66 players numbered 1 to 66 that is
    // 3, so 1 and 2 are dropped. Players asked for in the same read share a number and stay or go
    // together, so more than maxKept can remain.
    std::nth_element(asked.begin(), asked.end() - maxKept, asked.end());
    const quint64 oldestKept = *(asked.end() - maxKept);
    std::erase_if(players, [oldestKept](const auto& entry) { return entry.second.asked < oldestKept; });
}

void DBusMediaPlayerBridge::Watch::ownerChanged(const QString& busName, const QString& newOwner)
{
    if (!busName.startsWith(QLatin1String(namePrefix)))
        return;
    // Another owner is another player: what the last one said is gone.
    players.erase(busName);
    // Nothing to update before the first listing, which will see the bus as it then is.
    if (!names)
        return;
    const auto at = std::lower_bound(names->begin(), names->end(), busName);
    const bool listed = at != names->end() && *at == busName;
    // An empty new owner means the name has left the bus.
    if (newOwner.isEmpty()) {
        if (listed)
            names->erase(at);
    } else if (!listed && (names->size() < maxNames || at != names->end())) {
        // In a full list a name that sorts before the end still goes in and pushes the last one
        // out; one that sorts after the end is ignored. The list stays sorted and within maxNames.
        names->insert(at, busName);
        if (names->size() > maxNames)
            names->removeLast();
    }
}

DBusMediaPlayerBridge::DBusMediaPlayerBridge(QDBusConnection bus, int timeoutMs)
    : m_bus(std::move(bus)), m_timeoutMs(timeoutMs)
{
}

DBusMediaPlayerBridge::~DBusMediaPlayerBridge() = default;

void DBusMediaPlayerBridge::follow(bool on)
{
    // Dropping the watch discards the names, the answers and the listeners together. Turning
    // following on twice keeps the existing watch.
    if (!on)
        m_watch.reset();
    else if (!m_watch)
        m_watch = std::make_unique<Watch>(m_bus);
}

QStringList DBusMediaPlayerBridge::playerNames()
{
    if (m_watch && m_watch->names)
        return *m_watch->names;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, m_timeoutMs);
    QStringList names;
    const auto arguments = DBusValue::arguments(reply, "as");
    // A failed listing looks to the caller like a bus without players.
    if (reply.type() != QDBusMessage::ReplyMessage || !arguments)
        return names;
    for (const QString& name : arguments->constFirst().toStringList()) {
        if (name.startsWith(QLatin1String(namePrefix)))
            names << name;
    }
    // The binary searches in hasOwner() and ownerChanged() rely on this order. Sorting before the
    // cut also makes the names kept the first in order.
    names.sort();
    if (names.size() > maxNames)
        names.resize(maxNames);
    // Kept only when the listing worked: a failed one is tried again.
    if (m_watch)
        m_watch->names = names;
    return names;
}

bool DBusMediaPlayerBridge::hasOwner(const QString& busName)
{
    if (m_watch) {
        const QStringList names = playerNames();
        // Names are still unset here if the listing just failed; the bus is then asked about this
        // one name.
        if (m_watch->names)
            return std::binary_search(names.cbegin(), names.cend(), busName);
    }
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
    // The base class builds the list read from single reads, while here the single read is a list
    // of one. The override of propertiesOfAll() must therefore never call properties().
    return propertiesOfAll({{busName, interface}}).constFirst();
}

QList<MediaPlayerReply> DBusMediaPlayerBridge::propertiesOfAll(const QList<PropertiesRequest>& requests)
{
    if (!m_watch)
        return ask(requests);
    Watch& watch = *m_watch;
    // One number for the whole call, so its players rank as equally recent in trim().
    const quint64 read = watch.nextSerial();
    const qint64 now = watch.now();
    QList<MediaPlayerReply> replies(requests.size());
    QList<qsizetype> asking;
    QList<PropertiesRequest> questions;
    for (qsizetype i = 0; i < requests.size(); ++i) {
        const PropertiesRequest& request = requests.at(i);
        Watch::Player& player = watch.players[request.busName];
        player.asked = read;
        const Watch::Kept* kept = player.kept(request.interface);
        // A good answer without a stale mark is served however old it is. A stale one that took 30
        // ms is served until it is 600 ms old.
        if (kept && now - kept->readAt < askAgainAfterMs(kept->reply.ok(), kept->stale, kept->tookMs, kept->failures)) {
            replies[i] = kept->reply;
            replies[i].ageMs = now - kept->readAt;
            continue;
        }
        watch.listen(request.busName, player);
        // Remembers where each question's answer belongs, since requests served from the watch
        // leave gaps.
        asking << i;
        questions << request;
    }
    if (!questions.isEmpty()) {
        QList<qint64> took;
        const QList<MediaPlayerReply> answers = ask(questions, &took);
        const qint64 answered = watch.now();
        for (qsizetype j = 0; j < asking.size(); ++j) {
            const qsizetype i = asking.at(j);
            const PropertiesRequest& request = requests.at(i);
            replies[i] = answers.at(j);
            // An interface the watch does not keep has no slot; its answer is returned with serial
            // 0.
            if (std::optional<Watch::Kept>* slot = watch.players[request.busName].slot(request.interface)) {
                // A success resets the count, a failure adds one to what was kept, and the first
                // failure gives 1.
                const int failures = replies[i].ok() ? 0 : (*slot ? (*slot)->failures : 0) + 1;
                // Set before the copy is stored, so the caller and the watch hold the same serial.
                replies[i].serial = watch.nextSerial();
                *slot = Watch::Kept{replies[i], answered, took.at(j), failures, false};
            }
        }
    }
    // Comes last, when the players just read carry the highest number and so cannot be the ones
    // dropped.
    watch.trim();
    return replies;
}

qint64 DBusMediaPlayerBridge::askAgainAfterMs(bool ok, bool stale, qint64 tookMs, int failures)
{
    const qint64 cost = costFactor * tookMs;
    // Checked before success, so a failed player that announces a change is asked again after the
    // shorter wait.
    if (stale)
        return cost;
    if (ok)
        return std::numeric_limits<qint64>::max();
    // A failure after 10 ms waits 5000 ms, then 10000, 20000 and so on up to 600000. One that ran
    // into a 1000 ms timeout starts at 60000 and reaches the limit with the fifth failure in a
    // row.
    const qint64 first = std::max<qint64>(retryMs, failedCostFactor * tookMs);
    // The clamp keeps the shift from going negative at 0 failures and from overflowing after a
    // long row of them.
    return std::min<qint64>(first << std::clamp(failures - 1, 0, 16), maxRetryMs);
}

QList<MediaPlayerReply> DBusMediaPlayerBridge::ask(const QList<PropertiesRequest>& requests, QList<qint64>* tookMs)
{
    QElapsedTimer asked;
    asked.start();
    QList<QDBusPendingCall> calls;
    calls.reserve(requests.size());
    // Sending is kept apart from waiting: ten silent players with a timeout of 1000 ms hold the
    // thread for about one second, not ten.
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
        // All were sent together, so their timeouts run out together too;
        // each took at most as long as the wait so far.
        call.waitForFinished();
        // An upper bound: a player that answered in 50 ms but is waited for behind one that took
        // 800 ms is put down at about 800.
        if (tookMs)
            *tookMs << asked.elapsed();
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
    // Whatever the method returned is ignored; success is an empty reply.
    return reply.type() == QDBusMessage::ReplyMessage ? MediaPlayerReply{} : errorOf(reply);
}

// MemoryMediaPlayerBridge

QStringList MemoryMediaPlayerBridge::playerNames()
{
    QMutexLocker lock(&m_mutex);
    // The map's keys come out sorted, as the interface promises.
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
        // The gate is copied under the lock but run outside it, so it may block or call
        // setPlayer() without a deadlock. The record is looked up afterwards, so changes made
        // meanwhile show in the answer.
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
    // Recorded before the error check, so a refused call is listed too; a call to an unknown
    // player leaves no trace.
    it->invoked << method;
    if (!it->errorName.isEmpty())
        return {{}, it->errorName, it->errorMessage};
    return {};
}

void MemoryMediaPlayerBridge::setPlayer(const QString& busName, const Player& player)
{
    QMutexLocker lock(&m_mutex);
    // Replaces the whole record, including the list of methods invoked so far.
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
    // An unknown name gives an empty record, not an error.
    return m_players.value(busName);
}

void MemoryMediaPlayerBridge::setGate(std::function<void()> gate)
{
    QMutexLocker lock(&m_mutex);
    m_gate = std::move(gate);
}

#include "MediaPlayerBridge.moc"
