#pragma once

#include <QColor>

#include <array>

// Every colour the silhouettes are drawn with, chosen once. The named colours
// are the desktop's standard ones; the accents are what an appearance's
// accent index selects, and the live styles and colour swatches read them too.
namespace ArtworkPalette {

QColor black();
QColor gray();
QColor white();
QColor red();
QColor orange();
QColor cyan();
QColor blue();
QColor purple();
QColor pink();
QColor green();
QColor brown();

// Cyan, purple, orange, green, pink, in this order.
const std::array<QColor, 5>& accents();
// An index outside the palette takes its nearest end.
QColor accent(int index);

// The bars of the spectrum designs: hue wraps around the colour wheel.
QColor hue(double hue, double saturation, double brightness);

// The camera lens drawn on the hardware notch.
QColor lens();

// A colour with its opacity replaced.
QColor withOpacity(QColor color, double opacity);

} // namespace ArtworkPalette
