#pragma once

#include "Appearance.h"
#include "DisplayInfo.h"
#include "Theme.h"

#include <QList>
#include <QMargins>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

// The gallery window's rules: what its regions show and hide, their sizes
// and the texts built from numbers. The views only call these.
namespace GalleryRules {

inline const QString allThemes = QStringLiteral("All themes");
inline const QString favorites = QStringLiteral("Favorites");
inline constexpr int lampThemeID = 62;
inline constexpr int floatingCapsuleID = 2;

// The window at each opening: the preferred size (1180 x 900, tall enough
// for every category) where the desktop's work area (the screen less its
// panels) has room for it with the window manager's frame around it, the
// frame centred in the work area. The minimum holds where the work area has
// room for it and the frame; where it has not, the window shrinks below it
// so that the whole frame, title bar to bottom edge, stays on screen. A work
// area off the screen counts as the whole screen; frame margins below 0 as
// 0, and none is wider than a quarter of the area. The result is the
// window's own area, inside its frame.
inline constexpr QSize windowSize{1180, 900};
QRect windowGeometry(const QRect& screen, const QRect& workArea, const QMargins& frame, const QSize& preferred,
                     const QSize& minimum);
// Where the window manager keeps the window where it put it (it places
// windows itself, or moves none it has shown): the size, no larger than
// `size`, that keeps the window and its frame inside the area to the right
// of and below the window's top-left corner where it lies. A window whose
// corner lies outside the area, or too near its edge for the frame, keeps its
// size: no size brings it in.
QSize windowSizeFrom(const QRect& area, const QPoint& windowAt, const QMargins& frame, const QSize& size);

// The sidebar's rows: "All themes", "Favorites", then the design families.
QStringList categoryNames();
// The symbol of a category row; "circle" for a name that is not a category.
QString categoryIcon(const QString& category);
// "All themes" reads "Collection" in its row.
QString categoryRowText(const QString& category);
// The grid toolbar's title.
QString gridTitle(const QString& category);

// Whether a design passes the chosen category and the search text (used as
// typed: never trimmed, a blank is searched for).
bool passesCategory(const Theme& theme, const QString& category, const QSet<int>& favorites);
bool matchesQuery(const Theme& theme, const QString& query);
// The entries of the catalog that pass both, in catalog order.
QList<Theme> themes(const QList<Theme>& catalog, const QString& category, const QString& query,
                    const QSet<int>& favorites);

// The first display with that id, if any.
std::optional<DisplayInfo> displayWithID(const QList<DisplayInfo>& displays, const QString& id);
// The notch every preview of the window draws: the measured notch of the
// selected display when it has one, else the draft's virtual notch size.
QSizeF hardwareSize(const QList<DisplayInfo>& displays, const QString& selectedDisplay, const Appearance& draft);

// Design cards
QString kindBadge(const Theme& theme);  // empty: no badge
QString roleBadge(const Theme& theme, bool composed);  // empty: no badge
QString cardCaption(const Theme& theme);

// Hero preview
double heroPreviewHeight(QSizeF hardwareSize, const QList<int>& layerThemeIDs, double scale, double reach);
// Where the lamp cord hangs, from the preview's top centre.
QPointF lampCordOffset(QSizeF hardwareSize, double scale, double reach);
// The virtual-notch switches show only on a listed display that has no
// hardware notch and mirrors no other.
bool showsVirtualDurevSwitches(const std::optional<DisplayInfo>& display);
// The caption over the hero's design name.
QString liveCaption(const Theme& theme, bool previewingMusic);
// Why a design is only previewed here (the draft cannot be drawn).
QString previewOnlyHelp(const std::optional<DisplayInfo>& display);

// Value texts. Whole numbers are taken toward zero, but a product that
// falls a rounding error short of a whole number counts as that number, so
// 0.57 reads 57% and 0.999 reads 99%. Values that are not finite or out of
// any sensible range are clamped before they become integers.
qint64 truncated(double value);
QString percentText(double fraction);
QString topSpacingText(double topSpacing);
QString debugGeometryText(QSizeF hardwareSize);
QString layerCountText(int layers);

// Appearance inspector
struct InspectorSections {
    QString sizeLabel;
    bool clipChip = false;
    bool reach = false;
    bool topSpacing = false;
    bool accent = false;
    bool intensity = false;
    friend bool operator==(const InspectorSections&, const InspectorSections&) = default;
};
QString sizeLabel(const Theme& theme);
bool showsAccent(const Theme& theme, const Appearance& draft);
InspectorSections inspectorSections(const Theme& theme, const Appearance& draft);
bool animationSwitchEnabled(const Theme& theme, bool reducedMotion, bool energySaving);
// An enabled draft can always be switched off; a disabled one only on where
// its design can be drawn.
bool compositionButtonEnabled(bool draftEnabled, bool compatible);
QString compositionButtonText(bool draftEnabled);

// Composition panel and footer
QString layerSymbol(int themeID);
QString footerText(const QString& message);
QString versionLine(const QString& versionDisplay);
QString workspaceSubtitle(const QString& workspace);

} // namespace GalleryRules
