/*
 * Appends each log entry as a JSON line to a file named after its UTC day, and reads this run's
 * entries back from those files. A logger adds its category and hands the message to write(),
 * which echoes it, clears out expired files when the day has changed, and then appends. The
 * session identifier chosen at construction goes into each entry and is what recentEntries()
 * filters on. One mutex covers the file work, the day of the last clean-up and the last write
 * error.
 */
#include "AppLog.h"
#include "RegularFile.h"

#include "StrictJson.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString AppLogMessage::feedbackRejected(long httpStatus)
{
    return QStringLiteral("Feedback rejected with HTTP %1").arg(httpStatus);
}

// LogEntry

namespace {
const QString timeKey = QStringLiteral("time");
const QString subsystemKey = QStringLiteral("subsystem");
const QString categoryKey = QStringLiteral("category");
const QString levelKey = QStringLiteral("level");
const QString messageKey = QStringLiteral("message");
const QString pidKey = QStringLiteral("pid");
const QString sessionKey = QStringLiteral("session");

// A day file holds far less; a bigger one is not ours to load whole.
constexpr qint64 maxDayFileBytes = 32 * 1024 * 1024;

const QRegularExpression& dayFileName()
{
    static const QRegularExpression re(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})\\.jsonl$"));
    return re;
}
} // namespace

QJsonObject LogEntry::toJson() const
{
    // The level is stored by name, so reordering the enum does not change what existing lines
    // mean.
    return QJsonObject{
        {timeKey, date.toUTC().toString(Qt::ISODateWithMs)},
        {subsystemKey, subsystem},
        {categoryKey, category},
        {levelKey, AppLog::levelName(level)},
        {messageKey, message},
        {pidKey, double(processId)},
        {sessionKey, session},
    };
}

std::optional<LogEntry> LogEntry::fromJson(const QJsonObject& o, QString* error)
{
    auto fail = [error](const QString& why) -> std::optional<LogEntry> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // A missing field reads as one of the wrong type.
    StrictJson::Reader r(o, StrictJson::wrongType);
    LogEntry e;
    QString time;
    QString level;
    r.required(timeKey, time);
    r.required(subsystemKey, e.subsystem);
    r.required(categoryKey, e.category);
    r.required(levelKey, level);
    r.required(messageKey, e.message);
    r.required(sessionKey, e.session);
    r.required(pidKey, e.processId);
    // The reader remembers a failure, so one check after the last field covers all seven.
    if (r.failed())
        return fail(r.error());

    e.date = QDateTime::fromString(time, Qt::ISODateWithMs);
    if (!e.date.isValid())
        return fail(QStringLiteral("\"time\" is not an ISO 8601 date"));
    e.date = e.date.toUTC();
    const auto parsedLevel = AppLog::levelFromName(level);
    if (!parsedLevel)
        return fail(QStringLiteral("unknown level"));
    e.level = *parsedLevel;
    return e;
}

// AppLogger

void AppLogger::log(LogLevel level, const QString& message) const
{
    m_log->write(m_category, level, message);
}

// AppLog

QString AppLog::subsystemFor(const BundleInfo& info)
{
    const auto identifier = info.string(BundleInfo::identifierKey);
    // An empty identifier counts as a missing one.
    return identifier && !identifier->isEmpty() ? *identifier : fallbackSubsystem;
}

AppLog::Echo AppLog::standardError()
{
    return [](const QByteArray& line) {
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
    };
}

AppLog& AppLog::shared()
{
    // Function statics are initialised once, thread-safely.
    static XdgAppPaths paths;
    // The log keeps a reference to the clock. Statics are destroyed in reverse order, so the clock
    // has to be constructed first to outlive it.
    static SystemClock clock;
    static AppLog log(paths, clock, subsystemFor(BuildBundleInfo()));
    return log;
}

// The two loggers are built before the directory, clock and mutex are set. They only store this
// object's address, and nothing may be logged through them until construction has finished.
AppLog::AppLog(const AppPaths& paths, Clock& clock, QString subsystem, Echo echo)
    : lifecycle(*this, QStringLiteral("lifecycle")),
      feedback(*this, QStringLiteral("feedback")),
      m_directory(paths.logDir()),
      m_clock(clock),
      m_subsystem(std::move(subsystem)),
      m_session(QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_echo(std::move(echo))
{
    // The helper expects the mutex to be held. Running it here also records today as cleaned, so
    // the first write of the same day does not repeat it.
    QMutexLocker lock(&m_mutex);
    removeExpiredFilesLocked();
}

QString AppLog::levelName(LogLevel level)
{
    // There is no default case, so the compiler can warn about a level without a name; the return
    // below covers values outside the enum.
    switch (level) {
    case LogLevel::Debug: return QStringLiteral("debug");
    case LogLevel::Info: return QStringLiteral("info");
    case LogLevel::Default: return QStringLiteral("default");
    case LogLevel::Error: return QStringLiteral("error");
    case LogLevel::Fault: return QStringLiteral("fault");
    }
    return QStringLiteral("default");
}

std::optional<LogLevel> AppLog::levelFromName(const QString& name)
{
    // Names are compared through levelName(), so both directions share one spelling. A new level
    // must be added to this list too, or its lines would be dropped as unknown when read back.
    for (LogLevel l : {LogLevel::Debug, LogLevel::Info, LogLevel::Default, LogLevel::Error, LogLevel::Fault}) {
        if (levelName(l) == name)
            return l;
    }
    return std::nullopt;
}

QByteArray AppLog::echoLine(const LogEntry& entry)
{
    // A terminal must not take a message for control sequences.
    QString message = entry.message;
    // Only the echoed copy is changed. A line feed becomes a space as well, which keeps one entry
    // on one line.
    for (QChar& c : message) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return (entry.date.toUTC().toString(Qt::ISODate) + QLatin1Char(' ') + entry.subsystem + QLatin1Char('[')
            + entry.category + QStringLiteral("] ") + levelName(entry.level) + QStringLiteral(": ") + message
            + QLatin1Char('\n'))
        .toUtf8();
}

QString AppLog::dayFilePath(QDate day) const
{
    // The name must keep matching dayFileName(), or the clean-up would take the file for a foreign
    // one and leave it.
    return m_directory + QLatin1Char('/') + day.toString(Qt::ISODate) + QStringLiteral(".jsonl");
}

QString AppLog::lastWriteError() const
{
    QMutexLocker lock(&m_mutex);
    return m_writeError;
}

void AppLog::write(const QString& category, LogLevel level, const QString& message)
{
    LogEntry entry;
    // One clock reading gives both the time stamp and the file's day, so an entry made around
    // midnight lands in the file its date names.
    entry.date = m_clock.now().toUTC();
    entry.subsystem = m_subsystem;
    entry.category = category;
    entry.level = level;
    entry.message = message;
    entry.processId = QCoreApplication::applicationPid();
    entry.session = m_session;

    QMutexLocker lock(&m_mutex);
    // The echo comes first, so a message still reaches it when the file cannot be written. It runs
    // with the mutex held: an echo function that itself logs to this object would deadlock.
    if (m_echo)
        m_echo(echoLine(entry));

    if (entry.date.date() != m_lastCleanedDay)
        removeExpiredFilesLocked();
    // Checked on each write, so a log folder removed while the application runs is noticed here. A
    // non-zero result is an errno code.
    if (const int error = makePrivatePath(m_directory)) {
        m_writeError = QStringLiteral("%1: %2").arg(m_directory, QString::fromLocal8Bit(strerror(error)));
        return;
    }
    // Compact JSON escapes line feeds inside a message, so the one added here is the only one in
    // the line.
    QByteArray line = QJsonDocument(entry.toJson()).toJson(QJsonDocument::Compact) + '\n';
    const QByteArray path = QFile::encodeName(dayFilePath(entry.date.date()));
    // One append-mode write per line keeps lines whole even when two copies
    // (a second start on its way out) write at once.
    // Non-blocking: a FIFO put in the file's place would stall the logging
    // thread once its buffer filled. It is refused below.
    const int fd = ::open(path.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0) {
        m_writeError = QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(path), QString::fromLocal8Bit(strerror(errno)));
        return;
    }
    struct stat st;
    // The check is made on the open descriptor, not the path, so the file examined is the one
    // written to.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        m_writeError = QStringLiteral("%1: not a regular file").arg(QString::fromLocal8Bit(path));
        return;
    }
    // A line torn off by a crash mid-write would swallow this entry too.
    char last = '\n';
    // If the file ends in half an entry, the new one starts on its own line and only the torn
    // piece is lost to readers. An empty file or a failed read leaves last as a line feed, and
    // nothing is prepended.
    if (st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n')
        line.prepend('\n');
    const ssize_t written = ::write(fd, line.constData(), size_t(line.size()));
    // Saved before close(), which may overwrite errno.
    const int writeErrno = errno;
    ::close(fd);
    if (written != ssize_t(line.size()))
        m_writeError = QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(path),
                                                     written < 0 ? QString::fromLocal8Bit(strerror(writeErrno)) : QStringLiteral("short write"));
    else
        m_writeError.clear();
}

void AppLog::removeExpiredFilesLocked()
{
    const QDateTime now = m_clock.now().toUTC();
    m_lastCleanedDay = now.date();
    // With now at 10 March 12:00, the cutoff is 3 March 12:00. The file for 2 March ended on 3
    // March 00:00 and is removed; the one for 3 March ended on 4 March 00:00 and stays.
    const QDateTime cutoff = now.addDays(-retentionDays);
    const QDir dir(m_directory);
    for (const QString& name : dir.entryList(QDir::Files)) {
        const auto match = dayFileName().match(name);
        if (!match.hasMatch())
            continue;  // never ours: left alone
        const QDate day = QDate::fromString(match.captured(1), Qt::ISODate);
        // A name such as "2026-02-30.jsonl" fits the pattern but is no real date, so the file is
        // kept.
        if (!day.isValid())
            continue;
        const QDateTime dayEnd(day.addDays(1), QTime(0, 0), Qt::UTC);
        if (dayEnd < cutoff)
            QFile::remove(dir.filePath(name));
    }
}

QList<LogEntry> AppLog::recentEntries(qint64 seconds, QString* error) const
{
    const QDateTime now = m_clock.now().toUTC();
    const QDateTime since = now.addSecs(-seconds);
    QList<LogEntry> entries;

    // Held for the whole read, so other threads that log wait until it is done. *error is set only
    // on a failure and never cleared, so the caller should pass an empty string.
    QMutexLocker lock(&m_mutex);
    // A window of 24 hours usually touches two files: from 9 March 10:00 it reaches back to 8
    // March 10:00, and the date check below drops the earlier entries of 8 March.
    for (QDate day = since.date(); day <= now.date(); day = day.addDays(1)) {
        const RegularFile::Contents file = RegularFile::read(dayFilePath(day), maxDayFileBytes);
        if (file.missing() || file.refusal == RegularFile::Refusal::TooLarge)
            continue;
        // The remaining days are still read; if several fail, the last reason is the one reported.
        if (!file.ok()) {
            // A day without entries has no file; one that is there must be readable.
            if (error)
                *error = file.reason();
            continue;
        }
        // The piece after the final line feed is empty, is no JSON object, and is skipped like a
        // torn line.
        for (const QByteArray& line : file.bytes.split('\n')) {
            const QJsonDocument doc = QJsonDocument::fromJson(line);
            if (!doc.isObject())
                continue;  // a torn or foreign line
            const auto entry = LogEntry::fromJson(doc.object());
            // Day files are shared with earlier runs and with other copies, whose entries carry a
            // different session.
            if (!entry || entry->session != m_session || entry->subsystem != m_subsystem)
                continue;
            if (entry->date < since)
                continue;
            entries << *entry;
        }
    }
    return entries;
}
