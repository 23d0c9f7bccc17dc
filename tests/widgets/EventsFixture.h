#pragma once

// The in-memory event store with the clock, defaults, session and date
// events the reminders store and the calendar model take, in a zone with
// daylight saving time.

#include "Clock.h"
#include "DateEvents.h"
#include "Defaults.h"
#include "EventStore.h"
#include "SystemEvents.h"

#include <QCoreApplication>
#include <QTimeZone>

inline QTimeZone berlin()
{
    return QTimeZone("Europe/Berlin");
}

inline QDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), berlin());
}

inline StoredReminder reminder(const QString& id, const QString& title, std::optional<QDateTime> due = {},
                               const QString& list = QStringLiteral("Inbox"))
{
    return StoredReminder{id, title, due, list, false, std::nullopt};
}

inline StoredReminder doneReminder(const QString& id, const QDateTime& completedAt)
{
    return StoredReminder{id, QStringLiteral("Done"), std::nullopt, QStringLiteral("Inbox"), true, completedAt};
}

inline StoredEvent storedEvent(const QString& id, const QString& title, const QDateTime& start, const QDateTime& end,
                               bool allDay = false)
{
    return StoredEvent{id, title, start, end, allDay, QStringLiteral("Work"), QColor(255, 0, 0)};
}

struct EventsFixture {
    ManualClock clock{at(2026, 3, 10, 9, 0).toUTC()};
    MemoryDefaults defaults;
    MemoryEventStore store;
    MemorySystemEvents system;
    MemoryDateEvents dates{berlin()};

    EventsFixture() { store.access = EventStore::Access::Full; }

    // Lets every answer already posted arrive.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
};
