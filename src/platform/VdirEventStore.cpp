/*
 * Serves reminders and events from vdir folders and writes single reminders back to them. A fetch
 * takes its settings on the calling thread, then a job on the serial queue scans the roots, reads
 * the item files through a stamp-keyed cache and builds the answer, which is delivered back on the
 * store's own thread. Only queued jobs touch the cache; the counters that the other thread reads
 * are atomic. Writes go through a temporary file in the same folder, and a completion is refused
 * unless the file still has the stamp it was read with. Change notices are spaced by how long the
 * readings they cause take.
 */
#include "VdirEventStore.h"

#include "AtomicFile.h"
#include "Clock.h"
#include "Defaults.h"
#include "EventWindow.h"
#include "FileChooser.h"
#include "ICalendar.h"
#include "RegularFile.h"
#include "UserText.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcCalendar, "zorvane.calendar")

// What tells a changed file from an unchanged one without reading it.
struct FileStamp {
    // stat reports no negative size, so a default stamp equals that of no real file.
    qint64 size = -1;
    qint64 mtimeSeconds = 0;
    qint64 mtimeNanoseconds = 0;
    quint64 inode = 0;
    quint64 device = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Follows symbolic links, as stat() does. On failure mode is left untouched, so callers set it to
// 0 first.
std::optional<FileStamp> stampOf(const QString& path, mode_t* mode = nullptr)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    if (mode)
        *mode = st.st_mode;
    return FileStamp{qint64(st.st_size), qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec), quint64(st.st_ino),
                     quint64(st.st_dev)};
}

// The permission bits say whether the user meant a file or folder to be
// changed; checked by mode so the answer is the same for every user.
bool markedReadOnly(mode_t mode)
{
    // One write bit for anyone is enough: 0644 leaves 0200 and is writable, 0444 leaves 0 and is
    // read-only.
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool markedUnreadable(mode_t mode)
{
    return (mode & (S_IRUSR | S_IRGRP | S_IROTH)) == 0;
}

// A folder's name or colour file: a pipe put there must not hold the worker.
QString smallText(const QString& path)
{
    // A missing, refused or oversized file gives an empty string, which scan() takes as no name
    // and no colour.
    const RegularFile::Contents file = RegularFile::read(path, 4096);
    return file.ok() ? QString::fromUtf8(file.bytes).trimmed() : QString();
}

// "#RRGGBB" or "#RRGGBBAA", the form vdir colour files use.
std::optional<QColor> vdirColor(const QString& text)
{
    // Checked digit by digit because toInt() below drops its error flag and would turn bad text
    // into 0.
    static const QString digits = QStringLiteral("0123456789abcdefABCDEF");
    if (!text.startsWith(u'#') || (text.size() != 7 && text.size() != 9))
        return std::nullopt;
    for (int i = 1; i < text.size(); ++i) {
        if (!digits.contains(text[i]))
            return std::nullopt;
    }
    // Each channel is two digits: "#FF800040" gives 255, 128, 0 and alpha 64. QColor's own
    // eight-digit form puts alpha first, so the string cannot be handed to it as it is.
    auto channel = [&](int at) { return text.mid(at, 2).toInt(nullptr, 16); };
    return QColor(channel(1), channel(3), channel(5), text.size() == 9 ? channel(7) : 255);
}

EventStore::Failure storeFailure(const QString& why)
{
    return {EventStore::Failure::Kind::Store, why};
}

// Said as it stands, like a system error, so the settings page shows it.
EventStore::Failure changedElsewhere()
{
    return {EventStore::Failure::Kind::Other, VdirEventStore::changedElsewhereMessage};
}

EventStore::Failure systemFailure(int error)
{
    return {EventStore::Failure::Kind::Other, QString::fromLocal8Bit(std::strerror(error))};
}

// A temporary file beside target holding bytes; its path, or nothing.
std::optional<QByteArray> writeTemporary(const QString& folder, const QString& name, const QByteArray& bytes,
                                         mode_t mode, int* error)
{
    // The suffix comes after ".ics", so the "*.ics" filters never pick up a half-written file.
    // Being in the target's folder keeps the later rename() or link() on one file system.
    // mkstemp() writes the real name into this buffer.
    QByteArray pattern = QFile::encodeName(folder + QStringLiteral("/.") + name + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        *error = errno;
        return std::nullopt;
    }
    ::fchmod(fd, mode & 07777);
    *error = AtomicFile::writeAll(fd, bytes);
    // Flushed before the caller gives the file its final name, so that name does not come to stand
    // for data the disk never got. A write error is kept rather than replaced by one from fsync().
    if (!*error && ::fsync(fd) != 0)
        *error = errno;
    ::close(fd);
    // On failure nothing stays behind; on success the caller owns the file and must rename or
    // unlink it.
    if (*error) {
        ::unlink(pattern.constData());
        return std::nullopt;
    }
    return pattern;
}

} // namespace

// Does the file work and owns the cache. Its methods run as jobs on the store's queue, one at a
// time, so m_cache and m_truncated need no lock.
class VdirEventStore::Worker {
public:
    struct Collection {
        QString path;
        QString name;
        std::optional<QColor> color;
    };
    // Borrows both pointers: collection points into the list given to read(), contents into
    // m_cache. An item must not outlive that list, nor the next read() or clear().
    struct Item {
        QString path;
        const Collection* collection;
        const ICalendar::Contents* contents;
    };
    struct Scan {
        Access access = Access::NotDetermined;
        QList<Collection> collections;
        QStringList watched;
        QStringList paths() const
        {
            QStringList out;
            for (const Collection& c : collections)
                out << c.path;
            return out;
        }
    };

    // Looks at the roots afresh each time and keeps nothing between calls. Roots that are missing
    // or not folders are passed over.
    Scan scan(const QStringList& roots)
    {
        Scan result;
        bool found = false;
        bool readable = false;
        for (const QString& root : roots) {
            mode_t mode = 0;
            if (!stampOf(root, &mode) || !S_ISDIR(mode))
                continue;
            found = true;
            QDir dir(root);
            // The mode is asked as well as isReadable(), which a privileged user would pass even
            // on a folder with no read bits.
            if (markedUnreadable(mode) || !dir.isReadable())
                continue;
            readable = true;
            result.watched << root;
            const QStringList subfolders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
            const bool holdsItems = !dir.entryList({QStringLiteral("*.ics")}, QDir::Files).isEmpty()
                                    || dir.exists(QStringLiteral("displayname")) || dir.exists(QStringLiteral("color"));
            QStringList paths;
            // A root with one .ics file of its own is a single collection and its subfolders are
            // not read. An empty root counts too, which gives addReminder() a folder to fall back
            // on.
            if (holdsItems || subfolders.isEmpty())
                paths << root;
            else
                for (const QString& sub : subfolders)
                    paths << dir.filePath(sub);
            for (const QString& path : paths) {
                mode_t collectionMode = 0;
                // An unreadable collection is left out without changing the access reported for
                // its root.
                if (!stampOf(path, &collectionMode) || markedUnreadable(collectionMode))
                    continue;
                // The name is someone else's text, so it is bounded and its unpaired direction
                // controls dropped before it is shown; if nothing is left, the folder's name
                // stands in.
                const QString name = UserText::fromOutside(smallText(path + QStringLiteral("/displayname")));
                result.collections.append(
                    {path, name.isEmpty() ? QFileInfo(path).fileName() : name,
                     vdirColor(smallText(path + QStringLiteral("/color")))});
                // The root was added to the watched folders above; this avoids listing it twice.
                if (path != root)
                    result.watched << path;
            }
        }
        // One readable root is enough for Full. Denied means that roots exist but none can be
        // read, NotDetermined that none exists.
        result.access = !found ? Access::NotDetermined : readable ? Access::Full : Access::Denied;
        return result;
    }

    // Every item of the collections, parsed once per change of the file.
    QList<Item> read(const QList<Collection>& collections)
    {
        // The new cache is built from the files met this time, so entries of deleted files fall
        // away. The order is kept apart because a QHash has none.
        QHash<QString, Cached> seen;
        QList<std::pair<QString, const Collection*>> order;
        for (const Collection& collection : collections) {
            const QDir dir(collection.path);
            for (const QString& name : dir.entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name)) {
                const QString path = dir.filePath(name);
                // Taken before the file is read: if the file changes during the reading, the
                // stored stamp is already out of date and the next fetch parses it again.
                const auto stamp = stampOf(path);
                // A path met twice, as when a root is listed twice, stays with the first
                // collection that held it.
                if (!stamp || seen.contains(path))
                    continue;
                auto cached = m_cache.constFind(path);
                if (cached != m_cache.constEnd() && cached->stamp == *stamp)
                    seen.insert(path, *cached);
                else
                    seen.insert(path, Cached{*stamp, parseFile(path, *stamp)});
                order.append({path, &collection});
            }
        }
        // Pointers into the cache are taken only after this, once nothing more is inserted:
        // growing a QHash can move its values.
        m_cache = std::move(seen);
        QList<Item> items;
        for (const auto& [path, collection] : order) {
            auto it = m_cache.constFind(path);
            // A file without contents stays cached, so it is not tried again until its stamp
            // changes, but it yields no item.
            if (it->contents)
                items.append({path, collection, &*it->contents});
        }
        return items;
    }

    // Needs an earlier read() to have cached the path; after clear(), completions are refused
    // until the next fetch. Returns nothing on success.
    std::optional<Failure> complete(const QString& path, const QDateTime& when)
    {
        auto cached = m_cache.constFind(path);
        mode_t mode = 0;
        const auto stamp = stampOf(path, &mode);
        // Not the file that was read: what the user saw is not what is there.
        if (cached == m_cache.constEnd() || !stamp || *stamp != cached->stamp)
            return changedElsewhere();
        // The folder counts as well as the file, since rename() changes the folder's entry and
        // would replace even a file marked read-only.
        mode_t folderMode = 0;
        const QString folder = QFileInfo(path).absolutePath();
        if (markedReadOnly(mode) || !stampOf(folder, &folderMode) || markedReadOnly(folderMode))
            return storeFailure(QStringLiteral("The reminder's file is read-only."));
        QString why;
        const auto bytes = readFile(path, &why);
        if (!bytes)
            return Failure{Failure::Kind::Other, why};
        const auto completed = ICalendar::completeTodo(*bytes, when, &why);
        if (!completed)
            return storeFailure(why);
        int error = 0;
        const auto temporary = writeTemporary(folder, QFileInfo(path).fileName(), *completed, mode, &error);
        if (!temporary)
            return systemFailure(error);
        // Checked again right before the swap: a change that landed while
        // this write was prepared must not be overwritten either.
        if (stampOf(path) != cached->stamp) {
            ::unlink(temporary->constData());
            return changedElsewhere();
        }
        // rename() swaps the name in one step, so another program opening the path finds the old
        // file or the new one, never a part.
        if (::rename(temporary->constData(), QFile::encodeName(path).constData()) != 0) {
            // Saved at once, because unlink() may overwrite errno.
            error = errno;
            ::unlink(temporary->constData());
            return systemFailure(error);
        }
        // The cache entry is left alone: the new file has another inode, so the next read() sees a
        // different stamp and parses it.
        return std::nullopt;
    }

    std::optional<Failure> add(const QString& folder, const QString& title, const std::optional<QDate>& due,
                               const QDateTime& now)
    {
        mode_t mode = 0;
        if (folder.isEmpty() || !stampOf(folder, &mode) || !S_ISDIR(mode))
            return Failure{Failure::Kind::NoDefaultList, QStringLiteral("There is no folder for new reminders.")};
        if (markedReadOnly(mode))
            return storeFailure(QStringLiteral("The reminders folder is read-only."));
        // Only a name already taken leads to another attempt, with a fresh UID; other errors
        // return at once.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            const QString name = uid + QStringLiteral(".ics");
            int error = 0;
            const auto temporary =
                writeTemporary(folder, name, ICalendar::newTodo(uid, title, due, now), 0644, &error);
            if (!temporary)
                return systemFailure(error);
            // link() never replaces a file: the new item cannot take the place of another.
            const int linked = ::link(temporary->constData(), QFile::encodeName(folder + u'/' + name).constData());
            // The temporary name goes whether or not link() worked; after a success the data lives
            // on under its second name.
            error = errno;
            ::unlink(temporary->constData());
            if (linked == 0)
                return std::nullopt;
            if (error != EEXIST)
                return systemFailure(error);
        }
        return storeFailure(QStringLiteral("Could not name the new reminder."));
    }

    // Said once for as long as fetches stay cut: the card fetches every
    // minute. Says nothing of the files or titles, which are the user's own.
    void noteTruncated(bool truncated)
    {
        if (truncated && !m_truncated)
            qCWarning(lcCalendar).noquote()
                << QStringLiteral("The calendars hold more than a fetch reads (%1 occurrences, %2 ms of following "
                                  "rules): some occurrences in the window are not shown")
                       .arg(EventWindow::maximumOccurrences)
                       .arg(EventWindow::ruleTimeMs);
        // Remembered on each fetch, so a complete one re-arms the message: cut, cut, whole, cut
        // logs at the first and the fourth.
        m_truncated = truncated;
    }

    void clear() { m_cache.clear(); }
    // Atomic because the store reads both counters from its own thread while a job may be adding
    // to them.
    std::atomic<int> parsed{0};
    std::atomic<qint64> readingMs{0};

private:
    struct Cached {
        FileStamp stamp;
        std::optional<ICalendar::Contents> contents;
    };

    std::optional<QByteArray> readFile(const QString& path, QString* why)
    {
        RegularFile::Contents file = RegularFile::read(path, ICalendar::maximumFileSize);
        // Given its own wording here; the other refusals use the reason RegularFile supplies.
        if (file.refusal == RegularFile::Refusal::TooLarge) {
            *why = QStringLiteral("The file is too large.");
            return std::nullopt;
        }
        if (!file.ok()) {
            *why = file.reason();
            return std::nullopt;
        }
        return std::move(file.bytes);
    }

    std::optional<ICalendar::Contents> parseFile(const QString& path, const FileStamp& stamp)
    {
        // Spares opening a file known to be too large. readFile() applies the limit again, since
        // the file may have grown since the stamp.
        if (stamp.size > ICalendar::maximumFileSize)
            return std::nullopt;
        QString why;
        const auto bytes = readFile(path, &why);
        if (!bytes)
            return std::nullopt;
        ++parsed;
        return ICalendar::read(*bytes);
    }

    QHash<QString, Cached> m_cache;
    bool m_truncated = false;
};

namespace {

// The series that an item of the same collection holds a newer copy of:
// a calendar saved twice (or synced twice) shows what the newest copy says.
QSet<const ICalendar::EventSeries*> supersededCopies(const QList<VdirEventStore::Worker::Item>& items)
{
    // Keyed by collection and UID, so the same event kept in two collections shows in both.
    // Detached series are left out here and are never marked as superseded.
    QHash<std::pair<const void*, QString>, const ICalendar::EventSeries*> newest;
    qsizetype count = 0;
    for (const VdirEventStore::Worker::Item& item : items) {
        for (const ICalendar::EventSeries& series : item.contents->events) {
            if (series.detached)
                continue;
            ++count;
            // A reference to the hash's own slot, null for a new key, so assigning to it records
            // the newest copy so far.
            const ICalendar::EventSeries*& known = newest[{item.collection, series.uid}];
            if (!known || ICalendar::supersedes(series, *known))
                known = &series;
        }
    }
    QSet<const ICalendar::EventSeries*> superseded;
    // With UIDs A, A and B, count is 3 but the hash holds 2, so a second pass is needed; equal
    // numbers mean there are no copies.
    if (newest.size() == count)
        return superseded; // no UID twice
    for (const VdirEventStore::Worker::Item& item : items) {
        for (const ICalendar::EventSeries& series : item.contents->events) {
            if (!series.detached && ICalendar::supersedes(*newest.value({item.collection, series.uid}), series))
                superseded.insert(&series);
        }
    }
    return superseded;
}

} // namespace

VdirEventStore::VdirEventStore(Defaults& defaults, Clock& clock, FileChooser& chooser, QObject* parent)
    : EventStore(parent)
    , m_defaults(defaults)
    , m_clock(clock)
    , m_chooser(chooser)
    , m_worker(std::make_unique<Worker>())
    , m_queue(QStringLiteral("event store"))
{
    m_debounce = m_clock.createTimer();
    m_debounce->setSingleShot(true);
    m_debounce->setCallback([this] { noticeChange(); });
    connect(&m_watcher, &FolderWatcher::changed, this, &VdirEventStore::watchedChanged);
}

// Defined here, where Worker is a complete type, as the unique_ptr to it requires.
VdirEventStore::~VdirEventStore() = default;

QStringList VdirEventStore::roots() const
{
    QStringList folders;
    if (const auto stored = m_defaults.arrayValue(foldersKey)) {
        for (const QJsonValue& v : *stored) {
            if (v.isString() && !v.toString().isEmpty())
                folders << QDir::cleanPath(v.toString());
        }
    }
    // A setting with no usable entry, such as an empty list, falls through to the usual places.
    if (!folders.isEmpty())
        return folders;
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory specification asks.
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return {QDir::homePath() + QStringLiteral("/.calendars"), data + QStringLiteral("/calendars")};
}

int VdirEventStore::parsedFiles() const
{
    return m_worker->parsed.load();
}

int VdirEventStore::readingMs() const
{
    return int(m_worker->readingMs.load());
}

void VdirEventStore::post(std::function<void()> reading)
{
    // Raised here and lowered in the callback below, both on the store's thread, so the count
    // needs no lock.
    ++m_readingsUnderWay;
    m_queue.post([this, reading = std::move(reading)] {
        QElapsedTimer took;
        took.start();
        reading();
        m_worker->readingMs += took.elapsed();
        // Queued after the reading's own delivery, so the caller has its answer before a held-back
        // change is told. The time was added just above, so noticeChange() counts this reading
        // too.
        QMetaObject::invokeMethod(this, [this] {
            if (--m_readingsUnderWay == 0 && std::exchange(m_tellWhenRead, false))
                noticeChange();
        });
    });
}

// With a notice at 10000 ms and 50 ms of reading since, the rest ends at 10000 + 20 * 50 = 11000;
// at 10400 this gives 600. Zero or less means rested.
qint64 VdirEventStore::restLeftMs() const
{
    const qint64 spent = m_worker->readingMs.load() - m_readingAtNotice;
    return m_noticedAt + restPerReading * spent - m_clock.monotonicMs();
}

// A burst is told once, from its first change on; a folder rewritten
// without pause is told again only once the readings it caused have rested.
void VdirEventStore::watchedChanged()
{
    // A running timer is not restarted, so a steady stream of changes cannot push the notice away.
    // A rest of 600 ms waits 600, one already over waits 220, and one of 400000 waits 300000.
    if (!m_debounce->isActive() && !m_tellWhenRead)
        m_debounce->start(int(std::clamp<qint64>(restLeftMs(), changeDebounceMs, maximumRestMs)));
}

void VdirEventStore::noticeChange()
{
    // A reading still under way has not counted its time yet.
    if (m_readingsUnderWay > 0) {
        // The last reading to end calls back here, so no timer is needed.
        m_tellWhenRead = true;
        return;
    }
    // The readings since the last notice may have gone on meanwhile.
    if (const qint64 left = restLeftMs(); left > 0) {
        m_debounce->start(int(std::min<qint64>(left, maximumRestMs)));
        return;
    }
    // Both marks are set before the signal, so fetches made in answer to it count towards the next
    // rest.
    m_noticedAt = m_clock.monotonicMs();
    m_readingAtNotice = m_worker->readingMs.load();
    emit changed();
}

void VdirEventStore::applyScan(const QStringList& watched)
{
    m_watcher.setFolders(watched);
}

// Back on the GUI thread: what the scan found is watched, then the answer goes out.
template <typename Result>
void VdirEventStore::deliver(const QStringList& collections, const QStringList& watched, QPointer<QObject> guard,
                             const Result& result, std::function<void(Result)> done)
{
    QMetaObject::invokeMethod(this, [this, guard, result, collections, watched, done] {
        m_collections = collections;
        applyScan(watched);
        // The guard is null once the context is destroyed, and also if none was given; done is
        // then not called, though the collections and watched folders are still updated.
        if (guard)
            done(result);
    });
}

void VdirEventStore::fetchReminders(const QDateTime& completedFrom, const QDateTime& completedTo, QObject* context,
                                    std::function<void(ReminderFetch)> done)
{
    QPointer<QObject> guard(context);
    const QStringList roots = this->roots();
    post([this, roots, completedFrom, completedTo, guard, done = std::move(done)] {
        const Worker::Scan scan = m_worker->scan(roots);
        ReminderFetch fetch;
        fetch.access = scan.access;
        QList<StoredReminder> open;
        QList<StoredReminder> completed;
        if (scan.access == Access::Full) {
            for (const Worker::Item& item : m_worker->read(scan.collections)) {
                for (const ICalendar::Todo& todo : item.contents->todos) {
                    StoredReminder r{item.path, todo.summary, todo.due, item.collection->name,
                                     todo.status == ICalendar::Todo::Status::Completed, todo.completedAt};
                    if (todo.status == ICalendar::Todo::Status::Open)
                        open << r;
                    else if (r.completed && r.completedAt && *r.completedAt >= completedFrom
                             && *r.completedAt < completedTo)
                        completed << r;
                }
            }
            // Must come before the copy into fetch.open, which is to hold no more than
            // maximumReminders.
            fetch.openCount = ReminderOrder().keepFirst(open, maximumReminders);
            fetch.open = open;
            fetch.completed = completed;
        }
        deliver(scan.paths(), scan.watched, guard, fetch, done);
    });
}

void VdirEventStore::fetchEvents(const QDateTime& from, const QDateTime& to, QObject* context,
                                 std::function<void(EventFetch)> done)
{
    QPointer<QObject> guard(context);
    const QStringList roots = this->roots();
    // The clock and the rule time are read here, so the job touches neither from the worker
    // thread.
    const QDateTime now = m_clock.now();
    const int ruleTimeMs = m_ruleTimeMs;
    post([this, roots, from, to, now, ruleTimeMs, guard, done = std::move(done)] {
        const Worker::Scan scan = m_worker->scan(roots);
        EventFetch fetch;
        fetch.access = scan.access;
        if (scan.access == Access::Full) {
            const QList<Worker::Item> items = m_worker->read(scan.collections);
            // Built in the order of items, because each result names its file by index and is
            // looked up in items below.
            QList<const ICalendar::Contents*> files;
            for (const Worker::Item& item : items)
                files << item.contents;
            // The time limit is set only after the files are read, so a slow disk does not use it
            // up.
            const EventWindow::Result found =
                EventWindow::occurrences(files, from, to, now, EventWindow::maximumOccurrences, supersededCopies(items),
                                         ruleTimeMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                        : QDeadlineTimer(ruleTimeMs));
            m_worker->noteTruncated(found.truncated);
            QList<StoredEvent> events;
            events.reserve(found.occurrences.size());
            for (const EventWindow::Found& f : found.occurrences) {
                const Worker::Item& item = items[f.file];
                const ICalendar::Occurrence& o = f.occurrence;
                events.append(
                    {item.path, o.summary, o.start, o.end, o.allDay, item.collection->name, item.collection->color});
            }
            fetch.events = events;
        }
        deliver(scan.paths(), scan.watched, guard, fetch, done);
    });
}

void VdirEventStore::completeReminder(const QString& id, const QDateTime& when, QObject* context, Saved done)
{
    QPointer<QObject> guard(context);
    // Posted straight to the queue, not through post(): a write is not counted as reading and does
    // not lengthen the rest before the next notice.
    m_queue.post([this, id, when, guard, done = std::move(done)] {
        const std::optional<Failure> failure = m_worker->complete(id, when);
        QMetaObject::invokeMethod(this, [guard, failure, done] {
            if (guard)
                done(failure);
        });
    });
}

void VdirEventStore::addReminder(const QString& title, const std::optional<QDate>& due, QObject* context, Saved done)
{
    QPointer<QObject> guard(context);
    QString folder = m_defaults.stringValue(defaultFolderKey).value_or(QString());
    // Falls back on the first collection of the last scan delivered. Before any fetch there is
    // none, and add() answers NoDefaultList for the empty path.
    if (folder.isEmpty() && !m_collections.isEmpty())
        folder = m_collections.first();
    const QDateTime now = m_clock.now();
    m_queue.post([this, folder, title, due, now, guard, done = std::move(done)] {
        const std::optional<Failure> failure = m_worker->add(folder, title, due, now);
        QMetaObject::invokeMethod(this, [guard, failure, done] {
            if (guard)
                done(failure);
        });
    });
}

void VdirEventStore::requestAccess(QObject* context, AccessAnswer done)
{
    QPointer<QObject> guard(context);
    m_chooser.chooseFolder(QStringLiteral("Choose the folder that holds your calendars and task lists"),
                           [this, guard, done = std::move(done)](std::optional<QString> path) {
                               if (!guard)
                                   return;
                               // Cancelling is an answer, not a failure: no access, no error, and
                               // the setting stays as it was.
                               if (!path || path->isEmpty()) {
                                   done(false, std::nullopt);
                                   return;
                               }
                               // Starts from the stored list, not from roots(), so the first
                               // folder chosen takes the place of the usual ones instead of
                               // joining them.
                               QJsonArray folders = m_defaults.arrayValue(foldersKey).value_or(QJsonArray());
                               const QString chosen = QDir::cleanPath(*path);
                               if (!folders.contains(chosen))
                                   folders.append(chosen);
                               m_defaults.setArray(foldersKey, folders);
                               done(true, std::nullopt);
                           });
}

void VdirEventStore::reset()
{
    // Queued because the cache belongs to the worker, so jobs posted earlier finish first. The
    // next fetch then parses all the files it reads again.
    m_queue.post([this] { m_worker->clear(); });
}
