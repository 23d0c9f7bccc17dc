#include "FigmaVectorArtwork.h"

#include "Theme.h"

const QList<int>& FigmaVectorArtwork::ids()
{
    static const QList<int> ids = Theme::vectorIDs();
    return ids;
}

const QHash<int, FigmaVectorAsset>& FigmaVectorArtwork::assets()
{
    static const QHash<int, FigmaVectorAsset> assets = [] {
        QHash<int, FigmaVectorAsset> built;
        for (int id : ids()) {
            if (auto asset = FigmaVectorData::asset(id))
                built.insert(id, *asset);
        }
        return built;
    }();
    return assets;
}
