#pragma once

#include "UtilityDockTypes.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class UtilityDockState;

// The power card's forms, rows and texts, as pure rules of the card's size
// and the dock state's power flags.
namespace PowerGrid {

using UtilityDock::WidgetSize;

enum class Form { CompactRows, FullPanel };
enum class Mode { Display, System, LidClosed };

// One-row sizes get the compact rows; every other size the full panel.
Form formFor(WidgetSize size);

struct Row {
    Mode mode = Mode::Display;
    QString title;
    QString detail;         // also the row's accessibility hint when hidden
    QString symbol;
    QString tint;           // "lime", "cyan" or "coral"
    bool showsDetail = true;
    int detailLines = 2;
    bool switchable = true; // the lid-closed row only where the feature is
    bool dense = false;
    double minimumHeight = 0;
    double horizontalPadding = 9;
    double spacing = 9;     // between tile, texts and the switch
    double tileSize = 30;
    double titleSize = 11;
    double detailSize = 9;

    friend bool operator==(const Row&, const Row&) = default;
};

struct Flags {
    bool lidPermissionInstalled = false;
    bool lidFeatureAvailable = false;
};

QList<Row> rows(WidgetSize size, const Flags& flags);
// Dense rows are 36 high; normal ones make room for a two-line detail
// until the lid-closed grant exists.
double rowMinimumHeight(bool dense, bool lidPermissionInstalled);
double panelSpacing(bool lidPermissionInstalled);
// Only a half card is too small for the lid-closed row.
bool showsEnlargeNote(WidgetSize size);
inline const QString enlargeNote = QStringLiteral("Enlarge for lid-closed controls");
bool showsCutoffBox(Form form, bool lidPermissionInstalled);

QString footerSymbol(bool lidFeatureAvailable);
QString footerText(bool lidFeatureAvailable);

// The last power result, in both forms: a switch that was refused must say
// why wherever it was flipped. Empty means no line at all.
bool showsMessage(const QString& message);
int messageLines(Form form);

// 20 gives "20%".
QString batteryFloorText(int floor);
// The slider moves in steps of 5 over 10...50.
constexpr int floorMinimum = 10;
constexpr int floorMaximum = 50;
constexpr int floorStep = 5;
int batteryFloorFromSlider(double value);

} // namespace PowerGrid

// The power card's body over the dock state: its rows with their switches,
// the battery cutoff, the footer and the last power message.
class PowerGridModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(bool compact READ compact NOTIFY sizeChanged)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QStringList rowModes READ rowModes NOTIFY sizeChanged)
    Q_PROPERTY(bool showsEnlargeNote READ showsEnlargeNote NOTIFY sizeChanged)
    Q_PROPERTY(QString enlargeNote READ enlargeNote CONSTANT)
    Q_PROPERTY(double panelSpacing READ panelSpacing NOTIFY changed)
    Q_PROPERTY(bool showsCutoffBox READ showsCutoffBox NOTIFY changed)
    Q_PROPERTY(int batteryFloor READ batteryFloor NOTIFY changed)
    Q_PROPERTY(QString batteryFloorText READ batteryFloorText NOTIFY changed)
    Q_PROPERTY(QString footerSymbol READ footerSymbol CONSTANT)
    Q_PROPERTY(QString footerText READ footerText CONSTANT)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool showsMessage READ showsMessage NOTIFY changed)
    Q_PROPERTY(int messageLines READ messageLines NOTIFY sizeChanged)
public:
    // Over the application's dock state.
    explicit PowerGridModel(QObject* parent = nullptr);
    explicit PowerGridModel(UtilityDockState& dock, QObject* parent = nullptr);

    QString size() const { return UtilityDock::rawValue(m_size); }
    void setSize(const QString& size);
    PowerGrid::Form form() const { return PowerGrid::formFor(m_size); }
    bool compact() const { return form() == PowerGrid::Form::CompactRows; }
    // Each row as the view draws it, with the switch's state in "on".
    QVariantList rows() const;
    // The rows' modes in order: these change with the size alone, so the
    // view keeps its rows (and a switch being clicked) across flag changes.
    QStringList rowModes() const;
    bool showsEnlargeNote() const { return PowerGrid::showsEnlargeNote(m_size); }
    QString enlargeNote() const { return PowerGrid::enlargeNote; }
    double panelSpacing() const;
    bool showsCutoffBox() const;
    int batteryFloor() const;
    QString batteryFloorText() const { return PowerGrid::batteryFloorText(batteryFloor()); }
    QString footerSymbol() const { return PowerGrid::footerSymbol(flags().lidFeatureAvailable); }
    QString footerText() const { return PowerGrid::footerText(flags().lidFeatureAvailable); }
    QString message() const;
    bool showsMessage() const { return PowerGrid::showsMessage(message()); }
    int messageLines() const { return PowerGrid::messageLines(form()); }

    // The switch of a row ("display", "system", "lidClosed") asks for the new
    // value; it shows it once the dock state publishes it.
    Q_INVOKABLE void setMode(const QString& mode, bool on);
    Q_INVOKABLE void setBatteryFloorFromSlider(double value);
    Q_INVOKABLE void removePermission();

signals:
    void sizeChanged();
    void changed();

private:
    PowerGrid::Flags flags() const;
    bool isOn(PowerGrid::Mode mode) const;

    QPointer<UtilityDockState> m_dock;
    UtilityDock::WidgetSize m_size = UtilityDock::WidgetSize::Half;
};
