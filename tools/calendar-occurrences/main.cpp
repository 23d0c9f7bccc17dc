// Prints the occurrences the event store reads from a calendar folder in a
// window, one a line, in the local zone and in the layout `khal list` uses:
//   START | END | TITLE
// a timed one as "yyyy-MM-dd HH:mm", an all-day one as its first and last
// day. Lines are sorted, so two runs over the same folder print the same.
//   calendar-occurrences FOLDER FROM TO [--time N]
// FOLDER is read as the store reads its folders; FROM and TO are days, the
// window running from FROM's midnight to TO's. With --time, N fetches read
// everything afresh and N more read the unchanged folder, and the median of
// each, on the clock and in processor time, goes to standard error.

#include "Clock.h"
#include "Defaults.h"
#include "FileChooser.h"
#include "VdirEventStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

int usage()
{
    std::fputs("usage: calendar-occurrences FOLDER FROM TO [--time N]   (FROM and TO as yyyy-mm-dd)\n", stderr);
    return 2;
}

QString line(const StoredEvent& e)
{
    QString title = e.title;
    title.replace(u'\n', u' ');
    if (e.allDay) {
        const QDate first = e.start.toLocalTime().date();
        const QDate last = std::max(first, e.end.toLocalTime().date().addDays(-1));
        return first.toString(Qt::ISODate) + " | " + last.toString(Qt::ISODate) + " | " + title;
    }
    return e.start.toLocalTime().toString("yyyy-MM-dd HH:mm") + " | " + e.end.toLocalTime().toString("yyyy-MM-dd HH:mm")
           + " | " + title;
}

struct Reader {
    MemoryDefaults defaults;
    SystemClock clock;
    MemoryFileChooser chooser;
    VdirEventStore store{defaults, clock, chooser};

    explicit Reader(const QString& folder) { defaults.setArray(VdirEventStore::foldersKey, QJsonArray{folder}); }

    EventStore::EventFetch fetch(const QDateTime& from, const QDateTime& to)
    {
        std::optional<EventStore::EventFetch> answer;
        store.fetchEvents(from, to, &store, [&](EventStore::EventFetch f) { answer = std::move(f); });
        while (!answer)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return *answer;
    }

    // Milliseconds per fetch, the median of n: on the clock, and of processor
    // time (which other work on a busy machine changes less).
    std::pair<double, double> time(const QDateTime& from, const QDateTime& to, int n, bool afresh)
    {
        QList<double> took;
        QList<double> worked;
        for (int i = 0; i < n; ++i) {
            if (afresh)
                store.reset();
            QElapsedTimer timer;
            timer.start();
            const std::clock_t processor = std::clock();
            fetch(from, to);
            worked << double(std::clock() - processor) * 1000 / CLOCKS_PER_SEC;
            took << double(timer.nsecsElapsed()) / 1e6;
        }
        std::sort(took.begin(), took.end());
        std::sort(worked.begin(), worked.end());
        return {took[took.size() / 2], worked[worked.size() / 2]};
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3 && !(args.size() == 5 && args[3] == "--time"))
        return usage();
    const QDate from = QDate::fromString(args[1], Qt::ISODate);
    const QDate to = QDate::fromString(args[2], Qt::ISODate);
    const int repeats = args.size() == 5 ? args[4].toInt() : 0;
    if (!from.isValid() || !to.isValid() || to < from || (args.size() == 5 && repeats < 1))
        return usage();

    Reader reader(args[0]);
    const EventStore::EventFetch fetch = reader.fetch(from.startOfDay(), to.startOfDay());
    if (fetch.access != EventStore::Access::Full || !fetch.events) {
        std::fprintf(stderr, "calendar-occurrences: %s cannot be read\n", qPrintable(args[0]));
        return 1;
    }
    QStringList lines;
    for (const StoredEvent& e : *fetch.events)
        lines << line(e);
    lines.sort();
    for (const QString& l : lines)
        std::printf("%s\n", l.toUtf8().constData());
    if (repeats > 0) {
        const auto [afresh, afreshProcessor] = reader.time(from.startOfDay(), to.startOfDay(), repeats, true);
        const auto [unchanged, unchangedProcessor] = reader.time(from.startOfDay(), to.startOfDay(), repeats, false);
        std::fprintf(stderr,
                     "%lld occurrences; fetch reading every file: %.1f ms (%.1f ms of processor time); "
                     "fetch of the unchanged folder: %.1f ms (%.1f ms)\n",
                     qlonglong(lines.size()), afresh, afreshProcessor, unchanged, unchangedProcessor);
    }
    return 0;
}
