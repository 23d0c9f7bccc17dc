/*
 * Computes the gallery window's geometry, filters the theme list and picks the captions, badges,
 * symbols and inspector sections to show. The functions keep no changing state: results follow
 * from the arguments and from the id sets Theme provides. Both window functions limit the frame
 * through frameIn first, and texts made from a double pass through clampedForText, so NaN or huge
 * values never reach an integer conversion. Several label functions test overlapping theme groups
 * in turn, so the order of their checks decides the result.
 */
#include "GalleryRules.h"

#include "DesignPreview.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace GalleryRules {

namespace {
// Far beyond any slider or notch, yet exact as a double and as a 64-bit integer.
constexpr double largestShown = 1e12;
// How far short of a whole number a product may fall and still count as it:
// the error of one multiplication, not a visible fraction.
constexpr double wholeTolerance = 1e-9;

double clampedForText(double value)
{
    // NaN would pass through std::clamp unchanged; infinities need no such test and end at the
    // limits.
    if (std::isnan(value))
        return 0;
    return std::clamp(value, -largestShown, largestShown);
}

// Frame margins as the rules count them: none below 0, none wider than a
// quarter of the area it lies in.
QMargins frameIn(const QSize& area, const QMargins& frame)
{
    // Opposite margins together take at most half the area, so room for the window remains: in a
    // width of 1000, a left margin of 400 counts as 250. The inner max keeps the upper bound from
    // falling below 0, which std::clamp does not allow.
    const auto side = [](int margin, int limit) { return std::clamp(margin, 0, std::max(limit / 4, 0)); };
    return {side(frame.left(), area.width()), side(frame.top(), area.height()), side(frame.right(), area.width()),
            side(frame.bottom(), area.height())};
}
} // namespace

QRect windowGeometry(const QRect& screen, const QRect& workArea, const QMargins& frame, const QSize& preferred,
                     const QSize& minimum)
{
    // A work area that lies wholly off the screen leaves nothing here, and the full screen takes
    // its place.
    QRect area = workArea.intersected(screen);
    if (area.isEmpty())
        area = screen;
    const QMargins margins = frameIn(area.size(), frame);
    const QSize room = area.size().shrunkBy(margins);
    // The room is applied last and so beats the minimum: preferred 1000 × 700 with minimum 800 ×
    // 600 in a room of 900 × 500 gives 900 × 500.
    const QSize size = preferred.expandedTo(minimum).boundedTo(room);
    QRect outer(QPoint(0, 0), size.grownBy(margins));
    // The frame is centred together with the window. With 30 on top and nothing below, the window
    // itself sits about 15 lower than the middle.
    outer.moveCenter(area.center());
    return outer.marginsRemoved(margins);
}

QSize windowSizeFrom(const QRect& area, const QPoint& windowAt, const QMargins& frame, const QSize& size)
{
    const QMargins margins = frameIn(area.size(), frame);
    // QRect::right() and bottom() name the last pixel inside, hence the + 1. An area 1920 wide
    // from x 0, a right margin of 10 and a window at x 1000 leave 1919 + 1 - 10 - 1000 = 910.
    const QSize room(area.right() + 1 - margins.right() - windowAt.x(),
                     area.bottom() + 1 - margins.bottom() - windowAt.y());
    // A window that starts outside the area, or has no room left, cannot be fitted by shrinking,
    // so its size stays.
    if (!area.contains(windowAt) || room.isEmpty())
        return size;
    return size.boundedTo(room);
}

QStringList categoryNames()
{
    QStringList names{allThemes, favorites};
    names += Theme::categories();
    return names;
}

QString categoryIcon(const QString& category)
{
    static const QHash<QString, QString> icons{
        {allThemes, QStringLiteral("square.grid.2x2")},
        {favorites, QStringLiteral("heart")},
        {QStringLiteral("Ink"), QStringLiteral("drop.fill")},
        {QStringLiteral("Hair"), QStringLiteral("scissors")},
        {QStringLiteral("Fire"), QStringLiteral("flame")},
        {QStringLiteral("Moustache"), QStringLiteral("face.smiling")},
        {QStringLiteral("Bats"), QStringLiteral("moon.fill")},
        {QStringLiteral("Mountains"), QStringLiteral("mountain.2")},
        {QStringLiteral("Waves"), QStringLiteral("water.waves")},
        {QStringLiteral("Music"), QStringLiteral("waveform")},
        {QStringLiteral("Utilities"), QStringLiteral("gauge.with.dots.needle.50percent")},
        {QStringLiteral("Objects"), QStringLiteral("lamp.desk")},
        {QStringLiteral("Ambient"), QStringLiteral("sparkles")},
    };
    // Lookup is by the exact name, case included; a category without an entry gets the plain
    // circle.
    return icons.value(category, QStringLiteral("circle"));
}

QString categoryRowText(const QString& category)
{
    return category == allThemes ? QStringLiteral("Collection") : category;
}

QString gridTitle(const QString& category)
{
    return category == allThemes ? QStringLiteral("The collection") : category;
}

bool passesCategory(const Theme& theme, const QString& category, const QSet<int>& favoriteIDs)
{
    if (category == allThemes)
        return true;
    if (category == favorites)
        return favoriteIDs.contains(theme.id);
    // An exact comparison, so a name that is no theme's family gives an empty grid.
    return theme.family == category;
}

bool matchesQuery(const Theme& theme, const QString& query)
{
    if (query.isEmpty())
        return true;
    if (theme.name.contains(query, Qt::CaseInsensitive))
        return true;
    // The query must occur as a whole within one alias; its words are not looked up separately.
    return std::any_of(theme.aliases.cbegin(), theme.aliases.cend(),
                       [&](const QString& alias) { return alias.contains(query, Qt::CaseInsensitive); });
}

QList<Theme> themes(const QList<Theme>& catalog, const QString& category, const QString& query,
                    const QSet<int>& favoriteIDs)
{
    QList<Theme> shown;
    // Catalog order is kept, and a theme must pass both the category and the search.
    for (const Theme& theme : catalog) {
        if (passesCategory(theme, category, favoriteIDs) && matchesQuery(theme, query))
            shown << theme;
    }
    return shown;
}

std::optional<DisplayInfo> displayWithID(const QList<DisplayInfo>& displays, const QString& id)
{
    for (const DisplayInfo& display : displays) {
        if (display.id == id)
            return display;
    }
    return std::nullopt;
}

QSizeF hardwareSize(const QList<DisplayInfo>& displays, const QString& selectedDisplay, const Appearance& draft)
{
    // Stays empty for an unknown display id as well as for a notchless display; the draft's
    // virtual notch then gives the size.
    std::optional<QSizeF> notch;
    if (const auto display = displayWithID(displays, selectedDisplay); display && display->notched)
        notch = display->durev.size();
    return DesignPreview::themeDurevSize(notch, draft, true);
}

QString kindBadge(const Theme& theme)
{
    // The first match wins: a theme that is not live gets no badge at all, and a music theme reads
    // as audio before its id is looked at.
    if (!Theme::liveIDs().contains(theme.id))
        return {};
    if (theme.music())
        return QStringLiteral("AUDIO · SAMPLE");
    if (theme.id == lampThemeID || theme.id == 70)
        return QStringLiteral("INTERACTIVE");
    if (Theme::ambientIDs().contains(theme.id))
        return QStringLiteral("AMBIENT");
    return QStringLiteral("LIVE DATA");
}

QString roleBadge(const Theme& theme, bool composed)
{
    if (!composed)
        return {};
    return theme.live() ? QStringLiteral("LAYER") : QStringLiteral("BASE");
}

QString cardCaption(const Theme& theme)
{
    return theme.id == floatingCapsuleID ? QStringLiteral("External display") : theme.family;
}

double heroPreviewHeight(QSizeF hardwareSize, const QList<int>& layerThemeIDs, double scale, double reach)
{
    if (!layerThemeIDs.contains(lampThemeID))
        return 210;
    // A 185 × 32 notch at scale 1 and reach 1 needs 125 + 32 + 60 = 217, which the floor below
    // lifts to 240; at scale 1.5 it needs 279.5.
    const double hanging = hardwareSize.width() * 125 / 185 * scale * reach + hardwareSize.height() + 60;
    return std::max(240.0, hanging);
}

QPointF lampCordOffset(QSizeF hardwareSize, double scale, double reach)
{
    const double w = hardwareSize.width();
    // Scale and reach lengthen the drop but do not move the cord sideways. A 185 × 32 notch at
    // scale 1 and reach 1 gives x 58 and y 32 + 40 - 16 = 56.
    return {w * 58 / 185, hardwareSize.height() + w * 40 / 185 * scale * reach - 16};
}

bool showsVirtualDurevSwitches(const std::optional<DisplayInfo>& display)
{
    return display && !display->notched && !display->mirrored;
}

QString liveCaption(const Theme& theme, bool previewingMusic)
{
    // Music themes are settled before the switch, so its ids matter only for the others.
    if (theme.music())
        return previewingMusic ? QStringLiteral("3-SECOND PREVIEW") : QStringLiteral("SYSTEM AUDIO");
    switch (theme.id) {
    case 66: return QStringLiteral("LIVE MEMORY");
    case 67: return QStringLiteral("LIVE CPU");
    case 68: return QStringLiteral("REMINDERS PROGRESS");
    case 69: return QStringLiteral("LIVE NETWORK");
    case 70: return QStringLiteral("EVENT PREVIEW");
    case 71:
    case 72: return QStringLiteral("AMBIENT");
    default: return QStringLiteral("LIVE PREVIEW");
    }
}

QString previewOnlyHelp(const std::optional<DisplayInfo>& display)
{
    // Mirroring is tested first, so a display that is both mirrored and notched gets this text.
    // With no display at all, the virtual notch hint is returned.
    if (display && display->mirrored)
        return QStringLiteral("Mirrored displays are disabled.");
    if (display && display->notched)
        return QStringLiteral("Floating Capsule needs a notchless display.");
    return QStringLiteral("Turn on Virtual notch to use the collection on this screen.");
}

qint64 truncated(double value)
{
    const double clamped = clampedForText(value);
    const double nearest = std::round(clamped);
    // The tolerance grows with the number above 1, as the rounding error of a product does.
    // Without this step a value just under a whole number would show one too few.
    if (std::abs(clamped - nearest) <= wholeTolerance * std::max(1.0, std::abs(nearest)))
        return qint64(nearest);
    return qint64(std::trunc(clamped));
}

QString percentText(double fraction)
{
    // As doubles, 0.29 * 100 is 28.999999999999996, which truncated() counts as 29; 0.295 also
    // shows 29%, its half percent dropped.
    return QStringLiteral("%1%").arg(truncated(clampedForText(fraction) * 100));
}

QString topSpacingText(double topSpacing)
{
    // The one rounded value text; -0.4 reads 0, not -0.
    return QStringLiteral("%1 pt").arg(qint64(std::llround(clampedForText(topSpacing))));
}

QString debugGeometryText(QSizeF size)
{
    return QStringLiteral("Debug geometry · %1 × %2 pt").arg(truncated(size.width())).arg(truncated(size.height()));
}

QString layerCountText(int layers)
{
    return QStringLiteral("%1/4 layers").arg(layers);
}

namespace {
bool isRing(int id)
{
    return Theme::ringIDs().contains(id);
}
} // namespace

QString sizeLabel(const Theme& theme)
{
    // Tested before music and live, so a ring theme that is also one of those still reads as line
    // thickness.
    if (isRing(theme.id))
        return QStringLiteral("Line thickness");
    if (theme.music())
        return QStringLiteral("Reaction height");
    if (theme.live())
        return QStringLiteral("Effect depth");
    return QStringLiteral("Extension scale");
}

bool showsAccent(const Theme& theme, const Appearance& draft)
{
    // Themes outside the curated set have an accent whatever the draft says. A curated one must be
    // live and not on the list below, and if it is a music theme, liveMulticolor must be false as
    // well.
    if (!Theme::curatedIDs().contains(theme.id))
        return true;
    static const QList<int> withoutAccent{60, 61, 66, 68, 62, 69};
    if (!theme.live() || withoutAccent.contains(theme.id))
        return false;
    return !theme.music() || draft.liveMulticolor == false;
}

InspectorSections inspectorSections(const Theme& theme, const Appearance& draft)
{
    // Only the accent depends on the draft; the other sections follow from the theme alone.
    InspectorSections sections;
    sections.sizeLabel = sizeLabel(theme);
    sections.clipChip = !theme.live();
    sections.reach = !isRing(theme.id);
    sections.topSpacing = Theme::vectorIDs().contains(theme.id);
    sections.accent = showsAccent(theme, draft);
    sections.intensity = !Theme::curatedIDs().contains(theme.id);
    return sections;
}

bool animationSwitchEnabled(const Theme& theme, bool reducedMotion, bool energySaving)
{
    return theme.animated && !reducedMotion && !energySaving;
}

bool compositionButtonEnabled(bool draftEnabled, bool compatible)
{
    // A composition that is already on can be switched off even when the choice is not compatible.
    return draftEnabled || compatible;
}

QString compositionButtonText(bool draftEnabled)
{
    return draftEnabled ? QStringLiteral("Disable composition") : QStringLiteral("Enable composition");
}

QString layerSymbol(int themeID)
{
    return isRing(themeID) ? QStringLiteral("circle.dashed") : QStringLiteral("sparkles");
}

QString footerText(const QString& message)
{
    if (!message.isEmpty())
        return message;
    // The counts are read from the id sets on each call, so the text follows the catalog.
    return QStringLiteral("%1 silhouettes · %2 live styles · Saved on this computer")
        .arg(Theme::vectorIDs().size())
        .arg(Theme::liveIDs().size());
}

QString versionLine(const QString& versionDisplay)
{
    return QStringLiteral("VERSION %1 · WHAT’S NEW").arg(versionDisplay.toUpper());
}

QString workspaceSubtitle(const QString& workspace)
{
    // Any workspace other than "dock" gets the notch text.
    return workspace == QLatin1String("dock") ? QStringLiteral("Build your everyday dock")
                                              : QStringLiteral("Shape the notch");
}

} // namespace GalleryRules
