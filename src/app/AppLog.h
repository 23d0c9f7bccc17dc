#pragma once

#include "AppPaths.h"
#include "BundleInfo.h"
#include "Clock.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>

#include <functional>
#include <optional>

// The unified log's levels, least to most severe.
enum class LogLevel { Debug, Info, Default, Error, Fault };

struct LogEntry {
    QDateTime date;     // UTC, millisecond precision
    QString subsystem;
    QString category;
    LogLevel level = LogLevel::Default;
    QString message;
    qint64 processId = 0;
    QString session;    // one per running copy, so a reused process id never mixes runs

    QJsonObject toJson() const;
    static std::optional<LogEntry> fromJson(const QJsonObject& object, QString* error = nullptr);
    friend bool operator==(const LogEntry&, const LogEntry&) = default;
};

// Every message the application writes. None carries user data.
namespace AppLogMessage {
inline const QString applicationLaunched = QStringLiteral("Application launched");
inline const QString applicationTerminating = QStringLiteral("Application terminating normally");
// The reason stays out: it names files in the user's home folder.
inline const QString settingsNotSaved = QStringLiteral("Settings could not be saved");
inline const QString previousSessionCrashed = QStringLiteral("Previous session ended unexpectedly; effects disabled");
inline const QString userExportedDiagnostics = QStringLiteral("User exported diagnostics");
inline const QString diagnosticsExportFailed = QStringLiteral("Diagnostics export failed");
inline const QString feedbackDelivered = QStringLiteral("Feedback delivered");
// "Feedback rejected with HTTP %ld"
QString feedbackRejected(long httpStatus);
} // namespace AppLogMessage

class AppLog;

// One category of the application's log.
class AppLogger {
public:
    AppLogger(AppLog& log, QString category) : m_log(&log), m_category(std::move(category)) {}

    void log(LogLevel level, const QString& message) const;
    void debug(const QString& message) const { log(LogLevel::Debug, message); }
    void info(const QString& message) const { log(LogLevel::Info, message); }
    void notice(const QString& message) const { log(LogLevel::Default, message); }
    void error(const QString& message) const { log(LogLevel::Error, message); }
    void fault(const QString& message) const { log(LogLevel::Fault, message); }

    QString category() const { return m_category; }

private:
    AppLog* m_log;
    QString m_category;
};

// The application's own log: one JSON object per line, one file per UTC day
// ("2026-01-31.jsonl") in AppPaths::logDir(), files whose day ended more than
// seven days ago removed, and every line echoed to standard error. Safe to
// use from any thread.
class AppLog {
public:
    using Echo = std::function<void(const QByteArray& line)>;

    static inline const QString fallbackSubsystem = QStringLiteral("app.zorvane.mac");
    static constexpr int retentionDays = 7;

    // The bundle identifier, else "app.zorvane.mac".
    static QString subsystemFor(const BundleInfo& info);
    static Echo standardError();

    AppLog(const AppPaths& paths, Clock& clock, QString subsystem, Echo echo = standardError());
    AppLog(const AppLog&) = delete;
    AppLog& operator=(const AppLog&) = delete;

    // The running application's log, created on first use.
    static AppLog& shared();

    const AppLogger lifecycle;
    const AppLogger feedback;

    void write(const QString& category, LogLevel level, const QString& message);

    // This copy's own entries of its subsystem from the last `seconds`,
    // oldest first. A day file that is there but cannot be read is skipped
    // and named in *error.
    QList<LogEntry> recentEntries(qint64 seconds = 24 * 60 * 60, QString* error = nullptr) const;

    QString subsystem() const { return m_subsystem; }
    QString session() const { return m_session; }
    QString directory() const { return m_directory; }
    QString dayFilePath(QDate day) const;
    // Empty after a successful write; what went wrong otherwise.
    QString lastWriteError() const;

    static QString levelName(LogLevel level);
    static std::optional<LogLevel> levelFromName(const QString& name);
    // The standard-error form: "2026-01-31T12:00:00Z app.zorvane.mac[lifecycle] fault: ...".
    static QByteArray echoLine(const LogEntry& entry);

private:
    void removeExpiredFilesLocked();

    QString m_directory;
    Clock& m_clock;
    QString m_subsystem;
    QString m_session;
    Echo m_echo;
    mutable QMutex m_mutex;
    QDate m_lastCleanedDay;
    QString m_writeError;
};
