#pragma once

#include "AgentUsageMonitor.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

class DesktopServices;

// What the connection setup view shows and does. It keeps no model state of
// its own beyond the command last copied: every status is worked out from
// the shared monitor and the Claude probe on each read.
class AgentUsageSetupModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString provider READ provider WRITE setProvider NOTIFY changed)  // "", "codex" or "claude"
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY changed)
    Q_PROPERTY(QString eyebrow READ eyebrow NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY changed)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY changed)
    Q_PROPERTY(QString primaryTitle READ primaryTitle NOTIFY changed)
    Q_PROPERTY(bool toolMissing READ toolMissing NOTIFY changed)
    Q_PROPERTY(bool codexVisible READ codexVisible NOTIFY changed)
    Q_PROPERTY(bool claudeVisible READ claudeVisible NOTIFY changed)
    Q_PROPERTY(QString codexStatusText READ codexStatusText NOTIFY changed)
    Q_PROPERTY(QColor codexStatusColor READ codexStatusColor NOTIFY changed)
    Q_PROPERTY(QString claudeStatusText READ claudeStatusText NOTIFY changed)
    Q_PROPERTY(QColor claudeStatusColor READ claudeStatusColor NOTIFY changed)
    Q_PROPERTY(bool claudeErrorVisible READ claudeErrorVisible NOTIFY changed)
    Q_PROPERTY(QString claudeError READ claudeError NOTIFY changed)
    Q_PROPERTY(QString copiedCommand READ copiedCommand NOTIFY changed)
    Q_PROPERTY(QString codexCommand READ codexCommand CONSTANT)
    Q_PROPERTY(QString claudeCommand READ claudeCommand CONSTANT)
public:
    static QString codexCommand() { return QStringLiteral("codex login"); }
    static QString claudeCommand() { return QStringLiteral("claude auth login --claudeai"); }
    static QUrl codexGuideUrl();
    static QColor ink() { return QColor::fromRgbF(0.13f, 0.16f, 0.18f); }
    static QColor lime() { return QColor::fromRgbF(0.65f, 0.83f, 0.21f); }
    static QColor coral() { return QColor::fromRgbF(0.94f, 0.39f, 0.20f); }
    static QColor systemGray() { return QColor(142, 142, 147); }
    static QColor systemGreen() { return QColor(52, 199, 89); }

    // The shared monitor and the application's clipboard and browser unless given others.
    explicit AgentUsageSetupModel(QObject* parent = nullptr);
    AgentUsageSetupModel(AgentUsageMonitor& monitor, DesktopServices& desktop, QObject* parent = nullptr);

    QString provider() const { return m_provider; }
    void setProvider(const QString& provider);
    bool shown() const { return m_shown; }
    void setShown(bool shown);

    QString eyebrow() const;
    QString title() const;
    QString subtitle() const;
    bool isEnabled() const { return m_monitor && m_monitor->isEnabled(); }
    bool isRefreshing() const { return m_monitor && m_monitor->isRefreshing(); }
    QString primaryTitle() const;
    bool toolMissing() const { return m_monitor && !m_monitor->toolFound(); }
    bool codexVisible() const { return m_provider != QLatin1String("claude"); }
    bool claudeVisible() const { return m_provider != QLatin1String("codex"); }
    QString codexStatusText() const { return statusText(QStringLiteral("Codex")); }
    QColor codexStatusColor() const { return statusColor(QStringLiteral("Codex")); }
    QString claudeStatusText() const { return statusText(QStringLiteral("Claude")); }
    QColor claudeStatusColor() const { return statusColor(QStringLiteral("Claude")); }
    bool claudeErrorVisible() const;
    QString claudeError() const;
    QString copiedCommand() const { return m_copiedCommand.value_or(QString()); }

    // A card's status by its title: "Codex" reads the Codex snapshot, any
    // other title Claude's.
    Q_INVOKABLE QString statusText(const QString& cardTitle) const;
    Q_INVOKABLE QColor statusColor(const QString& cardTitle) const;
    // "Copied" for the command last copied here, else "Copy command".
    Q_INVOKABLE QString copyLabel(const QString& command) const;

    // Checks both connections, switching tracking on first when it is off.
    Q_INVOKABLE void primaryAction();
    Q_INVOKABLE void stopChecking();
    Q_INVOKABLE void copyCommand(const QString& command);
    Q_INVOKABLE void openGuide();

signals:
    void changed();

private:
    enum class Status { Checking, NotChecked, Available, NeedsSignIn, NotConnected };
    Status status(const QString& cardTitle) const;

    QPointer<AgentUsageMonitor> m_monitor;
    DesktopServices& m_desktop;
    QString m_provider;
    bool m_shown = false;
    std::optional<QString> m_copiedCommand;
};
