#pragma once

#include "Appearance.h"
#include "FigmaVectorData.h"

#include <QHash>
#include <QList>
#include <QSizeF>

#include <optional>

class FigmaVectorArtwork {
public:
    // The vector silhouettes, in catalog order.
    static const QList<int>& ids();
    // Every vector silhouette's asset, built once on first use.
    static const QHash<int, FigmaVectorAsset>& assets();

    // The design's outline scaled and placed on a canvas of the given size,
    // hanging from a notch of durevWidth x durevHeight centred on the canvas's
    // top edge; nothing for a design without an outline.
    static std::optional<QPainterPath> fittedPath(int themeID, QSizeF size, double durevWidth, double durevHeight,
                                                  const Appearance& appearance);
    // The same placement of a given asset; the design id picks the fitting
    // rules (height factor, hang, attachment).
    static QPainterPath fittedPath(int themeID, const FigmaVectorAsset& asset, QSizeF size, double durevWidth,
                                   double durevHeight, const Appearance& appearance);
};
