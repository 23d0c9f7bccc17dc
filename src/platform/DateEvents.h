#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QTimeZone>

#include <memory>

class Clock;
class ClockTimer;

// The calendar day and the time zone the user lives in, and word when either
// changes, so day-bound counts move at local midnight.
class DateEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DateEvents() override = default;
    virtual QTimeZone zone() const = 0;

signals:
    void dayChanged();
    void timeZoneChanged();
};

// A timer to the next local midnight, and timedated's Timezone property on
// the system bus for zone changes.
class LinuxDateEvents : public DateEvents {
    Q_OBJECT
public:
    explicit LinuxDateEvents(Clock& clock, QDBusConnection bus = QDBusConnection::systemBus(),
                             QObject* parent = nullptr);
    ~LinuxDateEvents() override;
    QTimeZone zone() const override { return m_zone; }
    // Milliseconds from now to the next midnight in zone, at least one.
    static qint64 msToMidnight(const QDateTime& now, const QTimeZone& zone);

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void armMidnight();

    Clock& m_clock;
    QTimeZone m_zone;
    std::unique_ptr<ClockTimer> m_midnight;
};

class MemoryDateEvents : public DateEvents {
    Q_OBJECT
public:
    explicit MemoryDateEvents(QTimeZone zone, QObject* parent = nullptr) : DateEvents(parent), m_zone(std::move(zone)) {}
    QTimeZone zone() const override { return m_zone; }
    void passMidnight() { emit dayChanged(); }

private:
    QTimeZone m_zone;
};
