/*
 * Turns the model's displays, appearances and settings into a plan of frames and artwork, one
 * entry per display in the order given. For each display, plan() chooses the appearance, works out
 * the notch frame, then adds the dock panels, the composition and, if the lamp is drawn, the
 * lamp's panels. The notch frame comes first because the other rectangles are measured from its
 * centre, top and size. Nothing is kept between calls, so the same inputs and sizing results give
 * the same plan. The hover and hot zone functions take a notch frame and are not called by plan()
 * itself.
 */
#include "OverlayPlan.h"

#include "DurevSizingStore.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int batteryRimID = 60;
constexpr int focusTimerID = 61;
constexpr int remindersProgressID = 68;

// A stored simulated size, clamped; absent or not finite takes the fallback.
double simulated(const std::optional<double>& value, double low, double high, double fallback)
{
    // NaN has to be caught here: its comparisons are false, so std::clamp would hand it back
    // unchanged.
    if (!value || !std::isfinite(*value))
        return fallback;
    return std::clamp(*value, low, high);
}
} // namespace

bool OverlayPlan::hasLamp() const
{
    return std::any_of(displays.cbegin(), displays.cend(), [](const DisplayOverlayPlan& d) { return d.lamp.has_value(); });
}

bool OverlayPlan::hasDock() const
{
    return std::any_of(displays.cbegin(), displays.cend(), [](const DisplayOverlayPlan& d) { return d.dock.has_value(); });
}

namespace OverlayRules {

Appearance chosenAppearance(const OverlayInputs& in, const DisplayInfo& display)
{
    if (display.id == in.selectedDisplay) {
        // A preview wins over the transient one, and both apply to the selected display only; the
        // others keep their profiles.
        if (in.preview)
            return *in.preview;
        if (in.transientPreview)
            return *in.transientPreview;
    }
    return in.profiles.value(display.id, Appearance::blank());
}

DurevFrame durevFrame(const DisplayInfo& display, const Appearance& appearance, const DurevSizingStore& sizing)
{
    DurevFrame f;
    const QRectF& frame = display.screen.frame;
    const bool virtualDurev = appearance.virtualDurev.value_or(false);
    const std::optional<ResolvedDurevSizing> resolved = sizing.resolved(display.id);
    // A real notch keeps its detected centre even when a sizing profile changes its size, so the
    // overlay need not be centred on the screen.
    if (display.notched) {
        const QSizeF size = resolved ? resolved->durevSize : display.durev.size();
        f.width = size.width();
        f.height = size.height();
        f.centre = display.durev.center().x();
        f.top = frame.top();
    } else if (virtualDurev) {
        // Both a stored profile and a resolved size are needed; otherwise the simulated size
        // counts. A stored width of 400 then becomes 300, and an absent one 185.
        if (sizing.profiles().contains(display.id) && resolved) {
            f.width = resolved->durevSize.width();
            f.height = resolved->durevSize.height();
        } else {
            f.width = simulated(appearance.simulatedWidth, 80, 300, 185);
            f.height = simulated(appearance.simulatedHeight, 12, 50, 32);
        }
        f.centre = frame.center().x();
        f.top = frame.top();
    } else {
        // Without a notch of either kind, designs hang below the desktop's top panel.
        f.width = 100;
        f.height = 24;
        f.centre = frame.center().x();
        f.top = display.screen.visibleFrame.top();
    }
    return f;
}

DurevFrame transformedDurevFrame(const DisplayInfo& display, const Appearance& appearance,
                                 const DurevSizingStore& sizing)
{
    DurevFrame f = durevFrame(display, appearance, sizing);
    // Without a stored profile the scales stay 1 and the offsets 0.
    if (!sizing.profiles().contains(display.id))
        return f;
    std::optional<ResolvedDurevSizing> r = sizing.resolved(display.id);
    if (r && !display.notched && !appearance.virtualDurev.value_or(false)) {
        // The designs hang in a fixed box here, not in the profile's virtual
        // notch: fitted to the notch, its scales would stretch them out of the box.
        DurevDisplayDescriptor box;
        // The box is passed as if it were a detected cutout, so the profile resolves against the
        // same 100 by 24 that the frame carries.
        box.id = display.id;
        box.detectedCutoutSize = QSizeF(f.width, f.height);
        r = DurevSizingEngine::resolve(sizing.profiles().value(display.id), box);
    }
    if (r) {
        const QRectF& art = r->artworkRect;
        // The notch's width without its shoulders is what gets stretched: 185 wide with shoulders
        // of 10 leaves 165, so artwork 330 wide gives a scale of 2. The lower bound of 1 keeps the
        // divisor positive when the shoulders use up the width.
        f.scaleX = art.width() / std::max(f.width - 2 * r->shoulderRadius, 1.0);
        f.scaleY = art.height() / std::max(f.height, 1.0);
        // The artwork's rectangle is measured from the notch's left edge, so artwork centred on
        // the notch gives 0.
        f.offsetX = art.center().x() - f.width / 2;
        f.offsetY = art.top();
    } else {
        f.scaleY = f.height / std::max(f.height, 1.0);
    }
    return f;
}

DockPanelsPlan dockPanels(const DisplayInfo& display, const DurevFrame& f, bool hidesClosedDurev)
{
    const QRectF& screen = display.screen.frame;
    DockPanelsPlan p;
    // Sized for the extra-wide dock at its tallest; the view draws the actual dock inside.
    p.maxWidth = std::min(std::min(std::max(f.width + 235, 390.0), 430.0) + 250, screen.width() - 36);
    // For a notch of 185 by 32 on a large screen this gives 720, and the width above 420 + 250 =
    // 670. The dock frame is then 746 by 766, the activation frame 221 by 48.
    p.maxHeight = std::min(std::max(f.height + 688, 720.0), screen.height() - 48);
    p.dockFrame = QRectF(f.centre - (p.maxWidth + 76) / 2, f.top, p.maxWidth + 76, p.maxHeight + 46);
    p.activationFrame = QRectF(f.centre - f.width / 2 - collapsedHoverSideSlop, f.top,
                               f.width + 2 * collapsedHoverSideSlop, f.height + collapsedHoverBottomSlop);
    p.hidesClosedDurev = hidesClosedDurev;
    return p;
}

QRectF expandedDockHoverFrame(const DurevFrame& f, const DockPanelsPlan& dock, int columns, double expandedHeight)
{
    // Any column count below 3 adds nothing. With a 185 wide notch, 3 columns give 420 + 125 =
    // 545, and the slop on both sides makes the frame 565 wide.
    const double extra = columns >= 4 ? 250 : columns == 3 ? 125 : 0;
    const double width = std::min(std::min(std::max(f.width + 235, 390.0), 430.0) + extra, dock.maxWidth);
    return QRectF(f.centre - width / 2 - expandedHoverSideSlop, f.top, width + 2 * expandedHoverSideSlop,
                  expandedHeight + expandedHoverBottomSlop);
}

QRectF lampHotZone(const DurevFrame& f, double lampScale, double lampReach)
{
    // At width 185 with scale and reach 1 the product is 82, so the minimum of 94 applies. The 12
    // added to the height below makes up for starting 12 above the top edge.
    const double depth = std::max(f.width / 185 * lampScale * lampReach * 82, 94.0);
    return QRectF(f.centre - f.width / 2 - 58, f.top - 12, f.width + 116, f.height + depth + 12);
}

Appearance lampAppearance(const ThemePreferenceMap& preferences, const QString& displayID)
{
    const auto display = preferences.constFind(displayID);
    if (display != preferences.constEnd()) {
        const auto it = display->constFind(lampID);
        if (it != display->constEnd())
            return *it;
    }
    return Appearance::preferred(lampID);
}

OverlayPlan plan(const OverlayInputs& in, const DurevSizingStore& sizing)
{
    OverlayPlan out;
    for (const DisplayInfo& d : in.displays) {
        DisplayOverlayPlan dp;
        dp.displayID = d.id;
        const Appearance a = chosenAppearance(in, d);
        const bool virtualDurev = a.virtualDurev.value_or(false);
        const bool hasDurev = d.notched || virtualDurev;
        dp.durev = transformedDurevFrame(d, a, sizing);
        const DurevFrame& f = dp.durev;

        // A display keeps its dock even when it draws nothing.
        if (in.utilityDockEnabled && hasDurev)
            dp.dock = dockPanels(d, f, !d.notched && a.virtualDurevHidden.value_or(false));

        std::optional<Theme> base;
        QList<int> layerIDs;
        if (a.enabled) {
            if (const std::optional<int> id = a.baseThemeID())
                base = Theme::find(*id);
            layerIDs = a.layerThemeIDs();
        }
        // These layers are added even when the display's appearance is disabled and gave no themes
        // of its own.
        if (in.utilityDockEnabled) {
            for (const QString& tab : in.enabledTabs) {
                const int contributed = tab == QLatin1String("reminders") ? remindersProgressID
                                        : tab == QLatin1String("focus")   ? focusTimerID
                                                                          : 0;
                if (contributed && !layerIDs.contains(contributed))
                    layerIDs << contributed;
            }
        }
        QList<Theme> layers;
        for (int id : layerIDs) {
            if (const std::optional<Theme> t = Theme::find(id))
                layers << *t;
        }
        QList<Theme> drawn;
        if (base)
            drawn << *base;
        drawn << layers;
        const bool automaticRim = in.utilityDockEnabled && in.enabledTabs.contains(QLatin1String("charging")) &&
                                  !d.mirrored && hasDurev;

        // One theme that cannot be drawn here drops the display's whole artwork, lamp included,
        // while the dock stays. An empty list passes, which lets the automatic rim appear alone.
        const bool compatible = std::all_of(drawn.cbegin(), drawn.cend(), [&](const Theme& t) {
            return DisplayRules::drawable(t.id, d, virtualDurev);
        });
        if (!compatible || (drawn.isEmpty() && !automaticRim)) {
            out.displays << dp;
            continue;
        }

        CompositionArtwork c;
        const QHash<int, Appearance> preferences = in.themePreferences.value(d.id);
        for (const Theme& t : ChargingRimComposition::layers(drawn, automaticRim)) {
            Appearance p = preferences.contains(t.id) ? preferences.value(t.id) : Appearance::preferred(t.id);
            // Every theme takes these fields from the display's chosen appearance, whatever its
            // own preference says, so all layers agree on the notch and the composition.
            p.enabled = a.enabled;
            p.virtualDurev = a.virtualDurev;
            p.virtualDurevHidden = a.virtualDurevHidden;
            p.simulatedWidth = a.simulatedWidth;
            p.simulatedHeight = a.simulatedHeight;
            p.compositionBaseThemeID = a.baseThemeID();
            p.compositionLayerThemeIDs = a.layerThemeIDs();
            // The settings can only switch motion off, never on.
            p.motion = p.motion && !in.reducedMotion && !in.energySaving;
            c.appearances.insert(t.id, p);
        }

        const auto lampEntry = c.appearances.constFind(lampID);
        // Points into c.appearances, which must not change while the pointer is in use.
        const Appearance* lamp = lampEntry != c.appearances.constEnd() ? &*lampEntry : nullptr;
        const double W = f.width, H = f.height;
        const double lampExtra = lamp ? W * 125 / 185 * lamp->scale * lamp->reach : 0;
        const double panelWidth = (W + 180) * 1.4;
        // The lamp deepens the panel only past 200: at width 185 with scale and reach 1 it needs
        // 125, so a 32 high notch gets a panel of 232.
        const double panelHeight = H + std::max(lampExtra, 200.0);
        dp.artworkFrame = QRectF(f.centre - panelWidth / 2, f.top, panelWidth, panelHeight);

        c.baseTheme = base;
        c.layerThemes = layers;
        c.durevWidth = W;
        c.durevHeight = H;
        c.showHardware = !d.notched && virtualDurev && !a.virtualDurevHidden.value_or(false);
        c.animate = true;
        c.reduceTransparency = in.reducedTransparency;
        c.reduceMotion = in.reducedMotion;
        c.displayID = d.id;
        c.maskStaticTop = d.notched;
        c.contentScaleX = f.scaleX;
        c.contentScaleY = f.scaleY;
        c.contentOffset = QPointF(f.offsetX, f.offsetY);
        c.automaticChargingRim = automaticRim;
        dp.composition = c;

        if (lamp) {
            LampPanelsPlan lp;
            lp.clickFrame = QRectF(f.centre - W / 2, f.top, W, H + 5);
            const bool hiddenVirtual = virtualDurev && a.virtualDurevHidden.value_or(false);
            // A hidden virtual notch has no visible lower edge to hang from, so the cord starts
            // near the top: 2.6 below it at width 185 and scale 1.
            const double anchor = hiddenVirtual ? f.top + W * 5.2 / 185 * lamp->scale * 0.5 : f.top + H;
            const double grip = anchor + 40 * f.scaleY * (W / 185) * lamp->scale * lamp->reach;
            // With a 185 by 32 notch at top 0 and all scales and reach 1, the grip is at 72. The
            // panel then spans 56 to 84 and is centred 58 to the right of the notch's centre.
            lp.cordFrame = QRectF(f.centre + f.offsetX + f.scaleX * W * 58 / 185 - 12, grip - 16, 24, 28);
            dp.lamp = lp;
        }
        out.displays << dp;
    }
    return out;
}

} // namespace OverlayRules
