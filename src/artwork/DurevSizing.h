#pragma once

#include <QJsonObject>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <optional>

// A connected display as the sizing code sees it. Built from a screen and
// never persisted.
struct DurevDisplayDescriptor {
    QString id;   // the display ID
    QString name;
    QSizeF frameSize;
    double backingScale = 1;
    std::optional<QSizeF> detectedCutoutSize; // absent when the screen reports no camera cutout
    double menuBarHeight = 0;
    bool builtIn = false;
    bool mirrored = false;
};

// A named fit; stored by its raw value.
enum class DurevSizingPreset { EdgeToEdge, Balanced, Compact, Custom };

inline constexpr std::array<DurevSizingPreset, 4> allDurevSizingPresets {
    DurevSizingPreset::EdgeToEdge, DurevSizingPreset::Balanced, DurevSizingPreset::Compact, DurevSizingPreset::Custom};

QString rawValue(DurevSizingPreset preset);
std::optional<DurevSizingPreset> durevSizingPresetFromRawValue(const QString& raw);

// The values a preset writes into a profile.
struct DurevSizingPresetValues {
    double artworkScale = 1;
    double sideInset = 0;
    double topInset = 0;
    double bottomInset = 0;
    friend bool operator==(const DurevSizingPresetValues&, const DurevSizingPresetValues&) = default;
};

// nullopt for Custom, which stands for values tuned one by one and so
// writes nothing.
std::optional<DurevSizingPresetValues> durevSizingPresetValues(DurevSizingPreset preset);

// One display's notch fit, in points. The member defaults are the default
// profile, used wherever a display has no stored one.
struct DurevDisplaySizingProfile {
    int formatVersion = 1;
    DurevSizingPreset preset = DurevSizingPreset::EdgeToEdge;
    double virtualWidth = 185; // used only without a hardware cutout
    double virtualHeight = 32;
    double artworkScale = 1; // fraction of the content box
    double sideInset = 0;    // beyond the shoulder radius, on each side
    double topInset = 0;
    double bottomInset = 0;
    double horizontalOffset = 0;
    double verticalOffset = 0; // positive moves down

    // Non-finite numbers become their defaults, the rest are clamped to their
    // ranges; formatVersion becomes 1. Idempotent.
    DurevDisplaySizingProfile sanitized() const;

    // Fails (nullopt, with the reason in *error) when a number is not finite:
    // JSON cannot hold it, and writing null would lose the whole record on
    // the next read.
    std::optional<QJsonObject> toJson(QString* error = nullptr) const;
    // All ten keys are required with their JSON types; formatVersion must be
    // a whole number and preset one of the raw values. Values are taken as
    // they stand: sanitizing is the caller's step.
    static std::optional<DurevDisplaySizingProfile> fromJson(const QJsonObject& json, QString* error = nullptr);

    friend bool operator==(const DurevDisplaySizingProfile&, const DurevDisplaySizingProfile&) = default;
};

// The geometry of one display's notch, in notch-local coordinates with y
// growing down from the notch's top edge.
struct ResolvedDurevSizing {
    QSizeF durevSize;
    QRectF outlineRect; // (0, 0) and durevSize
    QRectF artworkRect; // where artwork is drawn; always inside the content box
    double shoulderRadius = 0;
    bool usesHardwareCutout = false;

    // Exact, field by field (Qt's geometry comparisons are fuzzy).
    friend bool operator==(const ResolvedDurevSizing& a, const ResolvedDurevSizing& b);
};

namespace DurevSizingEngine {

// Fits a profile (sanitized first) to a display. A hardware cutout, when the
// display reports one of finite positive size, overrides the virtual size.
ResolvedDurevSizing resolve(const DurevDisplaySizingProfile& profile, const DurevDisplayDescriptor& display);

} // namespace DurevSizingEngine
