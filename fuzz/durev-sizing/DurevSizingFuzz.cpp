/*
 * Decodes arbitrary bytes as stored sizing profiles and checks each one that reads. A value that
 * can't be read as a whole must give a reason, while a damaged entry is set aside with a problem
 * of its own. The profiles that remain must survive sanitizing and a round trip through JSON
 * before the sizing engine fits them to a display.
 */
#include "DurevSizing.h"
#include "DurevSizingStore.h"
#include "FuzzSupport.h"

#include <algorithm>
#include <cmath>

namespace {

bool finite(const QRectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

void checkFit(const DurevDisplaySizingProfile& profile, const DurevDisplayDescriptor& display)
{
    const ResolvedDurevSizing r = DurevSizingEngine::resolve(profile, display);
    // Finiteness comes first because the slack below is derived from the outline: an infinite side
    // would make it infinite and let the right and bottom checks pass.
    fuzzRequire(finite(r.outlineRect) && finite(r.artworkRect) && std::isfinite(r.shoulderRadius),
                "the fit is finite");
    fuzzRequire(r.artworkRect.width() >= 0 && r.artworkRect.height() >= 0, "the artwork has a size");
    // Inside the notch, up to rounding in the last places.
    const QRectF notch = r.outlineRect;
    // The slack grows with the notch's longer side: at 200 units it is 0.0000002. The left and top
    // edges get none and must not be below zero.
    const double slack = 1e-9 * std::max(notch.width(), notch.height());
    fuzzRequire(r.artworkRect.left() >= 0 && r.artworkRect.top() >= 0
                    && r.artworkRect.right() <= notch.right() + slack
                    && r.artworkRect.bottom() <= notch.bottom() + slack,
                "the artwork lies inside the notch");
}

} // namespace

// The bytes of the stored sizing profiles, read as the sizing store reads
// them. Every profile that reads is settled, writes back to itself and fits
// a usual display.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QString why;
    const auto decoded = DurevSizingStore::decode(bytes, &why);
    fuzzRequire(decoded.has_value() == why.isEmpty(), "an unreadable value says why, a readable one nothing");
    if (!decoded)
        return 0;
    fuzzRequire(decoded->problems.size() == decoded->unreadable.size(), "one problem for each entry kept aside");

    DurevDisplayDescriptor usual;
    usual.frameSize = QSizeF(1512, 982);
    for (auto it = decoded->profiles.constBegin(); it != decoded->profiles.constEnd(); ++it) {
        const DurevDisplaySizingProfile& profile = it.value();
        fuzzRequire(!decoded->unreadable.contains(it.key()), "an entry reads or is kept aside");
        fuzzRequire(profile.sanitized() == profile, "a read profile is already sanitized");
        const auto written = profile.toJson();
        // Writing may yield nothing, which counts as a failure here and is tested before the
        // result is read back.
        fuzzRequire(written && DurevDisplaySizingProfile::fromJson(*written) == profile, "a profile round-trips");
        checkFit(profile, usual);
    }
    return 0;
}
