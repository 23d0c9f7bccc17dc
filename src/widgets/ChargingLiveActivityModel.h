#pragma once

#include "BatteryReading.h"
#include "Clock.h"
#include "SerialQueue.h"
#include "SharedInstance.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class Defaults;
class PowerSource;
class PowerSupplyEvents;
class SystemSettings;

// The battery reading for the whole application, and whether the battery rim
// is added to a display's design by itself. Readings run on a worker thread;
// once started, monitoring never stops.
class ChargingLiveActivityModel : public QObject, public SharedInstance<ChargingLiveActivityModel> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The charging model is made by the application.")
    Q_PROPERTY(bool batteryAbsent READ batteryAbsent NOTIFY batteryAbsentChanged)
    Q_PROPERTY(QString state READ stateName NOTIFY snapshotChanged)
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(bool showEstimate READ showEstimate WRITE setShowEstimate NOTIFY showEstimateChanged)
    Q_PROPERTY(bool showWhenPluggedIn READ showWhenPluggedIn WRITE setShowWhenPluggedIn NOTIFY showWhenPluggedInChanged)
    Q_PROPERTY(QString settingsCaption READ settingsCaption NOTIFY isEnabledChanged)
public:
    // Called on the worker thread with the reading time and the power-saving flag.
    using Reader = std::function<std::optional<BatterySnapshot>(const QDateTime& now, bool lowPowerMode)>;

    static constexpr int transitionDurationMs = 4000;
    static constexpr int fallbackIntervalMs = 30000;
    static constexpr int lowPowerFallbackIntervalMs = 60000;

    // settings and events may be null: no power-saving flag, no change events.
    ChargingLiveActivityModel(Defaults& defaults, Clock& clock, Reader reader, SystemSettings* settings,
                              PowerSupplyEvents* events, bool startMonitoring, QObject* parent = nullptr);
    ~ChargingLiveActivityModel() override;

    static Reader powerSourceReader(const PowerSource& source);
    static ChargingLiveActivityModel* shared() { return sharedIfSet(); }

    const std::optional<BatterySnapshot>& snapshot() const { return m_snapshot; }
    const std::optional<ChargingTransition>& transition() const { return m_transition; }
    // The last reading found no battery; false before the first reading.
    bool batteryAbsent() const { return m_batteryAbsent; }
    int percentage() const { return m_snapshot ? m_snapshot->percentage : 0; }
    QString stateName() const;
    bool isEnabled() const { return m_isEnabled; }
    bool showEstimate() const { return m_showEstimate; }
    bool showWhenPluggedIn() const { return m_showWhenPluggedIn; }
    bool isMonitoring() const { return m_isMonitoring; }
    // The fallback timer's interval; 0 before monitoring starts.
    int fallbackInterval() const;
    QString settingsCaption() const;

    Q_INVOKABLE void start();
    // Reads once; the result is attributed to `at`.
    void refresh(const QDateTime& at);
    Q_INVOKABLE void setEnabled(bool enabled);
    void setShowEstimate(bool on);
    void setShowWhenPluggedIn(bool on);

    // The transition window runs on the monotonic clock, so a change of the
    // wall clock neither stretches nor cuts it.
    bool rimIsVisible(const QDateTime& at) const;

signals:
    void snapshotChanged();
    void batteryAbsentChanged();
    void transitionChanged();
    void isEnabledChanged();
    void showEstimateChanged();
    void showWhenPluggedInChanged();
    // A reading was applied (also when it equals the last one).
    void refreshed();

private:
    void apply(const std::optional<BatterySnapshot>& reading, const QDateTime& at);
    void present(ChargingTransitionKind kind, const QDateTime& at);
    void clearTransition();
    void configureFallbackTimer();

    Defaults& m_defaults;
    Clock& m_clock;
    Reader m_reader;
    SystemSettings* m_settings;
    PowerSupplyEvents* m_events;
    std::optional<BatterySnapshot> m_snapshot;
    bool m_batteryAbsent = false;
    std::optional<ChargingTransition> m_transition;
    qint64 m_transitionMonotonicMs = 0;
    quint64 m_transitionGeneration = 0;
    bool m_isEnabled = true;
    bool m_showEstimate = true;
    bool m_showWhenPluggedIn = true;
    bool m_isMonitoring = false;
    bool m_triggersInstalled = false;
    std::unique_ptr<ClockTimer> m_fallbackTimer;
    // Declared last: it is stopped first, before the members its jobs reach.
    SerialQueue m_queue{QStringLiteral("charging reader")};
};
