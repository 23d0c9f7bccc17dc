/*
 * Sets up a scratch folder of calendar collections and opens a VdirEventStore over it, with
 * in-memory settings and a clock that moves when a test advances it. Tests put files on disk with
 * collection and write, then question the store through fetchReminders, fetchEvents, occurrences
 * and save. Those helpers turn the store's callbacks into return values by running the event loop
 * until the callback has fired or a minute has passed. The constructor names the scratch folder in
 * the settings before it creates the store.
 */
#pragma once

// Calendar folders in a scratch directory, and the vdir store over them.

#include "Clock.h"
#include "Defaults.h"
#include "FileChooser.h"
#include "VdirEventStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

struct VdirFixture {
    QTemporaryDir root;
    MemoryDefaults defaults;
    ManualClock clock{QDateTime(QDate(2026, 3, 10), QTime(8, 0), Qt::UTC)};
    MemoryFileChooser chooser;
    // Declared last, so it is destroyed first, while the defaults, clock and chooser it was built
    // with still exist.
    std::unique_ptr<VdirEventStore> store;

    VdirFixture()
    {
        defaults.setArray(VdirEventStore::foldersKey, QJsonArray{root.path()});
        store = std::make_unique<VdirEventStore>(defaults, clock, chooser);
    }

    // Lets the readings so far rest: the next change is told after the debounce alone.
    void rest() { clock.advance(VdirEventStore::restPerReading * qint64(store->readingMs())); }

    QString collection(const QString& name, const QString& displayName = {}, const QString& color = {})
    {
        const QString path = root.filePath(name);
        QDir().mkpath(path);
        // An empty argument leaves the file out. A folder without a displayname file goes by its
        // folder name: VdirInteropTest sees "tasks" for a bare folder and "Family" for family.
        if (!displayName.isEmpty())
            write(path + "/displayname", displayName.toUtf8());
        if (!color.isEmpty())
            write(path + "/color", color.toUtf8());
        return path;
    }

    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        // On failure QVERIFY leaves this function alone; the test is marked failed, but the caller
        // carries on.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    static QByteArray read(const QString& path)
    {
        QFile file(path);
        // A file that is missing or cannot be opened reads the same as an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QByteArray todo(const QString& uid, const QString& summary, const QByteArray& extra = {})
    {
        // END:VTODO follows extra directly, so extra must consist of whole lines, each ending in
        // CRLF.
        return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VTODO\r\nUID:" + uid.toUtf8()
               + "\r\nSUMMARY:" + summary.toUtf8() + "\r\n" + extra + "END:VTODO\r\nEND:VCALENDAR\r\n";
    }

    static QByteArray event(const QString& uid, const QString& summary, const QByteArray& times)
    {
        return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\nUID:" + uid.toUtf8()
               + "\r\nSUMMARY:" + summary.toUtf8() + "\r\n" + times + "END:VEVENT\r\nEND:VCALENDAR\r\n";
    }

    EventStore::ReminderFetch fetchReminders(QDateTime from = QDateTime(QDate(2026, 3, 10), QTime(0, 0), Qt::UTC),
                                             QDateTime to = QDateTime(QDate(2026, 3, 11), QTime(0, 0), Qt::UTC))
    {
        std::optional<EventStore::ReminderFetch> answer;
        QObject context;
        store->fetchReminders(from, to, &context, [&](EventStore::ReminderFetch f) { answer = f; });
        // QVERIFY macros return without a value, which a function with a result does not allow,
        // hence the void lambda. After a timeout the test is recorded as failed and an empty fetch
        // is returned.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 60000); }();
        return answer.value_or(EventStore::ReminderFetch{});
    }

    EventStore::EventFetch fetchEvents(const QDateTime& from, const QDateTime& to)
    {
        std::optional<EventStore::EventFetch> answer;
        QObject context;
        store->fetchEvents(from, to, &context, [&](EventStore::EventFetch f) { answer = f; });
        [&] { QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 60000); }();
        return answer.value_or(EventStore::EventFetch{});
    }

    // The occurrences the store reads in [from, to) from the files, copied
    // from `folder` into one collection, each as `line` writes it, sorted.
    template <typename Line>
    QStringList occurrences(const QString& folder, const QStringList& files, const QDate& from, const QDate& to,
                            Line line)
    {
        const QString calendar = collection("calendar");
        for (const QString& name : files)
            [&] { QVERIFY(QFile::copy(folder + "/" + name, calendar + "/" + name)); }();
        // startOfDay takes the process's own zone, so the range moves with the zone the test runs
        // in.
        const EventStore::EventFetch fetch = fetchEvents(from.startOfDay(), to.startOfDay());
        [&] { QVERIFY(fetch.events); }();
        QStringList seen;
        for (const StoredEvent& e : fetch.events.value_or(QList<StoredEvent>{}))
            seen << line(e);
        seen.sort();
        return seen;
    }

    // The store's answer to a save: nothing when saved, else the failure.
    template <typename Call>
    std::optional<EventStore::Failure> save(Call call)
    {
        // An empty failure means the save succeeded, so it cannot also tell that the answer has
        // arrived; this flag does.
        bool answered = false;
        std::optional<EventStore::Failure> failure;
        QObject context;
        call(&context, [&](std::optional<EventStore::Failure> f) {
            failure = f;
            answered = true;
        });
        [&] { QTRY_VERIFY_WITH_TIMEOUT(answered, 60000); }();
        return failure;
    }
};
