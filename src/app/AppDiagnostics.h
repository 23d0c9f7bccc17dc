#pragma once

#include "AppLog.h"
#include "SystemFacts.h"
#include "SystemSettings.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>

class Clock;
class FileChooser;
class FilePresenter;

// Everything a diagnostics report states, gathered at the moment of export.
struct DiagnosticsFacts {
    QDateTime generated;
    QString appVersion;
    SystemFacts system;
    bool powerSaver = false;
    ThermalState thermalState = ThermalState::Nominal;
    QList<LogEntry> entries;
};

// The plain-text report a user can send with a problem: a few facts about the
// computer and the application, and this run's own log entries of the last
// 24 hours. It holds nothing else, and its last line says what it leaves out.
class AppDiagnostics : public QObject {
    Q_OBJECT
public:
    struct Services {
        AppLog& log;
        Clock& clock;
        SystemSettings& settings;
        SystemFactsSource& facts;
        FileChooser& chooser;
        FilePresenter& files;
        QString appVersion;  // AppVersion::display() in the application
    };

    static inline const QString title = QStringLiteral("Zorvane diagnostics");
    static inline const QString logsHeading = QStringLiteral("Recent Zorvane logs (current process only)");
    static inline const QString privacyFooter = QStringLiteral(
        "This export intentionally excludes tasks, feedback text, email, filenames, wallpaper paths, audio, display "
        "identifiers, and saved preferences.");
    static inline const QString exportPrompt = QStringLiteral(
        "Review this text file before sharing it. It contains app logs and basic system compatibility information, "
        "never tasks, filenames, audio, or design settings.");
    static inline const QString nameFilter = QStringLiteral("Text files (*.txt)");
    static inline const QString failureAlert = QStringLiteral("Couldn’t export diagnostics");
    static inline const QString logFolderAlert = QStringLiteral("Couldn’t open the log folder");
    static constexpr qint64 window = 24 * 60 * 60;

    AppDiagnostics(Services services, QObject* parent = nullptr);
    ~AppDiagnostics() override;

    // Lines joined by line feeds, none after the last.
    static QString report(const DiagnosticsFacts& facts);
    // "2026-03-14T09:26:53Z"
    static QString timestamp(const QDateTime& date);
    // "Zorvane-Diagnostics-20260314-092653.txt", in UTC.
    static QString proposedFileName(const QDateTime& date);

    // Asks for a destination, then gathers, writes and reveals the report
    // off the GUI thread; a failure is logged and raises alertRequested.
    Q_INVOKABLE void exportReport();
    // The application's own log folder in the file manager, created first
    // when missing (off the GUI thread); a folder that cannot be made raises
    // alertRequested instead.
    Q_INVOKABLE void openLogFolder();

signals:
    // The view shows a warning alert: message, with the reason beneath it.
    void alertRequested(const QString& message, const QString& informativeText);
    // After the file was written or the export failed; not after a cancel.
    void exportFinished(bool written);

private:
    Services m_services;
    QThreadPool m_worker;
};
