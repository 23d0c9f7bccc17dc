#include "DurevSizing.h"

#include "DurevGeometry.h"

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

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

bool writeSize(QJsonObject& json, const QString& key, const QSizeF& size, QString* error)
{
    if (!std::isfinite(size.width()) || !std::isfinite(size.height()))
        return fail(error, QStringLiteral("\"%1\" is not a finite size").arg(key));
    json.insert(key, QJsonArray {size.width(), size.height()});
    return true;
}

// Reading: Qt's own accessors turn a wrong type into a default value, which
// would let a damaged record through; each reader here fails instead.

bool readValue(const QJsonObject& json, const QString& key, QJsonValue& out, QString* error)
{
    const auto it = json.constFind(key);
    if (it == json.constEnd())
        return fail(error, QStringLiteral("missing key \"%1\"").arg(key));
    out = it.value();
    return true;
}

bool readNumber(const QJsonObject& json, const QString& key, double& out, QString* error)
{
    QJsonValue v;
    if (!readValue(json, key, v, error))
        return false;
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return fail(error, QStringLiteral("\"%1\" is not a number").arg(key));
    out = v.toDouble();
    return true;
}

bool readInt(const QJsonObject& json, const QString& key, int& out, QString* error)
{
    double d = 0;
    if (!readNumber(json, key, d, error))
        return false;
    if (std::trunc(d) != d || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return fail(error, QStringLiteral("\"%1\" is not a whole number").arg(key));
    out = int(d);
    return true;
}

bool readString(const QJsonObject& json, const QString& key, QString& out, QString* error)
{
    QJsonValue v;
    if (!readValue(json, key, v, error))
        return false;
    if (!v.isString())
        return fail(error, QStringLiteral("\"%1\" is not a string").arg(key));
    out = v.toString();
    return true;
}

bool readBool(const QJsonObject& json, const QString& key, bool& out, QString* error)
{
    QJsonValue v;
    if (!readValue(json, key, v, error))
        return false;
    if (!v.isBool())
        return fail(error, QStringLiteral("\"%1\" is not a Boolean").arg(key));
    out = v.toBool();
    return true;
}

bool decodeSize(const QJsonValue& v, const QString& key, QSizeF& out, QString* error)
{
    const QJsonArray a = v.toArray();
    if (!v.isArray() || a.size() != 2 || !a.at(0).isDouble() || !a.at(1).isDouble()
        || !std::isfinite(a.at(0).toDouble()) || !std::isfinite(a.at(1).toDouble()))
        return fail(error, QStringLiteral("\"%1\" is not a [width, height] pair").arg(key));
    out = QSizeF(a.at(0).toDouble(), a.at(1).toDouble());
    return true;
}

bool readSize(const QJsonObject& json, const QString& key, QSizeF& out, QString* error)
{
    QJsonValue v;
    return readValue(json, key, v, error) && decodeSize(v, key, out, error);
}

bool readOptionalSize(const QJsonObject& json, const QString& key, std::optional<QSizeF>& out, QString* error)
{
    const QJsonValue v = json.value(key); // Undefined when missing
    if (v.isUndefined() || v.isNull()) {
        out.reset();
        return true;
    }
    QSizeF size;
    if (!decodeSize(v, key, size, error))
        return false;
    out = size;
    return true;
}

double sanitizedNumber(double value, double fallback, double lowest, double highest)
{
    if (!std::isfinite(value))
        return fallback;
    return std::min(std::max(value, lowest), highest);
}

} // namespace

// DurevDisplayDescriptor

std::optional<QJsonObject> DurevDisplayDescriptor::toJson(QString* error) const
{
    QJsonObject json;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("name"), name);
    if (!writeSize(json, QStringLiteral("frameSize"), frameSize, error)
        || !writeNumber(json, QStringLiteral("backingScale"), backingScale, error)
        || (detectedCutoutSize && !writeSize(json, QStringLiteral("detectedCutoutSize"), *detectedCutoutSize, error))
        || !writeNumber(json, QStringLiteral("menuBarHeight"), menuBarHeight, error))
        return std::nullopt;
    json.insert(QStringLiteral("builtIn"), builtIn);
    json.insert(QStringLiteral("mirrored"), mirrored);
    return json;
}

std::optional<DurevDisplayDescriptor> DurevDisplayDescriptor::fromJson(const QJsonObject& json, QString* error)
{
    DurevDisplayDescriptor d;
    if (!readString(json, QStringLiteral("id"), d.id, error) || !readString(json, QStringLiteral("name"), d.name, error)
        || !readSize(json, QStringLiteral("frameSize"), d.frameSize, error)
        || !readNumber(json, QStringLiteral("backingScale"), d.backingScale, error)
        || !readOptionalSize(json, QStringLiteral("detectedCutoutSize"), d.detectedCutoutSize, error)
        || !readNumber(json, QStringLiteral("menuBarHeight"), d.menuBarHeight, error)
        || !readBool(json, QStringLiteral("builtIn"), d.builtIn, error)
        || !readBool(json, QStringLiteral("mirrored"), d.mirrored, error))
        return std::nullopt;
    return d;
}

bool operator==(const DurevDisplayDescriptor& a, const DurevDisplayDescriptor& b)
{
    const bool sameCutout = a.detectedCutoutSize.has_value() == b.detectedCutoutSize.has_value()
        && (!a.detectedCutoutSize || sameSize(*a.detectedCutoutSize, *b.detectedCutoutSize));
    return a.id == b.id && a.name == b.name && sameSize(a.frameSize, b.frameSize) && a.backingScale == b.backingScale
        && sameCutout && a.menuBarHeight == b.menuBarHeight && a.builtIn == b.builtIn && a.mirrored == b.mirrored;
}

// DurevSizingPreset

QString rawValue(DurevSizingPreset preset)
{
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
    for (DurevSizingPreset preset : allDurevSizingPresets) {
        if (rawValue(preset) == raw)
            return preset;
    }
    return std::nullopt;
}

std::optional<DurevSizingPresetValues> durevSizingPresetValues(DurevSizingPreset preset)
{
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
    QString preset;
    if (!readInt(json, QStringLiteral("formatVersion"), p.formatVersion, error)
        || !readString(json, QStringLiteral("preset"), preset, error))
        return std::nullopt;
    const auto decodedPreset = durevSizingPresetFromRawValue(preset);
    if (!decodedPreset) {
        fail(error, QStringLiteral("unknown preset \"%1\"").arg(preset));
        return std::nullopt;
    }
    p.preset = *decodedPreset;
    if (!readNumber(json, QStringLiteral("virtualWidth"), p.virtualWidth, error)
        || !readNumber(json, QStringLiteral("virtualHeight"), p.virtualHeight, error)
        || !readNumber(json, QStringLiteral("artworkScale"), p.artworkScale, error)
        || !readNumber(json, QStringLiteral("sideInset"), p.sideInset, error)
        || !readNumber(json, QStringLiteral("topInset"), p.topInset, error)
        || !readNumber(json, QStringLiteral("bottomInset"), p.bottomInset, error)
        || !readNumber(json, QStringLiteral("horizontalOffset"), p.horizontalOffset, error)
        || !readNumber(json, QStringLiteral("verticalOffset"), p.verticalOffset, error))
        return std::nullopt;
    return p;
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
    const bool hardware = cutout && std::isfinite(cutout->width()) && std::isfinite(cutout->height())
        && cutout->width() > 0 && cutout->height() > 0;
    const double w = hardware ? cutout->width() : p.virtualWidth;
    const double h = hardware ? cutout->height() : p.virtualHeight;

    const double shoulder = DurevGeometry::closedRadii(w, h).top;

    // The content box keeps clear of the shoulders and the insets.
    const double left = std::min(shoulder + p.sideInset, w / 2);
    const double top = std::min(p.topInset, h);
    const double contentWidth = std::max(w - 2 * left, 0.0);
    const double contentHeight = std::max(h - top - std::min(p.bottomInset, h - top), 0.0);

    const double artWidth = std::min(std::max(p.artworkScale * contentWidth, 0.0), contentWidth);
    const double artHeight = std::min(std::max(p.artworkScale * contentHeight, 0.0), contentHeight);

    // Centred in the content box, shifted, then held inside it.
    double x = left + contentWidth / 2 - artWidth / 2 + p.horizontalOffset;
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
