#pragma once

#include <QPainter>
#include <QRect>
#include <QRectF>

// The device pixels a drawing with these device bounds can reach: cut to the
// painter's clip and to its paint device in floating point before any
// rounding, so bounds of any size give an area inside the device, or an empty
// one, and every buffer sized from it stays within the device's size. Bounds
// that are not finite give an empty area.
QRect visibleDeviceArea(const QPainter& painter, const QRectF& deviceBounds);
