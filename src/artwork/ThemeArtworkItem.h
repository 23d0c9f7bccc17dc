#pragma once

#include "ArtworkFrameLink.h"
#include "FrameClock.h"
#include "ItemProperty.h"
#include "ThemeArtwork.h"

#include <QJsonObject>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One design drawn over a notch in a QML scene. An animated design redraws on
// the shared frame clock while it is visible; a still one paints once and
// again only when one of its properties changes.
class ThemeArtworkItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int themeID READ themeID WRITE setThemeID NOTIFY themeIDChanged)
    // The JSON form of the appearance; a record that does not decode draws
    // with the design's defaults.
    Q_PROPERTY(QJsonObject appearance READ appearanceJson WRITE setAppearanceJson NOTIFY appearanceChanged)
    // Kept as drawn (see ThemeArtwork::durevExtent).
    Q_PROPERTY(double durevWidth READ durevWidth WRITE setDurevWidth NOTIFY durevWidthChanged)
    Q_PROPERTY(double durevHeight READ durevHeight WRITE setDurevHeight NOTIFY durevHeightChanged)
    Q_PROPERTY(bool showHardware READ showHardware WRITE setShowHardware NOTIFY showHardwareChanged)
    Q_PROPERTY(bool animate READ animate WRITE setAnimate NOTIFY animateChanged)
    Q_PROPERTY(bool reduceTransparency READ reduceTransparency WRITE setReduceTransparency NOTIFY reduceTransparencyChanged)
    Q_PROPERTY(bool showDurevGuide READ showDurevGuide WRITE setShowDurevGuide NOTIFY showDurevGuideChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(QString displayID READ displayID WRITE setDisplayID NOTIFY displayIDChanged)
    Q_PROPERTY(int ringIndex READ ringIndex WRITE setRingIndex NOTIFY ringIndexChanged)
    Q_PROPERTY(bool forceLampCordVisible READ forceLampCordVisible WRITE setForceLampCordVisible NOTIFY forceLampCordVisibleChanged)
    // Empty: no lamp interaction key.
    Q_PROPERTY(QString lampInteractionID READ lampInteractionID WRITE setLampInteractionID NOTIFY lampInteractionIDChanged)
    Q_PROPERTY(bool liveShowcase READ liveShowcase WRITE setLiveShowcase NOTIFY liveShowcaseChanged)
    Q_PROPERTY(LampPart lampRenderPart READ lampRenderPart WRITE setLampRenderPart NOTIFY lampRenderPartChanged)
    // Clips the drawing to a rounded rectangle of the item's bounds (0: none),
    // for artwork that fills a card.
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
    // Whether the item currently redraws on the frame clock.
    Q_PROPERTY(bool animating READ isAnimating NOTIFY animatingChanged)

public:
    enum LampPart {
        LampAll = int(LampRenderPart::All),
        LampGlowOnly = int(LampRenderPart::GlowOnly),
        LampCordOnly = int(LampRenderPart::CordOnly),
    };
    Q_ENUM(LampPart)

    explicit ThemeArtworkItem(QQuickItem* parent = nullptr);
    ~ThemeArtworkItem() override;

    int themeID() const { return m_options.theme.id; }
    void setThemeID(int themeID);
    QJsonObject appearanceJson() const { return m_options.appearance.toJson(); }
    void setAppearanceJson(const QJsonObject& json);
    const Appearance& appearance() const { return m_options.appearance; }
    void setAppearance(const Appearance& appearance);
    double durevWidth() const { return m_options.durevWidth; }
    void setDurevWidth(double width);
    double durevHeight() const { return m_options.durevHeight; }
    void setDurevHeight(double height);
    bool showHardware() const { return m_options.showHardware; }
    void setShowHardware(bool show);
    bool animate() const { return m_options.animate; }
    void setAnimate(bool animate);
    bool reduceTransparency() const { return m_options.reduceTransparency; }
    void setReduceTransparency(bool reduce);
    bool showDurevGuide() const { return m_options.showDurevGuide; }
    void setShowDurevGuide(bool show);
    bool reduceMotion() const { return m_options.reduceMotion; }
    void setReduceMotion(bool reduce);
    QString displayID() const { return m_options.displayID; }
    void setDisplayID(const QString& displayID);
    int ringIndex() const { return m_options.ringIndex; }
    void setRingIndex(int ringIndex);
    bool forceLampCordVisible() const { return m_options.forceLampCordVisible; }
    void setForceLampCordVisible(bool force);
    QString lampInteractionID() const { return m_options.lampInteractionID.value_or(QString()); }
    void setLampInteractionID(const QString& key);
    bool liveShowcase() const { return m_options.liveShowcase; }
    void setLiveShowcase(bool showcase);
    LampPart lampRenderPart() const { return LampPart(m_options.lampRenderPart); }
    void setLampRenderPart(LampPart part);

    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);

    const ThemeArtworkOptions& options() const { return m_options; }
    bool isAnimating() const { return m_frames.subscribed(); }
    // The time the next paint draws at, in seconds since 2001, or 0.
    double frameTime() const;

    // The shared frame clock unless set (null restores it); tests give their own.
    void setFrameClock(FrameClock* clock);

    void paint(QPainter* painter) override;

signals:
    void themeIDChanged();
    void appearanceChanged();
    void durevWidthChanged();
    void durevHeightChanged();
    void showHardwareChanged();
    void animateChanged();
    void reduceTransparencyChanged();
    void showDurevGuideChanged();
    void reduceMotionChanged();
    void displayIDChanged();
    void ringIndexChanged();
    void forceLampCordVisibleChanged();
    void lampInteractionIDChanged();
    void lampRenderPartChanged();
    void liveShowcaseChanged();
    void animatingChanged();
    void cornerRadiusChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    template <typename T>
    void assign(T& field, const T& value, void (ThemeArtworkItem::*changed)())
    {
        if (ItemProperty::assign(this, field, value, changed))
            refresh();
    }
    bool wantsFrames() const;
    // Re-evaluates the subscription and schedules a repaint.
    void refresh();
    void updateSubscription();
    void liveDataChanged();

    ThemeArtworkOptions m_options;
    ThemeArtwork m_artwork;
    ArtworkFrameLink m_frames;
    // The time a still drawing keeps: that of its first frame.
    std::optional<double> m_stillTime;
    double m_cornerRadius = 0;
};
