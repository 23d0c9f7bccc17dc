/*
 * Derives the texts, button symbol and visibility flags of the dock's focus card and panel from
 * the shared countdown, and turns clicks into calls on it. The free functions decide from a
 * countdown snapshot and the chosen length alone. The model stores no result: its getters read
 * both sources anew, and a change signal from either goes out as changed(), on which QML reads the
 * properties again.
 */
#include "DockFocusModel.h"

#include "LiveState.h"
#include "UtilityDockState.h"

DockFocus::Countdown DockFocus::Countdown::of(const LiveState& live)
{
    return {live.focusRemaining(), live.focusEnd().has_value(), live.focusFinished(), live.focusLabel()};
}

DockFocus::Action DockFocus::buttonAction(const Countdown& countdown)
{
    // Running is tested first, so a countdown with an end time offers a pause whatever time it
    // reports. Stopped with 90 seconds left it resumes; stopped at 0, finished or not, it starts.
    if (countdown.running)
        return Action::Pause;
    return countdown.remaining > 0 ? Action::Resume : Action::Start;
}

QString DockFocus::lengthText(int minutes)
{
    return QString::number(minutes) + QStringLiteral(":00");
}

QString DockFocus::buttonSymbol(const Countdown& countdown)
{
    return countdown.running ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

QString DockFocus::compactTime(const Countdown& countdown, int focusMinutes)
{
    return countdown.remaining > 0 ? countdown.label : lengthText(focusMinutes);
}

QString DockFocus::compactButtonTitle(const Countdown& countdown)
{
    switch (buttonAction(countdown)) {
    case Action::Pause: return QStringLiteral("Pause");
    case Action::Resume: return QStringLiteral("Resume");
    case Action::Start: break;
    }
    return QStringLiteral("Start");
}

QString DockFocus::panelTime(const Countdown& countdown, int focusMinutes)
{
    if (countdown.remaining > 0)
        return countdown.label;
    // Finished counts only at zero time left. There the card, through compactTime(), already shows
    // the next length while the panel still says the last one ran out.
    return countdown.finished ? QStringLiteral("DONE") : lengthText(focusMinutes);
}

QString DockFocus::panelButtonTitle(const Countdown& countdown)
{
    return buttonAction(countdown) == Action::Start ? QStringLiteral("Start focus") : compactButtonTitle(countdown);
}

bool DockFocus::panelShowsPresets(const Countdown& countdown)
{
    return countdown.remaining == 0;
}

bool DockFocus::panelShowsReset(const Countdown& countdown)
{
    // A finished countdown at 0 shows the reset and the presets together; an untouched one shows
    // the presets alone.
    return countdown.remaining > 0 || countdown.finished;
}

QString DockFocus::presetTitle(int minutes)
{
    return QString::number(minutes) + QLatin1Char('m');
}

DockFocusModel::DockFocusModel(QObject* parent) : DockFocusModel(LiveState::shared(), UtilityDockState::shared(), parent)
{
}

DockFocusModel::DockFocusModel(LiveState& live, UtilityDockState& dock, QObject* parent)
    : QObject(parent), m_live(&live), m_dock(&dock)
{
    connect(&live, &LiveState::focusChanged, this, &DockFocusModel::changed);
    connect(&dock, &UtilityDockState::focusMinutesChanged, this, &DockFocusModel::changed);
}

DockFocus::Countdown DockFocusModel::countdown() const
{
    // The guarded pointer turns null when the live state is destroyed; the empty countdown then
    // reads as stopped and unfinished.
    return m_live ? DockFocus::Countdown::of(*m_live) : DockFocus::Countdown();
}

int DockFocusModel::focusMinutes() const
{
    return m_dock ? m_dock->focusMinutes() : 25;
}

QString DockFocusModel::compactTime() const
{
    return DockFocus::compactTime(countdown(), focusMinutes());
}

QString DockFocusModel::compactButtonTitle() const
{
    return DockFocus::compactButtonTitle(countdown());
}

QString DockFocusModel::panelTime() const
{
    return DockFocus::panelTime(countdown(), focusMinutes());
}

QString DockFocusModel::panelButtonTitle() const
{
    return DockFocus::panelButtonTitle(countdown());
}

QString DockFocusModel::buttonSymbol() const
{
    return DockFocus::buttonSymbol(countdown());
}

bool DockFocusModel::showsPresets() const
{
    return DockFocus::panelShowsPresets(countdown());
}

bool DockFocusModel::showsReset() const
{
    return DockFocus::panelShowsReset(countdown());
}

void DockFocusModel::press()
{
    if (!m_live)
        return;
    switch (DockFocus::buttonAction(countdown())) {
    case DockFocus::Action::Pause: m_live->pauseFocus(); break;
    case DockFocus::Action::Resume: m_live->resumeFocus(); break;
    // The length is read at the click, so a preset chosen just before applies.
    case DockFocus::Action::Start: m_live->startFocus(focusMinutes()); break;
    }
}

void DockFocusModel::reset()
{
    if (m_live)
        m_live->resetFocus();
}

void DockFocusModel::choosePreset(int minutes)
{
    if (m_dock)
        m_dock->setFocusMinutes(minutes);
}
