/*
 * Declares the model behind a usage card: the view writes provider, size, shown and
 * showingConnections, and binds to read-only properties worked out from them. All properties share
 * changed(), so one emission makes each binding read again and no derived value is kept that could
 * go stale. Snapshots come from the monitor or from a preview, which only C++ can set, as
 * setPreviewSnapshots() is neither a property nor invokable. Nothing polls until shown is set,
 * since it starts out false.
 */
#pragma once

#include "AgentUsageMonitor.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class ClockTimer;

// What an agent usage card shows, worked out from the shared monitor on every
// read. While the card shows its usage it asks for an unforced refresh on
// coming into view and every 300 s, and redraws its reset and "Updated"
// labels once a minute; while it does not show, nothing runs.
class AgentUsageCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString provider READ provider WRITE setProvider NOTIFY changed)
    Q_PROPERTY(QString size READ size WRITE setSize NOTIFY changed)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY changed)
    Q_PROPERTY(bool showingConnections READ showingConnections WRITE setShowingConnections NOTIFY changed)

    Q_PROPERTY(QString state READ state NOTIFY changed)          // "setup" or "usage"
    Q_PROPERTY(bool unavailable READ unavailable NOTIFY changed) // usage state without a showable window
    Q_PROPERTY(bool menuVisible READ menuVisible NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(bool narrow READ narrow NOTIFY changed)
    Q_PROPERTY(bool twoRow READ twoRow NOTIFY changed)
    Q_PROPERTY(int columnSpacing READ columnSpacing NOTIFY changed)
    Q_PROPERTY(int setupTitleSize READ setupTitleSize NOTIFY changed)
    Q_PROPERTY(int unavailableTitleSize READ unavailableTitleSize NOTIFY changed)
    Q_PROPERTY(int percentSize READ percentSize NOTIFY changed)
    Q_PROPERTY(int mainBarHeight READ mainBarHeight NOTIFY changed)

    Q_PROPERTY(QString mainPercent READ mainPercent NOTIFY changed)
    Q_PROPERTY(double mainFraction READ mainFraction NOTIFY changed)
    Q_PROPERTY(QString mainWindowText READ mainWindowText NOTIFY changed)
    Q_PROPERTY(QString mainResetText READ mainResetText NOTIFY changed)
    Q_PROPERTY(QString mainTooltip READ mainTooltip NOTIFY changed)
    Q_PROPERTY(bool secondaryVisible READ secondaryVisible NOTIFY changed)
    Q_PROPERTY(QString secondaryPercent READ secondaryPercent NOTIFY changed)
    Q_PROPERTY(double secondaryFraction READ secondaryFraction NOTIFY changed)
    Q_PROPERTY(QString secondaryWindowText READ secondaryWindowText NOTIFY changed)
    Q_PROPERTY(bool secondaryResetVisible READ secondaryResetVisible NOTIFY changed)
    Q_PROPERTY(QString secondaryResetText READ secondaryResetText NOTIFY changed)
    Q_PROPERTY(QString secondaryTooltip READ secondaryTooltip NOTIFY changed)
    Q_PROPERTY(bool footerVisible READ footerVisible NOTIFY changed)
    Q_PROPERTY(QString footerText READ footerText NOTIFY changed)
    Q_PROPERTY(QString unavailableTitle READ unavailableTitle NOTIFY changed)
    Q_PROPERTY(QString unavailableDetail READ unavailableDetail NOTIFY changed)
    Q_PROPERTY(QString setupTitle READ setupTitle NOTIFY changed)
    Q_PROPERTY(QString menuAccessibleName READ menuAccessibleName NOTIFY changed)
public:
    // Equal to the monitor's throttleMs, which turns away only shorter gaps: a request exactly 300
    // 000 ms after the last start gets through. A card shown 200 s after a refresh is turned away
    // and asks again at its first tick, at 500 s.
    static constexpr int refreshIntervalMs = 300 * 1000;
    // The labels count in whole minutes at their finest, so a faster tick would seldom change
    // them.
    static constexpr int labelIntervalMs = 60 * 1000;

    // Reads the shared monitor unless given one.
    explicit AgentUsageCardModel(QObject* parent = nullptr);
    // The monitor is borrowed. Both constructors end here, so attach() runs once per model.
    AgentUsageCardModel(AgentUsageMonitor& monitor, QObject* parent = nullptr);
    // Defined in the .cpp, where ClockTimer is a complete type; the unique_ptr members cannot
    // delete it from here.
    ~AgentUsageCardModel() override;

    QString provider() const { return m_provider; }
    void setProvider(const QString& provider);
    QString size() const { return m_size; }
    void setSize(const QString& size);
    bool shown() const { return m_shown; }
    void setShown(bool shown);
    void setPreviewSnapshots(std::optional<QHash<QString, AgentUsageSnapshot>> snapshots);
    bool showingConnections() const { return m_showingConnections; }
    void setShowingConnections(bool showing);

    QString state() const;
    bool unavailable() const;
    bool menuVisible() const;
    QString displayName() const;
    QColor accent() const;
    bool narrow() const;
    bool twoRow() const;
    // Layout numbers, narrow first. The default size "half" is narrow, so a new model gives
    // spacing 8, percent size 27 and bar height 5.
    int columnSpacing() const { return narrow() ? 8 : 11; }
    int setupTitleSize() const { return narrow() ? 12 : 14; }
    int unavailableTitleSize() const { return narrow() ? 13 : 17; }
    int percentSize() const { return narrow() ? 27 : 34; }
    int mainBarHeight() const { return narrow() ? 5 : 7; }

    QString mainPercent() const;
    double mainFraction() const;
    QString mainWindowText() const;
    QString mainResetText() const;
    QString mainTooltip() const;
    bool secondaryVisible() const;
    QString secondaryPercent() const;
    double secondaryFraction() const;
    QString secondaryWindowText() const;
    // Depends on the size alone; secondaryVisible() tells whether there is a second window at all.
    bool secondaryResetVisible() const { return !narrow(); }
    QString secondaryResetText() const;
    QString secondaryTooltip() const;
    bool footerVisible() const;
    QString footerText() const;
    QString unavailableTitle() const;
    QString unavailableDetail() const;
    QString setupTitle() const;
    QString menuAccessibleName() const { return displayName() + QStringLiteral(" usage actions"); }

    // Whether the refresh and label timers run now.
    bool timersActive() const;

    Q_INVOKABLE void openConnections() { setShowingConnections(true); }
    Q_INVOKABLE void refreshUsage();
    // Switches the monitor off, and with it each card that shares it.
    Q_INVOKABLE void stopTracking();

signals:
    void changed();

private:
    // Places on the card, not kinds of window: main may hold the weekly one. An empty main means
    // an empty secondary.
    struct Slots {
        std::optional<AgentQuotaWindow> main;
        std::optional<AgentQuotaWindow> secondary;
    };
    void attach();
    std::optional<AgentUsageSnapshot> snapshot() const;
    Slots windows() const;
    bool previewMode() const { return m_preview.has_value(); }
    void updateTimers();

    // Reads null once the monitor is destroyed; state() then gives "setup" unless a preview is
    // set.
    QPointer<AgentUsageMonitor> m_monitor;
    QString m_provider = QStringLiteral("codex");
    QString m_size = QStringLiteral("half");
    bool m_shown = false;
    bool m_showingConnections = false;
    // Holding a map, even an empty one, is what makes previewMode() true.
    std::optional<QHash<QString, AgentUsageSnapshot>> m_preview;
    // Made in attach() during construction, so updateTimers() uses both without a null test.
    std::unique_ptr<ClockTimer> m_refreshTimer;
    std::unique_ptr<ClockTimer> m_labelTimer;
    // What updateTimers() last applied, kept to tell a change from a repeat.
    bool m_active = false;
};
