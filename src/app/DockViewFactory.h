#pragma once

#include "OverlayPlan.h"

#include <QRegion>
#include <QString>

#include <functional>

class QQmlEngine;
class QQuickItem;

// Makes the contents of a display's two dock panels. The dock builds them;
// the overlay's windows only host them.
//
// The activation target says whether its dock is open through a boolean
// property "open"; the dock view says through "resting" when it is closed
// and done moving, so that nothing of it is left to draw.
class DockViewFactory {
public:
    virtual ~DockViewFactory() = default;
    // Null when the view could not be made; the panel is then left out.
    virtual QQuickItem* createDockView(QQmlEngine& engine, const QString& displayID) = 0;
    virtual QQuickItem* createActivationTarget(QQmlEngine& engine, const QString& displayID) = 0;
    // Each render hands the views the display's current frames.
    virtual void updateDockView(QQuickItem* view, const DisplayOverlayPlan& plan) = 0;
    virtual void updateActivationTarget(QQuickItem* target, const DisplayOverlayPlan& plan) = 0;
    // The pixels a view of either kind draws, in its own coordinates: without
    // a compositor its panel is cut to them.
    virtual QRegion drawnRegion(QQuickItem* view) const = 0;
    // The part of it that the view's open popups (its tooltips) cover.
    virtual QRegion popupRegion(QQuickItem* view) const = 0;
    // Calls `changed` whenever the region a view draws may have changed.
    virtual void watchDrawnRegion(QQuickItem* view, std::function<void()> changed) = 0;
};
