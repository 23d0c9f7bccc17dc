#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRectF>
#include <QRegion>

// The device pixels a drawing with these device bounds can reach: cut to the
// painter's clip and to its paint device in floating point before any
// rounding, so bounds of any size give an area inside the device, or an empty
// one, and every buffer sized from it stays within the device's size. Bounds
// that are not finite give an empty area.
QRect visibleDeviceArea(const QPainter& painter, const QRectF& deviceBounds);

// Draws the top-left area.size() of the image pixel for pixel over the device
// area at the given opacity: the world transform that, with the painter's own
// device scaling, is a pure translation to the area. The transform and the
// opacity are put back by hand, as save() allocates a state.
void drawAtDeviceArea(QPainter& painter, const QRect& area, const QImage& image, double opacity);

// Each row's span from its first to its last pixel that is not wholly
// transparent: what a drawing reaches, closer than one rectangle.
QRegion drawnRows(const QImage& image);
