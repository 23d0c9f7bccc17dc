/*
 * Works out the notch size, lamp zone and other rules of the design cards, and paints the backdrop
 * behind them. The functions in DesignPreview hold the rules; DesignPreviewRules only converts QML
 * values to the types they take. PreviewBackdrop keeps the picture and its settings, asks for a
 * repaint when one changes, and paint() hands them all to the static draw(), which reads no item
 * state and so works on any painter.
 */
#include "DesignPreview.h"

#include "ArtworkPaths.h"
#include "FittedWallpaper.h"
#include "ItemProperty.h"
#include "Theme.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The finite check comes first because std::clamp would let a NaN through. The fallback is
// returned unclamped, so it has to lie in the range already.
double clampedOr(const std::optional<double>& value, double low, double high, double fallback)
{
    if (!value || !std::isfinite(*value))
        return fallback;
    return std::clamp(*value, low, high);
}

} // namespace

QSizeF DesignPreview::themeDurevSize(const std::optional<QSizeF>& hardwareSize, const Appearance& appearance,
                                     bool large)
{
    // A hardware size is taken as it is; the limits apply to the simulated size alone.
    const QSizeF notch = hardwareSize.value_or(QSizeF(clampedOr(appearance.simulatedWidth, 80, 300, 185),
                                                      clampedOr(appearance.simulatedHeight, 12, 50, 32)));
    // The default 185 x 32 becomes 83.25 x 14.4 on a grid card.
    return notch * (large ? 1.0 : gridCardScale);
}

double DesignPreview::cardCornerRadius(bool large)
{
    return large ? 16 : 10;
}

bool DesignPreview::hidesHardwareNotch(const QHash<int, Appearance>& appearances)
{
    // Both flags must be set in the same appearance; an unset one counts as false.
    return std::any_of(appearances.cbegin(), appearances.cend(), [](const Appearance& a) {
        return a.virtualDurev.value_or(false) && a.virtualDurevHidden.value_or(false);
    });
}

QString DesignPreview::lampKey(const QString& displayID)
{
    return QStringLiteral("preview-") + displayID;
}

bool DesignPreview::hasLamp(const QList<int>& layerThemeIDs)
{
    return layerThemeIDs.contains(lampThemeID);
}

bool DesignPreview::inLampZone(QPointF point, double cardWidth, QSizeF hardwareSize)
{
    // On a card 400 wide with a 185 x 32 notch this takes x from 49.5 to 350.5 and y up to 128,
    // limits included. There is no upper edge, so a point above the card counts too.
    return std::abs(point.x() - cardWidth / 2) <= hardwareSize.width() / 2 + 58
        && point.y() <= hardwareSize.height() + 96;
}

QSizeF DesignPreviewRules::themeDurevSize(const QVariant& hardwareSize, const QJsonObject& appearance,
                                          bool large) const
{
    std::optional<QSizeF> hardware;
    // Whatever cannot be read as a size leaves hardware empty, and the simulated size is used.
    if (hardwareSize.isValid() && !hardwareSize.isNull() && hardwareSize.canConvert<QSizeF>())
        hardware = hardwareSize.toSizeF();
    // An appearance that does not decode stands for one without a virtual notch size.
    const Appearance decoded = Appearance::fromJson(appearance).value_or(Appearance());
    return DesignPreview::themeDurevSize(hardware, decoded, large);
}

bool DesignPreviewRules::hidesHardwareNotch(const QJsonObject& appearances) const
{
    return DesignPreview::hidesHardwareNotch(Appearance::byThemeIDFromJson(appearances));
}

bool DesignPreviewRules::hasLamp(const QVariantList& layerThemeIDs) const
{
    QList<int> ids;
    // An entry that is not a number becomes 0, which is not the lamp's id.
    for (const QVariant& id : layerThemeIDs)
        ids.append(id.toInt());
    return DesignPreview::hasLamp(ids);
}

QString DesignPreviewRules::themeName(int id) const
{
    const std::optional<Theme> theme = Theme::find(id);
    return theme ? theme->name : QString();
}

// PreviewBackdrop

PreviewBackdrop::PreviewBackdrop(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // Rounded corners leave pixels undrawn, so the item must be blended with what lies behind it.
    setOpaquePainting(false);
}

// Separately loaded images with equal pixels have different keys and still cause a repaint. Null
// images share the key 0, so clearing twice does nothing.
void PreviewBackdrop::setWallpaper(const QImage& image)
{
    // QImage compares pixels; a shared copy of the one shown is caught first.
    if (m_wallpaper.cacheKey() == image.cacheKey())
        return;
    m_wallpaper = image;
    emit wallpaperChanged();
    update();
}

void PreviewBackdrop::setWallpaperVariant(const QVariant& value)
{
    // The type must match exactly, without conversion; any other value clears the picture.
    setWallpaper(value.metaType() == QMetaType::fromType<QImage>() ? value.value<QImage>() : QImage());
}

void PreviewBackdrop::setHighlight(bool highlight)
{
    // A painted item redraws only on request, so each setter calls update() itself once assign()
    // returns true.
    if (ItemProperty::assign(this, m_highlight, highlight, &PreviewBackdrop::highlightChanged))
        update();
}

void PreviewBackdrop::setStripHeight(double height)
{
    if (ItemProperty::assign(this, m_stripHeight, ItemProperty::length(height), &PreviewBackdrop::stripHeightChanged))
        update();
}

void PreviewBackdrop::setCornerRadius(double radius)
{
    if (ItemProperty::assign(this, m_cornerRadius, ItemProperty::length(radius), &PreviewBackdrop::cornerRadiusChanged))
        update();
}

void PreviewBackdrop::paint(QPainter* painter)
{
    draw(*painter, size(), m_wallpaper, m_highlight, m_stripHeight, m_cornerRadius);
}

void PreviewBackdrop::draw(QPainter& painter, QSizeF size, const QImage& wallpaper, bool highlight,
                           double stripHeight, double cornerRadius)
{
    const double W = size.width();
    const double H = size.height();
    // Written so that a size that is not a number draws nothing too.
    if (!(W > 0 && H > 0 && W < 1e6 && H < 1e6))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame(0, 0, W, H);
    // Intersecting keeps a clip the caller has already set; replacing it could paint outside that
    // clip.
    if (cornerRadius > 0)
        painter.setClipPath(ArtworkPaths::continuousRoundedRect(frame, cornerRadius), Qt::IntersectClip);
    else
        painter.setClipRect(frame, Qt::IntersectClip);

    if (!wallpaper.isNull() && wallpaper.width() > 0 && wallpaper.height() > 0) {
        // Scaled for the painter's device pixels, so the picture lands 1:1.
        const QTransform device = painter.deviceTransform();
        // The lengths of the transformed unit vectors give the scale even when the painter is
        // rotated. The floor keeps the divisions below away from zero.
        const double sx = std::max(std::hypot(device.m11(), device.m12()), 1e-3);
        const double sy = std::max(std::hypot(device.m21(), device.m22()), 1e-3);
        // Rounded up so the picture leaves no gap at the far edges: 200.5 points at a scale of 1.5
        // make 300.75, so 301 pixels, drawn 200.67 points wide with the excess clipped.
        const QSize pixels(int(std::ceil(std::min(W * sx, 16384.0))), int(std::ceil(std::min(H * sy, 16384.0))));
        const QImage fitted = FittedWallpaper::shared().fitted(wallpaper, pixels);
        painter.drawImage(QRectF(0, 0, pixels.width() / sx, pixels.height() / sy), fitted);
    } else {
        QLinearGradient gradient(frame.topLeft(), frame.bottomRight());
        gradient.setColorAt(0, QColor::fromRgbF(0.10f, 0.15f, 0.25f));
        gradient.setColorAt(0.5, QColor::fromRgbF(0.28f, 0.39f, 0.47f));
        gradient.setColorAt(1, QColor::fromRgbF(0.62f, 0.52f, 0.42f));
        painter.fillRect(frame, gradient);
        if (highlight) {
            painter.save();
            // Moving the origin to the ellipse's centre first makes the rotation turn it in place.
            // On a 300 x 100 card the centre is (220, 110), below the bottom edge, with radii of
            // 240 and 70, so only its upper part shows.
            painter.translate(W / 2 + 70, H / 2 + 0.6 * H);
            painter.rotate(-20);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.06f));
            painter.drawEllipse(QPointF(), 0.8 * W, 0.7 * H);
            painter.restore();
        }
    }
    if (stripHeight > 0)
        painter.fillRect(QRectF(0, 0, W, stripHeight), QColor::fromRgbF(0, 0, 0, 0.18f));
    painter.restore();
}
