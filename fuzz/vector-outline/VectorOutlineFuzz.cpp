#include "FigmaVectorData.h"
#include "FuzzSupport.h"

#include <cmath>

// Parses the input as an outline, both ways up. What parses must be a closed,
// finite outline on a real artboard.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView text(reinterpret_cast<const char*>(data), qsizetype(size));
    for (bool bottomUp : {false, true}) {
        const auto asset = FigmaVectorData::parse(text, bottomUp);
        if (!asset)
            continue;
        fuzzRequire(asset->artboard.width() > 0 && asset->artboard.height() > 0, "the artboard has a size");
        fuzzRequire(!asset->outline.isEmpty(), "the outline has a subpath");
        fuzzRequire(asset->outline.fillRule() == Qt::WindingFill, "the outline fills by winding");
        const QRectF bounds = asset->outline.boundingRect();
        fuzzRequire(std::isfinite(bounds.width()) && std::isfinite(bounds.height()), "the outline is finite");
    }
    return 0;
}
