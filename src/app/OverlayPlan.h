#pragma once

#include "AppModelTypes.h"
#include "CompositionArtwork.h"
#include "DisplayInfo.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

class DurevSizingStore;

// Where a display's overlay hangs: the notch size it is drawn for, the x it is
// centred on and the y of the edge it hangs from (global coordinates, y
// down), with the content transform of a stored sizing profile.
struct DurevFrame {
    double width = 0;
    double height = 0;
    double centre = 0;
    double top = 0;
    double scaleX = 1;
    double scaleY = 1;
    double offsetX = 0;
    double offsetY = 0;

    friend bool operator==(const DurevFrame&, const DurevFrame&) = default;
};

// The dock's two panels of one display.
struct DockPanelsPlan {
    QRectF dockFrame;
    QRectF activationFrame;
    // The largest open dock the panel is sized for.
    double maxWidth = 0;
    double maxHeight = 0;
    bool hidesClosedDurev = false;

    friend bool operator==(const DockPanelsPlan&, const DockPanelsPlan&) = default;
};

struct LampPanelsPlan {
    QRectF clickFrame;
    QRectF cordFrame;

    friend bool operator==(const LampPanelsPlan&, const LampPanelsPlan&) = default;
};

// Everything one display shows over its top edge.
struct DisplayOverlayPlan {
    QString displayID;
    DurevFrame durev;
    std::optional<DockPanelsPlan> dock;
    // Both present or both absent.
    std::optional<QRectF> artworkFrame;
    std::optional<CompositionArtwork> composition;
    std::optional<LampPanelsPlan> lamp;

    friend bool operator==(const DisplayOverlayPlan&, const DisplayOverlayPlan&) = default;
};

struct OverlayPlan {
    QList<DisplayOverlayPlan> displays;

    bool hasLamp() const;
    bool hasDock() const;

    friend bool operator==(const OverlayPlan&, const OverlayPlan&) = default;
};

// The model state a render reads.
struct OverlayInputs {
    QList<DisplayInfo> displays;
    QString selectedDisplay;
    std::optional<Appearance> preview;
    std::optional<Appearance> transientPreview;
    AppearanceMap profiles;
    ThemePreferenceMap themePreferences;
    bool utilityDockEnabled = true;
    // Widget kinds enabled in the dock, in order (raw values).
    QStringList enabledTabs;
    bool reducedMotion = false;
    bool energySaving = false;
    bool reducedTransparency = false;
};

namespace OverlayRules {

inline constexpr int lampID = 62;
inline constexpr double collapsedHoverSideSlop = 18;
inline constexpr double collapsedHoverBottomSlop = 16;
inline constexpr double expandedHoverSideSlop = 10;
inline constexpr double expandedHoverBottomSlop = 12;
// The pointer must stay away this long before the lamp cord retracts.
inline constexpr double lampRetractionDelay = 1.4;
// A pull of at least this many points switches the lamp.
inline constexpr double lampPullThreshold = 9;

// The appearance drawn on a display: a given preview or the transient preview
// on the selected display, else its profile, else the blank appearance.
Appearance chosenAppearance(const OverlayInputs& in, const DisplayInfo& display);
// The notch frame without the content transform (as the pointer pass reads it).
DurevFrame durevFrame(const DisplayInfo& display, const Appearance& appearance, const DurevSizingStore& sizing);
// The same with the content transform of a stored sizing profile.
DurevFrame transformedDurevFrame(const DisplayInfo& display, const Appearance& appearance,
                                 const DurevSizingStore& sizing);
DockPanelsPlan dockPanels(const DisplayInfo& display, const DurevFrame& frame, bool hidesClosedDurev);
// The dock's hover frame while it is open: columns 2, 3 or 4 for the three
// dock widths, expandedHeight the open dock's height from the dock's layout.
QRectF expandedDockHoverFrame(const DurevFrame& frame, const DockPanelsPlan& dock, int columns, double expandedHeight);
// The area near the notch in which the lamp cord shows and takes the pointer.
QRectF lampHotZone(const DurevFrame& frame, double lampScale, double lampReach);
// The lamp's appearance on a display: its preference there, else its defaults.
Appearance lampAppearance(const ThemePreferenceMap& preferences, const QString& displayID);

OverlayPlan plan(const OverlayInputs& in, const DurevSizingStore& sizing);

} // namespace OverlayRules
