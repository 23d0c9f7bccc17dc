#pragma once

#include <QCollator>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One to-do as the store holds it. Its identifier names the item for later
// completion; several to-dos of one file share it.
struct StoredReminder {
    QString id;
    QString title; // as written, untrimmed
    std::optional<QDateTime> due;
    QString listName;
    bool completed = false;
    std::optional<QDateTime> completedAt;
    friend bool operator==(const StoredReminder&, const StoredReminder&) = default;
};

// One occurrence of an event; the occurrences of a repeating event share id.
struct StoredEvent {
    QString id;
    QString title; // as written, untrimmed
    QDateTime start;
    QDateTime end;
    bool allDay = false;
    QString calendarName;
    std::optional<QColor> color;
    friend bool operator==(const StoredEvent&, const StoredEvent&) = default;
};

// The order open to-dos are listed in: those with a due date first, the
// earliest first, then by title ignoring case and the white space at either
// end, then by identifier. It does not depend on the time of day, so the
// first few are the first of the timeline whatever the day.
class ReminderOrder {
public:
    ReminderOrder();
    bool operator()(const StoredReminder& a, const StoredReminder& b) const
    {
        return before(a.due, a.title, a.id, b.due, b.title, b.id);
    }
    bool before(const std::optional<QDateTime>& dueA, QStringView titleA, const QString& idA,
                const std::optional<QDateTime>& dueB, QStringView titleB, const QString& idB) const;
    // Sorts open and cuts it to its first `keep`; how many it held.
    qsizetype keepFirst(QList<StoredReminder>& open, qsizetype keep) const;

private:
    QCollator m_collator;
};

// The user's calendars and task lists. Every answer arrives later on the GUI
// thread, and only while `context` still exists: reading and writing happen
// elsewhere.
class EventStore : public QObject {
    Q_OBJECT
public:
    enum class Access { NotDetermined, Denied, Full };

    struct Failure {
        enum class Kind {
            NoDefaultList, // nowhere to put a new item
            Store,         // the store refused: the item changed meanwhile, or is read-only
            Other          // the system's own error; description says which
        };
        Kind kind = Kind::Other;
        QString description;
    };
    using Saved = std::function<void(std::optional<Failure>)>;

    // A fetch hands over at most this many open to-dos: a card shows a
    // few, and a list kept by hand holds far fewer, so this only bounds what
    // a folder of generated or synced items costs.
    static constexpr int maximumReminders = 1000;

    struct ReminderFetch {
        Access access = Access::NotDetermined;
        // Each list is missing when it could not be read. The open ones are
        // the first in ReminderOrder, at most maximumReminders.
        std::optional<QList<StoredReminder>> open;
        std::optional<QList<StoredReminder>> completed;
        // Every open to-do, also those past the cap.
        qsizetype openCount = 0;
        bool truncated() const { return open && openCount > open->size(); }
    };
    struct EventFetch {
        Access access = Access::NotDetermined;
        std::optional<QList<StoredEvent>> events; // missing: error says why
        QString error;
    };
    using AccessAnswer = std::function<void(bool granted, std::optional<QString> error)>;

    using QObject::QObject;
    ~EventStore() override = default;

    // Open to-dos, and those completed within [completedFrom, completedTo).
    virtual void fetchReminders(const QDateTime& completedFrom, const QDateTime& completedTo, QObject* context,
                                std::function<void(ReminderFetch)> done) = 0;
    // Event occurrences that overlap [from, to].
    virtual void fetchEvents(const QDateTime& from, const QDateTime& to, QObject* context,
                             std::function<void(EventFetch)> done) = 0;
    virtual void completeReminder(const QString& id, const QDateTime& when, QObject* context, Saved done) = 0;
    // Into the default list; due, when given, is a day without a time.
    virtual void addReminder(const QString& title, const std::optional<QDate>& due, QObject* context, Saved done) = 0;
    // Asks the user for access; error tells why asking itself failed.
    virtual void requestAccess(QObject* context, AccessAnswer done) = 0;
    // Forgets what was read, so the next fetch reads everything again.
    virtual void reset() = 0;
    // Shows where the user chooses what the store reads.
    virtual void openSettings() = 0;

signals:
    // The stored items changed (debounced).
    void changed();
    void settingsRequested();

protected:
    // Runs fn on the GUI thread later, unless context is gone by then.
    void answerLater(QObject* context, std::function<void()> fn);
};

// Items held in memory: what tests use. Answers come on the next event-loop
// turn, or, while `holding`, only when a test calls release().
class MemoryEventStore : public EventStore {
    Q_OBJECT
public:
    using EventStore::EventStore;

    void fetchReminders(const QDateTime& completedFrom, const QDateTime& completedTo, QObject* context,
                        std::function<void(ReminderFetch)> done) override;
    void fetchEvents(const QDateTime& from, const QDateTime& to, QObject* context,
                     std::function<void(EventFetch)> done) override;
    void completeReminder(const QString& id, const QDateTime& when, QObject* context, Saved done) override;
    void addReminder(const QString& title, const std::optional<QDate>& due, QObject* context, Saved done) override;
    void requestAccess(QObject* context, AccessAnswer done) override;
    void reset() override { ++resets; }
    void openSettings() override
    {
        ++settingsOpened;
        emit settingsRequested();
    }

    // Delivers every held answer in the order asked.
    void release();
    int held() const { return int(m_held.size()); }
    void notifyChanged() { emit changed(); }

    Access access = Access::NotDetermined;
    QList<StoredReminder> reminders;
    QList<StoredEvent> events;
    bool hasDefaultList = true;
    bool remindersUnreadable = false;
    QString eventsError;                 // a fetch of events fails with it
    std::optional<Failure> saveFailure;  // every save fails with it
    QStringList refusedTitles;           // additions of these titles fail
    // requestAccess: what the user answers, and the access that follows a grant.
    bool grant = true;
    std::optional<QString> requestError;
    Access accessAfterGrant = Access::Full;
    bool holding = false;

    int reminderFetches = 0;
    int eventFetches = 0;
    int accessRequests = 0;
    int resets = 0;
    int settingsOpened = 0;
    struct Added {
        QString title;
        std::optional<QDate> due;
    };
    QList<Added> added;
    QList<QString> completedIds;

private:
    void answer(QObject* context, std::function<void()> fn);
    QList<std::pair<QPointer<QObject>, std::function<void()>>> m_held;
};
