#pragma once

#include "Appearance.h"
#include "Theme.h"
#include "ThemeArtwork.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QTransform>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class CompositionServices;

// Puts the battery rim in front of the selected designs when it is added
// automatically and not already among them.
namespace ChargingRimComposition {
QList<Theme> layers(const QList<Theme>& selected, bool automatic);
}

// A whole composition over one notch: an optional base silhouette, the live
// layers stacked on it, and optionally the closed hardware notch on top.
struct CompositionArtwork {
    std::optional<Theme> baseTheme;
    QList<Theme> layerThemes;   // first drawn first
    QHash<int, Appearance> appearances;  // by design id; missing: the design's defaults
    double durevWidth = 185;
    double durevHeight = 32;
    bool showHardware = false;
    // The dashed outline of the notch over everything, for checking sizes.
    bool showDurevGuide = false;
    bool animate = false;
    bool reduceTransparency = false;
    QString displayID;
    // Hides the base inside a top band as tall as the notch (a hardware
    // notch covers it anyway, and the design must not peek around it).
    bool maskStaticTop = false;
    bool forceLampCordVisible = false;
    std::optional<QString> lampInteractionID;
    double contentScaleX = 1;
    double contentScaleY = 1;
    QPointF contentOffset;
    bool automaticChargingRim = false;
    bool reduceMotion = false;
    bool liveShowcase = false;

    // The layers actually drawn, read at a moment: the automatic battery rim
    // goes first so it takes the innermost lane.
    QList<Theme> renderedLayers(const CompositionServices* services, const QDateTime& at) const;
    static int ringIndex(const Theme& theme, const QList<Theme>& rendered);
    std::optional<Theme> lampTheme() const;
    static QList<Theme> foregroundLayers(const QList<Theme>& rendered);
    static QList<Theme> perimeterLayers(const QList<Theme>& rendered);
    Appearance appearanceFor(int themeID) const;

    friend bool operator==(const CompositionArtwork&, const CompositionArtwork&) = default;
};

// One drawing step of a composition: a design with everything it is drawn
// with, in the group it belongs to.
struct CompositionStep {
    enum class Group { Content, Perimeter, Hardware, Guide };
    Group group = Group::Content;
    ThemeArtworkOptions options;
    bool maskedTop = false;  // the base under maskStaticTop
};

// Draws a composition, keeping one renderer per step so that scratch buffers
// are reused frame after frame.
class CompositionPainter {
public:
    // The steps back to front for the layers rendered now.
    static std::vector<CompositionStep> steps(const CompositionArtwork& composition, const QList<Theme>& rendered);

    // Whether any step needs frames from the frame clock.
    static bool animates(const std::vector<CompositionStep>& steps);
    // Whether every animating step changes only with new live data (see
    // LiveArtworkRenderer::pacedByData).
    static bool pacedByData(const std::vector<CompositionStep>& steps);
    static bool stepAnimates(const CompositionStep& step);
    // What a step can touch in a box of the given size, whatever the frame:
    // the whole box unless its design is known to stay inside less.
    static QRectF stepExtent(QSizeF size, const CompositionArtwork& composition, const CompositionStep& step);
    // Where a frame of a step at time `to` can differ from one at `from` on
    // the same live data; its extent unless its design knows less.
    static QRectF stepChange(QSizeF size, const CompositionArtwork& composition, const CompositionStep& step,
                             double from, double to);
    // The time in ms between the frames the animating steps need: the
    // shortest any of them asks for.
    static int frameInterval(QSizeF size, const std::vector<CompositionStep>& steps);
    // What the steps can draw in a box of the given size, whatever the frame,
    // the live data or the lamp's pull: the still steps as drawn now, the rest
    // by their extent. Empty when nothing can show.
    static QRect reach(QSize size, const CompositionArtwork& composition, const std::vector<CompositionStep>& steps);
    // The same, row by row where the steps' shapes are known.
    static QRegion reachShape(QSize size, const CompositionArtwork& composition,
                              const std::vector<CompositionStep>& steps);

    // time: seconds since 2001 for a step whose time flows; a still step
    // receives 0 as a single design would. stillTime: the time of the first
    // frame, kept by a design that does not animate but reads the time, so
    // it does not move with the animating layers around it; time when absent.
    // skip: steps left out, by index; empty draws them all.
    void draw(QPainter& painter, QSizeF size, double time, const CompositionArtwork& composition,
              const std::vector<CompositionStep>& steps, std::optional<double> stillTime = std::nullopt,
              const std::vector<bool>& skip = {});

private:
    std::vector<std::unique_ptr<ThemeArtwork>> m_renderers;
};
