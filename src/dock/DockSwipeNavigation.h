#pragma once

#include <QObject>
#include <QPointF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>

class Defaults;
class QWheelEvent;

// What a gesture in the open dock's title area does; stored by raw value.
enum class DockGestureAction { None, PreviousTab, NextTab, Close, OpenZorvane };

enum class DockSwipeDirection { Left, Right, Up, Down };

namespace DockGestures {

inline constexpr std::array<DockGestureAction, 5> allActions{DockGestureAction::None, DockGestureAction::PreviousTab,
                                                             DockGestureAction::NextTab, DockGestureAction::Close,
                                                             DockGestureAction::OpenZorvane};

QString rawValue(DockGestureAction action);
std::optional<DockGestureAction> actionFromRaw(const QString& raw);
// The action's name on the settings page.
QString label(DockGestureAction action);
QString rawValue(DockSwipeDirection direction);

inline const QString enabledKey = QStringLiteral("dockGesturesEnabled");
inline const QString leftKey = QStringLiteral("dockGestureLeftAction");
inline const QString rightKey = QStringLiteral("dockGestureRightAction");
inline const QString upKey = QStringLiteral("dockGestureUpAction");
inline const QString downKey = QStringLiteral("dockGestureDownAction");
inline const QString doubleClickKey = QStringLiteral("dockGestureDoubleClickAction");

// One configurable gesture: its key, the action both when nothing is stored
// and when the stored text is no action, and its title on the settings page.
struct Setting {
    QString key;
    DockGestureAction fallback;
    QString title;
};
// Left, right, up, down, double-click: the settings page's order.
const std::array<Setting, 5>& settings();
const Setting& setting(DockSwipeDirection direction);
const Setting& doubleClickSetting();

// The switch's key or one of the settings' keys.
bool isGestureKey(const QString& key);
bool enabled(const Defaults& defaults);
// The stored action of a setting, or its fallback.
DockGestureAction action(const Defaults& defaults, const Setting& setting);

} // namespace DockGestures

namespace DockSwipeRecognizer {
// An axis wins only when it is this many times the other; anything between is diagonal.
inline constexpr double dominance = 1.25;
inline constexpr double scrollThreshold = 28;
inline constexpr double dragThreshold = 36;
inline constexpr double dragMinimumDistance = 8;

// The direction of a movement whose larger component reaches the threshold
// and dominates the other; y grows upwards.
std::optional<DockSwipeDirection> direction(QPointF translation, double threshold);
} // namespace DockSwipeRecognizer

// The values of one wheel event that the recognizer reads, signed as the
// wheel event gives them (positive y: the wheel turned away from the user).
struct DockScrollEvent {
    Qt::ScrollPhase phase = Qt::NoScrollPhase;
    // Null when the device gives no pixel deltas (a classic wheel).
    QPointF pixelDelta;
    // Eighths of a degree; 120 is one wheel step.
    QPointF angleDelta;
    bool inverted = false;
    qint64 timeMs = 0;

    static DockScrollEvent from(const QWheelEvent& event, qint64 timeMs);
};

// Turns a stream of wheel events into at most one direction per gesture. A
// gesture with phases runs from its begin to its end; a classic wheel's
// gesture is a burst of events ending after wheelBurstGapMs without one.
class DockSwipeCapture {
public:
    // A wheel step counts as much as this many pixels of a precise device.
    static constexpr double wheelFactor = 4;
    static constexpr qint64 wheelBurstGapMs = 220;

    std::optional<DockSwipeDirection> scrollWheel(const DockScrollEvent& event);

private:
    void reset();

    QPointF m_movement;
    bool m_fired = false;
    // When the running wheel burst ends unless another event comes first.
    std::optional<qint64> m_resetAt;
};

// The gesture settings as the settings page binds them. Writes go straight to
// the store; changes from anywhere else show at once.
class DockGestureSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    // {key, title} of every gesture, in the settings page's order.
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)
    // Key → the raw value of the action in force: the stored one, or the
    // fallback when the stored text is no action.
    Q_PROPERTY(QVariantMap selectedActions READ selectedActions NOTIFY changed)
    // {value, label} of every action, in order.
    Q_PROPERTY(QVariantList actions READ actions CONSTANT)
public:
    // Over the application's dock settings.
    explicit DockGestureSettings(QObject* parent = nullptr);
    explicit DockGestureSettings(Defaults& defaults, QObject* parent = nullptr);

    bool enabled() const;
    void setEnabled(bool enabled);
    static QVariantList rows();
    QVariantMap selectedActions() const;
    static QVariantList actions();
    // The action's place in actions; -1 for no action.
    Q_INVOKABLE static int indexOfAction(const QString& rawValue);
    // Stores only a known action under one of the gesture keys.
    Q_INVOKABLE void setAction(const QString& key, const QString& rawValue);

signals:
    void changed();

private:
    Defaults& m_defaults;
};
