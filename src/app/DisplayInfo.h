#pragma once

#include "ScreenSource.h"

#include <QRectF>
#include <QString>

#include <optional>

// A screen as the app model sees it.
struct DisplayInfo {
    QString id;
    QString name;
    ScreenInfo screen;
    bool notched = false;
    bool builtIn = false;
    bool mirrored = false;
    // The camera housing in global coordinates (y down, hanging from the
    // frame's top edge); empty when the screen has none.
    QRectF durev;

    friend bool operator==(const DisplayInfo&, const DisplayInfo&) = default;
};

namespace DisplayRules {
// Nothing for a screen whose display number is unknown.
std::optional<DisplayInfo> displayInfo(const ScreenInfo& screen);

// Whether a design can be drawn on a display, given the virtual-notch switch
// of the appearance that shows it.
bool drawable(int themeID, const DisplayInfo& display, bool virtualDurev);
} // namespace DisplayRules
