#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <span>
#include <QSizeF>

// The notch: a rectangle hanging from the screen's top edge (y grows
// downwards), its bottom corners rounded and its top corners flaring out
// into the screen edge as concave shoulders. Every design constant is
// defined at the reference size and scaled from there.
namespace DurevGeometry {

// Added to the measured gap between the menu-bar areas beside the camera
// housing, which stop short of its true edges.
inline constexpr double physicalWidthOverscan = 4;
inline constexpr QSizeF referenceSize {185, 32};
inline constexpr double closedTopRadius = 6;
inline constexpr double closedBottomRadius = 14;
inline constexpr double openTopRadius = 19;
inline constexpr double openBottomRadius = 24;

struct Radii {
    double top = 0;    // shoulder
    double bottom = 0; // bottom corners
    friend bool operator==(const Radii&, const Radii&) = default;
};

// Corner radii of a closed notch of this size. A size that is not a finite
// positive number counts as 0, so the radii are always finite and >= 0.
Radii closedRadii(double width, double height);

// Open path down the left side, along the bottom and up the right side,
// pushed outwards by outset (a negative outset counts as 0).
QPainterPath ringPerimeterPath(const QRectF& rect, double outset);

// The points at fractions progress (each clamped to 0...1, not a number
// counts as 0) of the exposed outline, into points (as many as both hold).
// topExtension is a y coordinate: when it lies above the rectangle both ends
// of the outline run up to it. Called every animation frame, so it allocates
// nothing.
void exposedPerimeterPoints(std::span<const double> progress, const QRectF& rect, double outset, double topExtension,
                            std::span<QPointF> points);

} // namespace DurevGeometry

// The closed notch outline as a fillable shape; the dock animates it between
// the closed and the open radii.
struct ExpandingDurevShape {
    double topRadius = 0;
    double bottomRadius = 0;

    // Radii are cut to what fits the rectangle; negative radii give square
    // corners. The fill rule is Qt::WindingFill.
    QPainterPath path(const QRectF& rect) const;
};
