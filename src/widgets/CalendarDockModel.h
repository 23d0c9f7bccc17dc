#pragma once

#include "CalendarTimeline.h"
#include "EventStore.h"

#include <QDateTime>
#include <QObject>
#include <QTimeZone>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class DateEvents;
class SystemEvents;

// The permission and load state of one calendar model; `failed` carries why.
struct CalendarDockAccess {
    enum class Kind { Checking, NotDetermined, Requesting, Authorized, WriteOnly, Denied, Restricted, Failed };
    Kind kind = Kind::Checking;
    QString failure;
    QString name() const;
    friend bool operator==(const CalendarDockAccess&, const CalendarDockAccess&) = default;
};

// The agenda of one calendar card (or of the settings page): the event in
// progress and the next four of the fortnight around now. Every card owns
// one. Reading happens off the GUI thread; a reading older than the model's
// newest request is dropped, so the last request decides what shows.
class CalendarDockModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString access READ accessName NOTIFY accessChanged)
    Q_PROPERTY(QString failure READ failure NOTIFY accessChanged)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY isRefreshingChanged)
    Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY agendaChanged)
    Q_PROPERTY(QVariantMap current READ currentRow NOTIFY agendaChanged)
    Q_PROPERTY(QVariantList upcoming READ upcomingRows NOTIFY agendaChanged)
    Q_PROPERTY(QString todayLabel READ todayLabel NOTIFY agendaChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
public:
    static constexpr int maximumUpcoming = 4;
    static constexpr int reloadIntervalMs = 60 * 1000;
    static inline const QString unknownStateMessage =
        QStringLiteral("The calendar folders reported an unknown access state.");
    static inline const QString accessUnavailableMessage = QStringLiteral("Calendar access is unavailable.");
    static inline const QString notYetAvailableMessage =
        QStringLiteral("Calendar was allowed, but its folder has not made events available yet. Try Again.");
    static inline const QString untitled = QStringLiteral("Untitled event");
    static inline const QString defaultCalendarName = QStringLiteral("Calendar");
    static constexpr CalendarEventColor defaultColor{0.47, 0.88, 0.98, 1.0};

    // What a model made in a view uses; the application sets it at start.
    // Without them a view's model sees no calendars.
    struct Services {
        EventStore* store = nullptr;
        Clock* clock = nullptr;
        SystemEvents* system = nullptr;
        DateEvents* dates = nullptr;
    };
    static void setServices(const Services& services);

    // Over the services set for the application; what views make.
    explicit CalendarDockModel(QObject* parent = nullptr);
    CalendarDockModel(EventStore& store, Clock& clock, SystemEvents& system, DateEvents& dates,
                      QObject* parent = nullptr);
    ~CalendarDockModel() override;

    CalendarDockAccess accessState() const { return m_access; }
    QString accessName() const { return m_access.name(); }
    // Why access failed; empty unless it did.
    QString failure() const { return m_access.failure; }
    const CalendarAgenda& agenda() const { return m_agenda; }
    bool isRefreshing() const { return m_isRefreshing; }
    std::optional<QDateTime> lastUpdated() const { return m_lastUpdated; }
    bool hasCurrent() const { return m_agenda.current.has_value(); }
    QVariantMap currentRow() const;
    QVariantList upcomingRows() const;
    QString todayLabel() const;
    // The refresh loop: a load now and every minute while running.
    bool running() const { return m_running; }
    void setRunning(bool running);

    Q_INVOKABLE void load(bool resetOnGrant) { load(resetOnGrant, {}); }
    Q_INVOKABLE void refresh() { refresh({}); }
    Q_INVOKABLE void requestPermission() { requestPermission({}); }
    // done runs once the operation has run its course (published or
    // superseded), and never after the model is gone.
    void load(bool resetOnGrant, std::function<void()> done);
    void refresh(std::function<void()> done);
    void requestPermission(std::function<void()> done);
    Q_INVOKABLE void openCalendarPrivacySettings();

    // One stored occurrence as an agenda event; nothing when it ends before it starts.
    static std::optional<CalendarEventItem> item(const StoredEvent& event);
    // The label of an upcoming row: "ALL DAY" or the start time, in zone.
    static QString startLabel(const CalendarEventItem& event, const QTimeZone& zone);
    // The card's rules by size: two-row sizes list five upcoming events,
    // one-row sizes one beside an event in progress and two without.
    Q_INVOKABLE static bool isTwoRowSize(const QString& size);
    Q_INVOKABLE static int visibleEvents(const QString& size, bool hasCurrent);
    // "+3 more events" for the upcoming events not listed; empty when all are.
    Q_INVOKABLE static QString moreEventsText(int visible, int upcoming);
    // "Mon, Jan 6": the header's date, in zone.
    static QString dateLabel(const QDateTime& now, const QTimeZone& zone);

signals:
    void accessChanged();
    void agendaChanged();
    void isRefreshingChanged();
    void runningChanged();
    // A reading finished and was applied (tests wait for it).
    void loaded();

private:
    void observeChanges();
    void fetch(std::function<void()> after = {});
    void fetchAfterReset(bool resetOnGrant, std::function<void()> after);
    void attempt(int number, std::function<void()> done);
    void publish(const CalendarDockAccess& access);
    void publishAgenda(const CalendarAgenda& agenda);
    void setRefreshing(bool refreshing);
    static CalendarDockAccess mapped(EventStore::Access access);

    EventStore& m_store;
    Clock& m_clock;
    SystemEvents& m_system;
    DateEvents& m_dates;
    CalendarDockAccess m_access;
    CalendarAgenda m_agenda;
    // What the agenda was last published with.
    QString m_shownDay;
    QTimeZone m_shownZone;
    bool m_isRefreshing = false;
    std::optional<QDateTime> m_lastUpdated;
    bool m_running = false;
    std::unique_ptr<ClockTimer> m_loop;
    int m_generation = 0;
};
