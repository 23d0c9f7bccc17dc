#include "FrameClock.h"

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
    static FrameClock frameClock(clock);
    return frameClock;
}

void FrameClock::subscribe(QObject* subscriber)
{
    if (!subscriber || m_subscribers.contains(subscriber))
        return;
    m_subscribers.insert(subscriber);
    connect(subscriber, &QObject::destroyed, this, [this, subscriber] { unsubscribe(subscriber); });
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

double FrameClock::now() const
{
    return m_clock.nowSinceReferenceDate();
}

void FrameClock::updateRunning()
{
    if (m_subscribers.isEmpty())
        m_timer->stop();
    else if (!m_timer->isActive())
        m_timer->start(intervalMs);
}
