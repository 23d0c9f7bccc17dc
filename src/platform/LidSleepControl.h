#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

class LogindInhibitor;

// Keeps the computer awake with its lid closed while this process holds it.
// Switching on is asynchronous and answered by switched(); switching off is
// immediate and also answered, so callers handle both the same way.
class LidSleepControl : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether the mode can be asked for at all on this machine.
    virtual bool featureAvailable() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    // This process holds the mode right now and must let go of it.
    virtual bool ownsActiveHold() const = 0;

signals:
    // failure is empty on success, else a sentence saying why.
    void switched(bool enabled, const QString& failure);
};

// A logind block inhibitor on "handle-lid-switch:sleep": logind neither acts
// on the lid nor suspends while it is held. It needs no root and no rule
// file, and it dies with the process, so a crash cannot leave the computer
// unable to sleep.
class LinuxLidSleepControl : public LidSleepControl {
    Q_OBJECT
public:
    explicit LinuxLidSleepControl(QDBusConnection systemBus = QDBusConnection::systemBus(), QObject* parent = nullptr);

    bool featureAvailable() const override { return m_available; }
    void setEnabled(bool enabled) override;
    bool ownsActiveHold() const override;

    static inline const QString what = QStringLiteral("handle-lid-switch:sleep");
    static inline const QString who = QStringLiteral("Zorvane");
    static inline const QString why = QStringLiteral("Lid-closed agent mode keeps a running agent awake");

private:
    bool m_available;
    LogindInhibitor* m_inhibitor;
};

class MemoryLidSleepControl : public LidSleepControl {
    Q_OBJECT
public:
    explicit MemoryLidSleepControl(bool available = true, QObject* parent = nullptr)
        : LidSleepControl(parent), m_available(available)
    {
    }

    bool featureAvailable() const override { return m_available; }
    // Answers at once, or only on answerPending() when deferring.
    void setEnabled(bool enabled) override;
    bool ownsActiveHold() const override { return m_held; }

    // A non-empty failure refuses every switch with it.
    void setFailure(const QString& failure) { m_failure = failure; }
    void setDeferring(bool deferring) { m_deferring = deferring; }
    void answerPending();
    int requests() const { return m_requests; }

private:
    void answer(bool enabled);

    bool m_available;
    bool m_held = false;
    bool m_deferring = false;
    std::optional<bool> m_pending;
    QString m_failure;
    int m_requests = 0;
};
