#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// The settings of one design on one display: what is drawn, whether, how a
// composition is stacked, and how the artwork is sized, placed and coloured.
// Stored records are decoded as they are; readers normalise with sanitized()
// or read the derived values, which repair what a stored value cannot mean.
struct Appearance {
    enum class Attachment {
        ScreenTop,    // "Screen top"
        DurevEdge,    // "Durev bottom"
        OriginalFit,  // "Original fit"
    };

    // The design the tour offers first and a display shows while its stored
    // appearance cannot be read.
    static constexpr int defaultThemeID = 6;

    // Defaults are the blank appearance.
    int themeID = 1;
    bool enabled = false;
    std::optional<int> compositionBaseThemeID;  // 0: no base, live layers only
    std::optional<QList<int>> compositionLayerThemeIDs;  // bottom first
    double scale = 1;
    double reach = 1;
    std::optional<double> artworkTopSpacing;  // points at the reference notch width
    std::optional<bool> artworkClipToEdges;
    std::optional<Attachment> artworkAttachment;
    double intensity = 0.7;
    bool motion = true;
    int accent = 0;
    bool autoAdapt = true;
    std::optional<double> liveGain;
    std::optional<double> liveBrightness;
    std::optional<bool> liveDemo;
    std::optional<bool> liveMulticolor;
    std::optional<bool> lampEnabled;
    std::optional<double> focusMinutes;
    std::optional<double> taskMinutes;
    std::optional<bool> virtualDurev;
    std::optional<bool> virtualDurevHidden;
    std::optional<double> simulatedWidth;
    std::optional<double> simulatedHeight;

    // Designs whose artwork is clipped to the display's edges by default.
    static const QList<int>& edgeClippedIDs();
    // Default top spacing per design, in points at the reference notch width.
    static const QMap<int, double>& preferredTopSpacing();

    // In the order of the gallery's picker.
    static const QList<Attachment>& allAttachments();
    static QString rawValue(Attachment attachment);
    static std::optional<Attachment> attachmentFromRawValue(const QString& rawValue);

    // The design drawn as base, if any: never a live style or an unknown id.
    std::optional<int> baseThemeID() const;
    // Known live styles only, each once, in order; no length limit.
    QList<int> layerThemeIDs() const;
    double topSpacing() const;
    bool clipToEdges() const;
    bool multicolor() const;
    double gain() const;

    Appearance sanitized() const;

    // What a display without a saved profile shows, and the initial draft.
    static Appearance blank();
    // The defaults of a design; the id is not checked against the catalog.
    static Appearance preferred(int themeID);
    static Attachment defaultAttachment(int themeID);

    // Absent optionals are omitted. JSON cannot carry a non-finite number, so
    // one is written as the value sanitized() would put in its place.
    QJsonObject toJson() const;
    // Strict: a missing or mistyped required key, a mistyped optional value
    // or an unknown attachment fails the whole record. Nothing is clamped.
    static std::optional<Appearance> fromJson(const QJsonObject& json, QString* error = nullptr);
    // Records keyed by design id, as views built in QML hand them over. A
    // record that does not decode is logged and left out, so that design
    // draws with its defaults.
    static QHash<int, Appearance> byThemeIDFromJson(const QJsonObject& json);
    static QJsonObject byThemeIDToJson(const QHash<int, Appearance>& appearances);

    friend bool operator==(const Appearance&, const Appearance&) = default;
};

size_t qHash(Appearance::Attachment attachment, size_t seed = 0) noexcept;
