// The event store's reading of a folder of 2,000 items off the GUI thread
// (cold, and again with nothing changed; cold again when every item is in a
// zone its file defines), and the reminders store applying 2,000 reminders on
// the GUI thread.
#include "Clock.h"
#include "DateEvents.h"
#include "Defaults.h"
#include "EventStore.h"
#include "FileChooser.h"
#include "ReminderDockStore.h"
#include "SystemEvents.h"
#include "VdirEventStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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

struct Folder {
    QTemporaryDir root;
    MemoryDefaults defaults;
    SystemClock clock;
    MemoryFileChooser chooser;
    std::unique_ptr<VdirEventStore> store;
    explicit Folder(QByteArray (*make)(int) = item)
    {
        const QString list = root.filePath("list");
        QDir().mkpath(list);
        for (int i = 0; i < 2000; ++i) {
            QFile file(list + QStringLiteral("/%1.ics").arg(i));
            file.open(QIODevice::WriteOnly);
            file.write(make(i));
        }
        defaults.setArray(VdirEventStore::foldersKey, QJsonArray{root.path()});
        store = std::make_unique<VdirEventStore>(defaults, clock, chooser);
    }
    void fetch()
    {
        bool done = false;
        const QDateTime now(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC);
        store->fetchEvents(now.addDays(-7), now.addDays(7), store.get(), [&](EventStore::EventFetch) { done = true; });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
};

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
    Folder folder(ownZoneItem);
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
    for (int i = 0; i < 2000; ++i)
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
BENCHMARK(BM_ApplyReminders)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
