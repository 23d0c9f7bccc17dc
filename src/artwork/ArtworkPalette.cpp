/*
 * Supplies the colours of the artwork and corrects hues, accent indices and opacities before they
 * reach QColor. The accent array is built once, on first use; the other colours are made anew on
 * each call.
 */
#include "ArtworkPalette.h"

#include <algorithm>
#include <cmath>

namespace ArtworkPalette {

QColor black() { return QColor(0, 0, 0); }
QColor gray() { return QColor(142, 142, 147); }
QColor white() { return QColor(255, 255, 255); }
QColor red() { return QColor(255, 59, 48); }
QColor orange() { return QColor(255, 149, 0); }
QColor cyan() { return QColor(50, 173, 230); }
QColor blue() { return QColor(0, 122, 255); }
QColor purple() { return QColor(175, 82, 222); }
QColor pink() { return QColor(255, 45, 85); }
QColor green() { return QColor(52, 199, 89); }
QColor brown() { return QColor(162, 132, 94); }

const std::array<QColor, 5>& accents()
{
    static const std::array<QColor, 5> palette = {cyan(), purple(), orange(), green(), pink()};
    return palette;
}

QColor accent(int index)
{
    const int last = int(accents().size()) - 1;
    return accents()[std::clamp(index, 0, last)];
}

QColor hue(double hue, double saturation, double brightness)
{
    // fmod keeps the sign of its input, so -0.25 stays -0.25 and is lifted to 0.75 below, while
    // 1.25 becomes 0.25. A hue that is not finite counts as 0.
    double h = std::isfinite(hue) ? std::fmod(hue, 1.0) : 0;
    if (h < 0)
        h += 1;
    return QColor::fromHsvF(float(h), float(std::clamp(saturation, 0.0, 1.0)), float(std::clamp(brightness, 0.0, 1.0)));
}

QColor lens()
{
    return QColor::fromRgbF(0.12f, 0.12f, 0.12f);
}

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 0.0));
    return color;
}

} // namespace ArtworkPalette
