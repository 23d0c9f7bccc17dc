/*
 * Helps with drawing in device pixels: cutting bounds to what a painter can reach, placing an
 * image at such an area, and finding the pixels an image really covers.
 */
#include "DeviceArea.h"

#include <QPaintDevice>

#include <cmath>

QRect visibleDeviceArea(const QPainter& painter, const QRectF& deviceBounds)
{
    const QPaintDevice* device = painter.device();
    if (!device || device->width() <= 0 || device->height() <= 0)
        return {};
    for (double value : {deviceBounds.x(), deviceBounds.y(), deviceBounds.width(), deviceBounds.height()}) {
        if (!std::isfinite(value))
            return {};
    }
    QRectF reach(0, 0, device->width(), device->height());
    if (painter.hasClipping())
        reach &= painter.deviceTransform().mapRect(painter.clipBoundingRect());
    const QRectF visible = deviceBounds & reach;
    // Rounds outwards, so partly covered pixels count: 10.2 to 20.5 becomes 10 to 21.
    return visible.isEmpty() ? QRect() : visible.toAlignedRect();
}

void drawAtDeviceArea(QPainter& painter, const QRect& area, const QImage& image, double opacity)
{
    const QTransform world = painter.worldTransform();
    const double painterOpacity = painter.opacity();
    // What the painter applies after the world transform. Cancelling it maps image pixels to
    // device pixels one to one: at a ratio of 2, an area at x = 100 gets a translation of 50 and a
    // scale of 0.5.
    const QTransform deviceScaling = world.inverted() * painter.deviceTransform();
    painter.setWorldTransform(QTransform::fromTranslate(area.x(), area.y()) * deviceScaling.inverted());
    painter.setOpacity(opacity);
    painter.drawImage(QPointF(0, 0), image, QRect(QPoint(0, 0), area.size()));
    painter.setOpacity(painterOpacity);
    painter.setWorldTransform(world);
}

QRegion drawnRows(const QImage& image)
{
    QRegion rows;
    for (int y = 0; y < image.height(); ++y) {
        // Reads 32-bit pixels, so the image must have such a format.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int left = 0;
        while (left < image.width() && qAlpha(line[left]) == 0)
            ++left;
        if (left == image.width())
            continue;
        int right = image.width() - 1;
        // Needs no bound, as the row is known to hold a visible pixel.
        while (qAlpha(line[right]) == 0)
            --right;
        rows += QRect(left, y, right - left + 1, 1);
    }
    return rows;
}
