#include "Appearance.h"

#include "StrictJson.h"
#include "Theme.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// How sanitized() repairs a number: a non-finite value becomes the stand-in,
// anything else is clamped, lower bound first.
struct NumberRule {
    // Also what gain() returns when no gain is stored.
    double standIn;
    double lower;
    double upper;

    double repair(double value) const
    {
        if (!std::isfinite(value))
            return standIn;
        return std::min(std::max(value, lower), upper);
    }
    // For writing JSON, which has no spelling for NaN or infinity; finite
    // values go out as they are, since stored records are not clamped.
    double encodable(double value) const { return std::isfinite(value) ? value : standIn; }
};

constexpr NumberRule scaleRule{1, 0.7, 1.4};
constexpr NumberRule reachRule{1, 0.5, 1.5};
constexpr NumberRule topSpacingRule{0, -40, 60};
constexpr NumberRule intensityRule{0.7, 0, 1};
constexpr NumberRule gainRule{1, 0.25, 2.5};
constexpr NumberRule brightnessRule{0.75, 0.1, 1};
constexpr NumberRule focusMinutesRule{25, 1, 120};
constexpr NumberRule taskMinutesRule{5, 1, 120};
constexpr NumberRule simulatedWidthRule{185, 80, 300};
constexpr NumberRule simulatedHeightRule{32, 12, 50};

// Valid accents run from 0 to 4.
constexpr int accentCount = 5;
// Applied in sanitized() only; layerThemeIDs() itself can return more.
constexpr int layerLimit = 4;

// An absent value stays absent, so a repaired record still tells "not set" from a stored number.
std::optional<double> repaired(const std::optional<double>& value, const NumberRule& rule)
{
    if (!value)
        return std::nullopt;
    return rule.repair(*value);
}

bool isLiveDesign(int id)
{
    return Theme::find(id).has_value() && Theme::liveIDs().contains(id);
}

} // namespace

// Eight listed ids plus 45 to 52, sixteen in all. The list is built on the first call and lives
// until the program ends, so the reference may be kept.
const QList<int>& Appearance::edgeClippedIDs()
{
    static const QList<int> ids = [] {
        QList<int> result = {32, 6, 41, 21, 53, 54, 55, 56};
        for (int id = 45; id <= 52; ++id)
            result << id;
        return result;
    }();
    return ids;
}

// Designs missing here get 0 from preferred(), which also sets 77 and 78 itself without consulting
// the table.
const QMap<int, double>& Appearance::preferredTopSpacing()
{
    static const QMap<int, double> table = {
        {32, 11}, {45, 6},  {46, 5},  {47, 19}, {48, 1},  {49, 16},  {50, 4},
        {51, 36}, {52, 18}, {6, 35},  {41, 35}, {21, 18}, {53, 18},  {54, 22},
        {55, 31}, {34, -21}, {44, 31}, {56, 55}, {73, 18}, {75, 20}, {76, 16},
    };
    return table;
}

// attachmentFromRawValue() searches this list, so an attachment left out of it could be written by
// toJson() but not read back.
const QList<Appearance::Attachment>& Appearance::allAttachments()
{
    static const QList<Attachment> cases = {Attachment::ScreenTop, Attachment::DurevEdge, Attachment::OriginalFit};
    return cases;
}

// These strings are the stored form in JSON. Changing one makes records that hold the old string
// fail to decode.
QString Appearance::rawValue(Attachment attachment)
{
    switch (attachment) {
    case Attachment::ScreenTop:
        return QStringLiteral("Screen top");
    case Attachment::DurevEdge:
        return QStringLiteral("Durev bottom");
    case Attachment::OriginalFit:
        return QStringLiteral("Original fit");
    }
    // Reaching this point is undefined behaviour, so a new enumerator needs its own case above.
    Q_UNREACHABLE();
    return {};
}

// The match is exact, including case: "screen top" finds nothing, and fromJson() then rejects the
// record.
std::optional<Appearance::Attachment> Appearance::attachmentFromRawValue(const QString& rawValue)
{
    for (Attachment candidate : allAttachments()) {
        if (Appearance::rawValue(candidate) == rawValue)
            return candidate;
    }
    return std::nullopt;
}

size_t qHash(Appearance::Attachment attachment, size_t seed) noexcept
{
    return qHash(Appearance::rawValue(attachment), seed);
}

// Without a stored base the design itself is the base, unless it is live; layerThemeIDs() then
// offers it as a layer instead. A stored 0 does not fall back to themeID, and gives no base as
// long as the catalog has no design 0.
std::optional<int> Appearance::baseThemeID() const
{
    const int id = compositionBaseThemeID.value_or(themeID);
    if (!Theme::find(id) || Theme::liveIDs().contains(id))
        return std::nullopt;
    return id;
}

QList<int> Appearance::layerThemeIDs() const
{
    QList<int> candidates;
    // A list that is present but empty means no layers; only an absent list falls back to themeID.
    if (compositionLayerThemeIDs)
        candidates = *compositionLayerThemeIDs;
    else if (isLiveDesign(themeID))
        candidates = {themeID};

    QList<int> layers;
    for (int id : std::as_const(candidates)) {
        // The first occurrence fixes the position: live ids a, b, a give a, b.
        if (isLiveDesign(id) && !layers.contains(id))
            layers << id;
    }
    return layers;
}

// An absent spacing reads as 0, not as the design's entry in preferredTopSpacing(); that entry
// gets in only through preferred().
double Appearance::topSpacing() const
{
    return artworkTopSpacing ? topSpacingRule.repair(*artworkTopSpacing) : 0;
}

bool Appearance::clipToEdges() const
{
    // The default follows themeID, even when the composition names another base.
    return artworkClipToEdges.value_or(edgeClippedIDs().contains(themeID));
}

bool Appearance::multicolor() const
{
    return liveMulticolor.value_or(true);
}

// Absent gives 1; a stored 4 reads as 2.5 and a stored 0 as 0.25.
double Appearance::gain() const
{
    return liveGain ? gainRule.repair(*liveGain) : gainRule.standIn;
}

// Checks read this record and repairs go into the copy, so no repair influences a later check.
// Optional settings that are absent remain so.
Appearance Appearance::sanitized() const
{
    Appearance result = *this;

    // An unknown design is replaced by design 1 and switched off, so the replacement is not shown
    // as if it had been chosen.
    if (!Theme::find(themeID)) {
        result.themeID = 1;
        result.enabled = false;
    }

    if (compositionBaseThemeID && *compositionBaseThemeID != 0) {
        const int id = *compositionBaseThemeID;
        // An unusable base becomes 0 rather than absent, since absent would make baseThemeID()
        // fall back to themeID.
        if (!Theme::find(id) || Theme::liveIDs().contains(id))
            result.compositionBaseThemeID = 0;
    }

    // Computed on the incoming record, so unknown, non-live and repeated ids
    // are gone before the limit is applied.
    if (compositionLayerThemeIDs)
        result.compositionLayerThemeIDs = layerThemeIDs().mid(0, layerLimit);

    result.scale = scaleRule.repair(scale);
    result.reach = reachRule.repair(reach);
    result.artworkTopSpacing = repaired(artworkTopSpacing, topSpacingRule);
    result.intensity = intensityRule.repair(intensity);
    result.liveGain = repaired(liveGain, gainRule);
    result.liveBrightness = repaired(liveBrightness, brightnessRule);
    result.focusMinutes = repaired(focusMinutes, focusMinutesRule);
    result.taskMinutes = repaired(taskMinutes, taskMinutesRule);
    result.simulatedWidth = repaired(simulatedWidth, simulatedWidthRule);
    result.simulatedHeight = repaired(simulatedHeight, simulatedHeightRule);

    // Out of range resets to the first accent instead of clamping: 5 becomes 0, not 4.
    if (accent < 0 || accent >= accentCount)
        result.accent = 0;

    return result;
}

Appearance Appearance::blank()
{
    return Appearance();
}

// Sets only the id, scale and top spacing; the rest stays as in blank(), so the result is not
// enabled. Design 47 gets scale 0.94 and spacing 19, while an unlisted id gets scale 1 and spacing
// 0.
Appearance Appearance::preferred(int themeID)
{
    Appearance result;
    result.themeID = themeID;
    switch (themeID) {
    case 47: case 75:
        result.scale = 0.94;
        break;
    case 56: case 73: case 76:
        result.scale = 0.95;
        break;
    default:
        break;
    }
    // Separate from the scale switch because a design can appear in both: 75 has scale 0.94 and
    // spacing 20.
    switch (themeID) {
    case 77: case 78:
        result.artworkTopSpacing = -25;
        break;
    default:
        // The present table values all lie within -40 to 60, so the repair changes none of them.
        // An unlisted design stores an explicit 0, which does not compare equal to an absent
        // spacing.
        result.artworkTopSpacing = topSpacingRule.repair(preferredTopSpacing().value(themeID, 0));
        break;
    }
    return result;
}

Appearance::Attachment Appearance::defaultAttachment(int themeID)
{
    if (themeID == 34 || themeID == 77 || themeID == 78)
        return Attachment::OriginalFit;
    // Design 44 sits at this edge without being in the clipped list, so its attachment and its
    // clipping differ.
    if (edgeClippedIDs().contains(themeID) || themeID == 44 || themeID == 56)
        return Attachment::DurevEdge;
    return Attachment::ScreenTop;
}

// Keys must match those in fromJson(); a new field has to be added in both.
QJsonObject Appearance::toJson() const
{
    QJsonObject json;
    // Plain doubles such as scale convert to a filled optional, so they are always written. A
    // scale of 9 goes out as 9, an infinite one as 1.
    auto putNumber = [&json](const char* key, const std::optional<double>& value, const NumberRule& rule) {
        if (value)
            json.insert(QLatin1String(key), rule.encodable(*value));
    };
    auto putBool = [&json](const char* key, const std::optional<bool>& value) {
        if (value)
            json.insert(QLatin1String(key), *value);
    };

    json.insert(QLatin1String("themeID"), themeID);
    json.insert(QLatin1String("enabled"), enabled);
    if (compositionBaseThemeID)
        json.insert(QLatin1String("compositionBaseThemeID"), *compositionBaseThemeID);
    // An empty list is written as an empty array, because it means something other than an absent
    // one.
    if (compositionLayerThemeIDs) {
        QJsonArray ids;
        for (int id : *compositionLayerThemeIDs)
            ids.append(id);
        json.insert(QLatin1String("compositionLayerThemeIDs"), ids);
    }
    putNumber("scale", scale, scaleRule);
    putNumber("reach", reach, reachRule);
    putNumber("artworkTopSpacing", artworkTopSpacing, topSpacingRule);
    putBool("artworkClipToEdges", artworkClipToEdges);
    if (artworkAttachment)
        json.insert(QLatin1String("artworkAttachment"), rawValue(*artworkAttachment));
    putNumber("intensity", intensity, intensityRule);
    json.insert(QLatin1String("motion"), motion);
    json.insert(QLatin1String("accent"), accent);
    json.insert(QLatin1String("autoAdapt"), autoAdapt);
    putNumber("liveGain", liveGain, gainRule);
    putNumber("liveBrightness", liveBrightness, brightnessRule);
    putBool("liveDemo", liveDemo);
    putBool("liveMulticolor", liveMulticolor);
    putBool("lampEnabled", lampEnabled);
    putNumber("focusMinutes", focusMinutes, focusMinutesRule);
    putNumber("taskMinutes", taskMinutes, taskMinutesRule);
    putBool("virtualDurev", virtualDurev);
    putBool("virtualDurevHidden", virtualDurevHidden);
    putNumber("simulatedWidth", simulatedWidth, simulatedWidthRule);
    putNumber("simulatedHeight", simulatedHeight, simulatedHeightRule);
    return json;
}

std::optional<Appearance> Appearance::fromJson(const QJsonObject& json, QString* error)
{
    Appearance a;
    // sanitized() repairs non-finite numbers, so a record built in memory
    // with one still decodes.
    StrictJson::Reader d(json, StrictJson::standardWording, StrictJson::NonFinite::Accept);
    // Declaration order, so the error names the first bad field.
    d.required("themeID", a.themeID);
    d.required("enabled", a.enabled);
    d.optional("compositionBaseThemeID", a.compositionBaseThemeID);
    d.optional("compositionLayerThemeIDs", a.compositionLayerThemeIDs);
    d.required("scale", a.scale);
    d.required("reach", a.reach);
    d.optional("artworkTopSpacing", a.artworkTopSpacing);
    d.optional("artworkClipToEdges", a.artworkClipToEdges);
    std::optional<QString> attachment;
    d.optional("artworkAttachment", attachment);
    // An unknown string fails the record instead of passing for an absent attachment.
    if (attachment) {
        a.artworkAttachment = attachmentFromRawValue(*attachment);
        if (!a.artworkAttachment)
            d.fail(QStringLiteral("\"artworkAttachment\" is not a known attachment"));
    }
    d.required("intensity", a.intensity);
    d.required("motion", a.motion);
    d.required("accent", a.accent);
    d.required("autoAdapt", a.autoAdapt);
    d.optional("liveGain", a.liveGain);
    d.optional("liveBrightness", a.liveBrightness);
    d.optional("liveDemo", a.liveDemo);
    d.optional("liveMulticolor", a.liveMulticolor);
    d.optional("lampEnabled", a.lampEnabled);
    d.optional("focusMinutes", a.focusMinutes);
    d.optional("taskMinutes", a.taskMinutes);
    d.optional("virtualDurev", a.virtualDurev);
    d.optional("virtualDurevHidden", a.virtualDurevHidden);
    d.optional("simulatedWidth", a.simulatedWidth);
    d.optional("simulatedHeight", a.simulatedHeight);
    return d.finish(std::move(a), error);
}

// The key alone decides the id; the themeID inside the record is not compared with it. Keys such
// as "6" and "06" parse to the same id, and the one visited later wins.
QHash<int, Appearance> Appearance::byThemeIDFromJson(const QJsonObject& json)
{
    QHash<int, Appearance> appearances;
    for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
        bool isNumber = false;
        const int id = it.key().toInt(&isNumber);
        // Stands as the reason when the value is not an object, since fromJson() is not called
        // then.
        QString error = QStringLiteral("not an object");
        const std::optional<Appearance> decoded = it->isObject() ? fromJson(it->toObject(), &error) : std::nullopt;
        if (isNumber && decoded)
            appearances.insert(id, *decoded);
        else
            qWarning("Appearance of design %s not usable (%s); it keeps its defaults", qPrintable(it.key()),
                     qPrintable(isNumber ? error : QStringLiteral("key is not a design id")));
    }
    return appearances;
}

QJsonObject Appearance::byThemeIDToJson(const QHash<int, Appearance>& appearances)
{
    QJsonObject json;
    // JSON keys are strings, so ids are written in decimal, which byThemeIDFromJson() parses back.
    for (auto it = appearances.constBegin(); it != appearances.constEnd(); ++it)
        json.insert(QString::number(it.key()), it->toJson());
    return json;
}
