#pragma once

#include "Appearance.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The rules of the design cards: a single design (ThemePreview) and a whole
// composition (CompositionPreview) over a picture of the display's top edge.
namespace DesignPreview {

inline constexpr double gridCardScale = 0.45;
inline constexpr int lampThemeID = 62;

// The notch a single-design card draws: the hardware size when the display
// has one, else the appearance's virtual notch (clamped, 185 x 32 when
// unset or not finite), times 1 for the hero preview and 0.45 for a grid card.
QSizeF themeDurevSize(const std::optional<QSizeF>& hardwareSize, const Appearance& appearance, bool large);
double cardCornerRadius(bool large);

// Whether a composition is shown without the black notch: some appearance
// asks for a virtual notch that is hidden.
bool hidesHardwareNotch(const QHash<int, Appearance>& appearances);

// The lamp state of a composition card lives under its own key, so a card
// and the overlay never share it.
QString lampKey(const QString& displayID);
bool hasLamp(const QList<int>& layerThemeIDs);
// Whether the pointer at point (card coordinates) is near enough to the notch
// to bring the lamp down: within 58 points beside it and 96 below it.
bool inLampZone(QPointF point, double cardWidth, QSizeF hardwareSize);

} // namespace DesignPreview

// The rules above for QML views.
class DesignPreviewRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // hardwareSize: a size, or null/undefined for a display without a notch.
    Q_INVOKABLE QSizeF themeDurevSize(const QVariant& hardwareSize, const QJsonObject& appearance, bool large) const;
    Q_INVOKABLE double cardCornerRadius(bool large) const { return DesignPreview::cardCornerRadius(large); }
    Q_INVOKABLE bool hidesHardwareNotch(const QJsonObject& appearances) const;
    // The catalog name, empty for an id not in the catalog.
    Q_INVOKABLE QString themeName(int id) const;
    Q_INVOKABLE QString lampKey(const QString& displayID) const { return DesignPreview::lampKey(displayID); }
    // Design ids as a QML array hands them over.
    Q_INVOKABLE bool hasLamp(const QVariantList& layerThemeIDs) const;
    Q_INVOKABLE bool inLampZone(QPointF point, double cardWidth, QSizeF hardwareSize) const
    {
        return DesignPreview::inLampZone(point, cardWidth, hardwareSize);
    }
};

// What a composition card asks of the live data for its lamp; the live
// subsystem implements it, keyed as lampKey() says.
class LampInteractions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The live data implements it.")
public:
    using QObject::QObject;
    Q_INVOKABLE virtual void setLampNearby(bool nearby, const QString& key, const QDateTime& at) = 0;
    Q_INVOKABLE virtual void scheduleLampRetraction(const QString& key, double delaySeconds) = 0;
    Q_INVOKABLE virtual void clearLampInteraction(const QString& key) = 0;
};

// The picture behind a preview: the wallpaper filling the item from its top
// edge, else the evening gradient (with a soft highlight on cards); over it
// the menu-bar strip. Clipped to the item's rounded bounds.
class PreviewBackdrop : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // A QImage; anything else (null, undefined) shows the gradient.
    Q_PROPERTY(QVariant wallpaper READ wallpaperVariant WRITE setWallpaperVariant NOTIFY wallpaperChanged)
    Q_PROPERTY(bool highlight READ highlight WRITE setHighlight NOTIFY highlightChanged)
    Q_PROPERTY(double stripHeight READ stripHeight WRITE setStripHeight NOTIFY stripHeightChanged)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
public:
    explicit PreviewBackdrop(QQuickItem* parent = nullptr);

    QImage wallpaper() const { return m_wallpaper; }
    void setWallpaper(const QImage& image);
    QVariant wallpaperVariant() const { return m_wallpaper.isNull() ? QVariant() : QVariant(m_wallpaper); }
    void setWallpaperVariant(const QVariant& value);
    bool highlight() const { return m_highlight; }
    void setHighlight(bool highlight);
    double stripHeight() const { return m_stripHeight; }
    void setStripHeight(double height);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);

    void paint(QPainter* painter) override;
    // The same drawing on any painter, for tests and tools.
    static void draw(QPainter& painter, QSizeF size, const QImage& wallpaper, bool highlight, double stripHeight,
                     double cornerRadius);

signals:
    void wallpaperChanged();
    void highlightChanged();
    void stripHeightChanged();
    void cornerRadiusChanged();

private:
    QImage m_wallpaper;
    bool m_highlight = true;
    double m_stripHeight = 0;
    double m_cornerRadius = 0;
};
