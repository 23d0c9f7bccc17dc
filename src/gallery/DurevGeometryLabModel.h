#pragma once

#include "Appearance.h"
#include "DurevPreset.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppModel;

// The rules of the notch geometry lab, reachable without a window.
namespace DurevGeometryLab {

inline const QString customSelection = QStringLiteral("Custom");
// Where the reported preset sizes are cited from.
inline const QString measurementSourceName = QStringLiteral("Wikipedia");
inline const QString measurementSourceAddress = QStringLiteral("https://en.wikipedia.org/wiki/MacBook_Pro_(Apple_silicon)");
inline constexpr double sliderMinimumWidth = 120;
inline constexpr double sliderMaximumWidth = 300;
inline constexpr double sliderMinimumHeight = 20;
inline constexpr double sliderMaximumHeight = 50;

// The virtual notch a draft describes: clamped to 80…300 × 12…50, 185 × 32
// where a value is absent or not finite.
QSizeF effectiveSize(const Appearance& draft);
// The id of the first preset of exactly that size, else "Custom".
QString presetSelection(QSizeF size);
// "16-inch Pro · reported · 220 × 38 pt"
QString presetLabel(const DurevPreset& preset);
// "100 pt"
QString pointsText(double points);
QString hardwareText(QSizeF notch);
// A measured or stored value as the texts show it: truncated toward zero, with
// values that are not finite or beyond any screen made harmless first.
qint64 truncated(double value);

} // namespace DurevGeometryLab

// The lab's view of the app model: the selected display's notch, the draft's
// virtual notch size and the edits the picker and the sliders make. Slider
// steps write the draft at once and are saved and drawn once per event-loop
// turn; a preset writes the width, then the height, then saves once.
class DurevGeometryLabModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The app model (AppModel).
    Q_PROPERTY(QObject* appModel READ appModelObject WRITE setAppModelObject NOTIFY appModelChanged)
    // The selected display has a notch of its own: its measured size is shown
    // instead of the controls.
    Q_PROPERTY(bool hardware READ hardware NOTIFY changed)
    Q_PROPERTY(QString hardwareText READ hardwareText NOTIFY changed)
    Q_PROPERTY(double width READ width NOTIFY changed)
    Q_PROPERTY(double height READ height NOTIFY changed)
    Q_PROPERTY(QString widthText READ widthText NOTIFY changed)
    Q_PROPERTY(QString heightText READ heightText NOTIFY changed)
    Q_PROPERTY(QString selection READ selection NOTIFY changed)
    // The picker's rows: the presets, then "Custom"; ids and labels alike.
    Q_PROPERTY(QStringList choiceIds READ choiceIds CONSTANT)
    Q_PROPERTY(QStringList choiceLabels READ choiceLabels CONSTANT)
    Q_PROPERTY(QString measurementSourceLabel READ measurementSourceLabel CONSTANT)

public:
    explicit DurevGeometryLabModel(QObject* parent = nullptr);
    // A slider step still waiting for its save is saved now.
    ~DurevGeometryLabModel() override;

    QObject* appModelObject() const;
    void setAppModelObject(QObject* model);

    bool hardware() const;
    QString hardwareText() const;
    double width() const { return size().width(); }
    double height() const { return size().height(); }
    QString widthText() const { return DurevGeometryLab::pointsText(width()); }
    QString heightText() const { return DurevGeometryLab::pointsText(height()); }
    QString selection() const { return DurevGeometryLab::presetSelection(size()); }
    static QStringList choiceIds();
    static QStringList choiceLabels();
    static QString measurementSourceLabel();

    // A preset id writes its size; "Custom" or an unknown id changes nothing.
    Q_INVOKABLE void choosePreset(const QString& id);
    Q_INVOKABLE void setWidth(double width);
    Q_INVOKABLE void setHeight(double height);
    Q_INVOKABLE void openMeasurementSource();

signals:
    void appModelChanged();
    void changed();

private:
    QSizeF size() const;
    std::optional<QSizeF> hardwareSize() const;
    void writeDraft(std::optional<double> Appearance::*field, double value);
    void schedulePreview();
    void flushPreview();

    QPointer<AppModel> m_model;
    QList<QMetaObject::Connection> m_modelConnections;
    bool m_previewPending = false;
};
