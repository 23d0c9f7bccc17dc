#include "Appearance.h"
#include "FuzzSupport.h"

#include <QSet>

#include <cmath>

// Decodes a stored appearance, then holds the record to what its readers
// rely on: it writes back to itself, sanitizing settles at once, and the
// derived values are usable.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto json = fuzzJsonObject(data, size);
    if (!json)
        return 0;
    const auto appearance = fuzzDecode(Appearance::fromJson, *json);
    if (!appearance)
        return 0;

    fuzzRequire(Appearance::fromJson(appearance->toJson()) == appearance, "toJson round-trips");
    const Appearance clean = appearance->sanitized();
    fuzzRequire(clean.sanitized() == clean, "sanitized() is idempotent");
    fuzzRequire(Appearance::fromJson(clean.toJson()) == clean, "a sanitized record round-trips");

    appearance->baseThemeID();
    const QList<int> layers = appearance->layerThemeIDs();
    fuzzRequire(QSet<int>(layers.begin(), layers.end()).size() == layers.size(), "layers are listed once each");
    fuzzRequire(std::isfinite(appearance->topSpacing()), "topSpacing() is finite");
    fuzzRequire(std::isfinite(appearance->gain()), "gain() is finite");
    appearance->clipToEdges();
    appearance->multicolor();
    return 0;
}
