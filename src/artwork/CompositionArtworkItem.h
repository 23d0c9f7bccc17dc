#pragma once

#include "ArtworkFrameLink.h"
#include "CompositionArtwork.h"
#include "FrameClock.h"

#include <QJsonObject>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QRegion>
#include <QtQml/qqmlregistration.h>

#include <optional>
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

    const CompositionArtwork& composition() const { return m_composition; }
    void setComposition(const CompositionArtwork& composition);
    // A view showing part of another's drawing: a still design that reads
    // the time shows the other's first frame's moment, not its own, so the
    // parts meet however much later this one came.
    void setStillTimeSource(CompositionArtworkItem* source) { m_stillSource = source; }
    // The moment a still design that reads the time is drawn at; none before
    // the first frame.
    std::optional<double> stillTime() const { return m_stillTime; }

    // The steps drawn now, back to front.
    int baseThemeID() const { return m_composition.baseTheme ? m_composition.baseTheme->id : 0; }
    void setBaseThemeID(int id);
    QList<int> layerThemeIDs() const;
    void setLayerThemeIDs(const QList<int>& ids);
    QVariantList layerThemeIDList() const;
    void setLayerThemeIDList(const QVariantList& ids);
    QJsonObject appearancesJson() const;
    void setAppearancesJson(const QJsonObject& json);
    double durevWidth() const { return m_composition.durevWidth; }
    void setDurevWidth(double width) { assign(&CompositionArtwork::durevWidth, width); }
    double durevHeight() const { return m_composition.durevHeight; }
    void setDurevHeight(double height) { assign(&CompositionArtwork::durevHeight, height); }
    bool showHardware() const { return m_composition.showHardware; }
    void setShowHardware(bool show) { assign(&CompositionArtwork::showHardware, show); }
    bool showDurevGuide() const { return m_composition.showDurevGuide; }
    void setShowDurevGuide(bool show) { assign(&CompositionArtwork::showDurevGuide, show); }
    bool animate() const { return m_composition.animate; }
    void setAnimate(bool animate) { assign(&CompositionArtwork::animate, animate); }
    bool reduceTransparency() const { return m_composition.reduceTransparency; }
    void setReduceTransparency(bool reduce) { assign(&CompositionArtwork::reduceTransparency, reduce); }
    QString displayID() const { return m_composition.displayID; }
    void setDisplayID(const QString& id) { assign(&CompositionArtwork::displayID, id); }
    bool maskStaticTop() const { return m_composition.maskStaticTop; }
    void setMaskStaticTop(bool mask) { assign(&CompositionArtwork::maskStaticTop, mask); }
    bool forceLampCordVisible() const { return m_composition.forceLampCordVisible; }
    void setForceLampCordVisible(bool force) { assign(&CompositionArtwork::forceLampCordVisible, force); }
    QString lampInteractionID() const { return m_composition.lampInteractionID.value_or(QString()); }
    void setLampInteractionID(const QString& key);
    double contentScaleX() const { return m_composition.contentScaleX; }
    void setContentScaleX(double scale) { assign(&CompositionArtwork::contentScaleX, scale); }
    double contentScaleY() const { return m_composition.contentScaleY; }
    void setContentScaleY(double scale) { assign(&CompositionArtwork::contentScaleY, scale); }
    QPointF contentOffset() const { return m_composition.contentOffset; }
    void setContentOffset(QPointF offset) { assign(&CompositionArtwork::contentOffset, offset); }
    bool automaticChargingRim() const { return m_composition.automaticChargingRim; }
    void setAutomaticChargingRim(bool automatic) { assign(&CompositionArtwork::automaticChargingRim, automatic); }
    bool reduceMotion() const { return m_composition.reduceMotion; }
    void setReduceMotion(bool reduce) { assign(&CompositionArtwork::reduceMotion, reduce); }
    double viewScale() const { return m_viewScale; }
    void setViewScale(double scale);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);

    const std::vector<CompositionStep>& steps() const { return m_steps; }
    bool isAnimating() const { return m_frames.subscribed(); }
    // Whether its frames come with new live data rather than the clock.
    bool pacedByLiveData() const { return m_frames.paced(); }
    // While animating, the frames repaint only a child item over the part
    // the moving layers can touch (and whatever lies over them there); the
    // item itself keeps the rest. Empty while still.
    QRect motionRect() const;
    // The child, made of tiles: a frame repaints only the tiles where the
    // moving layers changed since the last.
    QQuickItem* motionLayer() const;
    // The tiles a frame repainted last, in the motion layer's coordinates.
    QRegion lastFrameRegion() const { return m_lastFrameRegion; }
    // Draws what the motion layer shows, in item coordinates.
    void paintMotion(QPainter* painter);
    // The time in ms between frames while animating.
    int frameInterval() const { return m_frames.interval(); }
    void setFrameClock(FrameClock* clock);
    // The time the next paint draws: the last frame's while animating.
    double frameTime() const;
    // Draws, whole and in item coordinates, what the item and its motion
    // layer show once they next paint, with the scratch of the given
    // painter: for a window cut to each frame's pixels.
    void drawFrame(QPainter& painter, CompositionPainter& composition) const;
    // Draws what the item itself shows, its motion layer left out.
    void drawStill(QPainter& painter, CompositionPainter& composition) const;
    // The motion layer's picture, over motionRect() in device pixels, as its
    // tiles show it once they next paint: a part gone stale is drawn now,
    // and its tiles repaint with the window's next frame.
    const QImage& motionFrame();
    // Whether the window showing the item is sent each frame of the motion
    // layer by its owner, past the scene graph (frameToSend()): the tiles
    // then repaint only as the window draws for another reason, once
    // caught up.
    void setFramesSentOutside(bool outside);
    bool framesSentOutside() const { return m_framesSentOutside; }
    // The tiles repaint with the window's next frame if frames sent outside
    // left them behind. For the window to call before it draws.
    void catchUpTiles();

    void paint(QPainter* painter) override;

signals:
    void animatingChanged();
    // Tiles of the motion layer are to repaint with the window's next frame:
    // where, in item coordinates.
    void motionRepainted(const QRegion& area);
    // A frame of the motion layer was drawn, to send: only while frames
    // are sent outside the scene graph.
    void frameToSend();
    // The steps were worked out again: the composition or the layers drawn changed.
    void stepsChanged();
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
        CompositionArtwork next = m_composition;
        next.*field = value;
        setComposition(next);
    }
    void evaluate();
    void updateSubscription();
    // Splits the steps between the item and its motion layer.
    void updateMotion();
    // Sets the painter up as paint() does, for a drawing in item coordinates.
    QSizeF prepare(QPainter& painter) const;
    void paintStill(QPainter& painter, CompositionPainter& composition, double time, double stillTime) const;
    QSizeF layoutSize() const;
    QTransform viewTransform() const;
    bool showsLive() const;
    // Whether the item itself, not its motion layer, draws a live design.
    bool drawsStillLive() const;
    std::vector<ThemeArtworkOptions> stillLiveDesigns() const;
    // The live designs drawn in the moving layer.
    std::vector<ThemeArtworkOptions> movingLiveDesigns() const;
    void liveDataChanged();
    // A tick: the moving layers drawn again where they changed.
    void frame();
    // Everything drawn again, the item and its motion layer.
    void repaint();
    // The live layers this item shows, for the live renderer.
    std::vector<ThemeArtworkOptions> liveDesigns() const;
    // The live designs of the steps whose index passes where(i).
    template<typename Where>
    std::vector<ThemeArtworkOptions> liveDesignsWhere(Where&& where) const;

    CompositionArtwork m_composition;
    std::vector<CompositionStep> m_steps;
    CompositionPainter m_painter;
    ArtworkFrameLink m_frames;
    MotionLayer* m_motion = nullptr;
    QRect m_motionRect;
    // Steps each pass leaves out, with k the first moving step: the item
    // draws the steps before k, then the still ones from k on outside the
    // motion rect; the motion layer draws every step from k on.
    std::vector<bool> m_skipUnder;
    std::vector<bool> m_skipAround;
    std::vector<bool> m_skipOver;
    std::optional<double> m_stillTime;
    QPointer<CompositionArtworkItem> m_stillSource;
    // The time of the frame the motion layer shows.
    double m_motionTime = 0;
    QRegion m_lastFrameRegion;
    bool m_framesSentOutside = false;
    double m_viewScale = 1;
    double m_cornerRadius = 0;
};
