/*
 * Keeps the latest battery reading, opens a timed window when charging changes, and decides
 * whether the battery rim shows. start() takes a reading, connects the change events and arms a
 * fallback timer; all of these lead to refresh(), which reads through the queue and hands the
 * result to apply(). apply() stores the snapshot, opens the window through present() and adjusts
 * the timer to the power mode. A generation counter ties each delayed window end to its own
 * window.
 */
#include "ChargingLiveActivityModel.h"

#include "Defaults.h"
#include "PowerSource.h"
#include "SystemSettings.h"

namespace {
const QString kEnabledKey = QStringLiteral("charging.liveActivity.enabled");
const QString kShowEstimateKey = QStringLiteral("charging.liveActivity.showEstimate");
const QString kShowWhenPluggedInKey = QStringLiteral("charging.liveActivity.showWhenPluggedIn");

} // namespace

ChargingLiveActivityModel::ChargingLiveActivityModel(Defaults& defaults, Clock& clock, Reader reader,
                                                     SystemSettings* settings, PowerSupplyEvents* events,
                                                     bool startMonitoring, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_clock(clock), m_reader(std::move(reader)), m_settings(settings),
      m_events(events)
{
    // A setting that was never stored counts as on.
    m_isEnabled = m_defaults.boolValue(kEnabledKey).value_or(true);
    m_showEstimate = m_defaults.boolValue(kShowEstimateKey).value_or(true);
    m_showWhenPluggedIn = m_defaults.boolValue(kShowWhenPluggedInKey).value_or(true);
    if (startMonitoring)
        start();
}

ChargingLiveActivityModel::~ChargingLiveActivityModel()
{
    leaveShared();
}

ChargingLiveActivityModel::Reader ChargingLiveActivityModel::powerSourceReader(const PowerSource& source)
{
    // The source is captured by reference, so it must outlive the returned reader and its copies.
    return [&source](const QDateTime& now, bool lowPowerMode) {
        return BatteryReader::read(source.supplies(), now, lowPowerMode);
    };
}

QString ChargingLiveActivityModel::stateName() const
{
    return batteryChargeStateName(m_snapshot ? m_snapshot->state : BatteryChargeState::Unknown);
}

int ChargingLiveActivityModel::fallbackInterval() const
{
    return m_fallbackTimer && m_fallbackTimer->isActive() ? m_fallbackTimer->interval() : 0;
}

QString ChargingLiveActivityModel::settingsCaption() const
{
    return m_isEnabled ? QStringLiteral("Uses your Battery Rim style around the notch, with its original charging "
                                        "animation. No extra bar or panel.")
                       : QStringLiteral("Charging animation is off. Battery information stays available here.");
}

void ChargingLiveActivityModel::start()
{
    m_isMonitoring = true;
    refresh(m_clock.now());
    // A second start() reads again but must not connect again: Qt cannot detect duplicate
    // connections to lambdas, and each event would then cause two readings.
    if (!m_triggersInstalled) {
        m_triggersInstalled = true;
        if (m_events)
            connect(m_events, &PowerSupplyEvents::changed, this, [this] { refresh(m_clock.now()); });
        if (m_settings)
            connect(m_settings, &SystemSettings::powerStateChanged, this, [this] { refresh(m_clock.now()); });
    }
    configureFallbackTimer();
}

void ChargingLiveActivityModel::refresh(const QDateTime& at)
{
    const bool lowPower = m_settings && m_settings->lowPowerMode();
    // The job works on copies of the reader, time and flag and does not touch this object. An
    // empty reader gives no reading, which apply() treats as no battery.
    m_queue.run<std::optional<BatterySnapshot>>(
        [reader = m_reader, at, lowPower] { return reader ? reader(at, lowPower) : std::nullopt; }, this,
        [this, at](std::optional<BatterySnapshot> reading) { apply(reading, at); });
}

void ChargingLiveActivityModel::apply(const std::optional<BatterySnapshot>& reading, const QDateTime& at)
{
    if (m_batteryAbsent != !reading) {
        m_batteryAbsent = !reading;
        emit batteryAbsentChanged();
    }
    if (!reading) {
        const bool had = m_snapshot.has_value();
        m_snapshot.reset();
        clearTransition();
        if (had)
            emit snapshotChanged();
        emit refreshed();
        // Leaves a running fallback timer as it is, so polling goes on and a battery that comes
        // back is noticed.
        return;
    }
    // Needs the old snapshot, so it must come before the assignment below. While disabled,
    // snapshots are still stored but open no window.
    const auto kind = m_isEnabled ? BatteryPresentationLogic::transition(m_snapshot, *reading) : std::nullopt;
    m_snapshot = reading;
    // The window opens before anyone hears of the reading, so no listener
    // sees the new state without its transition.
    if (kind)
        present(*kind, at);
    emit snapshotChanged();
    configureFallbackTimer();
    emit refreshed();
}

void ChargingLiveActivityModel::present(ChargingTransitionKind kind, const QDateTime& at)
{
    m_transition = ChargingTransition{kind, at};
    m_transitionMonotonicMs = m_clock.monotonicMs();
    // Window 5 opens at 0 s and window 6 at 3 s: the end due at 4 s carries 5, finds 6 and does
    // nothing, and window 6 closes at 7 s.
    const quint64 generation = ++m_transitionGeneration;
    emit transitionChanged();
    // A newer transition or a clear bumps the generation, which cancels this end.
    m_clock.singleShot(transitionDurationMs, this, [this, generation] {
        if (generation == m_transitionGeneration)
            clearTransition();
    });
}

void ChargingLiveActivityModel::clearTransition()
{
    ++m_transitionGeneration;
    if (!m_transition)
        return;
    m_transition.reset();
    emit transitionChanged();
}

void ChargingLiveActivityModel::configureFallbackTimer()
{
    // setEnabled() also refreshes, and that alone must not begin polling before start().
    if (!m_isMonitoring)
        return;
    const int interval = m_snapshot && m_snapshot->lowPowerMode ? lowPowerFallbackIntervalMs : fallbackIntervalMs;
    // A timer already running at the right interval is not restarted. Otherwise readings caused by
    // events every 20 s would keep pushing the 30 s tick away.
    if (m_fallbackTimer && m_fallbackTimer->isActive() && m_fallbackTimer->interval() == interval)
        return;
    if (!m_fallbackTimer) {
        m_fallbackTimer = m_clock.createTimer();
        m_fallbackTimer->setCallback([this] { refresh(m_clock.now()); });
    }
    m_fallbackTimer->start(interval);
}

void ChargingLiveActivityModel::setEnabled(bool enabled)
{
    if (enabled == m_isEnabled)
        return;
    m_isEnabled = enabled;
    m_defaults.setBool(kEnabledKey, enabled);
    emit isEnabledChanged();
    // Switching either way closes an open window; the reading that follows may open a new one only
    // when enabled.
    clearTransition();
    refresh(m_clock.now());
}

void ChargingLiveActivityModel::setShowEstimate(bool on)
{
    if (on == m_showEstimate)
        return;
    m_showEstimate = on;
    m_defaults.setBool(kShowEstimateKey, on);
    emit showEstimateChanged();
}

void ChargingLiveActivityModel::setShowWhenPluggedIn(bool on)
{
    if (on == m_showWhenPluggedIn)
        return;
    m_showWhenPluggedIn = on;
    m_defaults.setBool(kShowWhenPluggedInKey, on);
    emit showWhenPluggedInChanged();
}

bool ChargingLiveActivityModel::rimIsVisible(const QDateTime& at) const
{
    if (!m_isEnabled)
        return false;
    std::optional<ChargingTransition> transition = m_transition;
    QDateTime measuredAt = at;
    if (transition) {
        // How far `at` lies past the transition, counted on the monotonic
        // clock up to now and by the wall clock from now to `at`.
        const qint64 elapsedMs = m_clock.monotonicMs() - m_transitionMonotonicMs + m_clock.now().msecsTo(at);
        // A window opens at 12:00:00 and 3 s later the wall clock is set to 13:00:03. Asked for
        // now, the elapsed time is 3000 + 0 ms, so the moment measured is 12:00:03.
        measuredAt = transition->occurredAt.addMSecs(elapsedMs);
    }
    return BatteryPresentationLogic::rimIsVisible(m_snapshot, transition, measuredAt, m_showWhenPluggedIn,
                                                  transitionDurationMs / 1000.0);
}
