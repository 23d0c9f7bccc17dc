#pragma once

#include "OverlayPlan.h"

#include <QString>

class QQmlEngine;
class QQuickItem;

// Makes the contents of a display's two dock panels. The dock builds them;
// the overlay's windows only host them.
class DockViewFactory {
public:
    virtual ~DockViewFactory() = default;
    // Null when the view could not be made; the panel is then left out.
    virtual QQuickItem* createDockView(QQmlEngine& engine, const QString& displayID) = 0;
    virtual QQuickItem* createActivationTarget(QQmlEngine& engine, const QString& displayID) = 0;
    // Each render hands the view the display's current frames.
    virtual void updateDockView(QQuickItem* view, const DisplayOverlayPlan& plan) = 0;
};
