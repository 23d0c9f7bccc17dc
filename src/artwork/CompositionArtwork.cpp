#include "CompositionArtwork.h"

#include "ArtworkPalette.h"
#include "CompositionServices.h"
#include "DurevGeometry.h"
#include "LiveArtworkRenderer.h"

#include <algorithm>
#include <cmath>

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
    if (services && services->dockExpanded(displayID))
        return layerThemes;
    if (!services || !services->rimIsVisible(at))
        return layerThemes;
    return ChargingRimComposition::layers(layerThemes, true);
}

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
        if (isLayer) {
            o.ringIndex = CompositionArtwork::ringIndex(theme, rendered);
            o.forceLampCordVisible = c.forceLampCordVisible;
            o.lampInteractionID = c.lampInteractionID;
        }
        return s;
    };

    std::vector<CompositionStep> out;
    const std::optional<Theme> lamp = c.lampTheme();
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
    return live && std::all_of(steps.cbegin(), steps.cend(), [live](const CompositionStep& s) {
        return !stepAnimates(s) || (s.options.theme.live() && live->pacedByData(s.options));
    });
}

bool CompositionPainter::stepAnimates(const CompositionStep& s)
{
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
    const double sx = std::isfinite(c.contentScaleX) ? std::max(c.contentScaleX, 0.01) : 1;
    const double sy = std::isfinite(c.contentScaleY) ? std::max(c.contentScaleY, 0.01) : 1;
    const QPointF offset = std::isfinite(c.contentOffset.x()) && std::isfinite(c.contentOffset.y()) ? c.contentOffset
                                                                                                       : QPointF();
    t.translate(offset.x(), offset.y());
    t.translate(cx, 0);
    t.scale(sx, sy);
    t.translate(-cx, 0);
    return t;
}
} // namespace

QRectF CompositionPainter::stepExtent(QSizeF size, const CompositionArtwork& c, const CompositionStep& s)
{
    const QRectF box(QPointF(), size);
    if (s.group == CompositionStep::Group::Hardware || s.group == CompositionStep::Group::Guide ||
        !s.options.theme.live())
        return box;
    const LiveArtworkRenderer* live = LiveArtworkRenderer::installed();
    if (!live)
        return QRectF();
    ThemeArtworkOptions options = s.options;
    // As drawn: ThemeArtwork repairs an unsound notch the same way.
    options.durevWidth = ThemeArtwork::durevExtent(options.durevWidth);
    options.durevHeight = ThemeArtwork::durevExtent(options.durevHeight);
    return stepTransform(size, c, s).mapRect(live->extent(size, options)).intersected(box);
}

QRect CompositionPainter::reach(QSize size, const CompositionArtwork& c, const std::vector<CompositionStep>& steps)
{
    const QRect box(QPoint(), size);
    if (box.isEmpty())
        return QRect();
    QRectF moving;
    std::vector<bool> skip(steps.size(), false);
    bool anyStill = false;
    for (size_t i = 0; i < steps.size(); ++i) {
        const CompositionStep& s = steps[i];
        // A lamp's cord follows the pointer's pull, which no still frame shows.
        const bool still = s.group == CompositionStep::Group::Hardware || s.group == CompositionStep::Group::Guide ||
                           (!s.options.theme.live() && !stepAnimates(s) && s.options.theme.id != lampID);
        if (still) {
            anyStill = true;
            continue;
        }
        skip[i] = true;
        moving |= s.options.theme.live() ? stepExtent(size, c, s) : QRectF(box);
    }
    QRect out = moving.toAlignedRect();
    if (anyStill && !out.contains(box)) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            CompositionPainter().draw(painter, size, 0, c, steps, std::nullopt, skip);
        }
        int left = size.width(), right = -1, top = size.height(), bottom = -1;
        for (int y = 0; y < size.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                if (qAlpha(line[x]) == 0)
                    continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        if (right >= 0)
            out |= QRect(QPoint(left, top), QPoint(right, bottom));
    }
    return out.intersected(box);
}

void CompositionPainter::draw(QPainter& painter, QSizeF size, double time, const CompositionArtwork& c,
                              const std::vector<CompositionStep>& steps, std::optional<double> stillTime,
                              const std::vector<bool>& skip)
{
    while (m_renderers.size() < steps.size())
        m_renderers.push_back(std::make_unique<ThemeArtwork>());

    const double W = size.width();
    const double cx = W / 2;

    for (size_t i = 0; i < steps.size(); ++i) {
        const CompositionStep& s = steps[i];
        if (i < skip.size() && skip[i])
            continue;
        if (s.group == CompositionStep::Group::Hardware || s.group == CompositionStep::Group::Guide) {
            const double w = std::isfinite(c.durevWidth) ? std::max(c.durevWidth, 0.0) : 0;
            const double h = std::isfinite(c.durevHeight) ? std::max(c.durevHeight, 0.0) : 0;
            if (s.group == CompositionStep::Group::Hardware)
                ThemeArtwork::drawHardwareDurev(painter, cx, w, h);
            else
                ThemeArtwork::drawDurevGuide(painter, cx, w, h);
            continue;
        }
        painter.save();
        if (s.group == CompositionStep::Group::Content)
            painter.setTransform(stepTransform(size, c, s), true);
        if (s.maskedTop) {
            // In the base's own coordinates: the band scales with the group.
            const double band = std::isfinite(c.durevHeight) ? std::max(c.durevHeight, 0.0) : 0;
            painter.setClipRect(QRectF(0, band, W, std::max(size.height() - band, 0.0)), Qt::IntersectClip);
        }
        double stepTime = time;
        if (!s.options.theme.live()) {
            const ArtworkTimeline timeline = ArtworkTimeline::of(s.options);
            stepTime = timeline.frameTime(timeline.animating ? time : stillTime.value_or(time));
        }
        m_renderers[i]->draw(painter, size, stepTime, s.options);
        painter.restore();
    }
}
