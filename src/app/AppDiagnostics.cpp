/*
 * Builds the plain-text report, saves it where the user chooses, and opens the log folder. An
 * export starts on the GUI thread with the file dialog and the settings' readings, moves to the
 * worker for the log and the file, and returns through a queued call. Logging the outcome,
 * revealing the file and emitting signals happen in that last step. Opening the folder follows the
 * same route from worker to GUI thread.
 */
#include "AppDiagnostics.h"

#include "AppPaths.h"
#include "AtomicFile.h"
#include "Clock.h"
#include "FileChooser.h"
#include "FilePresenter.h"

#include <QPointer>
#include <QStringList>

#include <cstring>

AppDiagnostics::AppDiagnostics(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
    // One thread makes exports and folder requests run one after another, in the order they were
    // asked for.
    m_worker.setMaxThreadCount(1);
}

AppDiagnostics::~AppDiagnostics()
{
    // An export job holds references to the log, clock and facts source, so destruction blocks
    // until the worker is idle. Results still queued for this object are then discarded by Qt
    // along with it.
    m_worker.waitForDone();
}

QString AppDiagnostics::timestamp(const QDateTime& date)
{
    // The quoted Z is literal text and is only true because of the conversion to UTC: 10:26:53 at
    // UTC+1 becomes 09:26:53Z.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
}

QString AppDiagnostics::proposedFileName(const QDateTime& date)
{
    return QStringLiteral("Zorvane-Diagnostics-%1.txt").arg(date.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

QString AppDiagnostics::report(const DiagnosticsFacts& facts)
{
    const SystemFacts& system = facts.system;
    QString osLine = system.distribution;
    // Without a kernel string the line is the distribution alone, with no dangling comma.
    if (!system.kernel.isEmpty())
        osLine += QStringLiteral(", kernel ") + system.kernel;
    QStringList lines{
        title,
        QStringLiteral("Generated: ") + timestamp(facts.generated),
        QStringLiteral("App: ") + facts.appVersion,
        QStringLiteral("Linux: ") + osLine,
        QStringLiteral("Architecture: ") + system.architecture,
        QStringLiteral("Processors: ") + QString::number(system.processorCount),
        QStringLiteral("Power Saver: ") + (facts.powerSaver ? QStringLiteral("true") : QStringLiteral("false")),
        QStringLiteral("Thermal State: ") + SystemSettings::thermalStateName(facts.thermalState),
        QString(),
        logsHeading,
    };
    // The three-argument form of arg() fills all places in one pass, so a "%1" inside a message
    // stays as it is.
    for (const LogEntry& entry : facts.entries)
        lines << QStringLiteral("%1 [%2] %3").arg(timestamp(entry.date), entry.category, entry.message);
    lines << QString() << privacyFooter;
    return lines.join(QLatin1Char('\n'));
}

void AppDiagnostics::exportReport()
{
    const QString proposed = proposedFileName(m_services.clock.now());
    m_services.chooser.chooseSaveFile(exportPrompt, proposed, nameFilter, [this](std::optional<QString> path) {
        if (!path || path->isEmpty())
            return;
        // The settings' readings are the GUI thread's; the rest is read on the worker.
        DiagnosticsFacts facts;
        facts.appVersion = m_services.appVersion;
        facts.powerSaver = m_services.settings.lowPowerMode();
        facts.thermalState = m_services.settings.thermalState();
        const QString target = *path;
        const QPointer<AppDiagnostics> self(this);
        // The facts travel by value, and mutable lets the worker complete its own copy.
        m_worker.start([self, facts, target, &log = m_services.log, &clock = m_services.clock,
                        &source = m_services.facts]() mutable {
            QString error;
            // Read after the dialog has closed, so this time can be later than the one in the
            // proposed file name.
            facts.generated = clock.now();
            facts.system = source.read();
            facts.entries = log.recentEntries(window, &error);
            // If a day file could not be read, nothing is written and its reason becomes the
            // alert's text.
            if (error.isEmpty())
                error = AtomicFile::write(target, report(facts).toUtf8());
            QMetaObject::invokeMethod(self, [self, target, error] {
                if (!self)
                    return;
                Services& s = self->m_services;
                if (error.isEmpty()) {
                    // Logged after the write, so the report never holds its own export.
                    s.log.lifecycle.notice(AppLogMessage::userExportedDiagnostics);
                    s.files.reveal(target);
                } else {
                    s.log.lifecycle.error(AppLogMessage::diagnosticsExportFailed);
                    emit self->alertRequested(failureAlert, error);
                }
                emit self->exportFinished(error.isEmpty());
            }, Qt::QueuedConnection);
        });
    });
}

void AppDiagnostics::openLogFolder()
{
    // The folder appears with the first log line; before that there is
    // nothing for the file manager to open, so it is made here.
    const QString folder = m_services.log.directory();
    const QPointer<AppDiagnostics> self(this);
    m_worker.start([self, folder] {
        // Zero means the folder is there; any other value is an errno code, which strerror turns
        // into the alert's reason.
        const int error = makePrivatePath(folder);
        QMetaObject::invokeMethod(self, [self, folder, error] {
            if (!self)
                return;
            if (error == 0)
                self->m_services.files.openFolder(folder);
            else
                emit self->alertRequested(logFolderAlert,
                                          QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(strerror(error))));
        }, Qt::QueuedConnection);
    });
}
