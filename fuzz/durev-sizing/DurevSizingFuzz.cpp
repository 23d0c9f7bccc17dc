#include "DurevSizing.h"
#include "FuzzSupport.h"

#include <algorithm>
#include <cmath>

namespace {

bool finite(const QRectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

} // namespace

// Reads the input as a sizing profile and as a display descriptor (one object
// may hold both), checks that each writes back to itself, and fits whatever
// decoded: the stored default stands in for the other half.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto json = fuzzJsonObject(data, size);
    if (!json)
        return 0;

    const auto profile = fuzzDecode(DurevDisplaySizingProfile::fromJson, *json);
    if (profile) {
        const auto written = profile->toJson();
        fuzzRequire(written && DurevDisplaySizingProfile::fromJson(*written) == profile, "a profile round-trips");
        const DurevDisplaySizingProfile clean = profile->sanitized();
        fuzzRequire(clean.sanitized() == clean, "sanitized() is idempotent");
    }

    const auto display = fuzzDecode(DurevDisplayDescriptor::fromJson, *json);
    if (display) {
        const auto written = display->toJson();
        fuzzRequire(written && DurevDisplayDescriptor::fromJson(*written) == display, "a display round-trips");
    }

    if (!profile && !display)
        return 0;
    DurevDisplayDescriptor fallbackDisplay;
    fallbackDisplay.frameSize = QSizeF(1512, 982);
    const ResolvedDurevSizing r = DurevSizingEngine::resolve(profile.value_or(DurevDisplaySizingProfile()),
                                                             display.value_or(fallbackDisplay));
    fuzzRequire(finite(r.outlineRect) && finite(r.artworkRect) && std::isfinite(r.shoulderRadius),
                "the fit is finite");
    fuzzRequire(r.artworkRect.width() >= 0 && r.artworkRect.height() >= 0, "the artwork has a size");
    // Inside the notch, up to rounding in the last places.
    const QRectF notch = r.outlineRect;
    const double slack = 1e-9 * std::max(notch.width(), notch.height());
    fuzzRequire(r.artworkRect.left() >= 0 && r.artworkRect.top() >= 0
                    && r.artworkRect.right() <= notch.right() + slack
                    && r.artworkRect.bottom() <= notch.bottom() + slack,
                "the artwork lies inside the notch");
    return 0;
}
