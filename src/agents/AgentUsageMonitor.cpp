/*
 * Runs refreshes in rounds. refresh() starts three fetches that share one Round: Codex limits,
 * Claude limits and token costs. Each ends in one call of complete(), whether it found anything or
 * not, and the third call publishes the snapshots. m_refreshing keeps a second round from starting
 * meanwhile, and the throttle spaces the unforced ones. The setters emit only on a real change, so
 * listeners are not called for nothing.
 */
#include "AgentUsageMonitor.h"

#include "ClaudeCodeUsage.h"
#include "Clock.h"
#include "CodexBarRunner.h"
#include "Defaults.h"

namespace {
const QStringList usageSources = {QStringLiteral("oauth"), QStringLiteral("auto")};

} // namespace

AgentUsageSnapshot AgentUsageSnapshot::make(const QString& provider, const std::optional<AgentUsageRecord>& record,
                                            const std::optional<QHash<QString, qint64>>& totals)
{
    AgentUsageSnapshot snapshot;
    snapshot.provider = provider;
    if (record && record->usage) {
        snapshot.session = record->usage->primary;
        snapshot.weekly = record->usage->secondary;
    }
    // An agent missing from the totals keeps no count, which differs from a count of 0. Tokens do
    // not make a snapshot available; only a window with data does.
    if (totals && totals->contains(provider))
        snapshot.recentTokens = totals->value(provider);
    snapshot.available = (snapshot.session && snapshot.session->hasData()) || (snapshot.weekly && snapshot.weekly->hasData());
    return snapshot;
}

// What one refresh gathers; it ends when all three fetches have answered.
struct AgentUsageMonitor::Round {
    // Must match the number of fetches refresh() starts. Too low publishes early and again with
    // the late answer; too high never ends the round and leaves m_refreshing set.
    int outstanding = 3;
    std::optional<AgentUsageRecord> codex;
    std::optional<AgentUsageRecord> claude;
    std::optional<QHash<QString, qint64>> totals;
};

AgentUsageMonitor::AgentUsageMonitor(Defaults& defaults, Clock& clock, UsageTool& tool, ClaudeCodeUsage& claude,
                                     QObject* parent)
    : QObject(parent), m_defaults(defaults), m_clock(clock), m_tool(tool), m_claude(claude), m_handoff(this)
{
    m_enabled = m_defaults.boolValue(QLatin1String(enabledKey)).value_or(false);
}

void AgentUsageMonitor::setEnabled(bool enabled)
{
    m_defaults.setBool(QLatin1String(enabledKey), enabled);
    if (std::exchange(m_enabled, enabled) != enabled)
        emit isEnabledChanged();
}

void AgentUsageMonitor::setRefreshing(bool refreshing)
{
    if (std::exchange(m_refreshing, refreshing) != refreshing)
        emit isRefreshingChanged();
}

void AgentUsageMonitor::setToolFound(bool found)
{
    if (std::exchange(m_toolFound, found) != found)
        emit toolFoundChanged();
}

void AgentUsageMonitor::enable()
{
    // On first, because refresh() does nothing while off. A card in view answers isEnabledChanged
    // with an unforced refresh of its own; the forced one here then finds a round running and
    // returns, or gets through where the throttle stopped the other.
    setEnabled(true);
    refresh(true);
}

void AgentUsageMonitor::disable()
{
    setEnabled(false);
    if (!m_snapshots.isEmpty()) {
        m_snapshots.clear();
        emit snapshotsChanged();
    }
    if (m_lastUpdated) {
        m_lastUpdated.reset();
        emit lastUpdatedChanged();
    }
}

void AgentUsageMonitor::refresh(bool force)
{
    if (!m_enabled || m_refreshing)
        return;
    const qint64 now = m_clock.monotonicMs();
    // With no attempt yet this passes. After a start at 10 000 ms the next unforced one runs from
    // 310 000 ms on.
    if (!force && m_lastAttemptMs && now - *m_lastAttemptMs < throttleMs)
        return;
    // Noted at the start and whatever comes of it, so a failed round holds back unforced refreshes
    // too.
    m_lastAttemptMs = now;
    setRefreshing(true);

    auto round = std::make_shared<Round>();
    fetchUsage(QStringLiteral("codex"), 0, round);
    m_claude.fetch([this, round](const std::optional<AgentUsageRecord>& record) {
        round->claude = record;
        complete(round);
    });
    fetchCosts(round);
}

void AgentUsageMonitor::checkTool()
{
    m_tool.locate(m_handoff, [this](bool found) { setToolFound(found); });
}

void AgentUsageMonitor::fetchUsage(const QString& provider, int sourceIndex, std::shared_ptr<Round> round)
{
    if (sourceIndex >= usageSources.size()) {
        complete(round);
        return;
    }
    const QStringList arguments = {QStringLiteral("usage"), QStringLiteral("--provider"), provider,
                                   QStringLiteral("--source"), usageSources.at(sourceIndex),
                                   QStringLiteral("--format"), QStringLiteral("json"), QStringLiteral("--json-only")};
    const auto parse = [provider](const QByteArray& report) -> std::any {
        return AgentUsageRecord::fromCLI(report, provider);
    };
    m_tool.run(arguments, parse, m_handoff, [this, provider, sourceIndex, round](const UsageTool::Outcome& outcome) {
        setToolFound(outcome.error != CodexBarRunnerError::Unavailable);
        if (!outcome.error) {
            // any_cast matches the exact type that parse put in, the optional included; with
            // another type record is null and the source counts as failed.
            const auto* record = std::any_cast<std::optional<AgentUsageRecord>>(&outcome.value);
            if (record && *record && (*record)->hasData()) {
                round->codex = **record;
                complete(round);
                return;
            }
        }
        fetchUsage(provider, sourceIndex + 1, round);
    });
}

void AgentUsageMonitor::fetchCosts(std::shared_ptr<Round> round)
{
    const QStringList arguments = {QStringLiteral("cost"), QStringLiteral("--provider"), QStringLiteral("both"),
                                   QStringLiteral("--days"), QStringLiteral("1"), QStringLiteral("--format"),
                                   QStringLiteral("json"), QStringLiteral("--json-only")};
    const auto parse = [](const QByteArray& report) -> std::any { return agentTokenTotals(report); };
    m_tool.run(arguments, parse, m_handoff, [this, round](const UsageTool::Outcome& outcome) {
        if (!outcome.error) {
            if (const auto* totals = std::any_cast<std::optional<QHash<QString, qint64>>>(&outcome.value))
                round->totals = *totals;
        }
        complete(round);
    });
}

void AgentUsageMonitor::complete(const std::shared_ptr<Round>& round)
{
    if (--round->outstanding > 0)
        return;
    // Read only now, so switching off and on again during a round keeps its results.
    if (!m_enabled) {
        // Switched off meanwhile: the cleared state stays as it is.
        setRefreshing(false);
        emit refreshFinished();
        return;
    }
    // Both agents get an entry even when their fetch failed, so a failed round replaces older
    // windows with empty ones.
    QHash<QString, AgentUsageSnapshot> snapshots;
    snapshots.insert(QStringLiteral("codex"), AgentUsageSnapshot::make(QStringLiteral("codex"), round->codex, round->totals));
    snapshots.insert(QStringLiteral("claude"),
                     AgentUsageSnapshot::make(QStringLiteral("claude"), round->claude, round->totals));
    // m_refreshing stays set through the next two signals, so a listener's refresh() is refused;
    // by refreshFinished a new round can start.
    m_snapshots = snapshots;
    emit snapshotsChanged();
    m_lastUpdated = m_clock.now();
    emit lastUpdatedChanged();
    setRefreshing(false);
    emit refreshFinished();
}
