#pragma once

#include <QDBusConnection>
#include <QObject>

#include <memory>

class LogindInhibitor;
class QSocketNotifier;

// Session events the application follows: the machine going to sleep and
// waking, and the application becoming the active one.
class SystemEvents : public QObject {
    Q_OBJECT
public:
    explicit SystemEvents(QObject* parent = nullptr) : QObject(parent) {}
    ~SystemEvents() override = default;

    // The work that must finish before the machine sleeps (after willSleep)
    // is done; sleep may go ahead.
    virtual void sleepWorkDone() {}

signals:
    void willSleep();
    void didWake();
    void didBecomeActive();
};

// SIGTERM, SIGINT and SIGHUP (a logout, a service stop, Ctrl-C) become an
// orderly QCoreApplication::quit(), so the quit clean-up runs and the next
// start does not mistake a logout for a crash. One instance per process: it
// owns the three handlers while it lives. After the first request the default
// handlers return, so a second signal still ends a shutdown that hangs.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    bool isInstalled() const { return m_notifier != nullptr; }

signals:
    void terminationRequested(int signalNumber);

private:
    void handleReadable();

    int m_fds[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
};

// logind's PrepareForSleep on the system bus for sleep and wake, and the
// application state of QGuiApplication for activation. The bus is a parameter
// so tests can hand in a private one. Only signals sent by the owner of the
// logind name count.
//
// While it runs it holds a logind "delay" inhibitor for sleep, so the work
// done on willSleep (panels ordered out, audio stopped) finishes before the
// machine sleeps; sleepWorkDone() lets the sleep go on, and the inhibitor is
// taken again after wake. Asking for it never waits on the bus.
class LinuxSystemEvents : public SystemEvents {
    Q_OBJECT
public:
    explicit LinuxSystemEvents(QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);
    ~LinuxSystemEvents() override;

    // Whether sleep and wake can be heard at all (no system bus: never).
    bool watchesSleep() const { return m_watchesSleep; }
    // Whether the sleep delay is held right now.
    bool holdsSleepDelay() const;
    void sleepWorkDone() override;

private slots:
    void prepareForSleep(bool start);

private:
    QDBusConnection m_bus;
    bool m_watchesSleep = false;
    LogindInhibitor* m_sleepDelay = nullptr;
};

class MemorySystemEvents : public SystemEvents {
    Q_OBJECT
public:
    using SystemEvents::SystemEvents;
    void sleep() { emit willSleep(); }
    void wake() { emit didWake(); }
    void activate() { emit didBecomeActive(); }
    void sleepWorkDone() override { ++m_sleepWorkDone; }
    int sleepWorkDoneCount() const { return m_sleepWorkDone; }

private:
    int m_sleepWorkDone = 0;
};
