#pragma once

#include "AgentUsageRecords.h"
#include "Handoff.h"
#include "SharedInstance.h"

#include <QDateTime>
#include <QHash>
#include <QObject>

#include <optional>

class ClaudeCodeUsage;
class Clock;
class Defaults;
class UsageTool;

// One agent's latest windows and tokens.
struct AgentUsageSnapshot {
    QString provider;
    std::optional<AgentQuotaWindow> session;  // the record's primary window
    std::optional<AgentQuotaWindow> weekly;   // the record's secondary window
    std::optional<qint64> recentTokens;       // spent today
    bool available = false;                   // a window with a finite used percent

    static AgentUsageSnapshot make(const QString& provider, const std::optional<AgentUsageRecord>& record,
                                   const std::optional<QHash<QString, qint64>>& totals);
    friend bool operator==(const AgentUsageSnapshot&, const AgentUsageSnapshot&) = default;
};

// Codex and Claude quota use, refreshed together: Codex from the usage tool
// (the "oauth" source, then "auto"), Claude from its probe, and both agents'
// tokens of the day from the tool's cost report. Tracking is off until the
// user switches it on; the switch is all that is stored.
class AgentUsageMonitor : public QObject, public SharedInstance<AgentUsageMonitor> {
    Q_OBJECT
public:
    static constexpr const char* enabledKey = "agentUsage.codexbar.enabled";
    // Unforced refreshes run at most this often, measured from the start of
    // the previous one on the monotonic clock: a wall clock set back must not
    // stop refreshing.
    static constexpr qint64 throttleMs = 300 * 1000;

    AgentUsageMonitor(Defaults& defaults, Clock& clock, UsageTool& tool, ClaudeCodeUsage& claude,
                      QObject* parent = nullptr);

    bool isEnabled() const { return m_enabled; }
    bool isRefreshing() const { return m_refreshing; }
    const QHash<QString, AgentUsageSnapshot>& snapshots() const { return m_snapshots; }
    const std::optional<QDateTime>& lastUpdated() const { return m_lastUpdated; }
    // Whether the usage tool was found when last looked for; true until then.
    bool toolFound() const { return m_toolFound; }

    Clock& clock() const { return m_clock; }
    ClaudeCodeUsage& claude() const { return m_claude; }

    // Switches tracking on and runs a forced refresh.
    Q_INVOKABLE void enable();
    // Switches tracking off and clears the results at once; a refresh under
    // way finishes and drops what it found.
    Q_INVOKABLE void disable();
    // Gathers new data unless tracking is off, a refresh runs, or (unforced)
    // the last one started less than throttleMs ago.
    Q_INVOKABLE void refresh(bool force);
    // Looks for the usage tool again, off the GUI thread.
    Q_INVOKABLE void checkTool();

signals:
    void isEnabledChanged();
    void isRefreshingChanged();
    void snapshotsChanged();
    void lastUpdatedChanged();
    void toolFoundChanged();
    // A refresh that ran has ended, whatever it found.
    void refreshFinished();

private:
    struct Round;
    void setEnabled(bool enabled);
    void setRefreshing(bool refreshing);
    void setToolFound(bool found);
    void fetchUsage(const QString& provider, int sourceIndex, std::shared_ptr<Round> round);
    void fetchCosts(std::shared_ptr<Round> round);
    void complete(const std::shared_ptr<Round>& round);

    Defaults& m_defaults;
    Clock& m_clock;
    UsageTool& m_tool;
    ClaudeCodeUsage& m_claude;
    Handoff m_handoff;
    bool m_enabled = false;
    bool m_refreshing = false;
    bool m_toolFound = true;
    QHash<QString, AgentUsageSnapshot> m_snapshots;
    std::optional<QDateTime> m_lastUpdated;
    std::optional<qint64> m_lastAttemptMs;
};
