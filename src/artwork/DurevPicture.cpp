#include "DurevPicture.h"

#include "ArtworkPalette.h"
#include "DurevGeometry.h"

#include <QPaintEngine>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Past this many device pixels a picture costs more memory than the drawing
// saves.
constexpr double maximumPicturePixels = 1 << 20;

// Made once for the notch it has, and Qt keeps its flattened form with it.
const QPainterPath& outlineOf(double centerX, double width, double height)
{
    struct Outline {
        double centerX = 0;
        double width = -1;
        double height = -1;
        QPainterPath path;
    };
    thread_local Outline outline;
    if (outline.centerX != centerX || outline.width != width || outline.height != height) {
        const auto [top, bottom] = DurevGeometry::closedRadii(width, height);
        outline = {centerX, width, height, ExpandingDurevShape{top, bottom}.path(QRectF(centerX - width / 2, 0, width, height))};
    }
    return outline.path;
}

QRectF lensOf(double centerX, double width)
{
    const double k = width / 185;
    return QRectF(centerX - 2 * k, 8 * k, 4 * k, 4 * k);
}

// The one drawing of each part, on the painter itself or into a picture.
void fillOutline(QPainter& painter, const QPainterPath& outline)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outline, ArtworkPalette::black());
}

void fillLens(QPainter& painter, const QRectF& lens)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ArtworkPalette::lens());
    painter.drawEllipse(lens);
}

// The part's bounds under the transform, with a pixel for the antialiased edge.
QRect pictureArea(const QTransform& transform, const QRectF& bounds)
{
    return transform.mapRect(bounds).toAlignedRect().adjusted(-1, -1, 1, 1);
}

// A clip to one rectangle of whole device pixels keeps the pixels inside it
// as they are drawn; a path's antialiased edge would not. A moving frame is
// drawn again within such a rectangle.
bool clippedToWholePixels(const QPainter& painter)
{
    const QRectF clip = painter.deviceTransform().mapRect(painter.clipBoundingRect());
    for (double v : {clip.left(), clip.top(), clip.right(), clip.bottom()}) {
        if (!(std::abs(v - std::round(v)) < 1e-6))
            return false;
    }
    return painter.clipRegion().rectCount() == 1;
}

} // namespace

bool DurevPicture::drawsDirectly(const QPainter& painter)
{
    // The same blend as the drawing's only onto premultiplied pixels, whole
    // or clipped to whole pixels, and in SourceOver; and the picture only
    // follows a scale and a translation.
    const QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image || !painter.paintEngine() ||
        painter.paintEngine()->type() != QPaintEngine::Raster)
        return true;
    if (static_cast<const QImage*>(device)->format() != QImage::Format_ARGB32_Premultiplied)
        return true;
    if (painter.opacity() != 1 || painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter.deviceTransform().type() > QTransform::TxScale)
        return true;
    return painter.hasClipping() && !clippedToWholePixels(painter);
}

DurevPicture::Entry* DurevPicture::entryFor(double centerX, double width, double height, const QTransform& device)
{
    const double phaseX = device.dx() - std::floor(device.dx());
    const double phaseY = device.dy() - std::floor(device.dy());
    Entry* oldest = &m_entries[0];
    for (Entry& e : m_entries) {
        if (e.made && e.centerX == centerX && e.width == width && e.height == height && e.scaleX == device.m11() &&
            e.scaleY == device.m22() && e.phaseX == phaseX && e.phaseY == phaseY) {
            e.used = ++m_uses;
            return &e;
        }
        if (e.used < oldest->used)
            oldest = &e;
    }
    Entry& e = *oldest;
    e.centerX = centerX;
    e.width = width;
    e.height = height;
    e.scaleX = device.m11();
    e.scaleY = device.m22();
    e.phaseX = phaseX;
    e.phaseY = phaseY;
    e.used = ++m_uses;
    e.made = make(e);
    return e.made ? &e : nullptr;
}

bool DurevPicture::make(Entry& e)
{
    // Drawn with the device transform's scale and sub-pixel phase, shifted
    // by whole pixels so that the part starts at the picture's corner.
    const QTransform phased(e.scaleX, 0, 0, e.scaleY, e.phaseX, e.phaseY);
    const QPainterPath& outline = outlineOf(e.centerX, e.width, e.height);
    const QRectF lens = lensOf(e.centerX, e.width);
    const auto paint = [&](Layer& layer, const QRectF& bounds, auto&& fill) {
        const QRect area = pictureArea(phased, bounds);
        if (!std::isfinite(double(area.width()) * area.height()) ||
            double(area.width()) * double(area.height()) > maximumPicturePixels)
            return false;
        layer.offset = area.topLeft();
        layer.image = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        if (layer.image.isNull())
            return area.isEmpty();
        layer.image.fill(Qt::transparent);
        QPainter painter(&layer.image);
        painter.setTransform(phased * QTransform::fromTranslate(-area.x(), -area.y()));
        fill(painter);
        return true;
    };
    for (double v : {e.centerX, e.width, e.height, e.scaleX, e.scaleY}) {
        if (!std::isfinite(v))
            return false;
    }
    return paint(e.outline, outline.controlPointRect(), [&](QPainter& p) { fillOutline(p, outline); }) &&
           paint(e.lens, lens, [&](QPainter& p) { fillLens(p, lens); });
}

bool DurevPicture::draw(QPainter& painter, double centerX, double width, double height)
{
    if (drawsDirectly(painter))
        return false;
    const QTransform device = painter.deviceTransform();
    // Whole device pixels of the transform must stay well within int.
    if (!(std::abs(device.dx()) < 1e8 && std::abs(device.dy()) < 1e8))
        return false;
    const Entry* entry = entryFor(centerX, width, height, device);
    if (!entry)
        return false;
    // The pictures are composited one after the other at whole device
    // pixels, as the drawing would blend its two parts.
    const QPoint corner(int(std::floor(device.dx())), int(std::floor(device.dy())));
    const QTransform world = painter.worldTransform();
    const QTransform toPixels = (world.inverted() * device).inverted();
    for (const Layer* layer : {&entry->outline, &entry->lens}) {
        if (layer->image.isNull())
            continue;
        const QPoint at = corner + layer->offset;
        painter.setWorldTransform(QTransform::fromTranslate(at.x(), at.y()) * toPixels);
        painter.drawImage(QPointF(0, 0), layer->image);
    }
    painter.setWorldTransform(world);
    return true;
}

void DurevPicture::drawDirectly(QPainter& painter, double centerX, double width, double height)
{
    painter.save();
    fillOutline(painter, outlineOf(centerX, width, height));
    fillLens(painter, lensOf(centerX, width));
    painter.restore();
}
