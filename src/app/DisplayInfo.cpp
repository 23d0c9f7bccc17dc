/*
 * Turns a screen description into the app's display record, deriving the camera housing from the
 * gap between the two top areas, and decides from that record which designs a display can take.
 */
#include "DisplayInfo.h"

#include "DurevGeometry.h"

#include <algorithm>

namespace {
// The only design meant for displays without a camera housing.
constexpr int floatingCapsuleID = 2;
}

std::optional<DisplayInfo> DisplayRules::displayInfo(const ScreenInfo& screen)
{
    if (screen.displayNumber == 0)
        return std::nullopt;
    DisplayInfo info;
    info.id = screen.id;
    info.name = screen.name;
    info.screen = screen;
    const double top = screen.safeAreaTopInset;
    if (top > 0 && screen.auxiliaryTopLeftArea && screen.auxiliaryTopRightArea) {
        const double left = screen.auxiliaryTopLeftArea->right();
        const double right = screen.auxiliaryTopRightArea->left();
        // Areas ending at 600 and starting at 800 give 200 plus the overscan, centred on 700, so
        // both sides gain equally.
        const double width = std::max(right - left, 0.0) + DurevGeometry::physicalWidthOverscan;
        info.durev = QRectF((left + right) / 2 - width / 2, screen.frame.top(), width, top);
    }
    info.notched = info.durev.width() > 0;
    info.builtIn = screen.builtIn;
    info.mirrored = screen.mirrored;
    return info;
}

bool DisplayRules::drawable(int themeID, const DisplayInfo& display, bool virtualDurev)
{
    if (display.mirrored)
        return false;
    // Tested before the design, so the virtual notch admits every design, even on a built-in
    // screen.
    if (virtualDurev && !display.notched)
        return true;
    if (themeID == floatingCapsuleID)
        return !display.notched && !display.builtIn;
    return display.notched;
}
