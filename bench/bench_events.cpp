// The event store's reading of a folder of 2,000 items off the GUI thread
// (cold, and again with nothing changed); of the calendar files within the
// size cap that cost the most (many series repeating every minute, one
// series with 24,380 exceptions, one with thousands of moved occurrences),
// alone and beside the 2,000 items; of a whole calendar exported to one
// file; of the 2,000 items cold when every one is in a zone its file
// defines; and the reminders store applying 2,000 and 200,000 open
// reminders on the GUI thread. Each fetch reports the process's peak
// resident memory so far (run one benchmark at a time with
// --benchmark_filter for its own peak) and what it resides in after it.
#include "Clock.h"
#include "DateEvents.h"
#include "Defaults.h"
#include "EventStore.h"
#include "FileChooser.h"
#include "HostileCalendars.h"
#include "ReminderDockStore.h"
#include "SystemEvents.h"
#include "VdirEventStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

namespace {

QByteArray item(int i)
{
    const QByteArray n = QByteArray::number(i);
    if (i % 2)
        return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:t" + n + "\r\nSUMMARY:Task " + n
               + "\r\nDUE;VALUE=DATE:20260310\r\nSTATUS:NEEDS-ACTION\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:e" + n + "\r\nSUMMARY:Event " + n
           + "\r\nDTSTART;TZID=Europe/Berlin:20260302T090000\r\nDTEND;TZID=Europe/Berlin:20260302T100000\r\n"
           + (i % 10 == 0 ? "RRULE:FREQ=DAILY\r\n" : "") + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

// A weekly meeting as Outlook writes it: in a zone the file defines itself,
// the same definition repeated in every file.
QByteArray ownZoneItem(int i)
{
    const QByteArray n = QByteArray::number(i);
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTIMEZONE\r\nTZID:Western/Central Europe\r\n"
           "BEGIN:STANDARD\r\nDTSTART:16011028T030000\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\n"
           "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\n"
           "DTSTART:16010325T020000\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\r\nTZOFFSETFROM:+0100\r\n"
           "TZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\nBEGIN:VEVENT\r\nUID:o"
           + n + "\r\nSUMMARY:Meeting " + n
           + "\r\nDTSTART;TZID=\"Western/Central Europe\":20260302T090000\r\n"
             "DTEND;TZID=\"Western/Central Europe\":20260302T100000\r\nRRULE:FREQ=WEEKLY\r\n"
             "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

const QDateTime benchNow(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC);

// A whole calendar exported to one file, as large as the size cap holds:
// a few thousand meetings, a tenth of them weekly, each with its own UID.
QByteArray exportedCalendar()
{
    QByteArray events;
    for (int n = 0; events.size() < 1000 * 1000; ++n) {
        events += "BEGIN:VEVENT\r\nUID:x" + QByteArray::number(n) + "\r\nSUMMARY:Meeting " + QByteArray::number(n)
                  + "\r\nDTSTART:" + benchNow.addDays(n % 41 - 20).toString(QStringLiteral("yyyyMMdd")).toLatin1()
                  + "T100000Z\r\nDURATION:PT1H\r\n" + (n % 10 == 0 ? "RRULE:FREQ=WEEKLY\r\n" : "") + "END:VEVENT\r\n";
    }
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + events + "END:VCALENDAR\r\n";
}

// One series repeating every minute, with as many of its occurrences moved
// by ten seconds as the size cap holds.
QByteArray movedOccurrences()
{
    const QDateTime first = benchNow.addDays(-1);
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:m\r\nDTSTART:" + HostileCalendars::utcText(first)
                      + "\r\nDURATION:PT30S\r\nRRULE:FREQ=MINUTELY\r\nEND:VEVENT\r\n";
    for (int n = 0; text.size() < 1000 * 1000; ++n) {
        const QDateTime at = first.addSecs(60 * n);
        text += "BEGIN:VEVENT\r\nUID:m\r\nRECURRENCE-ID:" + HostileCalendars::utcText(at)
                + "\r\nDTSTART:" + HostileCalendars::utcText(at.addSecs(10))
                + "\r\nDURATION:PT30S\r\nEND:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

// NoDates: rules whose parts allow no date, as many as the size cap holds.
// SlowRules: rules libical needs a tenth of a second each to set up.
enum Contents { Items = 1, Minutely = 2, Exceptions = 4, NoDates = 8, SlowRules = 16, Exported = 32, Moved = 64 };

struct Folder {
    QTemporaryDir root;
    MemoryDefaults defaults;
    ManualClock clock{benchNow};
    MemoryFileChooser chooser;
    std::unique_ptr<VdirEventStore> store;
    qsizetype shown = 0;
    explicit Folder(int contents = Items, QByteArray (*make)(int) = item)
    {
        const QString list = root.filePath("list");
        QDir().mkpath(list);
        auto write = [&](const QString& name, const QByteArray& bytes) {
            QFile file(list + u'/' + name);
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
        };
        for (int i = 0; (contents & Items) && i < 2000; ++i)
            write(QStringLiteral("%1.ics").arg(i), make(i));
        if (contents & Minutely)
            write(QStringLiteral("minutely.ics"), HostileCalendars::minutelySeries(QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC)));
        if (contents & Exceptions) {
            QList<QDateTime> excluded;
            for (int i = 0; i < 24380; ++i)
                excluded << benchNow.addSecs(60 * (2 * i - 24380));
            write(QStringLiteral("exceptions.ics"), HostileCalendars::manyExceptions(benchNow.addDays(-30), excluded, {}));
        }
        if (contents & NoDates)
            write(QStringLiteral("nodates.ics"),
                  HostileCalendars::manyRules("FREQ=YEARLY;BYMONTHDAY=30;BYMONTH=2", 100000, benchNow.addDays(-30)));
        if (contents & Exported)
            write(QStringLiteral("exported.ics"), exportedCalendar());
        if (contents & Moved)
            write(QStringLiteral("moved.ics"), movedOccurrences());
        if (contents & SlowRules)
            write(QStringLiteral("slow.ics"), HostileCalendars::manyRules("FREQ=YEARLY;BYWEEKNO=53;BYMONTH=1;BYDAY=MO",
                                                                           200, benchNow.addDays(-30)));
        defaults.setArray(VdirEventStore::foldersKey, QJsonArray{root.path()});
        store = std::make_unique<VdirEventStore>(defaults, clock, chooser);
    }
    void fetch()
    {
        bool done = false;
        store->fetchEvents(benchNow.addDays(-7), benchNow.addDays(7), store.get(), [&](EventStore::EventFetch f) {
            shown = f.events ? f.events->size() : 0;
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // CPU time of the whole process, the store's thread included.
    static double cpuSeconds()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
               + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    void report(benchmark::State& state, double cpuBefore) const
    {
        state.counters["cpu_ms_per_fetch"] = (cpuSeconds() - cpuBefore) * 1000.0 / double(state.iterations());
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%*s %ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
        state.counters["resident_MB"] = double(pages) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
        state.counters["shown"] = double(shown);
    }
};

// Every file read again at each fetch, as after a change.
void BM_FetchCold(benchmark::State& state)
{
    Folder folder(int(state.range(0)));
    const double cpu = Folder::cpuSeconds();
    for (auto _ : state) {
        folder.store->reset();
        folder.fetch();
    }
    folder.report(state, cpu);
}
BENCHMARK(BM_FetchCold)
    ->ArgName("contents")
    ->Arg(Minutely)
    ->Arg(Exceptions)
    ->Arg(NoDates)
    ->Arg(SlowRules)
    ->Arg(Exported)
    ->Arg(Moved)
    ->Arg(Items | Minutely | Exceptions)
    ->Unit(benchmark::kMillisecond);

// The card's reload every minute: nothing changed, the expansion alone.
void BM_FetchUnchanged(benchmark::State& state)
{
    Folder folder(int(state.range(0)));
    folder.fetch();
    const double cpu = Folder::cpuSeconds();
    for (auto _ : state)
        folder.fetch();
    folder.report(state, cpu);
}
BENCHMARK(BM_FetchUnchanged)
    ->ArgName("contents")
    ->Arg(Minutely)
    ->Arg(Exceptions)
    ->Arg(NoDates)
    ->Arg(SlowRules)
    ->Arg(Items | Minutely | Exceptions)
    ->Unit(benchmark::kMillisecond);

void BM_ReadFolderCold(benchmark::State& state)
{
    Folder folder;
    for (auto _ : state) {
        folder.store->reset();
        folder.fetch();
    }
}
BENCHMARK(BM_ReadFolderCold)->Unit(benchmark::kMillisecond);

void BM_ReadOwnZoneFolderCold(benchmark::State& state)
{
    Folder folder(Items, ownZoneItem);
    for (auto _ : state) {
        folder.store->reset();
        folder.fetch();
    }
}
BENCHMARK(BM_ReadOwnZoneFolderCold)->Unit(benchmark::kMillisecond);

void BM_ReadFolderUnchanged(benchmark::State& state)
{
    Folder folder;
    folder.fetch();
    for (auto _ : state)
        folder.fetch();
}
BENCHMARK(BM_ReadFolderUnchanged)->Unit(benchmark::kMillisecond);

void BM_ApplyReminders(benchmark::State& state)
{
    ManualClock clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC));
    MemoryDefaults defaults;
    MemoryEventStore store;
    MemorySystemEvents system;
    MemoryDateEvents dates(QTimeZone("Europe/Berlin"));
    store.access = EventStore::Access::Full;
    for (int i = 0; i < state.range(0); ++i)
        store.reminders << StoredReminder{QString::number(i), QStringLiteral("Task %1").arg(i),
                                          clock.now().addSecs(3600 * (i % 48 - 24)), "List", false, std::nullopt};
    ReminderDockStore model(store, defaults, clock, system, dates);
    store.holding = true;
    for (auto _ : state) {
        state.PauseTiming();
        model.refresh();
        state.ResumeTiming();
        store.release(); // the answer is applied here, on this thread
    }
}
// The store hands over a bounded list whatever the folders hold.
BENCHMARK(BM_ApplyReminders)->Arg(2000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
