#pragma once

#include "DockViewFactory.h"

#include <QPointer>

class DockPointerTracker;
class LiveState;
class UtilityDockState;

// Makes each display's dock view and notch activation target for the
// overlay's dock panels, and hands the view its display's frames on every render.
class UtilityDockPanels : public DockViewFactory {
public:
    UtilityDockPanels(UtilityDockState& state, LiveState* live, DockPointerTracker* tracker = nullptr);

    QQuickItem* createDockView(QQmlEngine& engine, const QString& displayID) override;
    QQuickItem* createActivationTarget(QQmlEngine& engine, const QString& displayID) override;
    void updateDockView(QQuickItem* view, const DisplayOverlayPlan& plan) override;
    void updateActivationTarget(QQuickItem* target, const DisplayOverlayPlan& plan) override;
    QRegion drawnRegion(QQuickItem* view) const override;
    QRegion popupRegion(QQuickItem* view) const override;
    void watchDrawnRegion(QQuickItem* view, std::function<void()> changed) override;

private:
    QQuickItem* create(QQmlEngine& engine, const QString& file, const QString& displayID);

    UtilityDockState& m_state;
    QPointer<LiveState> m_live;
    QPointer<DockPointerTracker> m_tracker;
};
