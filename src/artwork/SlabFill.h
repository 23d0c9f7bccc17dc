#pragma once

#include <QBrush>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>

#include <span>

// Fills straight-edged outlines (non-zero) in vertical slabs a few device
// pixels wide. The raster engine's cost of one fill grows with the square of
// the edges crossing the same rows: a zigzag across the notch costs about ten
// times the sum of its slabs. The slabs meet on whole device pixels, so each
// pixel is filled by one slab only, with the coverage one fill would give it.
// Under a rotating or shearing transform, or when the outline is narrow, it
// is filled in one piece.
namespace SlabFill {

constexpr int slabPixels = 16;

// One closed polygon.
void fill(QPainter& painter, std::span<const QPointF> polygon, const QBrush& brush);
// Every subpath of outline, as one non-zero fill; an outline with curves is
// filled in one piece.
void fill(QPainter& painter, const QPainterPath& outline, const QBrush& brush);

} // namespace SlabFill
