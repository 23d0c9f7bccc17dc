#pragma once

#include "Appearance.h"
#include "Theme.h"

#include <QString>

#include <optional>

// Which part of the lamp style a drawing shows: a composition draws the glow
// below its base and the cord above its other layers. Other styles ignore it.
enum class LampRenderPart {
    All,
    GlowOnly,
    CordOnly,
};

// Everything one drawing of a design depends on besides the canvas size and
// the frame time.
struct ThemeArtworkOptions {
    Theme theme;
    Appearance appearance;
    double durevWidth = 185;
    double durevHeight = 32;
    bool showHardware = false;
    bool animate = false;
    // No glows, opaque veils.
    bool reduceTransparency = false;
    // A dashed outline of the notch over the design.
    bool showDurevGuide = false;
    // The rest is read by the live styles only.
    QString displayID;
    int ringIndex = 0;  // lane of a ring style, 0 innermost
    bool forceLampCordVisible = false;
    std::optional<QString> lampInteractionID;
    LampRenderPart lampRenderPart = LampRenderPart::All;
    bool reduceMotion = false;
    // A host asks a live style for its demonstration inputs (the gallery's
    // showcase) instead of the machine's data.
    bool liveShowcase = false;
};
