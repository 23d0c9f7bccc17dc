/*
 * Converts dates to and from seconds counted from a fixed UTC instant, and supplies timers on real
 * or hand-moved time. The real side leaves the waiting to Qt's event loop. On the manual side,
 * timers list themselves with their clock and single shots wait in a queue; advance() runs what
 * falls due from both, with one shared order counter to break ties. Timers belong to whoever asked
 * for them, so a manual timer and its clock each cope with the other going first.
 */
#include "Clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

QDateTime Clock::referenceDate()
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
}

double Clock::secondsSinceReferenceDate(const QDateTime& t)
{
    return double(referenceDate().msecsTo(t)) / 1000.0;
}

QDateTime Clock::fromSecondsSinceReferenceDate(double seconds)
{
    // NaN and the infinities have no meaningful rounded value, so they become the reference date.
    if (!std::isfinite(seconds))
        return referenceDate();
    // Rounded, not cut: 1.005 * 1000 lands just below 1005 in binary and would lose a millisecond.
    return referenceDate().addMSecs(qint64(std::llround(seconds * 1000.0)));
}

namespace {
class QtClockTimer : public ClockTimer {
public:
    QtClockTimer() { QObject::connect(&m_timer, &QTimer::timeout, [this] { fire(); }); }
    void start(int intervalMs) override { m_timer.start(intervalMs); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    int interval() const override { return m_timer.interval(); }
    void setSingleShot(bool s) override { m_timer.setSingleShot(s); }

private:
    QTimer m_timer;
};
} // namespace

std::unique_ptr<ClockTimer> SystemClock::createTimer()
{
    return std::make_unique<QtClockTimer>();
}

void SystemClock::singleShot(int ms, QObject* context, std::function<void()> fn)
{
    // Qt drops the call when the context dies first; without a context nothing cancels it.
    if (context)
        QTimer::singleShot(ms, context, std::move(fn));
    else
        QTimer::singleShot(ms, std::move(fn));
}

// ManualClock

class ManualClock::Timer : public ClockTimer {
public:
    explicit Timer(ManualClock* clock) : m_clock(clock) { m_clock->m_timers.push_back(this); }
    ~Timer() override
    {
        if (m_clock)
            std::erase(m_clock->m_timers, this);
    }
    void start(int intervalMs) override
    {
        m_interval = std::max(intervalMs, 0);
        m_active = true;
        m_due = (m_clock ? m_clock->m_elapsedMs : 0) + m_interval;
        // A restart takes a new number, so the timer queues behind events already due at the same
        // millisecond.
        m_order = m_clock ? ++m_clock->m_order : 0;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    int interval() const override { return m_interval; }
    void setSingleShot(bool s) override { m_singleShot = s; }

    // State changes before the callback runs, so a callback that stops or restarts the timer has
    // the last word. A repeating timer counts from its previous due time: with 100 ms, an advance
    // by 350 fires it at 100, 200 and 300 and leaves it due at 400.
    void trigger()
    {
        if (m_singleShot) {
            m_active = false;
        } else {
            // A zero interval would fire forever within one advance.
            m_due += std::max(m_interval, 1);
            m_order = ++m_clock->m_order;
        }
        fire();
    }

    ManualClock* m_clock;
    bool m_active = false;
    bool m_singleShot = false;
    int m_interval = 0;
    qint64 m_due = 0;
    quint64 m_order = 0;
};

ManualClock::ManualClock(QDateTime start) : m_start(std::move(start)) {}

ManualClock::~ManualClock()
{
    for (Timer* t : m_timers)
        t->m_clock = nullptr;
}

std::unique_ptr<ClockTimer> ManualClock::createTimer()
{
    return std::make_unique<Timer>(this);
}

void ManualClock::singleShot(int ms, QObject* context, std::function<void()> fn)
{
    // The flag tells a shot made without a context from one whose context has died, as both leave
    // the pointer null.
    m_shots.push_back(Shot{m_elapsedMs + std::max(ms, 0), ++m_order, QPointer<QObject>(context), context != nullptr, std::move(fn)});
}

int ManualClock::activeTimerCount() const
{
    return int(std::count_if(m_timers.begin(), m_timers.end(), [](Timer* t) { return t->m_active; })) + int(m_shots.size());
}

void ManualClock::advance(qint64 ms)
{
    const qint64 target = m_elapsedMs + std::max<qint64>(ms, 0);
    for (;;) {
        // The earliest due event among timers and single shots, ties by start order.
        Timer* nextTimer = nullptr;
        qint64 due = std::numeric_limits<qint64>::max();
        quint64 order = std::numeric_limits<quint64>::max();
        for (Timer* t : m_timers) {
            if (t->m_active && (t->m_due < due || (t->m_due == due && t->m_order < order))) {
                nextTimer = t;
                due = t->m_due;
                order = t->m_order;
            }
        }
        int shotIndex = -1;
        for (int i = 0; i < int(m_shots.size()); ++i) {
            const Shot& s = m_shots[size_t(i)];
            if (s.due < due || (s.due == due && s.order < order)) {
                shotIndex = i;
                nextTimer = nullptr;
                due = s.due;
                order = s.order;
            }
        }
        // An event due exactly at the target still runs, so advance(0) fires zero-delay shots.
        if (due > target || (!nextTimer && shotIndex < 0))
            break;
        m_elapsedMs = std::max(m_elapsedMs, due);
        if (shotIndex >= 0) {
            // Taken out of the vector before it runs, since fn may queue another shot and move the
            // storage.
            Shot shot = std::move(m_shots[size_t(shotIndex)]);
            m_shots.erase(m_shots.begin() + shotIndex);
            if (!shot.hasContext || shot.context)
                shot.fn();
        } else {
            nextTimer->trigger();
        }
    }
    m_elapsedMs = target;
}
