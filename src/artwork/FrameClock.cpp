/*
 * Runs one repeating timer whose callback emits tick() with the clock's current time. Subscribing
 * and unsubscribing edit the table of wanted intervals, then updateRunning() stops, starts or
 * retimes the timer to match.
 */
#include "FrameClock.h"

#include <algorithm>

FrameClock::FrameClock(Clock& clock, QObject* parent)
    : QObject(parent), m_clock(clock), m_timer(clock.createTimer())
{
    m_timer->setSingleShot(false);
    m_timer->setCallback([this] { emit tick(now()); });
}

FrameClock::~FrameClock() = default;

FrameClock& FrameClock::shared()
{
    static SystemClock clock;
    // The frame clock keeps a reference to the system clock, which is constructed first and so
    // destroyed last.
    static FrameClock frameClock(clock);
    return frameClock;
}

void FrameClock::subscribe(QObject* subscriber, int interval)
{
    if (!subscriber)
        return;
    interval = std::max(interval, int(intervalMs));
    const auto known = m_subscribers.find(subscriber);
    if (known != m_subscribers.end()) {
        if (*known == interval)
            return;
        *known = interval;
    } else {
        m_subscribers.insert(subscriber, interval);
        // Connected only on the first subscription, so later interval changes do not stack up
        // handlers.
        connect(subscriber, &QObject::destroyed, this, [this, subscriber] { unsubscribe(subscriber); });
    }
    updateRunning();
}

void FrameClock::unsubscribe(QObject* subscriber)
{
    if (!m_subscribers.remove(subscriber))
        return;
    disconnect(subscriber, &QObject::destroyed, this, nullptr);
    updateRunning();
}

bool FrameClock::isRunning() const
{
    return m_timer->isActive();
}

int FrameClock::interval() const
{
    // 0 means no interval seen yet, as stored ones are at least intervalMs; 50 and 100 give 50.
    int shortest = 0;
    for (int wanted : m_subscribers)
        shortest = shortest == 0 ? wanted : std::min(shortest, wanted);
    return shortest == 0 ? int(intervalMs) : shortest;
}

double FrameClock::now() const
{
    return m_clock.nowSinceReferenceDate();
}

void FrameClock::updateRunning()
{
    // A running timer is left alone when the shortest interval is unchanged, so a new subscriber
    // does not disturb its rhythm.
    if (m_subscribers.isEmpty())
        m_timer->stop();
    else if (!m_timer->isActive() || m_timer->interval() != interval())
        m_timer->start(interval());
}
