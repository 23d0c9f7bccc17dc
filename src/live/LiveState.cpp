/*
 * Keeps the changing data behind the live styles and signals when it changes: two countdowns,
 * battery and system figures, the notification ripple, the lamp on each display and short music
 * introductions. A repeating timer drives tick(), which moves the countdowns and drops expired
 * introductions, and then samples just the figures that registered readers ask for. Countdowns are
 * held as end dates and saved to the defaults, so they survive a restart. Effects that end by
 * themselves use single shots, which check on firing that what they started is still current.
 */
#include "LiveState.h"

#include "SystemMetrics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

double secondsBetween(const QDateTime& from, const QDateTime& to)
{
    return double(from.msecsTo(to)) / 1000.0;
}

QDateTime later(const QDateTime& t, double seconds)
{
    return t.addMSecs(qint64(std::llround(seconds * 1000.0)));
}

// Milliseconds for a single shot: not a number or negative is now, and a
// delay beyond what a timer holds waits as long as it can.
int delayMs(double seconds)
{
    if (!(seconds > 0))
        return 0;
    // Capped while still a double, because converting a value too large for int is undefined.
    return int(std::min(seconds * 1000.0, double(std::numeric_limits<int>::max())));
}

// A stored length of a countdown. Anything down to the one-minute minimum is
// kept as stored, so a one-minute countdown comes back as one minute.
double restoredDuration(const std::optional<double>& stored, double fallback)
{
    if (!stored || !std::isfinite(*stored) || *stored <= 0)
        return fallback;
    // A stored 30 comes back as 60 seconds, while zero, negative or non-finite values take the
    // fallback.
    return std::max(*stored, 60.0);
}

double restoredRemaining(const std::optional<double>& stored)
{
    return stored && std::isfinite(*stored) && *stored >= 0 ? *stored : 0.0;
}

constexpr int musicDesigns[] = {57, 58, 59, 63, 64, 65};
} // namespace

LiveState::LiveState(Defaults& defaults, Clock& clock, PowerSource& power, MetricSource& metrics, bool startClock,
                     QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_clock(clock)
    , m_power(power)
    , m_metrics(metrics)
    , m_now(clock.now())
    , m_networkSampleDate(QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC))
{
    // Has to come before tick(), which judges the restored end dates against the present.
    restoreCountdowns();
    // A countdown whose end passed while the application was not running
    // finishes (and is saved) here.
    tick(m_clock.now());
    if (startClock) {
        m_timer = m_clock.createTimer();
        m_timer->setCallback([this] { clockFired(); });
        m_timer->start(clockIntervalMs);
    }
}

LiveState::~LiveState()
{
    leaveShared();
}

void LiveState::restoreCountdowns()
{
    m_focusEnd = m_defaults.dateValue(focusEndKey);
    m_focusDuration = restoredDuration(m_defaults.doubleValue(focusDurationKey), 1500);
    // A paused countdown has no end date, so its remaining time can only come from the stored
    // value.
    m_focusRemaining = restoredRemaining(m_defaults.doubleValue(focusRemainingKey));
    m_taskEnd = m_defaults.dateValue(taskEndKey);
    m_taskDuration = restoredDuration(m_defaults.doubleValue(taskDurationKey), 300);
}

void LiveState::clockFired()
{
    tick(m_clock.now());
    ++m_ticks;
    // The battery is left out of this test because it has its own slower rhythm below;
    // refreshMetrics() ignores its bit.
    if (m_figuresRead & ~BatteryFigure)
        refreshMetrics(m_clock.now(), m_figuresRead);
    if (m_ticks % batteryEveryTicks == 0 && (m_figuresRead & BatteryFigure))
        refreshBattery();
}

// Records which figures one reader shows, as a bit set, with 0 removing the reader. The figures
// sampled are the union over all readers: if one shows memory and another memory and network, the
// second leaving drops only network.
void LiveState::readFigures(const void* reader, int figures)
{
    if (figures)
        m_readers[reader] = figures;
    else
        m_readers.erase(reader);
    int read = 0;
    for (const auto& [_, shown] : m_readers)
        read |= shown;
    const int added = read & ~m_figuresRead;
    const int dropped = m_figuresRead & ~read;
    m_figuresRead = read;
    // Forget the baseline, or the first sample after a pause would average over the whole time
    // nobody was reading.
    if (dropped & ProcessorFigure)
        m_priorCPU.reset();
    if (dropped & NetworkFigure)
        m_priorNetwork.reset();
    // Only once the clock runs: a state without one samples when asked.
    if (!m_timer)
        return;
    // Figures newly asked for are sampled at once instead of waiting for the next tick.
    if (added & ~BatteryFigure)
        refreshMetrics(m_clock.now(), added);
    if (added & BatteryFigure)
        refreshBattery();
}

// Returns true just once per countdown, on the call that reaches the end: clearing the end date
// makes later calls return at the first test. The caller saves on true.
bool LiveState::advance(std::optional<QDateTime>& end, double& remaining, bool& finished, const QDateTime& at)
{
    if (!end)
        return false;
    remaining = std::max(secondsBetween(at, *end), 0.0);
    if (remaining != 0)
        return false;
    end.reset();
    finished = true;
    return true;
}

void LiveState::tick(const QDateTime& at)
{
    m_now = at;
    emit nowChanged();

    const bool expired = std::any_of(m_musicIntros.cbegin(), m_musicIntros.cend(),
                                     [&at](const MusicIntro& intro) { return intro.end <= at; });
    // An introduction is over at its end time exactly, matching isPreviewingMusic(), and the
    // signal is sent only if one was removed.
    if (expired) {
        m_musicIntros.removeIf([&at](const auto& entry) { return entry.value().end <= at; });
        emit musicIntrosChanged();
    }

    if (m_focusEnd) {
        // Nothing is saved while the countdown runs, since the stored end date is enough to work
        // out the rest after a restart.
        if (advance(m_focusEnd, m_focusRemaining, m_focusFinished, at))
            saveFocus();
        emit focusChanged();
    }
    if (m_taskEnd) {
        if (advance(m_taskEnd, m_taskRemaining, m_taskFinished, at))
            saveTask();
        emit taskChanged();
    }
}

void LiveState::refreshBattery()
{
    // Cleared first, so that a failed reading or a machine without a battery leaves no old level
    // behind.
    m_battery.reset();
    m_charging = false;
    if (const auto supplies = m_power.supplies()) {
        for (const PowerSupply& s : *supplies) {
            // The first system battery with usable capacities wins. Requiring a maximum above zero
            // keeps the division sound: 45 of 60 gives 0.75.
            if (!s.isSystemBattery() || !s.currentCapacity || !s.maxCapacity || !(*s.maxCapacity > 0))
                continue;
            m_battery = std::clamp(*s.currentCapacity / *s.maxCapacity, 0.0, 1.0);
            m_charging = s.isCharging.value_or(false);
            break;
        }
    }
    emit batteryChanged();
}

// Focus

void LiveState::startFocus(double minutes)
{
    // Limits the length to 1 to 120 minutes: 200 becomes 7200 seconds, and a NaN fails the
    // comparison and gives 60.
    const double duration = minutes >= 1 ? std::min(minutes, 120.0) * 60.0 : 60.0;
    m_focusDuration = duration;
    m_focusRemaining = duration;
    m_focusFinished = false;
    m_focusEnd = later(m_clock.now(), duration);
    saveFocus();
    emit focusChanged();
}

void LiveState::resumeFocus()
{
    if (!(m_focusRemaining > 0))
        return;
    // The end moves to now plus what was left, while the duration stays, so the progress carries
    // on from where it paused.
    m_focusEnd = later(m_clock.now(), m_focusRemaining);
    m_focusFinished = false;
    saveFocus();
    emit focusChanged();
}

void LiveState::pauseFocus()
{
    // Brings the remaining time up to this moment before the end date is dropped; otherwise the
    // time since the last tick would be given back on resuming. If the end has already passed,
    // this finishes the countdown instead.
    tick(m_clock.now());
    m_focusEnd.reset();
    saveFocus();
    emit focusChanged();
}

void LiveState::resetFocus()
{
    m_focusEnd.reset();
    m_focusRemaining = 0;
    m_focusFinished = false;
    saveFocus();
    emit focusChanged();
}

void LiveState::toggleFocus(double minutes)
{
    // The end date tells running from paused, so it is tested first: running pauses, paused with
    // time left resumes, and anything else starts afresh.
    if (m_focusEnd)
        pauseFocus();
    else if (m_focusRemaining > 0)
        resumeFocus();
    else
        startFocus(minutes);
}

namespace {
void saveCountdown(Defaults& defaults, const QString& endKey, const QString& durationKey, const QString& remainingKey,
                   const std::optional<QDateTime>& end, double duration, double remaining)
{
    // A missing end date is how a restart recognises a countdown that is not running, so an old
    // one must be removed.
    if (end)
        defaults.setDate(endKey, *end);
    else
        defaults.remove(endKey);
    defaults.setDouble(durationKey, duration);
    defaults.setDouble(remainingKey, remaining);
}
} // namespace

void LiveState::saveFocus()
{
    saveCountdown(m_defaults, focusEndKey, focusDurationKey, focusRemainingKey, m_focusEnd, m_focusDuration,
                  m_focusRemaining);
}

void LiveState::saveTask()
{
    saveCountdown(m_defaults, taskEndKey, taskDurationKey, taskRemainingKey, m_taskEnd, m_taskDuration,
                  m_taskRemaining);
}

QDateTime LiveState::currentTime() const
{
    return m_clock.now();
}

QString LiveState::focusLabel() const
{
    // A restored time beyond any countdown still prints as a number.
    constexpr double largest = 1e15;
    // Rounded up, so 00:00 appears only when no time is left: 61.2 seconds reads 01:02. Minutes
    // are not split into hours, and two hours read 120:00.
    const double rounded = std::ceil(m_focusRemaining);
    const qint64 s = rounded > 0 ? qint64(std::min(rounded, largest)) : 0;
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
}

double LiveState::focusProgress() const
{
    // This is the share still left, falling from 1 to 0: 375 of 1500 seconds gives 0.25. A
    // duration under one second is not used as a divisor.
    const double p = m_focusDuration < 1 ? m_focusRemaining : m_focusRemaining / m_focusDuration;
    if (std::isnan(p))
        return 0;
    return std::clamp(p, 0.0, 1.0);
}

// Metrics

void LiveState::append(double value, QList<double>& history, int limit)
{
    // Bad values are stored as 0 rather than skipped, and the oldest entries go once the limit is
    // passed.
    history.append(std::isfinite(value) && value >= 0 ? value : 0.0);
    if (history.size() > limit)
        history.remove(0, history.size() - limit);
}

void LiveState::refreshMetrics(const QDateTime& at, int figures)
{
    if (figures & MemoryFigure)
        m_memoryUsage = m_metrics.memoryUsage();

    if (const auto ticks = figures & ProcessorFigure ? m_metrics.cpuTicks() : std::nullopt) {
        // Usage is the difference between two samples, so the first one only sets the baseline.
        if (m_priorCPU)
            m_cpuUsage = SystemMetrics::cpuUsage(*m_priorCPU, *ticks);
        m_priorCPU = ticks;
    }

    if (const auto bytes = figures & NetworkFigure ? m_metrics.networkBytes() : std::nullopt) {
        if (m_priorNetwork) {
            const double elapsed = secondsBetween(m_priorNetwork->date, at);
            // Counters that went backwards or a clock that did not advance give no rate, and the
            // last one stands. The baseline below is replaced all the same, so the next sample can
            // be measured. A rise of 4000 bytes in 2 seconds gives 2000 per second.
            if (elapsed > 0 && bytes->down >= m_priorNetwork->down && bytes->up >= m_priorNetwork->up) {
                m_networkDown = double(bytes->down - m_priorNetwork->down) / elapsed;
                m_networkUp = double(bytes->up - m_priorNetwork->up) / elapsed;
                m_networkSampleDate = at;
                append(m_networkDown, m_networkDownHistory, historyLimit);
                append(m_networkUp, m_networkUpHistory, historyLimit);
            }
        }
        m_priorNetwork = PriorNetwork{bytes->down, bytes->up, at};
    }
    emit metricsChanged();
}

bool LiveState::networkVisible() const
{
    // One sample at the threshold in either direction is enough, so the network stays visible
    // until that sample leaves the history.
    double largest = 0;
    for (double v : m_networkDownHistory)
        largest = std::max(largest, v);
    for (double v : m_networkUpHistory)
        largest = std::max(largest, v);
    return largest >= networkVisibleRate;
}

// Event ripple

void LiveState::triggerNotificationRipple(const QDateTime& at)
{
    m_notificationPulse = at;
    emit notificationPulseChanged();
    // A newer ripple is not cut short by this one's end.
    m_clock.singleShot(delayMs(rippleSeconds), this, [this, at] {
        if (m_notificationPulse == at) {
            m_notificationPulse.reset();
            emit notificationPulseChanged();
        }
    });
}

// Lamp

double LiveState::revealValue(const LampRevealTransition& transition, const QDateTime& at)
{
    const double e = secondsBetween(transition.date, at);
    const double s = transition.start;
    if (transition.target == 1) {
        const double f = e >= 0 ? std::min(e / 0.52, 1.0) : 0.0;
        // An under-damped spring: it overshoots to about 1.17 and settles.
        return s + (1 - s) * (1 - std::exp(-5 * f) * (std::cos(9 * f) + (5.0 / 9.0) * std::sin(9 * f)));
    }
    // Hiding takes 0.42 seconds and speeds up as it goes: halfway through, 0.875 of the starting
    // value is still showing.
    const double x = e >= 0 ? std::min(e / 0.42, 1.0) : 0.0;
    return s * (1 - x * x * x);
}

double LiveState::lampReveal(const QString& displayID, const QDateTime& at) const
{
    // With no transition recorded, the lamp is simply fully out or fully hidden.
    const auto it = m_lampRevealTransitions.constFind(displayID);
    if (it == m_lampRevealTransitions.cend())
        return m_lampNearby.value(displayID, false) ? 1.0 : 0.0;
    return revealValue(*it, at);
}

void LiveState::setLampNearby(bool nearby, const QString& displayID, const QDateTime& at)
{
    if (displayID.isEmpty())
        return;
    // Every call cancels a pending retraction, because the shot belongs to the token destroyed
    // here.
    m_lampHideTasks.erase(displayID);

    const auto existing = m_lampNearby.constFind(displayID);
    if (existing == m_lampNearby.cend() || *existing != nearby) {
        // Must be read before the two maps are overwritten. A lamp that turns back midway then
        // starts from where it is, without a jump.
        const double reveal = lampReveal(displayID, at);
        m_lampNearby.insert(displayID, nearby);
        m_lampRevealTransitions.insert(displayID, LampRevealTransition{reveal, nearby ? 1.0 : 0.0, at});
        emit lampChanged();
        if (nearby)
            return;
    } else if (nearby) {
        return;
    }
    // Reached only when the pointer is away, even if that was already known, so no pull outlasts
    // the visit.
    if (m_lampPull.remove(displayID))
        emit lampChanged();
}

void LiveState::scheduleLampRetraction(const QString& displayID, double delaySeconds)
{
    // Repeated calls while the pointer stays away must not push it back.
    if (displayID.isEmpty() || !m_lampNearby.value(displayID, false) || m_lampHideTasks.count(displayID))
        return;
    auto token = std::make_unique<QObject>();
    // Taken before the move, which empties the unique pointer. The map entry serves both as the
    // shot's context and as the mark that a retraction is pending.
    QObject* context = token.get();
    m_lampHideTasks.emplace(displayID, std::move(token));
    m_clock.singleShot(delayMs(delaySeconds), context, [this, displayID] {
        // Keep the token alive until this call returns: the shot belongs to it.
        auto own = m_lampHideTasks.extract(displayID);
        setLampNearby(false, displayID, m_clock.now());
    });
}

void LiveState::clearLampInteraction(const std::optional<QString>& displayID)
{
    // No display means all of them. With the transitions gone as well, the lamp is hidden at once,
    // without the closing movement.
    if (displayID) {
        m_lampHideTasks.erase(*displayID);
        m_lampNearby.remove(*displayID);
        m_lampPull.remove(*displayID);
        m_lampRevealTransitions.remove(*displayID);
    } else {
        m_lampHideTasks.clear();
        m_lampNearby.clear();
        m_lampPull.clear();
        m_lampRevealTransitions.clear();
    }
    emit lampChanged();
}

void LiveState::setLampPull(double pull, const QString& displayID)
{
    if (displayID.isEmpty())
        return;
    const double p = std::clamp(std::isfinite(pull) ? pull : 0.0, 0.0, lampPullLimit);
    const double old = m_lampPull.value(displayID, 0.0);
    // Small changes send no signal. The comparison is with the last stored pull, so slow movement
    // still adds up: from 10, 10.05 is ignored and 10.2 is stored.
    if (std::abs(old - p) <= 0.1)
        return;
    m_lampPull.insert(displayID, p);
    emit lampChanged();
}

// Music introductions

bool LiveState::isMusicDesign(int themeID)
{
    return std::find(std::begin(musicDesigns), std::end(musicDesigns), themeID) != std::end(musicDesigns);
}

void LiveState::previewMusic(const QString& displayID, int themeID, const QDateTime& at)
{
    // Switching to a theme that is not a music design also ends an introduction running on that
    // display.
    if (!isMusicDesign(themeID)) {
        removeMusicIntro(displayID);
        return;
    }
    const QDateTime end = later(at, musicIntroSeconds);
    m_musicIntros.insert(displayID, MusicIntro{themeID, end});
    emit musicIntrosChanged();
    // An intro replaced meanwhile is left to the task of its replacement.
    m_clock.singleShot(delayMs(musicIntroSeconds), this, [this, displayID, end] {
        // The entry may already be gone, since tick() removes expired introductions too.
        const auto it = m_musicIntros.constFind(displayID);
        if (it != m_musicIntros.cend() && it->end == end) {
            m_musicIntros.remove(displayID);
            emit musicIntrosChanged();
        }
    });
}

bool LiveState::isPreviewingMusic(const QString& displayID, int themeID, const QDateTime& at) const
{
    const auto it = m_musicIntros.constFind(displayID);
    return it != m_musicIntros.cend() && it->themeID == themeID && at < it->end;
}

void LiveState::removeMusicIntro(const QString& displayID)
{
    m_musicIntros.remove(displayID);
    emit musicIntrosChanged();
}

void LiveState::clearMusicIntros()
{
    m_musicIntros.clear();
    emit musicIntrosChanged();
}
