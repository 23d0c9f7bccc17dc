// Fitting a vector silhouette to a notch and to the canvas it is drawn on.
#include "FigmaVectorArtwork.h"

#include "DurevGeometry.h"

#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

bool isInk(int id)
{
    return id == 6 || id == 41;
}

bool isMountains(int id)
{
    return id == 21 || id == 53 || id == 54;
}

// The bats and moustaches: outlines drawn short for their width.
bool isTallOutline(int id)
{
    return id == 33 || id == 55 || id == 34 || id == 77 || id == 78;
}

// Outlines that already hang from the top edge when placed to fit.
bool keepsTopUnderOriginalFit(int id)
{
    switch (id) {
    case 32: case 33: case 55: case 44: case 73: case 74: case 75: case 76:
    case 45: case 46: case 47: case 48: case 49: case 50: case 51: case 52:
        return true;
    default:
        return false;
    }
}

double hangingDepth(int id)
{
    if (isInk(id))
        return 20;
    if (isMountains(id))
        return 14;
    if (id == 44)
        return 18;
    if (id == 55)
        return 24;
    return 14;
}

} // namespace

std::optional<QPainterPath> FigmaVectorArtwork::fittedPath(int themeID, QSizeF size, double durevWidth,
                                                           double durevHeight, const Appearance& appearance)
{
    const auto it = assets().constFind(themeID);
    if (it == assets().constEnd())
        return std::nullopt;
    return fittedPath(themeID, *it, size, durevWidth, durevHeight, appearance);
}

QPainterPath FigmaVectorArtwork::fittedPath(int themeID, const FigmaVectorAsset& asset, QSizeF size,
                                            double durevWidth, double durevHeight, const Appearance& appearance)
{
    const double W = asset.artboard.width();
    const double H = asset.artboard.height();
    // An empty artboard has no proportions to fit.
    if (!(W > 0) || !(H > 0))
        return QPainterPath();
    // A notch size that is not a number would poison every coordinate; it
    // counts as 0, as it does for the notch outline.
    const double w = std::isfinite(durevWidth) ? durevWidth : 0;
    const double h = std::isfinite(durevHeight) ? durevHeight : 0;
    const double referenceWidth = DurevGeometry::referenceSize.width();
    const double referenceHeight = DurevGeometry::referenceSize.height();

    // The silhouette spans the notch less its two shoulders.
    const double r = DurevGeometry::closedRadii(w, h).top;
    const double span = w - 2 * r;
    const double width = appearance.scale * (span > 0 ? span : 0);

    const double f = isInk(themeID) || isMountains(themeID) ? 1.0 : isTallOutline(themeID) ? 1.4 : 1.06;
    const double height = H * (appearance.scale * f * w) / W * appearance.reach;

    const double below = std::max(size.height() - h, 0.0);
    const double hang = std::min(below, appearance.scale * (hangingDepth(themeID) * w / referenceWidth) * appearance.reach);
    const double yMax = asset.outline.boundingRect().bottom();
    const double hangingOffset = h + hang - height * yMax / H;

    double originalFitOffset = 0;
    if (isInk(themeID) || isMountains(themeID))
        originalFitOffset = hangingOffset;
    else if (!keepsTopUnderOriginalFit(themeID))
        originalFitOffset = std::max(h - h * 8 / referenceHeight, 0.0);

    double y0 = 0;
    switch (appearance.artworkAttachment.value_or(Appearance::defaultAttachment(themeID))) {
    case Appearance::Attachment::ScreenTop:
        y0 = 0;
        break;
    case Appearance::Attachment::OriginalFit:
        y0 = originalFitOffset;
        break;
    case Appearance::Attachment::DurevEdge:
        y0 = hangingOffset;
        break;
    }
    y0 += appearance.topSpacing() * w / referenceWidth;

    QPainterPath placed = QTransform(width / W, 0, 0, height / H, (size.width() - width) / 2, y0).map(asset.outline);
    placed.setFillRule(Qt::WindingFill);

    // Without a visible notch nothing may float below the screen's edge.
    if (appearance.virtualDurev.value_or(false) && appearance.virtualDurevHidden.value_or(false)) {
        const double top = placed.boundingRect().top();
        if (top > 0)
            placed.translate(0, -top);
    }
    return placed;
}
