#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QTimer>

#include <optional>

class QScreen;

// One connected screen.
//
// Every rectangle is in Qt's global coordinates: device-independent pixels,
// origin at the top-left of the primary screen, y growing downwards. Where a
// rule is stated for y-up coordinates, "the maximum y of the frame" (the top
// edge) is frame.top() here, and a rectangle hanging from the top edge starts
// at frame.top() and grows downwards.
struct ScreenInfo {
    QString id;                 // stable across runs; the key of per-display settings
    QString name;               // for people: "Built-in Display", a model name, a connector
    quint32 displayNumber = 0;  // stable for the run, never 0
    QRectF frame;
    QRectF visibleFrame;        // the frame less panels and docks of the desktop
    double backingScale = 1;
    double safeAreaTopInset = 0;                   // a hardware cutout's height; 0 without one
    std::optional<QRectF> auxiliaryTopLeftArea;    // the usable strips beside a cutout
    std::optional<QRectF> auxiliaryTopRightArea;
    bool builtIn = false;
    bool mirrored = false;

    friend bool operator==(const ScreenInfo&, const ScreenInfo&) = default;
};

// The connected screens, the primary one (the one with the desktop's top
// panel) first.
class ScreenSource : public QObject {
    Q_OBJECT
public:
    explicit ScreenSource(QObject* parent = nullptr) : QObject(parent) {}
    ~ScreenSource() override = default;

    virtual QList<ScreenInfo> screens() const = 0;

signals:
    // Screens came or went, or one changed its geometry, scale or work area.
    void screensChanged();
};

// What identifies one screen as the windowing system describes it; the input
// of the pure rules below.
struct ScreenDescription {
    QString connector;      // "eDP-1", "HDMI-A-1"; may be empty
    QString manufacturer;   // from the EDID; may be empty
    QString model;
    QString serialNumber;
    QRect geometry;
};

namespace ScreenRules {
// The EDID's manufacturer, model and serial as a name-based UUID in upper-case
// standard form, so a monitor keeps its settings whichever port it is on; else
// the connector name; else "display-" and the number. Without a serial number
// two identical monitors would share settings, so the connector decides then.
QString displayId(const ScreenDescription& screen, quint32 displayNumber);

// Ids for a whole list: screens that would still share an id (cloned EDIDs)
// get their connector name appended, so no two connected screens collide.
QStringList displayIds(const QList<ScreenDescription>& screens, const QList<quint32>& numbers);

// Laptop panels sit on embedded DisplayPort, LVDS or DSI connectors.
bool isBuiltInConnector(const QString& connector);

// Screens sharing one geometry show the same picture.
QList<bool> mirroredFlags(const QList<QRect>& geometries);

QString displayName(const ScreenDescription& screen, bool builtIn, quint32 displayNumber);
} // namespace ScreenRules

// Display numbers for one run. A connector keeps its number for the whole
// run. A screen without a connector name is known only by a token (its
// QScreen), which is new at every hotplug, so its number is given back once
// it is gone; otherwise every replug would add an entry.
class DisplayNumbering {
public:
    struct Screen {
        QString connector;   // may be empty
        quintptr token = 0;  // identifies a screen without a connector name
    };
    // The numbers of the screens connected now, in their order; never 0, and
    // no two connected screens share one.
    QList<quint32> numbers(const QList<Screen>& connected);
    qsizetype remembered() const { return m_numbers.size(); }

private:
    QHash<QString, quint32> m_numbers;
};

// The screens as Qt's platform plugin reports them. Linux reports no hardware
// cutout, so every display takes the virtual-notch paths.
class QtScreenSource : public ScreenSource {
    Q_OBJECT
public:
    explicit QtScreenSource(QObject* parent = nullptr);

    QList<ScreenInfo> screens() const override;

private:
    void watch(QScreen* screen);
    void scheduleChange();

    mutable DisplayNumbering m_numbers;
    QTimer m_coalesce;
};

class MemoryScreenSource : public ScreenSource {
    Q_OBJECT
public:
    explicit MemoryScreenSource(QObject* parent = nullptr) : ScreenSource(parent) {}

    QList<ScreenInfo> screens() const override { return m_screens; }
    void setScreens(QList<ScreenInfo> screens)
    {
        m_screens = std::move(screens);
        emit screensChanged();
    }

private:
    QList<ScreenInfo> m_screens;
};
