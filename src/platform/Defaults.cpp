/*
 * Holds typed settings by key in memory and, in the file-backed kind, saves them as JSON in the
 * background. A change bumps a generation counter and starts a timer; when it fires, a snapshot
 * goes to a worker thread, and the outcome returns through the event loop to finish(), which
 * records what is saved and starts the next write if more has changed. sync() does the same on the
 * calling thread and overtakes the worker. Entries that cannot be read are carried along and
 * written back, while a file that cannot be read as a whole is moved aside.
 */
#include "Defaults.h"

#include "AppPaths.h"
#include "AtomicFile.h"
#include "Clock.h"
#include "RegularFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

Q_LOGGING_CATEGORY(lcDefaults, "zorvane.defaults")

Defaults::Kind Defaults::kindOf(const Value& value)
{
    // Relies on Kind listing its members in the order of the variant's alternatives; typeNames
    // below follows the same order, so the three must change together.
    return static_cast<Kind>(value.index());
}

namespace {
// Matches the exact type and converts nothing: a stored integer 1 read as a bool gives no value.
template <typename T>
std::optional<T> get(const std::optional<Defaults::Value>& v)
{
    if (!v)
        return std::nullopt;
    if (const T* p = std::get_if<T>(&*v))
        return *p;
    return std::nullopt;
}
} // namespace

std::optional<bool> Defaults::boolValue(const QString& key) const { return get<bool>(value(key)); }
std::optional<qint64> Defaults::intValue(const QString& key) const { return get<qint64>(value(key)); }
std::optional<QString> Defaults::stringValue(const QString& key) const { return get<QString>(value(key)); }
std::optional<QJsonArray> Defaults::arrayValue(const QString& key) const { return get<QJsonArray>(value(key)); }
std::optional<QByteArray> Defaults::dataValue(const QString& key) const { return get<QByteArray>(value(key)); }
std::optional<QDateTime> Defaults::dateValue(const QString& key) const { return get<QDateTime>(value(key)); }

// The lenient reader, unlike boolValue(). An integer 2 is true and the text " Yes " is true, but
// the text "2" or "maybe" gives nothing, so the caller can fall back on its own default.
std::optional<bool> Defaults::booleanValue(const QString& key) const
{
    const auto v = value(key);
    if (!v)
        return std::nullopt;
    if (const bool* b = std::get_if<bool>(&*v))
        return *b;
    if (const qint64* i = std::get_if<qint64>(&*v))
        return *i != 0;
    if (const double* d = std::get_if<double>(&*v)) {
        // NaN compares unequal to zero and would otherwise count as true.
        if (std::isnan(*d))
            return std::nullopt;
        return *d != 0;
    }
    if (const QString* s = std::get_if<QString>(&*v)) {
        const QString word = s->trimmed().toLower();
        if (word == QLatin1String("true") || word == QLatin1String("yes") || word == QLatin1String("1"))
            return true;
        if (word == QLatin1String("false") || word == QLatin1String("no") || word == QLatin1String("0"))
            return false;
    }
    return std::nullopt;
}

// Protects a stored entry that the caller cannot use as it is. The caller passes the value it
// works with instead, or nothing; if that differs from the stored one, or the entry is unreadable,
// it is remembered in m_kept and the result is true. From then on, saving that same substitute
// does not overwrite the entry. The comparison includes the type, so a stored text "5" differs
// from the integer 5.
bool Defaults::keepStored(const QString& key, const std::optional<Value>& used)
{
    const auto stored = value(key);
    if (!holdsUnreadable(key) && (!stored || stored == used)) {
        m_kept.remove(key);
        return false;
    }
    m_kept.insert(key, used);
    return true;
}

void Defaults::setValue(const QString& key, const Value& value)
{
    if (const auto kept = m_kept.constFind(key); kept != m_kept.constEnd()) {
        // Writing back the substitute is no real change. With a stored text "abc" and 5 used in
        // its place, setValue(5) leaves "abc" alone, while setValue(6) ends the protection and
        // replaces it.
        if (*kept == value)
            return;
        m_kept.erase(kept);
    }
    store(key, value);
}

void Defaults::remove(const QString& key)
{
    if (const auto kept = m_kept.constFind(key); kept != m_kept.constEnd()) {
        // The caller already works as if the key had no value, so removing it must leave the
        // stored entry in place.
        if (!*kept)
            return;
        m_kept.erase(kept);
    }
    erase(key);
}

std::optional<double> Defaults::doubleValue(const QString& key) const
{
    const auto v = value(key);
    if (auto d = get<double>(v))
        return d;
    // Integers widen to double, which may round them beyond 2^53.
    if (auto i = get<qint64>(v))
        return double(*i);
    return std::nullopt;
}

// MemoryDefaults

std::optional<Defaults::Value> MemoryDefaults::value(const QString& key) const
{
    auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

void MemoryDefaults::store(const QString& key, const Value& value)
{
    m_values.insert(key, value);
    emit valueChanged(key);
}

void MemoryDefaults::erase(const QString& key)
{
    // Silent when the key held no value, whereas store() signals even if the value is the same as
    // before.
    if (m_values.remove(key))
        emit valueChanged(key);
}

QStringList MemoryDefaults::keys() const
{
    QStringList k = m_values.keys();
    // The hash has no stable order, so the keys are sorted to give the same list each time.
    k.sort();
    return k;
}

// FileDefaults
//
// File form: {"formatVersion": 1, "values": {"key": {"type": "bool", "value": true}, ...}}.
// Data is stored as base64; doubles that are not finite cannot be written in
// JSON and are kept as the strings "nan", "inf" and "-inf".

namespace {
// By Kind, the order of Value's alternatives.
constexpr const char* typeNames[] = {"bool", "int", "double", "string", "array", "dictionary", "data", "date"};

QJsonValue encodeDouble(double d)
{
    if (std::isnan(d))
        return QStringLiteral("nan");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    return d;
}

std::optional<double> decodeDouble(const QJsonValue& v)
{
    if (v.isDouble())
        return v.toDouble();
    // Gives an empty text for anything that is not a string, which then matches none of the words
    // and is refused.
    const QString s = v.toString();
    if (s == QLatin1String("nan"))
        return std::nan("");
    if (s == QLatin1String("inf"))
        return INFINITY;
    if (s == QLatin1String("-inf"))
        return -INFINITY;
    return std::nullopt;
}
} // namespace

QByteArray FileDefaults::encode(const QHash<QString, Value>& values, const QJsonObject& unreadable)
{
    // Starting from the unreadable entries writes them back just as they were found; a readable
    // value under the same key replaces its entry. An integer 5 under "n" comes out as "n":
    // {"type": "int", "value": "5"}.
    QJsonObject out = unreadable;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        QJsonObject entry;
        entry[QStringLiteral("type")] = QLatin1String(typeNames[int(kindOf(*it))]);
        QJsonValue v;
        std::visit([&v](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, qint64>)
                v = QString::number(x); // exact beyond 2^53
            else if constexpr (std::is_same_v<T, double>)
                v = encodeDouble(x);
            else if constexpr (std::is_same_v<T, QByteArray>)
                v = QString::fromLatin1(x.toBase64());
            else if constexpr (std::is_same_v<T, QDateTime>)
                v = Clock::secondsSinceReferenceDate(x); // seconds since 2001, as stored dates count
            else
                v = x; // bool, string, array and dictionary are JSON's own
        }, *it);
        entry[QStringLiteral("value")] = v;
        out[it.key()] = entry;
    }
    const QJsonObject root{{QStringLiteral("formatVersion"), formatVersion}, {QStringLiteral("values"), out}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

namespace {
// The value of one stored entry, or why it cannot be read.
std::optional<Defaults::Value> decodeEntry(const QJsonValue& stored, QString* why)
{
    // Type and value must agree: a branch that knows the type but cannot take the value falls
    // through to the "not a valid" message at the end, and an unknown type gets its own.
    if (!stored.isObject()) {
        *why = QStringLiteral("not an object");
        return std::nullopt;
    }
    const QJsonObject entry = stored.toObject();
    const QString type = entry.value(QStringLiteral("type")).toString();
    const QJsonValue v = entry.value(QStringLiteral("value"));
    using Value = Defaults::Value;
    if (type == QLatin1String("bool")) {
        if (v.isBool())
            return Value(v.toBool());
    } else if (type == QLatin1String("int")) {
        bool ok = false;
        // Integers are accepted as text alone, the way encode() writes them. A bare JSON number
        // has passed through a double and may have lost digits.
        const qint64 i = v.isString() ? v.toString().toLongLong(&ok) : 0;
        if (ok)
            return Value(i);
    } else if (type == QLatin1String("double")) {
        if (auto d = decodeDouble(v))
            return Value(*d);
    } else if (type == QLatin1String("string")) {
        if (v.isString())
            return Value(v.toString());
    } else if (type == QLatin1String("array")) {
        if (v.isArray())
            return Value(v.toArray());
    } else if (type == QLatin1String("dictionary")) {
        if (v.isObject())
            return Value(v.toObject());
    } else if (type == QLatin1String("data")) {
        if (v.isString()) {
            // Stops at the first bad character, so damaged data is reported and not shortened to
            // whatever still decodes.
            auto r = QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (r)
                return Value(*r);
        }
    } else if (type == QLatin1String("date")) {
        if (v.isDouble() && std::isfinite(v.toDouble()))
            return Value(Clock::fromSecondsSinceReferenceDate(v.toDouble()));
    } else {
        *why = QStringLiteral("unknown type \"%1\"").arg(type);
        return std::nullopt;
    }
    *why = QStringLiteral("not a valid \"%1\" value").arg(type);
    return std::nullopt;
}
} // namespace

// Separates two kinds of failure. A set problem refuses the whole file, and load() moves it aside;
// a bad entry costs just itself, and its neighbours are still read.
FileDefaults::Decoded FileDefaults::decode(const QByteArray& bytes)
{
    Decoded out;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (doc.isNull()) {
        out.problem = QStringLiteral("not JSON: %1").arg(parseError.errorString());
        return out;
    }
    if (!doc.isObject()) {
        out.problem = QStringLiteral("not a JSON object");
        return out;
    }
    const QJsonObject root = doc.object();
    // Files from before the version field are version 1.
    const QJsonValue version = root.value(QStringLiteral("formatVersion"));
    if (!version.isUndefined()) {
        const double v = version.toDouble(-1);
        if (!version.isDouble() || v < 1 || v != std::floor(v)) {
            out.problem = QStringLiteral("the format version is not a positive whole number");
            return out;
        }
        if (v > formatVersion) {
            out.problem = QStringLiteral("written in a newer format (version %1)").arg(v);
            return out;
        }
    }
    if (!root.value(QStringLiteral("values")).isObject()) {
        out.problem = QStringLiteral("no \"values\" object");
        return out;
    }
    const QJsonObject values = root.value(QStringLiteral("values")).toObject();
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        QString why;
        if (auto decoded = decodeEntry(*it, &why)) {
            out.values.insert(it.key(), *decoded);
        } else {
            // The raw JSON is kept, so the next write can put it back unchanged.
            out.unreadable.insert(it.key(), *it);
            out.entryProblems << QStringLiteral("\"%1\": %2").arg(it.key(), why);
        }
    }
    return out;
}

// Writer: one worker thread per file. It writes the newest job handed to it;
// a job still waiting when a newer one arrives is dropped, as the newer one
// holds every value. The file lock keeps a synchronous write and a background
// one from overtaking each other.

class FileDefaults::Writer {
public:
    using Done = std::function<void(const Outcome&)>;

    Writer(QString path, Done done) : m_path(std::move(path)), m_done(std::move(done)) {}

    // Drops a waiting job but lets a write under way finish, since join() waits for it. Whoever
    // needs the last job saved must call writeNow() first, as sync() does.
    ~Writer()
    {
        {
            std::lock_guard lock(m_queueMutex);
            m_stopping = true;
            m_pending.reset();
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }

    void submit(Job job)
    {
        {
            std::lock_guard lock(m_queueMutex);
            // Replaces a job not yet begun. If jobs 4 and 5 arrive while 3 is being written, 4 is
            // skipped and 5 comes next.
            m_pending = std::move(job);
            if (!m_thread.joinable())
                m_thread = std::thread([this] { run(); });
        }
        m_wake.notify_one();
    }

    // Drops the waiting job and writes this one now, after a write already
    // under way has finished.
    Outcome writeNow(const Job& job)
    {
        // Takes the queue lock before the file lock, the same order as run(); the opposite order
        // could deadlock. Holding the queue while waiting for the file also keeps a new job from
        // getting in between.
        std::unique_lock queue(m_queueMutex);
        m_pending.reset();
        std::lock_guard file(m_fileMutex);
        queue.unlock();
        return perform(m_path, job);
    }

private:
    void run()
    {
        for (;;) {
            std::unique_lock queue(m_queueMutex);
            // The condition is checked before sleeping and after each wake-up, so a job submitted
            // before the thread got here is not missed and a spurious wake-up does no harm.
            m_wake.wait(queue, [this] { return m_stopping || m_pending; });
            if (m_stopping)
                return;
            const Job job = std::move(*m_pending);
            m_pending.reset();
            // Taken before the queue is let go, so writeNow() cannot slip in
            // between and be overwritten by this older job.
            std::unique_lock file(m_fileMutex);
            queue.unlock();
            // Announced before the file is let go: a synchronous write that
            // waited for it finds this outcome already posted, and older.
            m_done(perform(m_path, job));
        }
    }

    const QString m_path;
    // Called on the worker thread with the file lock held, so it should do no more than post the
    // outcome elsewhere.
    const Done m_done;
    // Guards m_pending, m_stopping and the start of m_thread.
    std::mutex m_queueMutex;
    std::condition_variable m_wake;
    std::optional<Job> m_pending;
    bool m_stopping = false;
    // Held for the whole of a write, so two writes cannot overlap.
    std::mutex m_fileMutex;
    std::thread m_thread;
};

namespace {
// rename(2) itself: QFile::rename copies when renaming fails, and a copy of
// a FIFO or a huge file is what moving it aside is meant to avoid.
QString moveAside(const QString& from, const QString& to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return {};
    return QString::fromLocal8Bit(std::strerror(errno));
}
} // namespace

// Works from its arguments alone, because the worker and sync() both call it from their own
// threads. The steps go from size check to moving aside, folder and file, and the first failure
// ends them with its message.
FileDefaults::Outcome FileDefaults::perform(const QString& path, const Job& job)
{
    Outcome outcome{job.sequence, job.generation, {}, false};
    // A file the next start would refuse to read is not written at all.
    if (job.bytes.size() > maxFileBytes) {
        outcome.error = QStringLiteral("%1 was not written: the settings would be larger than %2 bytes")
                            .arg(path).arg(maxFileBytes);
        return outcome;
    }
    // The time is valid just when load() found an unreadable file it could not move. If moving
    // fails again, nothing is written and that file stays intact.
    if (job.moveAsideAt.isValid() && QFileInfo(path).exists()) {
        if (const QString error = moveAside(path, asidePath(path, job.moveAsideAt)); !error.isEmpty()) {
            outcome.error = QStringLiteral("the unreadable settings file %1 could not be moved aside (%2)").arg(path, error);
            return outcome;
        }
        // Set before the write is tried, so finish() learns that the old file is gone even if
        // writing then fails.
        outcome.movedAside = true;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (const int error = makePrivatePath(folder)) {
        outcome.error = QStringLiteral("the folder %1 cannot be created (%2)")
                            .arg(folder, QString::fromLocal8Bit(std::strerror(error)));
        return outcome;
    }
    if (const QString error = AtomicFile::writePrivate(path, job.bytes); !error.isEmpty())
        outcome.error = QStringLiteral("%1 cannot be written (%2)").arg(path, error);
    return outcome;
}

FileDefaults::FileDefaults(const QString& filePath, Clock& clock, QObject* parent)
    : MemoryDefaults(parent)
    , m_path(filePath)
    , m_clock(clock)
    , m_writeTimer(clock.createTimer())
{
    m_writeTimer->setSingleShot(true);
    m_writeTimer->setCallback([this] {
        // Nothing new to save, or the worker is still busy, in which case finish() starts the
        // timer again for later changes.
        if (m_changeGeneration == m_writtenGeneration || m_writeInFlight)
            return;
        if (!m_writer) {
            // Outcomes come back through the event loop, on this object's thread.
            m_writer = std::make_unique<Writer>(m_path, [this](const Outcome& outcome) {
                // With this object as context, an outcome still queued when it is destroyed is
                // discarded.
                QMetaObject::invokeMethod(this, [this, outcome] { finish(outcome); }, Qt::QueuedConnection);
            });
        }
        m_writeInFlight = true;
        // The interval runs from start to start, so a slow write does not add to the wait for the
        // next one.
        m_lastWriteStartMs = m_clock.monotonicMs();
        m_writer->submit(nextJob());
    });
    load();
}

FileDefaults::~FileDefaults()
{
    // Saves what is left first. The worker is then joined while the object is still whole, because
    // its callback uses this object.
    sync();
    m_writer.reset();
}

QString FileDefaults::asidePath(const QString& path, const QDateTime& now)
{
    const QString base = path + QStringLiteral(".unreadable-") + now.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = base;
    // A name already taken gets a number: after "x.unreadable-20260101-120000" come the same name
    // with "-2", then "-3".
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = base + QStringLiteral("-%1").arg(n);
    return candidate;
}

void FileDefaults::load()
{
    if (const int swept = AtomicFile::sweepStaleTemporaries(m_path, staleTemporarySeconds))
        qCInfo(lcDefaults) << "Removed" << swept << "temporaries of settings writes that were cut short";
    const RegularFile::Contents file = RegularFile::read(m_path, maxFileBytes);
    // No file yet is the normal first start: the settings stay empty and no problem is reported.
    if (file.missing())
        return;
    Decoded decoded;
    if (!file.ok())
        decoded.problem = file.reason();
    else
        decoded = decode(file.bytes);
    if (decoded.problem.isEmpty()) {
        // Set directly, without signals or a new generation, so loading alone does not cause a
        // write.
        m_values = std::move(decoded.values);
        m_unreadable = std::move(decoded.unreadable);
        m_unreadableProblems = std::move(decoded.entryProblems);
        for (const QString& problem : std::as_const(m_unreadableProblems))
            qCWarning(lcDefaults).noquote() << "A setting could not be read and is kept as stored:" << problem;
        return;
    }
    // Keep the unreadable file for the user: nothing of it is lost.
    const QString aside = asidePath(m_path, m_clock.now());
    if (const QString error = moveAside(m_path, aside); error.isEmpty()) {
        m_loadProblem = QStringLiteral("The settings file could not be read (%1); it was moved to %2.").arg(decoded.problem, aside);
    } else {
        // Makes nextJob() ask for another attempt at moving the file, so no write replaces it
        // before it is out of the way.
        m_unreadableFileInTheWay = true;
        m_loadProblem = QStringLiteral("The settings file could not be read (%1) nor moved aside (%2); it is left untouched.")
                            .arg(decoded.problem, error);
    }
}

// The write is scheduled before listeners hear of the change, so one that
// syncs at once finds it pending.
void FileDefaults::store(const QString& key, const Value& value)
{
    // A new value takes the place of the unreadable entry, which is then no longer written back.
    m_unreadable.remove(key);
    scheduleWrite();
    MemoryDefaults::store(key, value);
}

void FileDefaults::erase(const QString& key)
{
    const bool unreadable = m_unreadable.contains(key);
    m_unreadable.remove(key);
    // An unreadable entry counts as present here: erasing it must reach the file even though no
    // readable value goes away.
    if (!m_values.contains(key) && !unreadable)
        return;
    scheduleWrite();
    MemoryDefaults::erase(key);
}

bool FileDefaults::writePending() const
{
    return m_writeInFlight || m_changeGeneration != m_writtenGeneration;
}

void FileDefaults::scheduleWrite()
{
    ++m_changeGeneration;
    startWriteTimer();
}

void FileDefaults::startWriteTimer()
{
    // A write under way schedules the next one when it is done.
    if (m_writeTimer->isActive() || m_writeInFlight)
        return;
    // The first write has no delay but still goes through the timer, so changes made in one go
    // share a single write. Later ones wait out the rest of the interval: if a quarter has passed
    // since the last start, three quarters remain.
    qint64 delay = 0;
    if (m_lastWriteStartMs)
        delay = std::max<qint64>(0, *m_lastWriteStartMs + writeIntervalMs - m_clock.monotonicMs());
    m_writeTimer->start(int(delay));
}

// Encodes on this thread, so the worker gets finished bytes and does not touch the live values.
// The sequence number orders the jobs; the generation says which changes the bytes contain.
FileDefaults::Job FileDefaults::nextJob()
{
    Job job;
    job.bytes = encode(m_values, m_unreadable);
    job.sequence = ++m_sequence;
    job.generation = m_changeGeneration;
    if (m_unreadableFileInTheWay)
        job.moveAsideAt = m_clock.now();
    return job;
}

// Settles a write from either thread. Say generation 5 was written while a change made it 6: 5 is
// recorded, writeSucceeded is held back, and the timer starts for 6. If writing 5 fails with no
// later change, the settings stay pending and no timer starts.
void FileDefaults::finish(const Outcome& outcome)
{
    // A synchronous write started later has already settled this one.
    if (outcome.sequence <= m_finishedSequence)
        return;
    m_finishedSequence = outcome.sequence;
    // Cleared before startWriteTimer() below, which does nothing while a write is marked as under
    // way.
    m_writeInFlight = false;
    ++m_writeCount;
    if (outcome.movedAside)
        m_unreadableFileInTheWay = false;
    if (outcome.error.isEmpty()) {
        m_writtenGeneration = outcome.generation;
        m_writeError.clear();
    } else {
        m_writeError = outcome.error;
        qCWarning(lcDefaults).noquote() << "The settings could not be saved:" << outcome.error;
    }
    emit writeFinished(outcome.error.isEmpty());
    if (!outcome.error.isEmpty())
        emit writeFailed(outcome.error);
    else if (m_changeGeneration == m_writtenGeneration)
        emit writeSucceeded();
    // Changes made meanwhile get their own write; a failed write is retried
    // with the next change, not in a loop.
    if (m_changeGeneration != outcome.generation && m_changeGeneration != m_writtenGeneration)
        startWriteTimer();
}

// Blocks until the newest values are written or the write has failed, and returns true at once
// when nothing is unsaved.
bool FileDefaults::sync()
{
    m_writeTimer->stop();
    if (m_changeGeneration == m_writtenGeneration)
        return true;
    const Job job = nextJob();
    // Goes through the writer if there is one, to wait for a write under way; without one no other
    // thread can be writing.
    const Outcome outcome = m_writer ? m_writer->writeNow(job) : perform(m_path, job);
    // Called directly, ahead of outcomes still in the event queue. If the worker was on job 3 and
    // this is job 4, the outcome of 3 arrives later and is ignored for its lower number.
    finish(outcome);
    return outcome.error.isEmpty();
}
