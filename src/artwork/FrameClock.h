#pragma once

#include "Clock.h"

#include <QObject>
#include <QHash>

#include <memory>

// The one clock that paces every animated artwork: it ticks at most 30 times
// a second, and only while at least one subscriber (a visible artwork that
// animates) wants frames, as often as the subscriber wanting them most often
// asks. Subscribers unsubscribe themselves when they stop animating, are
// hidden or are destroyed.
class FrameClock : public QObject {
    Q_OBJECT
public:
    // 34 ms rather than 33: a tick every 33.3 ms would already be 30 a second.
    static constexpr int intervalMs = 34;

    explicit FrameClock(Clock& clock, QObject* parent = nullptr);
    ~FrameClock() override;
    // The application's clock, on the system time.
    static FrameClock& shared();

    // Harmless when already (un)subscribed; subscribing again changes the
    // interval asked for. A destroyed subscriber is dropped by itself.
    // interval: how often the subscriber wants a frame, in ms; anything
    // shorter than intervalMs counts as intervalMs.
    void subscribe(QObject* subscriber, int interval = intervalMs);
    void unsubscribe(QObject* subscriber);
    int subscriberCount() const { return int(m_subscribers.size()); }
    bool isRunning() const;
    // The time between ticks while running.
    int interval() const;

    // Seconds since 2001-01-01 UTC.
    double now() const;

signals:
    // time: seconds since 2001-01-01 UTC.
    void tick(double time);

private:
    void updateRunning();

    Clock& m_clock;
    std::unique_ptr<ClockTimer> m_timer;
    QHash<QObject*, int> m_subscribers;  // with the interval each asks for
};
