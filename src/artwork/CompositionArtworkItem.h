#pragma once

#include "CompositionArtwork.h"
#include "CompositionFrames.h"
#include "FrameClock.h"

#include <QJsonObject>
#include <QQuickPaintedItem>
#include <QRegion>
#include <QtQml/qqmlregistration.h>

#include <vector>

// A composition drawn in a QML scene. It redraws on the shared frame clock
// only while it is visible and one of its layers animates; otherwise it paints
// again only when the composition or the charging and dock state change.
class CompositionArtworkItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool animating READ isAnimating NOTIFY animatingChanged)
    // The composition's fields for views built in QML; C++ hands over a whole
    // CompositionArtwork. A base of 0 means none; unknown design ids draw nothing.
    Q_PROPERTY(int baseThemeID READ baseThemeID WRITE setBaseThemeID NOTIFY compositionChanged)
    // A list of design ids (QML arrays do not convert to QList<int> in 6.4).
    Q_PROPERTY(QVariantList layerThemeIDs READ layerThemeIDList WRITE setLayerThemeIDList NOTIFY compositionChanged)
    // Appearance JSON keyed by design id; a record that does not decode leaves
    // that design on its defaults.
    Q_PROPERTY(QJsonObject appearances READ appearancesJson WRITE setAppearancesJson NOTIFY compositionChanged)
    Q_PROPERTY(double durevWidth READ durevWidth WRITE setDurevWidth NOTIFY compositionChanged)
    Q_PROPERTY(double durevHeight READ durevHeight WRITE setDurevHeight NOTIFY compositionChanged)
    Q_PROPERTY(bool showHardware READ showHardware WRITE setShowHardware NOTIFY compositionChanged)
    Q_PROPERTY(bool showDurevGuide READ showDurevGuide WRITE setShowDurevGuide NOTIFY compositionChanged)
    Q_PROPERTY(bool animate READ animate WRITE setAnimate NOTIFY compositionChanged)
    Q_PROPERTY(bool reduceTransparency READ reduceTransparency WRITE setReduceTransparency NOTIFY compositionChanged)
    Q_PROPERTY(QString displayID READ displayID WRITE setDisplayID NOTIFY compositionChanged)
    Q_PROPERTY(bool maskStaticTop READ maskStaticTop WRITE setMaskStaticTop NOTIFY compositionChanged)
    Q_PROPERTY(bool forceLampCordVisible READ forceLampCordVisible WRITE setForceLampCordVisible NOTIFY compositionChanged)
    // Empty: no lamp interaction key.
    Q_PROPERTY(QString lampInteractionID READ lampInteractionID WRITE setLampInteractionID NOTIFY compositionChanged)
    Q_PROPERTY(double contentScaleX READ contentScaleX WRITE setContentScaleX NOTIFY compositionChanged)
    Q_PROPERTY(double contentScaleY READ contentScaleY WRITE setContentScaleY NOTIFY compositionChanged)
    Q_PROPERTY(QPointF contentOffset READ contentOffset WRITE setContentOffset NOTIFY compositionChanged)
    Q_PROPERTY(bool automaticChargingRim READ automaticChargingRim WRITE setAutomaticChargingRim NOTIFY compositionChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY compositionChanged)
    // How the drawing sits in the item, not what is drawn: the composition is
    // laid out in a box of the item's size divided by viewScale and shown
    // scaled by viewScale about the item's top centre, drawn at that scale so
    // it stays sharp.
    Q_PROPERTY(double viewScale READ viewScale WRITE setViewScale NOTIFY viewScaleChanged)
    // Clips the drawing to a rounded rectangle of the item's bounds (0: none),
    // for artwork that fills a card.
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)

public:
    explicit CompositionArtworkItem(QQuickItem* parent = nullptr);
    ~CompositionArtworkItem() override;

    const CompositionArtwork& composition() const { return m_frames.composition(); }
    void setComposition(const CompositionArtwork& composition) { m_frames.setComposition(composition); }

    // The steps drawn now, back to front.
    int baseThemeID() const { return composition().baseTheme ? composition().baseTheme->id : 0; }
    void setBaseThemeID(int id);
    QList<int> layerThemeIDs() const;
    void setLayerThemeIDs(const QList<int>& ids);
    QVariantList layerThemeIDList() const;
    void setLayerThemeIDList(const QVariantList& ids);
    QJsonObject appearancesJson() const;
    void setAppearancesJson(const QJsonObject& json);
    double durevWidth() const { return composition().durevWidth; }
    void setDurevWidth(double width) { assign(&CompositionArtwork::durevWidth, width); }
    double durevHeight() const { return composition().durevHeight; }
    void setDurevHeight(double height) { assign(&CompositionArtwork::durevHeight, height); }
    bool showHardware() const { return composition().showHardware; }
    void setShowHardware(bool show) { assign(&CompositionArtwork::showHardware, show); }
    bool showDurevGuide() const { return composition().showDurevGuide; }
    void setShowDurevGuide(bool show) { assign(&CompositionArtwork::showDurevGuide, show); }
    bool animate() const { return composition().animate; }
    void setAnimate(bool animate) { assign(&CompositionArtwork::animate, animate); }
    bool reduceTransparency() const { return composition().reduceTransparency; }
    void setReduceTransparency(bool reduce) { assign(&CompositionArtwork::reduceTransparency, reduce); }
    QString displayID() const { return composition().displayID; }
    void setDisplayID(const QString& id) { assign(&CompositionArtwork::displayID, id); }
    bool maskStaticTop() const { return composition().maskStaticTop; }
    void setMaskStaticTop(bool mask) { assign(&CompositionArtwork::maskStaticTop, mask); }
    bool forceLampCordVisible() const { return composition().forceLampCordVisible; }
    void setForceLampCordVisible(bool force) { assign(&CompositionArtwork::forceLampCordVisible, force); }
    QString lampInteractionID() const { return composition().lampInteractionID.value_or(QString()); }
    void setLampInteractionID(const QString& key);
    double contentScaleX() const { return composition().contentScaleX; }
    void setContentScaleX(double scale) { assign(&CompositionArtwork::contentScaleX, scale); }
    double contentScaleY() const { return composition().contentScaleY; }
    void setContentScaleY(double scale) { assign(&CompositionArtwork::contentScaleY, scale); }
    QPointF contentOffset() const { return composition().contentOffset; }
    void setContentOffset(QPointF offset) { assign(&CompositionArtwork::contentOffset, offset); }
    bool automaticChargingRim() const { return composition().automaticChargingRim; }
    void setAutomaticChargingRim(bool automatic) { assign(&CompositionArtwork::automaticChargingRim, automatic); }
    bool reduceMotion() const { return composition().reduceMotion; }
    void setReduceMotion(bool reduce) { assign(&CompositionArtwork::reduceMotion, reduce); }
    double viewScale() const { return m_viewScale; }
    void setViewScale(double scale);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);

    const std::vector<CompositionStep>& steps() const { return m_frames.steps(); }
    bool isAnimating() const { return m_frames.isAnimating(); }
    // Whether its frames come with new live data rather than the clock.
    bool pacedByLiveData() const { return m_frames.pacedByLiveData(); }
    // While animating, the frames repaint only a child item over the part
    // the moving layers can touch (and whatever lies over them there); the
    // item itself keeps the rest. Empty while still.
    QRect motionRect() const { return m_frames.motionRect(); }
    // The child, made of tiles: a frame repaints only the tiles where the
    // moving layers changed since the last.
    QQuickItem* motionLayer() const;
    // The tiles a frame repainted last, in the motion layer's coordinates.
    QRegion lastFrameRegion() const { return m_lastFrameRegion; }
    // Draws what the motion layer shows, in item coordinates.
    void paintMotion(QPainter* painter) { m_frames.paintMotion(*painter); }
    // The time in ms between frames while animating.
    int frameInterval() const { return m_frames.frameInterval(); }
    void setFrameClock(FrameClock* clock) { m_frames.setFrameClock(clock); }

    void paint(QPainter* painter) override;

signals:
    void animatingChanged();
    void compositionChanged();
    void viewScaleChanged();
    void cornerRadiusChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    class MotionLayer;
    class MotionTile;

    template <typename T>
    void assign(T CompositionArtwork::*field, const T& value)
    {
        CompositionArtwork next = composition();
        next.*field = value;
        setComposition(next);
    }
    // The motion layer's tiles, laid again over the motion rect.
    void layMotion();

    CompositionFrames m_frames;
    MotionLayer* m_motion = nullptr;
    QRegion m_lastFrameRegion;
    double m_viewScale = 1;
    double m_cornerRadius = 0;
};
