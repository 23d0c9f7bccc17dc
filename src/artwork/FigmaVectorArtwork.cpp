/*
 * Holds the catalog order of the silhouettes and a table of their parsed outlines, filled by
 * looking up each listed id through FigmaVectorData.
 */
#include "FigmaVectorArtwork.h"

const QList<int>& FigmaVectorArtwork::ids()
{
    static const QList<int> ids = {6, 41, 44, 73, 74, 56, 75, 76, 34, 77, 78, 33, 55,
                                   21, 53, 54, 32, 45, 46, 47, 48, 49, 50, 51, 52};
    return ids;
}

const QHash<int, FigmaVectorAsset>& FigmaVectorArtwork::assets()
{
    static const QHash<int, FigmaVectorAsset> assets = [] {
        QHash<int, FigmaVectorAsset> built;
        for (int id : ids()) {
            // An outline that fails to load is left out, so a listed id can be absent from the
            // table.
            if (auto asset = FigmaVectorData::asset(id))
                built.insert(id, *asset);
        }
        return built;
    }();
    return assets;
}
