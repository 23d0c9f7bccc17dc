#pragma once

#include "SharedInstance.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The computer's battery as the dock's battery card needs it.
struct DockBatteryReading {
    int percentage = 0; // 0...100
    bool charging = false;
    friend bool operator==(const DockBatteryReading&, const DockBatteryReading&) = default;
};

// Where the dock's battery card reads the battery. The charging model of the
// widgets, a later part of the application, stands behind it; main() installs
// that as the shared source.
class DockBatterySource : public QObject, public SharedInstance<DockBatterySource> {
    Q_OBJECT
public:
    using QObject::QObject;

    // None without an internal battery or before the first reading.
    virtual std::optional<DockBatteryReading> reading() const = 0;
    // A reading found that this computer has no battery.
    virtual bool batteryAbsent() const { return false; }
    // Asked every time a card comes on screen; readings keep coming after.
    virtual void start() = 0;

    static DockBatterySource* shared() { return sharedIfSet(); }

signals:
    void readingChanged();
};

namespace DockBattery {
struct Labels {
    QString percentText;  // "72%", or "—" without a reading
    QString symbol;       // "bolt.fill" while charging, else "battery.100percent"
    bool limeSymbol = false; // else white at 0.6
    QString caption;      // "Charging", "Battery level" or "No battery"
    int barValue = 0;     // out of 100
    bool showsBar = true; // an empty bar would read as a flat battery
    friend bool operator==(const Labels&, const Labels&) = default;
};

Labels labels(const std::optional<DockBatteryReading>& reading, bool batteryAbsent = false);
} // namespace DockBattery

// The battery card's body over the shared battery source.
class DockBatteryModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(QString percentText READ percentText NOTIFY changed)
    Q_PROPERTY(QString symbol READ symbol NOTIFY changed)
    Q_PROPERTY(bool limeSymbol READ limeSymbol NOTIFY changed)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(int barValue READ barValue NOTIFY changed)
    Q_PROPERTY(bool showsBar READ showsBar NOTIFY changed)
public:
    // Over the shared source; without one the card shows no reading.
    explicit DockBatteryModel(QObject* parent = nullptr);
    DockBatteryModel(DockBatterySource* source, QObject* parent);

    bool shown() const { return m_shown; }
    // Each showing starts the source.
    void setShown(bool shown);
    DockBattery::Labels labels() const;
    QString percentText() const { return labels().percentText; }
    QString symbol() const { return labels().symbol; }
    bool limeSymbol() const { return labels().limeSymbol; }
    QString caption() const { return labels().caption; }
    int barValue() const { return labels().barValue; }
    bool showsBar() const { return labels().showsBar; }

signals:
    void shownChanged();
    void changed();

private:
    QPointer<DockBatterySource> m_source;
    bool m_shown = false;
};
