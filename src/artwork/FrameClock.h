#pragma once

#include "Clock.h"

#include <QObject>
#include <QSet>

#include <memory>

// The one clock that paces every animated artwork: it ticks at most 30 times
// a second, and only while at least one subscriber (a visible artwork that
// animates) wants frames. Subscribers unsubscribe themselves when they stop
// animating, are hidden or are destroyed.
class FrameClock : public QObject {
    Q_OBJECT
public:
    // 34 ms rather than 33: a tick every 33.3 ms would already be 30 a second.
    static constexpr int intervalMs = 34;

    explicit FrameClock(Clock& clock, QObject* parent = nullptr);
    ~FrameClock() override;
    // The application's clock, on the system time.
    static FrameClock& shared();

    // Harmless when already (un)subscribed. A destroyed subscriber is dropped
    // by itself.
    void subscribe(QObject* subscriber);
    void unsubscribe(QObject* subscriber);
    int subscriberCount() const { return int(m_subscribers.size()); }
    bool isRunning() const;

    // Seconds since 2001-01-01 UTC.
    double now() const;

signals:
    // time: seconds since 2001-01-01 UTC.
    void tick(double time);

private:
    void updateRunning();

    Clock& m_clock;
    std::unique_ptr<ClockTimer> m_timer;
    QSet<QObject*> m_subscribers;
};
