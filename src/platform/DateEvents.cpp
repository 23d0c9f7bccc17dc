/*
 * Watches for local midnight with a single-shot timer and for zone changes through timedated's
 * property signal. Both paths re-arm the timer before they emit, so listeners find the next wait
 * already running. Without a bus connection the midnight timer works alone, with the zone read at
 * construction.
 */
#include "DateEvents.h"

#include "Clock.h"

#include <QDBusConnection>
#include <QVariantMap>

#include <ctime>

LinuxDateEvents::LinuxDateEvents(Clock& clock, QDBusConnection bus, QObject* parent)
    : DateEvents(parent), m_clock(clock), m_zone(QTimeZone::systemTimeZone())
{
    m_midnight = m_clock.createTimer();
    m_midnight->setSingleShot(true);
    m_midnight->setCallback([this] {
        armMidnight();
        emit dayChanged();
    });
    armMidnight();
    if (bus.isConnected()) {
        bus.connect(QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("/org/freedesktop/timedate1"),
                    QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"), this,
                    SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    }
}

LinuxDateEvents::~LinuxDateEvents() = default;

qint64 LinuxDateEvents::msToMidnight(const QDateTime& now, const QTimeZone& zone)
{
    const QDateTime local = now.toTimeZone(zone);
    const QDateTime next = local.date().addDays(1).startOfDay(zone);
    // At 23:59:30 local time this gives 30000; the floor of one keeps the wait from being zero or
    // negative.
    return std::max<qint64>(1, now.msecsTo(next));
}

void LinuxDateEvents::armMidnight()
{
    // A long wait drifts with sleep; wake and activation refresh anyway.
    m_midnight->start(int(std::min<qint64>(msToMidnight(m_clock.now(), m_zone), 24LL * 3600 * 1000)));
}

void LinuxDateEvents::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                        const QStringList& invalidated)
{
    if (interface != QLatin1String("org.freedesktop.timedate1"))
        return;
    // The sender may give the new value or merely name the property as stale. Either will do, as
    // the zone is read afresh below.
    if (!changed.contains(QStringLiteral("Timezone")) && !invalidated.contains(QStringLiteral("Timezone")))
        return;
    // The C library caches the zone; local-time conversions must see the new one.
    ::tzset();
    m_zone = QTimeZone::systemTimeZone();
    armMidnight();
    emit timeZoneChanged();
}
