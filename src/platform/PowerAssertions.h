#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

class LogindInhibitor;

// What an assertion keeps from sleeping while the user is idle.
enum class PowerAssertionKind { Display, System };

// Named power assertions that keep the display or the system from idle sleep
// while this process runs. Taking one is asynchronous: the answer arrives as
// answered(); an assertion already held is answered at once.
class PowerAssertions : public QObject {
    Q_OBJECT
public:
    using Kind = PowerAssertionKind;
    using QObject::QObject;

    virtual void take(Kind kind, const QString& name) = 0;
    // Lets go at once; a take still under way is dropped and never answered.
    virtual void release(Kind kind) = 0;
    virtual bool isHeld(Kind kind) const = 0;

signals:
    void answered(PowerAssertionKind kind, bool granted);
};

// The display through org.freedesktop.ScreenSaver.Inhibit on the session bus
// (the screen saver drops the cookie when this client leaves the bus), the
// system through a logind "idle" block inhibitor on the system bus (a file
// descriptor that closes with the process).
class LinuxPowerAssertions : public PowerAssertions {
    Q_OBJECT
public:
    explicit LinuxPowerAssertions(QDBusConnection sessionBus = QDBusConnection::sessionBus(),
                                  QDBusConnection systemBus = QDBusConnection::systemBus(),
                                  QObject* parent = nullptr);
    ~LinuxPowerAssertions() override;

    void take(Kind kind, const QString& name) override;
    void release(Kind kind) override;
    bool isHeld(Kind kind) const override;

private:
    void takeDisplay(const QString& name);
    void releaseDisplay();
    void unInhibit(uint cookie);

    QDBusConnection m_session;
    QDBusConnection m_system;
    std::optional<uint> m_displayCookie;
    bool m_displayRequested = false;
    quint64 m_displayGeneration = 0;
    LogindInhibitor* m_systemIdle = nullptr;
};

class MemoryPowerAssertions : public PowerAssertions {
    Q_OBJECT
public:
    using PowerAssertions::PowerAssertions;

    void take(Kind kind, const QString& name) override;
    void release(Kind kind) override;
    bool isHeld(Kind kind) const override { return holder(kind).has_value(); }

    // The name an assertion is held under.
    std::optional<QString> holder(Kind kind) const { return kind == Kind::Display ? m_display : m_system; }
    // Refused kinds answer false to every take.
    void setRefusing(Kind kind, bool refusing);
    int created(Kind kind) const { return kind == Kind::Display ? m_displayCreated : m_systemCreated; }

private:
    std::optional<QString> m_display;
    std::optional<QString> m_system;
    bool m_refuseDisplay = false;
    bool m_refuseSystem = false;
    int m_displayCreated = 0;
    int m_systemCreated = 0;
};
