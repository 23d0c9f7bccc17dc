/*
 * Turns one display's notch fit into geometry and carries that fit to and from JSON. fromJson()
 * takes the stored numbers as they stand and sanitized() brings them into range; resolve()
 * sanitizes its own copy, so it accepts a raw profile. resolve() then picks the notch size, cuts a
 * content box out of it and places the artwork inside. It works from the numbers alone and never
 * looks at the preset, whose values have to be copied into the profile beforehand. Nothing here
 * keeps state between calls.
 */
#include "DurevSizing.h"

#include "DurevGeometry.h"
#include "StrictJson.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Returns false in every case, so a caller can report and leave in one statement; with a null
// error the message is dropped.
bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

bool sameSize(const QSizeF& a, const QSizeF& b)
{
    return a.width() == b.width() && a.height() == b.height();
}

// Compares plain doubles: a difference in the last bit makes two rectangles unequal, and a NaN
// makes one unequal to itself.
bool sameRect(const QRectF& a, const QRectF& b)
{
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

// Writing: every number must be finite.

bool writeNumber(QJsonObject& json, const QString& key, double value, QString* error)
{
    if (!std::isfinite(value))
        return fail(error, QStringLiteral("\"%1\" is not a finite number").arg(key));
    json.insert(key, value);
    return true;
}

// Reading keeps this record's own wording: "missing key", and a number
// that is not whole told apart from one that is not a number at all.
QString sizingWording(const StrictJson::Failure& failure)
{
    // A missing key has no value to describe, so it is settled before the type is looked at.
    if (failure.missing())
        return QStringLiteral("missing key \"%1\"").arg(failure.key);
    if (failure.expected != StrictJson::Kind::Integer)
        return StrictJson::wrongType(failure);
    // A whole number was wanted here: 1.5 is reported as not whole, a string as not a number.
    if (StrictJson::toFiniteDouble(failure.found))
        return QStringLiteral("\"%1\" is not a whole number").arg(failure.key);
    return QStringLiteral("\"%1\" is not a number").arg(failure.key);
}

double sanitizedNumber(double value, double fallback, double lowest, double highest)
{
    // NaN would pass through the min and max below unchanged, so it is caught first. An infinity
    // also takes the fallback, not the nearest bound: a virtual width of 500 becomes 360, an
    // infinite one 185.
    if (!std::isfinite(value))
        return fallback;
    return std::min(std::max(value, lowest), highest);
}

} // namespace

// DurevSizingPreset

QString rawValue(DurevSizingPreset preset)
{
    // These strings are the stored form, so changing one makes profiles saved with it unreadable.
    // Without a default case, compilers can warn about an enumerator that is not handled.
    switch (preset) {
    case DurevSizingPreset::EdgeToEdge: return QStringLiteral("edgeToEdge");
    case DurevSizingPreset::Balanced: return QStringLiteral("balanced");
    case DurevSizingPreset::Compact: return QStringLiteral("compact");
    case DurevSizingPreset::Custom: return QStringLiteral("custom");
    }
    Q_UNREACHABLE();
}

std::optional<DurevSizingPreset> durevSizingPresetFromRawValue(const QString& raw)
{
    // Going through rawValue() keeps the two directions in step. The match is exact and
    // case-sensitive, and a new preset is found only once allDurevSizingPresets lists it.
    for (DurevSizingPreset preset : allDurevSizingPresets) {
        if (rawValue(preset) == raw)
            return preset;
    }
    return std::nullopt;
}

std::optional<DurevSizingPresetValues> durevSizingPresetValues(DurevSizingPreset preset)
{
    // The order is scale, side, top, bottom. These values lie within the ranges of sanitized(), so
    // applyPreset() can store them without another pass.
    switch (preset) {
    case DurevSizingPreset::EdgeToEdge: return DurevSizingPresetValues {1.0, 0, 0, 0};
    case DurevSizingPreset::Balanced: return DurevSizingPresetValues {0.96, 2, 0, 1};
    case DurevSizingPreset::Compact: return DurevSizingPresetValues {0.9, 6, 1, 2};
    case DurevSizingPreset::Custom: return std::nullopt;
    }
    Q_UNREACHABLE();
}

// DurevDisplaySizingProfile

DurevDisplaySizingProfile DurevDisplaySizingProfile::sanitized() const
{
    // A default-built profile supplies the fallbacks, so the defaults are written down once, in
    // the member initializers.
    const DurevDisplaySizingProfile standard;
    DurevDisplaySizingProfile p;
    p.formatVersion = 1;
    p.preset = preset;
    p.virtualWidth = sanitizedNumber(virtualWidth, standard.virtualWidth, 80, 360);
    p.virtualHeight = sanitizedNumber(virtualHeight, standard.virtualHeight, 12, 64);
    p.artworkScale = sanitizedNumber(artworkScale, standard.artworkScale, 0.8, 1.0);
    p.sideInset = sanitizedNumber(sideInset, standard.sideInset, 0, 24);
    p.topInset = sanitizedNumber(topInset, standard.topInset, 0, 12);
    p.bottomInset = sanitizedNumber(bottomInset, standard.bottomInset, 0, 16);
    p.horizontalOffset = sanitizedNumber(horizontalOffset, standard.horizontalOffset, -12, 12);
    p.verticalOffset = sanitizedNumber(verticalOffset, standard.verticalOffset, -6, 12);
    return p;
}

std::optional<QJsonObject> DurevDisplaySizingProfile::toJson(QString* error) const
{
    QJsonObject json;
    json.insert(QStringLiteral("formatVersion"), formatVersion);
    json.insert(QStringLiteral("preset"), rawValue(preset));
    // The first number that is not finite ends the chain, and the half-filled object is discarded.
    if (!writeNumber(json, QStringLiteral("virtualWidth"), virtualWidth, error)
        || !writeNumber(json, QStringLiteral("virtualHeight"), virtualHeight, error)
        || !writeNumber(json, QStringLiteral("artworkScale"), artworkScale, error)
        || !writeNumber(json, QStringLiteral("sideInset"), sideInset, error)
        || !writeNumber(json, QStringLiteral("topInset"), topInset, error)
        || !writeNumber(json, QStringLiteral("bottomInset"), bottomInset, error)
        || !writeNumber(json, QStringLiteral("horizontalOffset"), horizontalOffset, error)
        || !writeNumber(json, QStringLiteral("verticalOffset"), verticalOffset, error))
        return std::nullopt;
    return json;
}

std::optional<DurevDisplaySizingProfile> DurevDisplaySizingProfile::fromJson(const QJsonObject& json, QString* error)
{
    DurevDisplaySizingProfile p;
    // No single read is tested here; finish() settles whether the caller gets the profile or a
    // reason.
    StrictJson::Reader r(json, sizingWording);
    r.required(QStringLiteral("formatVersion"), p.formatVersion);
    QString preset;
    r.required(QStringLiteral("preset"), preset);
    if (const auto decodedPreset = durevSizingPresetFromRawValue(preset))
        p.preset = *decodedPreset;
    else
        r.fail(QStringLiteral("unknown preset \"%1\"").arg(preset));
    r.required(QStringLiteral("virtualWidth"), p.virtualWidth);
    r.required(QStringLiteral("virtualHeight"), p.virtualHeight);
    r.required(QStringLiteral("artworkScale"), p.artworkScale);
    r.required(QStringLiteral("sideInset"), p.sideInset);
    r.required(QStringLiteral("topInset"), p.topInset);
    r.required(QStringLiteral("bottomInset"), p.bottomInset);
    r.required(QStringLiteral("horizontalOffset"), p.horizontalOffset);
    r.required(QStringLiteral("verticalOffset"), p.verticalOffset);
    return r.finish(std::move(p), error);
}

// ResolvedDurevSizing

bool operator==(const ResolvedDurevSizing& a, const ResolvedDurevSizing& b)
{
    return sameSize(a.durevSize, b.durevSize) && sameRect(a.outlineRect, b.outlineRect)
        && sameRect(a.artworkRect, b.artworkRect) && a.shoulderRadius == b.shoulderRadius
        && a.usesHardwareCutout == b.usesHardwareCutout;
}

// DurevSizingEngine

ResolvedDurevSizing DurevSizingEngine::resolve(const DurevDisplaySizingProfile& profile,
                                               const DurevDisplayDescriptor& display)
{
    const DurevDisplaySizingProfile p = profile.sanitized();

    // A cutout of zero (or unmeasurable) size means the screen has none.
    const auto& cutout = display.detectedCutoutSize;
    // The size must be finite and positive because the rest of the arithmetic builds on it. A
    // hardware size is used as reported, outside the 80 to 360 and 12 to 64 limits of the virtual
    // one.
    const bool hardware = cutout && std::isfinite(cutout->width()) && std::isfinite(cutout->height())
        && cutout->width() > 0 && cutout->height() > 0;
    const double w = hardware ? cutout->width() : p.virtualWidth;
    const double h = hardware ? cutout->height() : p.virtualHeight;

    const double shoulder = DurevGeometry::closedRadii(w, h).top;

    // The content box keeps clear of the shoulders and the insets.
    const double left = std::min(shoulder + p.sideInset, w / 2);
    // Each inset is capped by the room that is left, so the box can shrink to nothing but not turn
    // negative. At height 12 with a top inset of 12, the bottom inset is cut to 0 and the content
    // height is 0.
    const double top = std::min(p.topInset, h);
    const double contentWidth = std::max(w - 2 * left, 0.0);
    const double contentHeight = std::max(h - top - std::min(p.bottomInset, h - top), 0.0);

    // Say the shoulder is 6 and Compact is applied to 185 by 32: left is 12, the content box 161
    // by 29 and the artwork 144.9 by 26.1.
    const double artWidth = std::min(std::max(p.artworkScale * contentWidth, 0.0), contentWidth);
    const double artHeight = std::min(std::max(p.artworkScale * contentHeight, 0.0), contentHeight);

    // Centred in the content box, shifted, then held inside it.
    double x = left + contentWidth / 2 - artWidth / 2 + p.horizontalOffset;
    // In that example x starts at 20.05 and may move between 12 and 28.1, so an offset of 12 stops
    // at 28.1. At scale 1 the artwork fills the box, both bounds meet and the offsets have no
    // effect.
    x = std::max(x, left);
    x = std::min(x, left + contentWidth - artWidth);
    double y = top + (contentHeight - artHeight) / 2 + p.verticalOffset;
    y = std::max(y, top);
    y = std::min(y, top + contentHeight - artHeight);

    ResolvedDurevSizing r;
    r.durevSize = QSizeF(w, h);
    r.outlineRect = QRectF(0, 0, w, h);
    r.artworkRect = QRectF(x, y, artWidth, artHeight);
    r.shoulderRadius = shoulder;
    r.usesHardwareCutout = hardware;
    return r;
}
