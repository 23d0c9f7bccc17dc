#pragma once

#include "EventStore.h"
#include "ItemProperty.h"
#include "ReminderTimeline.h"
#include "SharedInstance.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QJSValue>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class DateEvents;
class Defaults;
class SystemEvents;

// The user's open reminders and today's progress, read from the event store
// and followed for the rest of the process once started: store changes,
// activation, wake, midnight and zone changes bring a new reading. Reads
// and sorting happen off the GUI thread, which gets a bounded list; a
// reading older than the newest request, or than a completion, is dropped.
class ReminderDockStore : public QObject, public SharedInstance<ReminderDockStore> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The reminders store is made by the application.")
    Q_PROPERTY(QString access READ accessName NOTIFY accessChanged)
    Q_PROPERTY(int completedToday READ completedToday NOTIFY progressChanged)
    Q_PROPERTY(int remainingToday READ remainingToday NOTIFY progressChanged)
    Q_PROPERTY(QString errorMessage READ errorText NOTIFY errorMessageChanged)
    Q_PROPERTY(QString newReminderDue READ newReminderDueName WRITE setNewReminderDueName NOTIFY newReminderDueChanged)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY itemCountChanged)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
public:
    enum class Access { Checking, NotDetermined, Denied, Restricted, WriteOnly, Full };
    enum class NewReminderDue { Today, Tomorrow, NoDate };

    static inline const QString newReminderDueKey = QStringLiteral("reminders.newReminderDue.v1");
    static constexpr int titleLimit = 160;
    // The most rows a card lists.
    static constexpr int maximumRows = 4;
    static inline const QString loadFailedMessage = QStringLiteral("Could not load Reminders. Try refreshing.");
    static inline const QString accessNeededMessage =
        QStringLiteral("Allow Reminders access before adding an item.");
    static inline const QString noDefaultListMessage =
        QStringLiteral("Choose a default reminders folder in Settings first.");
    static inline const QString saveFailedMessage =
        QStringLiteral("Reminders could not save that change. Check that the reminder's file can be written, then "
                       "try again.");
    static inline const QString untitled = QStringLiteral("Untitled reminder");

    ReminderDockStore(EventStore& store, Defaults& defaults, Clock& clock, SystemEvents& system, DateEvents& dates,
                      QObject* parent = nullptr);
    ~ReminderDockStore() override;

    Access access() const { return m_access; }
    QString accessName() const;
    // The open reminders read, at most EventStore::maximumReminders of them.
    const QList<ReminderDockItem>& items() const { return m_items; }
    // Every open reminder, also those past the store's cap.
    int itemCount() const { return m_itemCount; }
    // The first maximumRows open reminders in timeline order: id and title
    // of each. Told only when they change.
    QVariantList rows() const { return m_rows; }
    ReminderDailyProgress progress() const { return m_progress; }
    int completedToday() const { return m_progress.completed; }
    int remainingToday() const { return m_progress.remaining; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    QString errorText() const { return m_errorMessage.value_or(QString()); }
    NewReminderDue newReminderDue() const { return m_newReminderDue; }
    void setNewReminderDue(NewReminderDue due);
    QString newReminderDueName() const;
    void setNewReminderDueName(const QString& name);
    bool hasLoadedSnapshot() const { return m_hasLoadedSnapshot; }
    QTimeZone zone() const;

    Q_INVOKABLE void start();
    Q_INVOKABLE void requestAccess() { requestAccess({}); }
    Q_INVOKABLE void refresh() { refresh({}); }
    // done runs once the request has run its course, also when a newer load
    // superseded it; never after the store is gone.
    void requestAccess(std::function<void()> done);
    void refresh(std::function<void()> done);
    Q_INVOKABLE void complete(const QString& id);
    // done, when given, hears whether the reminder was saved.
    void addReminder(const QString& title, std::function<void(bool)> done = {});
    Q_INVOKABLE void addReminderFromView(const QString& title, const QJSValue& done);
    Q_INVOKABLE void openPrivacySettings();

    // The first titleLimit user-perceived characters of text.
    static QString cutTitle(const QString& text);
    // The text stored under the key, read as a case; anything else is today.
    static NewReminderDue newReminderDueFrom(const QString& raw);
    static QString rawValue(NewReminderDue due);
    // The day added reminders are due on, in zone: none for NoDate.
    static std::optional<QDate> dueDay(NewReminderDue due, const QDateTime& now, const QTimeZone& zone);
    static QString mapFailure(const EventStore::Failure& failure);

signals:
    void accessChanged();
    void itemsChanged();
    void itemCountChanged();
    void rowsChanged();
    void progressChanged();
    void errorMessageChanged();
    void newReminderDueChanged();

private:
    void observeChanges();
    void updateAccess(EventStore::Access stored);
    void scheduleRefresh(int delayMs);
    void startRefresh(bool scheduled, std::function<void()> done = {});
    void updateProgress(const QDateTime& at);
    void setAccess(Access access);
    void setItems(const QList<ReminderDockItem>& items, int count);
    void setProgress(ReminderDailyProgress progress)
    {
        ItemProperty::assign(this, m_progress, progress, &ReminderDockStore::progressChanged);
    }
    void setErrorMessage(std::optional<QString> message);

    EventStore& m_store;
    Defaults& m_defaults;
    Clock& m_clock;
    SystemEvents& m_system;
    DateEvents& m_dates;

    Access m_access = Access::Checking;
    QList<ReminderDockItem> m_items;
    int m_itemCount = 0;
    QVariantList m_rows;
    ReminderDailyProgress m_progress;
    std::optional<QString> m_errorMessage;
    NewReminderDue m_newReminderDue = NewReminderDue::Today;

    QHash<QString, ReminderDockItem> m_remindersByID;
    QHash<QString, QDateTime> m_completedDates;
    std::unique_ptr<ClockTimer> m_refreshTask;
    int m_refreshGeneration = 0;
    // The generation of the scheduled refresh now fetching, and of one whose
    // schedule was replaced while it fetched: that one ends without applying.
    std::optional<int> m_scheduledFetch;
    std::optional<int> m_cancelledFetch;
    bool m_hasStarted = false;
    bool m_hasLoadedSnapshot = false;
    bool m_fetching = false;
};
