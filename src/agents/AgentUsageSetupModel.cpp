/*
 * Backs the connection setup view by translating the monitor's state into texts, colours and
 * visibility, and the view's clicks into calls on the monitor and the desktop. Signals from the
 * monitor and the Claude probe are all relayed as the single changed signal, after which bindings
 * read the getters again. Both cards go through status, which ranks the possible states; text and
 * colour derive from it and so cannot disagree. The monitor is held by a guarded pointer and may
 * go away first, while the desktop services are a plain reference and must outlive the model.
 */
#include "AgentUsageSetupModel.h"

#include "ClaudeCodeUsage.h"
#include "DesktopServices.h"

AgentUsageSetupModel::AgentUsageSetupModel(QObject* parent)
    : AgentUsageSetupModel(AgentUsageMonitor::shared(), DesktopServices::shared(), parent)
{
}

AgentUsageSetupModel::AgentUsageSetupModel(AgentUsageMonitor& monitor, DesktopServices& desktop, QObject* parent)
    : QObject(parent), m_monitor(&monitor), m_desktop(desktop)
{
    // One array can hold these because the signals share a type. A monitor signal that feeds a
    // getter has to be listed, or the view keeps showing the old value.
    for (auto signal : {&AgentUsageMonitor::isEnabledChanged, &AgentUsageMonitor::isRefreshingChanged,
                        &AgentUsageMonitor::snapshotsChanged, &AgentUsageMonitor::lastUpdatedChanged,
                        &AgentUsageMonitor::toolFoundChanged})
        connect(&monitor, signal, this, &AgentUsageSetupModel::changed);
    // The error text lives on the probe and not on the monitor, so it needs a connection of its
    // own.
    connect(&monitor.claude(), &ClaudeCodeUsage::lastErrorChanged, this, &AgentUsageSetupModel::changed);
}

QUrl AgentUsageSetupModel::codexGuideUrl()
{
    return QUrl(QStringLiteral("https://developers.openai.com/docs/auth"));
}

void AgentUsageSetupModel::setProvider(const QString& provider)
{
    // The exchange stores the new value and hands back the old one, so setting the same provider
    // again emits nothing.
    if (std::exchange(m_provider, provider) != provider)
        emit changed();
}

void AgentUsageSetupModel::setShown(bool shown)
{
    // Only a real change gets past this, so a binding that writes true twice does not start a
    // second check.
    if (m_shown == shown)
        return;
    m_shown = shown;
    if (shown && m_monitor) {
        // The tool is looked for even with tracking off, since toolMissing is shown either way;
        // the refresh below is for enabled tracking only.
        m_monitor->checkTool();
        // An unforced check: the monitor skips it when the last one is recent.
        if (m_monitor->isEnabled())
            m_monitor->refresh(false);
    }
    emit changed();
}

QString AgentUsageSetupModel::eyebrow() const
{
    if (m_provider == QLatin1String("codex"))
        return QStringLiteral("CODEX CONNECTION");
    if (m_provider == QLatin1String("claude"))
        return QStringLiteral("CLAUDE CONNECTION");
    return QStringLiteral("CONNECT YOUR AGENTS");
}

QString AgentUsageSetupModel::title() const
{
    if (m_provider == QLatin1String("codex"))
        return QStringLiteral("Use your Codex sign-in.");
    if (m_provider == QLatin1String("claude"))
        return QStringLiteral("Use your Claude Code sign-in.");
    return QStringLiteral("One setup for each computer.");
}

QString AgentUsageSetupModel::subtitle() const
{
    if (m_provider == QLatin1String("codex"))
        return QStringLiteral("Read your Codex limits from the session on this computer.");
    if (m_provider == QLatin1String("claude"))
        return QStringLiteral("Read your Claude subscription limits from Claude Code on this computer.");
    return QStringLiteral(
        "Read limits from the Codex and Claude Code sign-ins already on this computer. No extra website login.");
}

QString AgentUsageSetupModel::primaryTitle() const
{
    // Must test the same condition as primaryAction, so that the button says what a click will do.
    return isEnabled() ? QStringLiteral("Check connections") : QStringLiteral("Enable & check connections");
}

bool AgentUsageSetupModel::claudeErrorVisible() const
{
    if (!m_monitor || !m_monitor->claude().hasLastError())
        return false;
    const auto& snapshots = m_monitor->snapshots();
    const auto it = snapshots.constFind(QStringLiteral("claude"));
    // An available snapshot outranks the probe's error: limits are on show, so a failed later
    // check stays out of the view. With no Claude snapshot, or an unavailable one, the error
    // appears.
    return it == snapshots.cend() || !it->available;
}

QString AgentUsageSetupModel::claudeError() const
{
    return m_monitor ? m_monitor->claude().lastErrorText() : QString();
}

AgentUsageSetupModel::Status AgentUsageSetupModel::status(const QString& cardTitle) const
{
    // The match is exact: "codex" in lower case would read Claude's snapshot.
    const bool codex = cardTitle == QLatin1String("Codex");
    // Comes before the other tests so that a first check, which has no update time yet, reads as
    // checking and not as "Not checked".
    if (isRefreshing())
        return Status::Checking;
    // isEnabled is false without a monitor, so the pointer is followed on the right only when
    // there is one.
    if (!isEnabled() || !m_monitor->lastUpdated())
        return Status::NotChecked;
    const auto& snapshots = m_monitor->snapshots();
    const auto it = snapshots.constFind(codex ? QStringLiteral("codex") : QStringLiteral("claude"));
    if (it != snapshots.cend() && it->available)
        return Status::Available;
    // Reached once a check has finished without an available snapshot; a missing entry and an
    // unavailable one are treated alike.
    return codex ? Status::NeedsSignIn : Status::NotConnected;
}

QString AgentUsageSetupModel::statusText(const QString& cardTitle) const
{
    switch (status(cardTitle)) {
    case Status::Checking: return QStringLiteral("Checking…");
    case Status::NotChecked: return QStringLiteral("Not checked");
    case Status::Available: return QStringLiteral("Limits available");
    case Status::NeedsSignIn: return QStringLiteral("Needs sign-in or permission");
    case Status::NotConnected: return QStringLiteral("Not connected");
    }
    Q_UNREACHABLE();
    return {};
}

QColor AgentUsageSetupModel::statusColor(const QString& cardTitle) const
{
    // Grey stands for no verdict yet, coral for a finished check that found no limits. Without a
    // default label the compiler can point out a status added later.
    switch (status(cardTitle)) {
    case Status::Checking:
    case Status::NotChecked: return systemGray();
    case Status::Available: return systemGreen();
    case Status::NeedsSignIn:
    case Status::NotConnected: return coral();
    }
    Q_UNREACHABLE();
    return {};
}

QString AgentUsageSetupModel::copyLabel(const QString& command) const
{
    // An unset optional equals no string, not even an empty one, so nothing reads "Copied" before
    // the first copy. Copying another command moves the label to that one.
    return m_copiedCommand == command ? QStringLiteral("Copied") : QStringLiteral("Copy command");
}

void AgentUsageSetupModel::primaryAction()
{
    if (!m_monitor)
        return;
    // The forced form: a user who asks gets a check even soon after the last one, unlike the quiet
    // refresh in setShown.
    if (m_monitor->isEnabled())
        m_monitor->refresh(true);
    else
        m_monitor->enable();
}

void AgentUsageSetupModel::stopChecking()
{
    if (m_monitor)
        m_monitor->disable();
}

void AgentUsageSetupModel::copyCommand(const QString& command)
{
    m_desktop.copyText(command);
    m_copiedCommand = command;
    // Emitted even when the same command is copied again; copyLabel is a method and not a
    // property, so the view has this signal alone to tell it to ask again.
    emit changed();
}

void AgentUsageSetupModel::openGuide()
{
    m_desktop.openUrl(codexGuideUrl());
}
