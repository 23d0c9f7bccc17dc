#pragma once

#include "Appearance.h"
#include "ShapeLayer.h"

#include <QPainter>
#include <QPointF>
#include <QSizeF>

// The six designs built from proportional units rather than stored outlines:
// 1, 5, 11, 25, 42 and 43. They are still drawings; black apart from the
// coloured accents of 5 and 11.
class CuratedArtwork {
public:
    // The horizontal unit u and the vertical unit v of a notch width.
    struct Units {
        double u = 0;
        double v = 0;
    };
    static Units units(double durevWidth, const Appearance& appearance);
    // Half width of the Pixel Crown: it never outgrows the notch.
    static double pixelCrownHalfWidth(double u, double durevWidth);
    // Step of the Pixel Stairs: at least 2 points, however small the unit.
    static double pixelStairsStep(double u);

    static bool isCurated(int themeID);

    // Draws the design hanging from the notch's bottom edge and returns true;
    // returns false and draws nothing for any other design. size.width() is
    // the canvas width, whose centre is the notch's centre. time is unused:
    // these designs never move. With shapes, translucent parts are drawn
    // through it (see ShapeLayer).
    static bool draw(int themeID, QPainter& painter, QSizeF size, double durevWidth, double durevHeight,
                     const Appearance& appearance, double time, ShapeLayer* shapes = nullptr);

private:
    struct Drop {
        double offset;
        double width;
        double depth;
    };
    // Fills through shapes when there is one.
    struct Filler {
        QPainter& painter;
        ShapeLayer* shapes;
        void operator()(const QPainterPath& path, const QColor& color) const;
        void rect(const QRectF& rect, const QColor& color) const;
    };
    static void drawInkDrops(const Filler& fill, double left, double right, double h, std::initializer_list<Drop> drops,
                             double bridgeInset, double bridgeHeight);
    static void drawOrigamiWing(const Filler& fill, QPointF root, double direction, double horizontalUnit,
                                double verticalUnit, double intensity);
};
