#pragma once

#include "FigmaVectorData.h"

#include <QHash>
#include <QList>

class FigmaVectorArtwork {
public:
    // The vector silhouettes, in catalog order.
    static const QList<int>& ids();
    // Every vector silhouette's asset, built once on first use.
    static const QHash<int, FigmaVectorAsset>& assets();
};
