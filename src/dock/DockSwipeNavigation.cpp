/*
 * Recognises swipes in a stream of scroll events and keeps the user's choice of action for them
 * and for the double-click. DockSwipeCapture sums the movement of one gesture, asks
 * DockSwipeRecognizer for a direction and reports at most one. DockGestures maps a direction to a
 * row of its table, and that row's key to the stored action or the fallback. DockGestureSettings
 * lists the same table, writes choices to the defaults and announces changes to them. The capture
 * itself reads neither the actions nor the enabled switch.
 */
#include "DockSwipeNavigation.h"

#include "Defaults.h"
#include "UtilityDockState.h"

#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace DockGestures {

QString rawValue(DockGestureAction action)
{
    // These words are what the defaults store, so changing one turns choices already saved under
    // it into the fallback.
    switch (action) {
    case DockGestureAction::None: return QStringLiteral("none");
    case DockGestureAction::PreviousTab: return QStringLiteral("previousTab");
    case DockGestureAction::NextTab: return QStringLiteral("nextTab");
    case DockGestureAction::Close: return QStringLiteral("close");
    case DockGestureAction::OpenZorvane: return QStringLiteral("openZorvane");
    }
    return {};
}

std::optional<DockGestureAction> actionFromRaw(const QString& raw)
{
    // Searches with rawValue() itself, so the two directions cannot disagree; an action must be in
    // allActions to be read back. Unknown text gives no value rather than None, which is a real
    // choice.
    const auto it = std::ranges::find_if(allActions, [&](DockGestureAction action) { return rawValue(action) == raw; });
    return it != allActions.end() ? std::optional(*it) : std::nullopt;
}

QString label(DockGestureAction action)
{
    switch (action) {
    case DockGestureAction::None: return QStringLiteral("Nothing");
    case DockGestureAction::PreviousTab: return QStringLiteral("Previous tab");
    case DockGestureAction::NextTab: return QStringLiteral("Next tab");
    case DockGestureAction::Close: return QStringLiteral("Close dock");
    case DockGestureAction::OpenZorvane: return QStringLiteral("Open Zorvane");
    }
    return {};
}

QString rawValue(DockSwipeDirection direction)
{
    switch (direction) {
    case DockSwipeDirection::Left: return QStringLiteral("left");
    case DockSwipeDirection::Right: return QStringLiteral("right");
    case DockSwipeDirection::Up: return QStringLiteral("up");
    case DockSwipeDirection::Down: return QStringLiteral("down");
    }
    return {};
}

const std::array<Setting, 5>& settings()
{
    // The order is a rule: setting() uses the direction's number as the row, and
    // doubleClickSetting() takes the last one. Built at the first call and kept, so references to
    // its rows stay valid.
    static const std::array<Setting, 5> table{{
        {leftKey, DockGestureAction::NextTab, QStringLiteral("Swipe left")},
        {rightKey, DockGestureAction::PreviousTab, QStringLiteral("Swipe right")},
        {upKey, DockGestureAction::Close, QStringLiteral("Swipe up")},
        {downKey, DockGestureAction::None, QStringLiteral("Swipe down")},
        {doubleClickKey, DockGestureAction::OpenZorvane, QStringLiteral("Double-click")},
    }};
    return table;
}

const Setting& setting(DockSwipeDirection direction)
{
    return settings().at(std::size_t(direction));
}

const Setting& doubleClickSetting()
{
    return settings().back();
}

bool isGestureKey(const QString& key)
{
    // The switch has no row in the table, so it is matched on its own.
    if (key == enabledKey)
        return true;
    return std::any_of(settings().begin(), settings().end(), [&key](const Setting& s) { return s.key == key; });
}

bool enabled(const Defaults& defaults)
{
    return defaults.booleanValue(enabledKey).value_or(true);
}

DockGestureAction action(const Defaults& defaults, const Setting& setting)
{
    // A missing or unknown word gives the row's fallback, but a stored "none" stays None: a swipe
    // left turned off does not return to the next tab.
    const auto stored = defaults.stringValue(setting.key);
    const auto action = stored ? actionFromRaw(*stored) : std::nullopt;
    return action.value_or(setting.fallback);
}

} // namespace DockGestures

std::optional<DockSwipeDirection> DockSwipeRecognizer::direction(QPointF t, double threshold)
{
    const double ax = std::abs(t.x());
    const double ay = std::abs(t.y());
    // A NaN compares false everywhere and would otherwise read as "down".
    if (!(std::max(ax, ay) >= threshold))
        return std::nullopt;
    // One axis must outweigh the other by the dominance factor. A diagonal between the two gives
    // no direction, and the capture keeps adding, so later movement can still settle it.
    if (ax >= dominance * ay)
        return t.x() < 0 ? DockSwipeDirection::Left : DockSwipeDirection::Right;
    if (ay >= dominance * ax)
        return t.y() > 0 ? DockSwipeDirection::Up : DockSwipeDirection::Down;
    return std::nullopt;
}

DockScrollEvent DockScrollEvent::from(const QWheelEvent& event, qint64 timeMs)
{
    // The time comes from the caller and must run on one clock for all events, since the capture
    // compares it with earlier ones.
    return {event.phase(), QPointF(event.pixelDelta()), QPointF(event.angleDelta()), event.inverted(), timeMs};
}

void DockSwipeCapture::reset()
{
    m_movement = {};
    m_fired = false;
    m_resetAt.reset();
}

std::optional<DockSwipeDirection> DockSwipeCapture::scrollWheel(const DockScrollEvent& e)
{
    // The glide after the fingers lift is not part of the gesture.
    if (e.phase == Qt::ScrollMomentum)
        return std::nullopt;
    // A burst that went quiet long enough has ended, even though nothing
    // ran at that moment to say so.
    if (m_resetAt && e.timeMs >= *m_resetAt)
        reset();
    // Drops what an earlier gesture left behind, even if its end never arrived.
    if (e.phase == Qt::ScrollBegin)
        reset();
    // The deadline is set again below for an event without a phase, so the gap is measured from
    // the latest wheel step, not the first.
    m_resetAt.reset();

    const bool precise = !e.pixelDelta.isNull();
    // Undoes inverted scrolling, so the same finger movement gives the same direction under either
    // system setting.
    const double sign = e.inverted ? -1 : 1;
    // Without pixel deltas the event counts wheel steps, as a line-based wheel does.
    const QPointF delta = precise ? e.pixelDelta : e.angleDelta / 120.0;
    // Scales wheel steps to be measured against the same threshold as pixels: an angle of 240 is 2
    // steps and adds twice wheelFactor.
    const double factor = precise ? 1 : wheelFactor;
    m_movement += sign * factor * delta;

    std::optional<DockSwipeDirection> fired;
    // Once a direction has fired, further movement is ignored until a reset, so one long swipe
    // cannot switch several tabs.
    if (!m_fired) {
        fired = DockSwipeRecognizer::direction(m_movement, DockSwipeRecognizer::scrollThreshold);
        m_fired = fired.has_value();
    }
    // Qt has no cancelled phase: a cancelled gesture ends with ScrollEnd too.
    if (e.phase == Qt::ScrollEnd)
        reset();
    else if (e.phase == Qt::NoScrollPhase)
        m_resetAt = e.timeMs + wheelBurstGapMs;
    // Held in a local, so a direction reached by the closing event survives the reset above.
    return fired;
}

DockGestureSettings::DockGestureSettings(QObject* parent) : DockGestureSettings(UtilityDockState::shared().defaults(), parent)
{
}

DockGestureSettings::DockGestureSettings(Defaults& defaults, QObject* parent) : QObject(parent), m_defaults(defaults)
{
    // The setters below emit nothing themselves; news of a write comes through this signal, as it
    // does for a change made elsewhere.
    connect(&defaults, &Defaults::valueChanged, this, [this](const QString& key) {
        if (DockGestures::isGestureKey(key))
            emit changed();
    });
}

bool DockGestureSettings::enabled() const
{
    return DockGestures::enabled(m_defaults);
}

void DockGestureSettings::setEnabled(bool enabled)
{
    m_defaults.setBool(DockGestures::enabledKey, enabled);
}

QVariantList DockGestureSettings::rows()
{
    QVariantList out;
    for (const auto& s : DockGestures::settings())
        out << QVariantMap{{QStringLiteral("key"), s.key}, {QStringLiteral("title"), s.title}};
    return out;
}

QVariantMap DockGestureSettings::selectedActions() const
{
    QVariantMap out;
    // Holds the action in effect, so a key with nothing stored shows its fallback.
    for (const auto& s : DockGestures::settings())
        out.insert(s.key, DockGestures::rawValue(DockGestures::action(m_defaults, s)));
    return out;
}

int DockGestureSettings::indexOfAction(const QString& rawValue)
{
    const auto action = DockGestures::actionFromRaw(rawValue);
    // An empty action equals no element, so the search runs to the end and the check below returns
    // -1. Otherwise the index fits the list from actions(), which walks the same array.
    const auto position = std::find(DockGestures::allActions.begin(), DockGestures::allActions.end(), action);
    return action ? int(position - DockGestures::allActions.begin()) : -1;
}

QVariantList DockGestureSettings::actions()
{
    QVariantList out;
    for (const DockGestureAction action : DockGestures::allActions) {
        out << QVariantMap{{QStringLiteral("value"), DockGestures::rawValue(action)},
                           {QStringLiteral("label"), DockGestures::label(action)}};
    }
    return out;
}

void DockGestureSettings::setAction(const QString& key, const QString& rawValue)
{
    // The switch passes isGestureKey() but holds a boolean, so it is kept out here. An unknown key
    // or word is dropped silently and the stored choice stays.
    if (key != DockGestures::enabledKey && DockGestures::isGestureKey(key) && DockGestures::actionFromRaw(rawValue))
        m_defaults.setString(key, rawValue);
}
