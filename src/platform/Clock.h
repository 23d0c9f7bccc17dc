#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

// A timer from a Clock. Real clocks back it with QTimer; the manual clock fires
// it only when a test advances time, so tests never sleep.
class ClockTimer {
public:
    virtual ~ClockTimer() = default;
    virtual void start(int intervalMs) = 0; // (re)starts from now
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual int interval() const = 0;
    virtual void setSingleShot(bool singleShot) = 0;
    void setCallback(std::function<void()> callback) { m_callback = std::move(callback); }

protected:
    void fire()
    {
        if (m_callback)
            m_callback();
    }

private:
    std::function<void()> m_callback;
};

class Clock {
public:
    virtual ~Clock() = default;

    virtual QDateTime now() const = 0;       // wall time
    virtual qint64 monotonicMs() const = 0;  // never goes back; for intervals
    virtual std::unique_ptr<ClockTimer> createTimer() = 0;
    // Runs fn once after ms unless context has been destroyed by then.
    virtual void singleShot(int ms, QObject* context, std::function<void()> fn) = 0;

    // Stored dates count seconds from 2001-01-01 00:00:00 UTC.
    static QDateTime referenceDate();
    static double secondsSinceReferenceDate(const QDateTime& t);
    static QDateTime fromSecondsSinceReferenceDate(double seconds);
    double nowSinceReferenceDate() const { return secondsSinceReferenceDate(now()); }
};

class SystemClock : public Clock {
public:
    SystemClock() { m_elapsed.start(); }
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    qint64 monotonicMs() const override { return m_elapsed.elapsed(); }
    std::unique_ptr<ClockTimer> createTimer() override;
    void singleShot(int ms, QObject* context, std::function<void()> fn) override;

private:
    QElapsedTimer m_elapsed;
};

// Time stands still until advance() moves it; due timers fire in order.
class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC));
    ~ManualClock() override;

    QDateTime now() const override { return m_start.addMSecs(m_elapsedMs); }
    qint64 monotonicMs() const override { return m_elapsedMs; }
    std::unique_ptr<ClockTimer> createTimer() override;
    void singleShot(int ms, QObject* context, std::function<void()> fn) override;

    void advance(qint64 ms);
    // Moves the wall clock alone, as a user changing the time would.
    void setWallTime(const QDateTime& t) { m_start = t.addMSecs(-m_elapsedMs); }
    int activeTimerCount() const;

private:
    class Timer;
    struct Shot {
        qint64 due;
        quint64 order;
        QPointer<QObject> context;
        bool hasContext;
        std::function<void()> fn;
    };
    friend class Timer;

    QDateTime m_start;
    qint64 m_elapsedMs = 0;
    quint64 m_order = 0;
    std::vector<Timer*> m_timers;
    std::vector<Shot> m_shots;
};
