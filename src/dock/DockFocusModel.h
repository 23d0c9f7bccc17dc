#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class LiveState;
class UtilityDockState;

// What the dock's focus card and focus panel show of the one focus countdown.
namespace DockFocus {

struct Countdown {
    double remaining = 0;   // seconds; > 0 while running or paused with time left
    bool running = false;   // an end time is set
    bool finished = false;
    QString label;          // the time left, "MM:SS"

    static Countdown of(const LiveState& live);
};

enum class Action { Start, Pause, Resume };

// The one focus button: pause while running, resume time left, else start
// a countdown of the chosen length.
Action buttonAction(const Countdown& countdown);
// The chosen length as a countdown would start it: 25 gives "25:00".
QString lengthText(int minutes);
// "pause.fill" while running, "play.fill" otherwise.
QString buttonSymbol(const Countdown& countdown);

// The compact card: the time left while there is some, else the chosen length.
QString compactTime(const Countdown& countdown, int focusMinutes);
// "Pause", "Resume" or "Start".
QString compactButtonTitle(const Countdown& countdown);

// The panel: "DONE" once a countdown ran out and until it is reset.
QString panelTime(const Countdown& countdown, int focusMinutes);
// "Pause", "Resume" or "Start focus".
QString panelButtonTitle(const Countdown& countdown);
// The lengths are offered only while no countdown has time left.
bool panelShowsPresets(const Countdown& countdown);
bool panelShowsReset(const Countdown& countdown);

inline const QList<int> presets{15, 25, 50};
// 15 gives "15m".
QString presetTitle(int minutes);

} // namespace DockFocus

// The focus card's and panel's texts over the shared live data and the dock
// state, and the actions of their buttons.
class DockFocusModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString compactTime READ compactTime NOTIFY changed)
    Q_PROPERTY(QString compactButtonTitle READ compactButtonTitle NOTIFY changed)
    Q_PROPERTY(QString panelTime READ panelTime NOTIFY changed)
    Q_PROPERTY(QString panelButtonTitle READ panelButtonTitle NOTIFY changed)
    Q_PROPERTY(QString buttonSymbol READ buttonSymbol NOTIFY changed)
    Q_PROPERTY(bool showsPresets READ showsPresets NOTIFY changed)
    Q_PROPERTY(bool showsReset READ showsReset NOTIFY changed)
    Q_PROPERTY(int focusMinutes READ focusMinutes NOTIFY changed)
    Q_PROPERTY(QList<int> presets READ presets CONSTANT)
public:
    // Over the application's live data and dock state.
    explicit DockFocusModel(QObject* parent = nullptr);
    DockFocusModel(LiveState& live, UtilityDockState& dock, QObject* parent = nullptr);

    DockFocus::Countdown countdown() const;
    QString compactTime() const;
    QString compactButtonTitle() const;
    QString panelTime() const;
    QString panelButtonTitle() const;
    QString buttonSymbol() const;
    bool showsPresets() const;
    bool showsReset() const;
    int focusMinutes() const;
    QList<int> presets() const { return DockFocus::presets; }

    // Decided on the countdown at the moment of the click.
    Q_INVOKABLE void press();
    Q_INVOKABLE void reset();
    // Only chooses the length of the next countdown.
    Q_INVOKABLE void choosePreset(int minutes);
    Q_INVOKABLE QString presetTitle(int minutes) const { return DockFocus::presetTitle(minutes); }

signals:
    void changed();

private:
    QPointer<LiveState> m_live;
    QPointer<UtilityDockState> m_dock;
};
