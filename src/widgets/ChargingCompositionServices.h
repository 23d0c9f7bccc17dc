#pragma once

#include "CompositionServices.h"

#include <functional>

class ChargingLiveActivityModel;
class Clock;

// What the compositions read of the charging model and the dock. Reports a
// change only when the rim's answer for now flips, so a reading every 30 s
// that changes nothing costs no composition a redraw; the end of a
// transition window flips it by itself, so nothing needs to poll.
class ChargingCompositionServices : public CompositionServices {
    Q_OBJECT
public:
    using DockExpanded = std::function<bool(const QString& displayID)>;

    ChargingCompositionServices(ChargingLiveActivityModel& charging, Clock& clock, QObject* parent = nullptr);

    bool rimIsVisible(const QDateTime& at) const override;
    bool dockExpanded(const QString& displayID) const override;

    // Until a dock is wired, no dock counts as open. Call dockChanged() when
    // its answer changes.
    void setDockExpanded(DockExpanded dockExpanded);
    void dockChanged() { emit changed(); }

private:
    void evaluate();

    ChargingLiveActivityModel& m_charging;
    Clock& m_clock;
    DockExpanded m_dockExpanded;
    bool m_rimShown = false;
};

