/*
 * Turns a composition into an ordered list of steps, draws them, and works out which pixels they
 * can touch and how often they need a frame. The path runs from renderedLayers, which may put the
 * battery rim first, through CompositionPainter::steps to draw. The extent and reach functions
 * take the same steps and the same content transform as draw, so their answers match what is
 * painted. Live designs are asked through the installed LiveArtworkRenderer, the others through
 * their ArtworkTimeline, and shapes measured for designs that read the time are remembered per
 * thread.
 */
#include "CompositionArtwork.h"

#include "ArtworkPalette.h"
#include "CompositionServices.h"
#include "DeviceArea.h"
#include "DurevGeometry.h"
#include "FrameClock.h"
#include "LiveArtworkRenderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr int batteryRimID = 60;
constexpr int lampID = 62;

bool containsID(const QList<Theme>& themes, int id)
{
    return std::any_of(themes.cbegin(), themes.cend(), [id](const Theme& t) { return t.id == id; });
}

bool isPerimeter(int id)
{
    return Theme::perimeterIDs().contains(id);
}
} // namespace

QList<Theme> ChargingRimComposition::layers(const QList<Theme>& selected, bool automatic)
{
    // A rim already among the layers keeps its place, and with it its lane, instead of being added
    // twice.
    if (!automatic || containsID(selected, batteryRimID))
        return selected;
    const std::optional<Theme> rim = Theme::find(batteryRimID);
    if (!rim)
        return selected;
    QList<Theme> out;
    out.reserve(selected.size() + 1);
    out << *rim << selected;
    return out;
}

QList<Theme> CompositionArtwork::renderedLayers(const CompositionServices* services, const QDateTime& at) const
{
    if (!automaticChargingRim)
        return layerThemes;
    // The rim stays out while the dock is expanded. Without services nothing can say whether it is
    // visible, so the layers are then drawn as chosen.
    if (services && services->dockExpanded(displayID))
        return layerThemes;
    if (!services || !services->rimIsVisible(at))
        return layerThemes;
    return ChargingRimComposition::layers(layerThemes, true);
}

// The lane is the number of ring designs drawn before this one: in the order ring A, a design that
// is no ring, ring B, A gets 0 and B gets 1. A theme that is not a ring, or is not among the
// rendered layers, gets 0.
int CompositionArtwork::ringIndex(const Theme& theme, const QList<Theme>& rendered)
{
    const QList<int>& rings = Theme::ringIDs();
    if (!rings.contains(theme.id))
        return 0;
    int lane = 0;
    for (const Theme& t : rendered) {
        if (t.id == theme.id)
            return lane;
        if (rings.contains(t.id))
            ++lane;
    }
    return 0;
}

std::optional<Theme> CompositionArtwork::lampTheme() const
{
    for (const Theme& t : layerThemes) {
        if (t.id == lampID)
            return t;
    }
    return std::nullopt;
}

// The lamp is left out because steps places its glow and its cord itself, and the perimeter
// designs because they form a later group. Kept here, they would be drawn once more.
QList<Theme> CompositionArtwork::foregroundLayers(const QList<Theme>& rendered)
{
    QList<Theme> out;
    for (const Theme& t : rendered) {
        if (t.id != lampID && !isPerimeter(t.id))
            out << t;
    }
    return out;
}

QList<Theme> CompositionArtwork::perimeterLayers(const QList<Theme>& rendered)
{
    QList<Theme> out;
    for (const Theme& t : rendered) {
        if (isPerimeter(t.id))
            out << t;
    }
    return out;
}

Appearance CompositionArtwork::appearanceFor(int themeID) const
{
    const auto it = appearances.constFind(themeID);
    return it != appearances.constEnd() ? *it : Appearance::preferred(themeID);
}

// CompositionPainter

std::vector<CompositionStep> CompositionPainter::steps(const CompositionArtwork& c, const QList<Theme>& rendered)
{
    // Copies what the whole composition shares into the options of one design. Hardware and guide
    // stay off here because they are added once, as steps of their own, at the end of the list.
    const auto step = [&](CompositionStep::Group group, const Theme& theme, LampRenderPart part, bool isLayer) {
        CompositionStep s;
        s.group = group;
        ThemeArtworkOptions& o = s.options;
        o.theme = theme;
        o.appearance = c.appearanceFor(theme.id);
        o.durevWidth = c.durevWidth;
        o.durevHeight = c.durevHeight;
        o.showHardware = false;
        o.animate = c.animate;
        o.reduceTransparency = c.reduceTransparency;
        o.showDurevGuide = false;
        o.displayID = c.displayID;
        o.reduceMotion = c.reduceMotion;
        o.liveShowcase = c.liveShowcase;
        o.lampRenderPart = part;
        // The base is not one of the layers, so its lane and lamp options keep their defaults.
        if (isLayer) {
            o.ringIndex = CompositionArtwork::ringIndex(theme, rendered);
            o.forceLampCordVisible = c.forceLampCordVisible;
            o.lampInteractionID = c.lampInteractionID;
        }
        return s;
    };

    std::vector<CompositionStep> out;
    const std::optional<Theme> lamp = c.lampTheme();
    // The order of the calls from here on is the drawing order. The lamp is split in two, with its
    // glow behind the base and its cord over the foreground layers but under the perimeter ones.
    if (lamp)
        out.push_back(step(CompositionStep::Group::Content, *lamp, LampRenderPart::GlowOnly, true));
    if (c.baseTheme) {
        CompositionStep base = step(CompositionStep::Group::Content, *c.baseTheme, LampRenderPart::All, false);
        base.maskedTop = c.maskStaticTop;
        out.push_back(std::move(base));
    }
    for (const Theme& t : CompositionArtwork::foregroundLayers(rendered))
        out.push_back(step(CompositionStep::Group::Content, t, LampRenderPart::All, true));
    if (lamp)
        out.push_back(step(CompositionStep::Group::Content, *lamp, LampRenderPart::CordOnly, true));
    for (const Theme& t : CompositionArtwork::perimeterLayers(rendered))
        out.push_back(step(CompositionStep::Group::Perimeter, t, LampRenderPart::All, true));
    if (c.showHardware) {
        // Only the group is set: draw takes the notch's size from the composition, so the options
        // of this step and of the guide are not read there.
        CompositionStep hardware;
        hardware.group = CompositionStep::Group::Hardware;
        out.push_back(std::move(hardware));
    }
    if (c.showDurevGuide) {
        CompositionStep guide;
        guide.group = CompositionStep::Group::Guide;
        out.push_back(std::move(guide));
    }
    return out;
}

bool CompositionPainter::animates(const std::vector<CompositionStep>& steps)
{
    return std::any_of(steps.cbegin(), steps.cend(), &CompositionPainter::stepAnimates);
}

bool CompositionPainter::pacedByData(const std::vector<CompositionStep>& steps)
{
    const LiveArtworkRenderer* live = LiveArtworkRenderer::installed();
    // Steps that do not animate pass the test, so a list in which nothing moves gives true as long
    // as a renderer is installed. Ask animates as well to know whether there is any motion.
    return live && std::all_of(steps.cbegin(), steps.cend(), [live](const CompositionStep& s) {
        return !stepAnimates(s) || (s.options.theme.live() && live->pacedByData(s.options));
    });
}

bool CompositionPainter::stepAnimates(const CompositionStep& s)
{
    // The group has to be tested first, since these steps carry a default theme that says nothing
    // about them.
    if (s.group == CompositionStep::Group::Hardware || s.group == CompositionStep::Group::Guide)
        return false;
    if (s.options.theme.live()) {
        const LiveArtworkRenderer* live = LiveArtworkRenderer::installed();
        return live && live->animates(s.options);
    }
    return ArtworkTimeline::of(s.options).animating;
}

namespace {
// The content group is moved and scaled about the top centre by the
// display's sizing profile; the notch and the guide are not.
QTransform stepTransform(QSizeF size, const CompositionArtwork& c, const CompositionStep& s)
{
    QTransform t;
    if (s.group != CompositionStep::Group::Content)
        return t;
    const double cx = size.width() / 2;
    // A scale of zero would collapse the group and a negative one would mirror it, so 0.01 is the
    // least allowed. One that is not finite counts as 1.
    const double sx = std::isfinite(c.contentScaleX) ? std::max(c.contentScaleX, 0.01) : 1;
    const double sy = std::isfinite(c.contentScaleY) ? std::max(c.contentScaleY, 0.01) : 1;
    const QPointF offset = std::isfinite(c.contentOffset.x()) && std::isfinite(c.contentOffset.y()) ? c.contentOffset
                                                                                                       : QPointF();
    // Points pass through these calls in reverse order. At width 200, scale 0.5 and offset 10, x =
    // 0 moves to -100, shrinks to -50, returns to 50 and ends at 60. Vertically the scale works
    // from the top edge.
    t.translate(offset.x(), offset.y());
    t.translate(cx, 0);
    t.scale(sx, sy);
    t.translate(-cx, 0);
    return t;
}
} // namespace

namespace {
// Every motion of the drawn designs repeats within this many seconds: the
// jellyfish's strands, the slowest, turn once in 2 pi.
constexpr double motionPeriod = 2 * std::numbers::pi;

// What a design whose drawing reads the time draws over its whole timeline:
// every frame of the frame clock's over one period drawn into the same image.
// A design still whatever the time (most of them) is drawn twice. Row by
// row, so that the points between and below a flame's tips take no window
// where the pointer goes by rectangles. Kept per design and size: worked out
// again only when either changes.
QRegion motionReach(QSize size, const CompositionArtwork& c, const CompositionStep& s)
{
    struct Known {
        QSize size;
        CompositionStep step;
        double scaleX, scaleY;
        QPointF offset;
        QRegion reach;
    };
    // What a drawn design reads of its step.
    const auto same = [&](const Known& k) {
        // The ring lane, the lamp fields, the display and the showcase flag are not compared. A
        // drawn design that comes to read one of them needs it added here, or it would be given
        // the shape kept for another step.
        const ThemeArtworkOptions &a = k.step.options, &b = s.options;
        return k.size == size && k.step.group == s.group && k.step.maskedTop == s.maskedTop && a.theme == b.theme &&
               a.appearance == b.appearance && a.durevWidth == b.durevWidth && a.durevHeight == b.durevHeight &&
               a.showHardware == b.showHardware && a.showDurevGuide == b.showDurevGuide && a.animate == b.animate &&
               a.reduceTransparency == b.reduceTransparency && a.reduceMotion == b.reduceMotion &&
               k.scaleX == c.contentScaleX && k.scaleY == c.contentScaleY && k.offset == c.contentOffset;
    };
    // One list per thread needs no lock, and with at most 16 entries a plain search will do.
    thread_local std::vector<Known> known;
    for (const Known& k : known) {
        if (same(k))
            return k.reach;
    }
    // One painter serves all the moments drawn below, so its renderer and buffers are reused.
    CompositionPainter drawing;
    const std::vector<CompositionStep> alone{s};
    const auto drawnAt = [&](auto times) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return image;
        // A new QImage has undefined contents; without this, stray pixels would count as drawn.
        image.fill(Qt::transparent);
        {
            // The painter has to end before the image is handed back, hence the inner block.
            QPainter painter(&image);
            times([&](double t) { drawing.draw(painter, size, t, c, alone); });
        }
        return image;
    };
    // Two moments apart in every phase the designs move with.
    const QImage first = drawnAt([](auto draw) { draw(0.61); });
    // If this matches the first image, the design is taken to be still and the costly pass over
    // the whole period is spared.
    const QImage second = drawnAt([](auto draw) { draw(2.37); });
    QRegion reach(QRect(QPoint(), size));
    if (first.isNull() || second.isNull()) {
        // Out of memory: the whole box.
    } else if (first == second) {
        reach = drawnRows(first);
    } else {
        // Half the clock's interval: a frame falls anywhere in a phase.
        const double step = FrameClock::intervalMs / 2000.0;
        // The frames are laid over one another without clearing, so the image ends up holding
        // every pixel touched by any of them. The loop runs up to one step past the period so that
        // rounding in the summed steps does not leave out its end.
        const QImage every = drawnAt([step](auto draw) {
            for (double t = step; t <= motionPeriod + step; t += step)
                draw(t);
        });
        // A pixel more each way for a frame between two of those drawn.
        if (!every.isNull()) {
            QRegion grown;
            for (const QRect& r : drawnRows(every))
                grown += r.adjusted(-1, -1, 1, 1);
            // The margin can stick out past the image, and reach is still the whole box at this
            // point, so this cuts it back.
            reach = grown.intersected(reach);
        }
    }
    // The entry added first goes first, however recently it was used.
    if (known.size() >= 16)
        known.erase(known.begin());
    known.push_back({size, s, c.contentScaleX, c.contentScaleY, c.contentOffset, reach});
    return reach;
}
} // namespace

namespace {
// A live step's options as drawn: ThemeArtwork repairs an unsound notch the same way.
ThemeArtworkOptions liveOptions(const CompositionStep& s)
{
    ThemeArtworkOptions options = s.options;
    options.durevWidth = ThemeArtwork::durevExtent(options.durevWidth);
    options.durevHeight = ThemeArtwork::durevExtent(options.durevHeight);
    return options;
}
} // namespace

QRectF CompositionPainter::stepExtent(QSizeF size, const CompositionArtwork& c, const CompositionStep& s)
{
    const QRectF box(QPointF(), size);
    if (s.group == CompositionStep::Group::Hardware || s.group == CompositionStep::Group::Guide)
        return box;
    if (!s.options.theme.live()) {
        if (!ArtworkTimeline::of(s.options).timeFlows)
            return box;
        // The measuring is done in whole pixels, so the box is rounded outwards first: 200.5 x 40
        // is drawn as 201 x 40, and the result is then cut to the true box.
        return QRectF(motionReach(box.toAlignedRect().size(), c, s).boundingRect()).intersected(box);
    }
    // Without a renderer a live design has an empty extent and so adds nothing to the reach.
    const LiveArtworkRenderer* live = LiveArtworkRenderer::installed();
    if (!live)
        return QRectF();
    // The renderer answers in the design's own coordinates; the mapping puts the answer where draw
    // will paint it.
    return stepTransform(size, c, s).mapRect(live->extent(size, liveOptions(s))).intersected(box);
}

QRectF CompositionPainter::stepChange(QSizeF size, const CompositionArtwork& c, const CompositionStep& s, double from,
                                      double to)
{
    const LiveArtworkRenderer* live = LiveArtworkRenderer::installed();
    // Only a live design can narrow down what differs between two times; for the rest the full
    // extent stands in.
    if (!live || !s.options.theme.live() || s.group == CompositionStep::Group::Hardware ||
        s.group == CompositionStep::Group::Guide)
        return stepExtent(size, c, s);
    return stepTransform(size, c, s)
        .mapRect(live->frameChange(size, liveOptions(s), from, to))
        .intersected(QRectF(QPointF(), size));
}

int CompositionPainter::frameInterval(QSizeF size, const std::vector<CompositionStep>& steps)
{
    const LiveArtworkRenderer* live = LiveArtworkRenderer::installed();
    // Zero means that no step has asked yet. Steps wanting 100, 33 and 50 ms take this through
    // 100, 33 and 33, and if none animates the clock's own interval is returned.
    int shortest = 0;
    for (const CompositionStep& s : steps) {
        if (!stepAnimates(s))
            continue;
        const int wanted = live && s.options.theme.live() ? live->frameInterval(size, liveOptions(s))
                                                          : FrameClock::intervalMs;
        shortest = shortest == 0 ? wanted : std::min(shortest, wanted);
    }
    return shortest == 0 ? FrameClock::intervalMs : shortest;
}

QRect CompositionPainter::reach(QSize size, const CompositionArtwork& c, const std::vector<CompositionStep>& steps)
{
    return reachShape(size, c, steps).boundingRect();
}

QRegion CompositionPainter::reachShape(QSize size, const CompositionArtwork& c,
                                       const std::vector<CompositionStep>& steps)
{
    const QRect box(QPoint(), size);
    if (box.isEmpty())
        return QRegion();
    const LiveArtworkRenderer* live = LiveArtworkRenderer::installed();
    QRegion moving;
    // Marks the steps whose shape goes into moving by extent, so that the drawing of the still
    // ones further down leaves them out.
    std::vector<bool> skip(steps.size(), false);
    bool anyStill = false;
    for (size_t i = 0; i < steps.size(); ++i) {
        const CompositionStep& s = steps[i];
        // A live style's frame depends on data (the lamp's on the pointer's
        // pull) no still frame shows. A design that reads the time is drawn
        // at a moment no frame here knows: a still one at its first frame's.
        const bool still = s.group == CompositionStep::Group::Hardware || s.group == CompositionStep::Group::Guide ||
                           (!s.options.theme.live() && !ArtworkTimeline::of(s.options).timeFlows);
        if (still) {
            anyStill = true;
            continue;
        }
        skip[i] = true;
        if (!s.options.theme.live()) {
            moving += motionReach(size, c, s);
            continue;
        }
        if (!live) {
            moving += stepExtent(size, c, s).toAlignedRect();
            continue;
        }
        const QTransform transform = stepTransform(size, c, s);
        // Each rectangle is mapped by itself, which keeps the gaps between them, and rounded
        // outwards so that partly covered pixels count: an edge pair at 10.4 and 20.2 takes in
        // pixels 10 to 20.
        for (const QRect& r : live->extentShape(size, liveOptions(s)))
            moving += transform.mapRect(QRectF(r)).intersected(QRectF(box)).toAlignedRect();
    }
    QRegion out = moving.intersected(box);
    // An image is drawn only when it could add something, that is, when some step is still and the
    // moving shapes leave part of the box free.
    if (anyStill && !(QRegion(box) - out).isEmpty()) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            // Any time would do here, since the steps not skipped do not read it.
            CompositionPainter().draw(painter, size, 0, c, steps, std::nullopt, skip);
        }
        out += drawnRows(image);
    }
    return out;
}

void CompositionPainter::draw(QPainter& painter, QSizeF size, double time, const CompositionArtwork& c,
                              const std::vector<CompositionStep>& steps, std::optional<double> stillTime,
                              const std::vector<bool>& skip)
{
    // Renderers belong to positions in the list and are only added, so a shorter list leaves spare
    // ones for later, and a changed list can hand a renderer a different design.
    while (m_renderers.size() < steps.size())
        m_renderers.push_back(std::make_unique<ThemeArtwork>());

    const double W = size.width();
    const double cx = W / 2;

    for (size_t i = 0; i < steps.size(); ++i) {
        const CompositionStep& s = steps[i];
        // A skipped step still uses up its index, so the steps after it keep their own renderers
        // from frame to frame.
        if (i < skip.size() && skip[i])
            continue;
        if (s.group == CompositionStep::Group::Hardware || s.group == CompositionStep::Group::Guide) {
            // A notch size that is negative or not finite counts as 0.
            const double w = std::isfinite(c.durevWidth) ? std::max(c.durevWidth, 0.0) : 0;
            const double h = std::isfinite(c.durevHeight) ? std::max(c.durevHeight, 0.0) : 0;
            if (s.group == CompositionStep::Group::Hardware)
                ThemeArtwork::drawHardwareDurev(painter, cx, w, h);
            else
                ThemeArtwork::drawDurevGuide(painter, cx, w, h);
            continue;
        }
        painter.save();
        // Combined with the painter's current transform rather than replacing it, so a scale or
        // shift set by the caller still holds.
        if (s.group == CompositionStep::Group::Content)
            painter.setTransform(stepTransform(size, c, s), true);
        if (s.maskedTop) {
            // In the base's own coordinates: the band scales with the group.
            const double band = std::isfinite(c.durevHeight) ? std::max(c.durevHeight, 0.0) : 0;
            // With a notch 32 tall in a box of 60 the clip starts at 32 and is 28 high. It has to
            // follow the transform to be in the group's coordinates, and it narrows any clip the
            // caller set; restore below lifts it for the next step.
            painter.setClipRect(QRectF(0, band, W, std::max(size.height() - band, 0.0)), Qt::IntersectClip);
        }
        double stepTime = time;
        // Live designs receive the time as it is. For the rest, with time 50 and stillTime 12, an
        // animating design passes 50 to its timeline and any other passes 12.
        if (!s.options.theme.live()) {
            const ArtworkTimeline timeline = ArtworkTimeline::of(s.options);
            stepTime = timeline.frameTime(timeline.animating ? time : stillTime.value_or(time));
        }
        m_renderers[i]->draw(painter, size, stepTime, s.options);
        painter.restore();
    }
}
