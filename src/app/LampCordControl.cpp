#include "LampCordControl.h"

#include "OverlayPlan.h"

#include <algorithm>

LampCordControl::LampCordControl(QString displayID, QObject* parent)
    : QObject(parent), m_displayID(std::move(displayID))
{
}

void LampCordControl::dragChanged(double translationY)
{
    emit pullChanged(std::max(translationY, 0.0));
}

void LampCordControl::dragEnded(double translationY)
{
    // The cord springs back first, whether or not the pull switched the lamp.
    emit pullChanged(0);
    if (togglesAt(translationY))
        emit toggleRequested();
}

void LampCordControl::toggle()
{
    emit toggleRequested();
}

bool LampCordControl::togglesAt(double translationY)
{
    return translationY >= OverlayRules::lampPullThreshold;
}
