/*
 * Works out a usage card's texts, fractions and flags by asking snapshot() for the provider's data
 * and windows() for what fills the two slots, again on each read. Setters and monitor signals end
 * in changed(), which makes the view read again. updateTimers() turns two inputs, shown and
 * state(), into running or stopped timers, and is called wherever one of them may have changed.
 * The monitor pointer can go null, so readers test it before use.
 */
#include "AgentUsageCardModel.h"

#include "AgentUsageLabels.h"
#include "ClaudeCodeUsage.h"
#include "Clock.h"

namespace {

bool isNarrow(const QString& size)
{
    return size == QLatin1String("half") || size == QLatin1String("vertical");
}

// "vertical" is both narrow and two rows high, "half" only narrow; an unknown name is neither.
bool isTwoRow(const QString& size)
{
    return size == QLatin1String("vertical") || size == QLatin1String("tall") || size == QLatin1String("tall3")
        || size == QLatin1String("tall4");
}

} // namespace

AgentUsageCardModel::AgentUsageCardModel(QObject* parent) : AgentUsageCardModel(AgentUsageMonitor::shared(), parent) {}

AgentUsageCardModel::AgentUsageCardModel(AgentUsageMonitor& monitor, QObject* parent)
    : QObject(parent), m_monitor(&monitor)
{
    attach();
}

AgentUsageCardModel::~AgentUsageCardModel() = default;

void AgentUsageCardModel::attach()
{
    AgentUsageMonitor* monitor = m_monitor;
    // All four have the same signature, so one loop connects them. Timers are settled before
    // changed() goes out, because the enabled switch feeds state().
    for (auto signal : {&AgentUsageMonitor::isEnabledChanged, &AgentUsageMonitor::isRefreshingChanged,
                        &AgentUsageMonitor::snapshotsChanged, &AgentUsageMonitor::lastUpdatedChanged})
        connect(monitor, signal, this, [this] {
            updateTimers();
            emit changed();
        });
    // The error plays no part in state(), so this needs no timer check and passes straight on as
    // changed().
    connect(&monitor->claude(), &ClaudeCodeUsage::lastErrorChanged, this, &AgentUsageCardModel::changed);

    m_refreshTimer = monitor->clock().createTimer();
    m_refreshTimer->setSingleShot(false);
    m_refreshTimer->setCallback([this] {
        // Tested at each tick: a preview set while the card is in view can leave the timer
        // running, and must not cause a fetch.
        if (m_monitor && !previewMode())
            m_monitor->refresh(false);
    });
    m_labelTimer = monitor->clock().createTimer();
    m_labelTimer->setSingleShot(false);
    m_labelTimer->setCallback([this] { emit changed(); });
}

void AgentUsageCardModel::setProvider(const QString& provider)
{
    if (std::exchange(m_provider, provider) != provider)
        emit changed();
}

void AgentUsageCardModel::setSize(const QString& size)
{
    if (std::exchange(m_size, size) != size)
        emit changed();
}

void AgentUsageCardModel::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    updateTimers();
    emit changed();
}

void AgentUsageCardModel::setPreviewSnapshots(std::optional<QHash<QString, AgentUsageSnapshot>> snapshots)
{
    // No comparison here: each call emits. An empty map still counts as a preview, only nullopt
    // ends it, and with tracking off that takes the card back to "setup" and stops its timers.
    m_preview = std::move(snapshots);
    updateTimers();
    emit changed();
}

void AgentUsageCardModel::setShowingConnections(bool showing)
{
    if (std::exchange(m_showingConnections, showing) != showing)
        emit changed();
}

std::optional<AgentUsageSnapshot> AgentUsageCardModel::snapshot() const
{
    // A preview hides the monitor completely: a provider missing from it gives nullopt, not the
    // live snapshot.
    const QHash<QString, AgentUsageSnapshot>* map = m_preview ? &*m_preview : m_monitor ? &m_monitor->snapshots() : nullptr;
    if (!map || !map->contains(m_provider))
        return std::nullopt;
    return map->value(m_provider);
}

AgentUsageCardModel::Slots AgentUsageCardModel::windows() const
{
    const std::optional<AgentUsageSnapshot> s = snapshot();
    if (!s)
        return {};
    const bool sessionShowable = s->session && s->session->hasData();
    const bool weeklyShowable = s->weekly && s->weekly->hasData();
    // The session window leads when it has data. Otherwise a weekly one moves up: no session
    // percent and weekly at 40 gives main 40 and no secondary, so secondary is never filled
    // without main.
    if (sessionShowable)
        return {s->session, weeklyShowable ? s->weekly : std::nullopt};
    if (weeklyShowable)
        return {s->weekly, std::nullopt};
    return {};
}

QString AgentUsageCardModel::state() const
{
    const bool enabled = m_monitor && m_monitor->isEnabled();
    return !enabled && !previewMode() ? QStringLiteral("setup") : QStringLiteral("usage");
}

bool AgentUsageCardModel::unavailable() const
{
    // Looks at the windows alone, so it also holds in the "setup" state when there is no snapshot;
    // read state() first.
    return !windows().main;
}

bool AgentUsageCardModel::menuVisible() const
{
    return state() == QLatin1String("usage") && !previewMode();
}

QString AgentUsageCardModel::displayName() const
{
    // Any provider but "claude" gets the Codex name; accent() and unavailableDetail() split the
    // same way.
    return m_provider == QLatin1String("claude") ? QStringLiteral("Claude Code") : QStringLiteral("Codex");
}

QColor AgentUsageCardModel::accent() const
{
    return m_provider == QLatin1String("claude") ? QColor::fromRgbF(1.0f, 0.42f, 0.33f)
                                                 : QColor::fromRgbF(0.70f, 0.98f, 0.28f);
}

bool AgentUsageCardModel::narrow() const
{
    return isNarrow(m_size);
}

bool AgentUsageCardModel::twoRow() const
{
    return isTwoRow(m_size);
}

QString AgentUsageCardModel::mainPercent() const
{
    const Slots w = windows();
    return w.main ? AgentUsageLabels::percentText(*w.main) : QString();
}

double AgentUsageCardModel::mainFraction() const
{
    const Slots w = windows();
    return w.main ? AgentUsageLabels::usedFraction(*w.main) : 0;
}

QString AgentUsageCardModel::mainWindowText() const
{
    // The fallback belongs to the slot: a weekly window shown here reads "5h"
    // when it has no length.
    const Slots w = windows();
    return w.main ? AgentUsageLabels::windowLabel(*w.main, QStringLiteral("5h")) + QStringLiteral(" window") : QString();
}

QString AgentUsageCardModel::mainResetText() const
{
    const Slots w = windows();
    // Empty means no window or no clock to measure by. A window whose reset time is missing or
    // unreadable gives "—" instead, from resetLabel().
    if (!w.main || !m_monitor)
        return {};
    return AgentUsageLabels::resetLabel(AgentUsageLabels::resetInstant(w.main->resetsAt), m_monitor->clock().now());
}

QString AgentUsageCardModel::mainTooltip() const
{
    const Slots w = windows();
    return w.main ? AgentUsageLabels::resetTooltip(AgentUsageLabels::resetInstant(w.main->resetsAt)) : QString();
}

bool AgentUsageCardModel::secondaryVisible() const
{
    return windows().secondary.has_value();
}

QString AgentUsageCardModel::secondaryPercent() const
{
    const Slots w = windows();
    return w.secondary ? AgentUsageLabels::percentText(*w.secondary) : QString();
}

double AgentUsageCardModel::secondaryFraction() const
{
    const Slots w = windows();
    return w.secondary ? AgentUsageLabels::usedFraction(*w.secondary) : 0;
}

QString AgentUsageCardModel::secondaryWindowText() const
{
    const Slots w = windows();
    return w.secondary ? AgentUsageLabels::windowLabel(*w.secondary, QStringLiteral("7d")) + QStringLiteral(" window")
                       : QString();
}

QString AgentUsageCardModel::secondaryResetText() const
{
    const Slots w = windows();
    if (!w.secondary || narrow() || !m_monitor)
        return {};
    return AgentUsageLabels::resetLabel(AgentUsageLabels::resetInstant(w.secondary->resetsAt), m_monitor->clock().now());
}

QString AgentUsageCardModel::secondaryTooltip() const
{
    const Slots w = windows();
    return w.secondary ? AgentUsageLabels::resetTooltip(AgentUsageLabels::resetInstant(w.secondary->resetsAt))
                       : QString();
}

bool AgentUsageCardModel::footerVisible() const
{
    const std::optional<AgentUsageSnapshot> s = snapshot();
    return state() == QLatin1String("usage") && s && s->available;
}

QString AgentUsageCardModel::footerText() const
{
    const std::optional<AgentUsageSnapshot> s = snapshot();
    // Tokens win over the preview and "Updated" texts. A count of 0 is still a count: it reads "0
    // tokens today", and 2500 reads "2K tokens today".
    if (s && s->recentTokens)
        return AgentUsageLabels::tokensLabel(*s->recentTokens) + QStringLiteral(" tokens today");
    if (previewMode())
        return QStringLiteral("Usage preview");
    if (m_monitor && m_monitor->lastUpdated())
        return QStringLiteral("Updated ")
            + AgentUsageLabels::elapsedLabel(*m_monitor->lastUpdated(), m_monitor->clock().now());
    return {};
}

QString AgentUsageCardModel::unavailableTitle() const
{
    return m_monitor && m_monitor->isRefreshing() ? QStringLiteral("Checking limits…")
                                                  : QStringLiteral("Limits unavailable");
}

QString AgentUsageCardModel::unavailableDetail() const
{
    return m_provider == QLatin1String("claude") ? QStringLiteral("Check your Claude Code sign-in.")
                                                 : QStringLiteral("Check your Codex sign-in.");
}

QString AgentUsageCardModel::setupTitle() const
{
    return QStringLiteral("See ") + displayName() + QStringLiteral(" limits here.");
}

bool AgentUsageCardModel::timersActive() const
{
    return m_active;
}

void AgentUsageCardModel::refreshUsage()
{
    // Forced, so the monitor's throttle does not apply; it still does nothing while tracking is
    // off or a refresh runs.
    if (m_monitor)
        m_monitor->refresh(true);
}

void AgentUsageCardModel::stopTracking()
{
    // Outside a preview, the monitor's isEnabledChanged comes back through the connection made in
    // attach() and stops the timers.
    if (m_monitor)
        m_monitor->disable();
}

void AgentUsageCardModel::updateTimers()
{
    const bool active = m_shown && state() == QLatin1String("usage");
    // Acts only on a change. Each refresh comes through here at its start and end, and restarting
    // the timers then would push their next ticks back.
    if (active == m_active)
        return;
    // Set before the refresh below, which emits isRefreshingChanged and so re-enters this method;
    // the test above then ends the inner call.
    m_active = active;
    if (!active) {
        m_refreshTimer->stop();
        m_labelTimer->stop();
        return;
    }
    m_refreshTimer->start(refreshIntervalMs);
    m_labelTimer->start(labelIntervalMs);
    // Coming into view asks for data; the monitor skips it when recent.
    if (!previewMode() && m_monitor)
        m_monitor->refresh(false);
}
