#pragma once

#include <QList>
#include <QString>

#include <optional>

// The numbers, texts and choices of the live style inspector, apart from its
// views so each rule is reachable without a window.
namespace LiveControlsRules {

// Which block of readings and actions a design gets above the shared controls.
enum class Section { None, AudioSource, Battery, Focus, Lamp, Memory, Processor, Reminders, Network, Ripple, Comet, Rain };
Section section(int themeID, bool music);
// The name the views switch on: "audio", "battery", … ; empty for None.
QString sectionName(Section section);

// Brightness, every live design.
inline constexpr double defaultBrightness = 0.75;
inline constexpr double minimumBrightness = 0.1;
inline constexpr double maximumBrightness = 1;
// "75%" when unset; whole percent truncated toward zero, so 0.999 reads 99.
QString brightnessText(std::optional<double> stored);
double brightnessPosition(std::optional<double> stored);
// What a slider or any other writer stores: in range, or the default.
double brightnessWritten(double value);

// Sensitivity (audio gain), music designs.
inline constexpr double defaultGain = 1;
inline constexpr double minimumGain = 0.25;
inline constexpr double maximumGain = 2.5;
double gainShown(std::optional<double> stored);
QString gainText(std::optional<double> stored);  // "1.0×"
double gainWritten(double value);

// The colour style picker's first option, the one that selects multicolour.
QString multicolorTitle(int themeID);

// The audio source section.
QString listeningStatus(bool active, bool starting, double left, double right, const QList<double>& bands);
QString previewCaption(bool previewingMusic);

// A large reading of a fraction: the whole percent rounded half away from
// zero, or "—" without a reading (and then no percent sign beside it).
QString metricNumber(std::optional<double> fraction);
inline const QString missingValue = QStringLiteral("—");

// Bytes a second as a decimal byte count with "/s"; a negative or missing
// rate reads as zero.
QString rate(double bytesPerSecond);

QString batteryCaption(std::optional<double> battery, bool charging);
QString batterySymbol(bool charging);
QString memoryCaption(std::optional<double> memory);
QString processorCaption(std::optional<double> cpu);
QString networkCaption(bool visible);

// Today's reminders: "—" while nothing is due, else the done share in percent.
QString reminderNumber(int completed, int remaining);
QString reminderCaption(bool fullAccess, int completed, int remaining);

// The focus section, over the one focus countdown.
struct FocusState {
    bool running = false;  // an end time is set
    double remaining = 0;  // seconds
    bool finished = false;
};
enum class FocusAction { Start, Pause, Resume };
inline constexpr double defaultFocusMinutes = 25;
inline const QList<int> focusLengths{15, 25, 45, 60};
// The stored length, or 25 when unset; not clamped, as the session starts with it.
double focusMinutes(std::optional<double> stored);
// The picker's option for a length, -1 when none matches.
int focusLengthIndex(double minutes);
QString focusLengthTitle(int minutes);  // "25 minutes"
QString focusTime(const FocusState& focus, const QString& label);
FocusAction focusAction(const FocusState& focus);
QString focusButtonTitle(const FocusState& focus);
// The length cannot change while a session has time left, running or paused.
bool focusLengthEditable(const FocusState& focus);
bool focusShowsReset(const FocusState& focus);
QString focusCaption(const FocusState& focus);

} // namespace LiveControlsRules
