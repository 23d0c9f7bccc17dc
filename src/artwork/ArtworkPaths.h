#pragma once

#include "OutlineRaster.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <initializer_list>

// Path helpers shared by the curated and procedural silhouettes. Every path
// they return fills with Qt::WindingFill.
namespace ArtworkPaths {

// A closed polygon through the points; no points give an empty path.
QPainterPath polygon(std::initializer_list<QPointF> points);
// The same points as an open line, for strokes.
QPainterPath polyline(std::initializer_list<QPointF> points);

// A rectangle with continuous (curvature-matched) corners: each corner leaves
// the straight edge about 1.53 radii before the corner instead of 1. Where that
// does not fit, the corner is blended towards a circular one, so a radius of
// half the shorter side still gives a capsule. The rectangle is normalised
// and the radius held to half its shorter side; radius 0 is a plain rectangle.
void addContinuousRoundedRect(QPainterPath& path, const QRectF& rect, double radius);
// The same outline as a polygon, its curves in chords within tolerance.
void addContinuousRoundedRect(OutlineRaster::Polygons& polygons, const QRectF& rect, double radius, double tolerance);
QPainterPath continuousRoundedRect(const QRectF& rect, double radius);

// The part of source between the fractions from and to of its length (both
// clamped to 0...1), as an open polyline replacing out's elements; curves are
// followed in curveSteps straight pieces. Nothing when to <= from. Only
// source's first subpath is followed. Reuses out's memory.
void trimmedPath(const QPainterPath& source, double from, double to, QPainterPath& out);
inline constexpr int curveSteps = 16;

} // namespace ArtworkPaths
