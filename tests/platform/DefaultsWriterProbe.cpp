// Rewrites a settings file without end, for a test that kills it at random
// moments. Loads the file first and ends with status 2 when it cannot be read
// whole; prints "ready" once it has written. "sync" writes with sync(),
// "background" through the worker thread.
#include "Clock.h"
#include "Defaults.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 1;
    ManualClock clock;
    FileDefaults defaults(args[1], clock);
    if (!defaults.loadProblem().isEmpty() || !defaults.unreadableEntries().isEmpty()) {
        std::printf("unreadable: %s\n", qPrintable(defaults.loadProblem() + defaults.unreadableEntries().join("; ")));
        return 2;
    }
    const bool background = args[2] == QLatin1String("background");
    qint64 counter = defaults.intValue("counter").value_or(0);
    for (bool announced = false;; ) {
        defaults.setInt("counter", ++counter);
        defaults.setData("blob", QByteArray(QRandomGenerator::global()->bounded(1 << 10, 1 << 19), char('a' + counter % 26)));
        if (background) {
            clock.advance(FileDefaults::writeIntervalMs);
            QCoreApplication::processEvents();
        } else if (!defaults.sync()) {
            return 3;
        }
        if (!announced && defaults.writeCount() > 0) {
            std::printf("ready\n");
            std::fflush(stdout);
            announced = true;
        }
    }
}
