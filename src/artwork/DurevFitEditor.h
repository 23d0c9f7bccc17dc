#pragma once

#include "DurevSizing.h"
#include "DurevSizingStore.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>

// The rules of the display fit editor, which tunes one display's notch fit
// in the sizing store.
namespace DurevFit {

enum class Field { Width, Height, ArtworkSize, SideInset, TopInset, BottomInset, Horizontal, Vertical };

struct SliderRow {
    Field field;
    QString key;  // how views name the row
    QString label;
    double minimum;  // the profile's own clamps ("Artwork size" in percent)
    double maximum;
    QString suffix;
};

const std::array<SliderRow, 8>& sliderRows();
const SliderRow* sliderRow(const QString& key);

// The requested display when the store lists it, else the store's selection.
QString displayID(const std::optional<QString>& requested, const QList<DurevDisplayDescriptor>& displays,
                  const QString& selected);
std::optional<DurevDisplayDescriptor> descriptor(const QList<DurevDisplayDescriptor>& displays, const QString& id);
// Only a cutout of positive width and height counts.
bool hasHardwareCutout(const std::optional<DurevDisplayDescriptor>& display);
// The stored profile, or the default one, sanitized.
DurevDisplaySizingProfile currentProfile(const QHash<QString, DurevDisplaySizingProfile>& profiles,
                                         const QString& displayID);

// What a slider shows for a profile, and the profile a slider value makes:
// the preset becomes custom, "Artwork size" is a percentage of the scale.
double sliderValue(const DurevDisplaySizingProfile& profile, Field field);
DurevDisplaySizingProfile withSliderValue(const DurevDisplaySizingProfile& profile, Field field, double value);

// "185pt", "96%", "-5pt": rounded half away from zero, no space.
QString valueText(double value, const QString& suffix);
// "185 × 32 pt", fractions dropped.
QString sizeText(QSizeF size);

QString presetTitle(DurevSizingPreset preset);  // empty for custom
QString presetDescription(DurevSizingPreset preset);
QString caption(bool hardwareCutout);

// Where the composition sits in the preview: the notch drawn and how the
// artwork box is scaled and moved inside it. Without a resolved display, a
// plain 185 x 32 notch.
struct PreviewGeometry {
    double durevWidth = 185;
    double durevHeight = 32;
    double contentScaleX = 1;
    double contentScaleY = 1;
    QPointF contentOffset;
    friend bool operator==(const PreviewGeometry&, const PreviewGeometry&) = default;
};
PreviewGeometry previewGeometry(const std::optional<ResolvedDurevSizing>& resolved);
// The scale the preview of width previewWidth draws the notch at, at most 3.
double previewScale(double previewWidth, double durevWidth);
// "Preview of <design or the notch> at <w> by <h> points".
QString previewLabel(const QString& baseThemeName, double durevWidth, double durevHeight);

} // namespace DurevFit

// The editor's state for its view: everything is read from the store on
// demand, so the view follows display, profile and selection changes made
// anywhere. Slider drags store each value at once (the preview follows) but
// persist, which rewrites the settings and re-renders the overlay, at most
// once per event-loop turn and once more when the drag ends.
class DurevFitEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DurevSizingStore* store READ store WRITE setStore NOTIFY storeChanged)
    // Empty: the user chooses among the displays.
    Q_PROPERTY(QString requestedDisplayID READ requestedDisplayID WRITE setRequestedDisplayID NOTIFY requestedDisplayIDChanged)

    Q_PROPERTY(QString displayID READ displayID NOTIFY changed)
    Q_PROPERTY(bool hasHardwareCutout READ hasHardwareCutout NOTIFY changed)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(bool showsDisplayPicker READ showsDisplayPicker NOTIFY changed)
    // [{id, text}] in the store's order.
    Q_PROPERTY(QVariantList displayRows READ displayRows NOTIFY changed)
    // Empty when the store cannot resolve the display.
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY changed)
    Q_PROPERTY(QString cutoutText READ cutoutText NOTIFY changed)
    // The preset's raw value ("edgeToEdge", ..., "custom").
    Q_PROPERTY(QString preset READ preset NOTIFY changed)
    Q_PROPERTY(QString presetDescription READ presetDescription NOTIFY changed)
    // By slider key: the value a slider shows and its text.
    Q_PROPERTY(QVariantMap values READ values NOTIFY changed)
    Q_PROPERTY(QVariantMap valueTexts READ valueTexts NOTIFY changed)
    Q_PROPERTY(double durevWidth READ durevWidth NOTIFY changed)
    Q_PROPERTY(double durevHeight READ durevHeight NOTIFY changed)
    Q_PROPERTY(double contentScaleX READ contentScaleX NOTIFY changed)
    Q_PROPERTY(double contentScaleY READ contentScaleY NOTIFY changed)
    Q_PROPERTY(QPointF contentOffset READ contentOffset NOTIFY changed)
    // [{key, label, minimum, maximum}] and [{key, title}] in their fixed order.
    Q_PROPERTY(QVariantList sliderRows READ sliderRows CONSTANT)
    Q_PROPERTY(QVariantList presets READ presets CONSTANT)

public:
    explicit DurevFitEditor(QObject* parent = nullptr);

    DurevSizingStore* store() const { return m_store; }
    void setStore(DurevSizingStore* store);
    QString requestedDisplayID() const { return m_requestedDisplayID; }
    void setRequestedDisplayID(const QString& id);

    QString displayID() const;
    bool hasHardwareCutout() const;
    QString caption() const { return DurevFit::caption(hasHardwareCutout()); }
    bool showsDisplayPicker() const;
    QVariantList displayRows() const;
    QString sizeText() const;
    QString cutoutText() const;
    QString preset() const;
    QString presetDescription() const;
    QVariantMap values() const;
    QVariantMap valueTexts() const;
    double durevWidth() const { return geometry().durevWidth; }
    double durevHeight() const { return geometry().durevHeight; }
    double contentScaleX() const { return geometry().contentScaleX; }
    double contentScaleY() const { return geometry().contentScaleY; }
    QPointF contentOffset() const { return geometry().contentOffset; }
    QVariantList sliderRows() const;
    QVariantList presets() const;

    // When the editor comes on screen: a requested display the store lists
    // becomes the store's selection.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void selectDisplay(const QString& id);
    Q_INVOKABLE void moveSlider(const QString& key, double value);
    Q_INVOKABLE void endSliderDrag();
    Q_INVOKABLE void applyPreset(const QString& rawPreset);
    Q_INVOKABLE void reset();

    Q_INVOKABLE double previewScale(double previewWidth, double durevWidth) const
    {
        return DurevFit::previewScale(previewWidth, durevWidth);
    }
    Q_INVOKABLE QString previewLabel(const QString& baseThemeName, double durevWidth, double durevHeight) const
    {
        return DurevFit::previewLabel(baseThemeName, durevWidth, durevHeight);
    }

signals:
    void storeChanged();
    void requestedDisplayIDChanged();
    // Anything read from the store may have changed.
    void changed();

private:
    DurevFit::PreviewGeometry geometry() const;
    DurevDisplaySizingProfile profile() const;
    void persistQueued();

    QPointer<DurevSizingStore> m_store;
    QString m_requestedDisplayID;
    bool m_persistQueued = false;
    bool m_dragChanged = false;
};
