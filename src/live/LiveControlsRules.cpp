/*
 * Turns theme IDs, stored draft values and live readings into the section, ranges and wording that
 * the live style controls show. Each function works from its arguments and the header's constants
 * alone, so there is no shared state and no order of calls to keep. An empty optional means a
 * value never set or a reading not available. Brightness, gain and the large percentage also treat
 * a non-finite number that way, whereas the captions ask only whether a value is present. The
 * focus functions all judge one FocusState, and they have to agree on when a session still has
 * time left.
 */
#include "LiveControlsRules.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace LiveControlsRules {

namespace {
bool isSet(std::optional<double> value)
{
    // Filters NaN as well as infinities, because std::clamp hands NaN back unchanged and
    // converting it to int is undefined.
    return value && std::isfinite(*value);
}
} // namespace

Section section(int themeID, bool music)
{
    // Tested first, so a music design gets the audio source whatever its ID is.
    if (music)
        return Section::AudioSource;
    // These IDs are the ones LiveDrawing::draw switches on, so renumbering a design means changing
    // both places.
    switch (themeID) {
    case 60: return Section::Battery;
    case 61: return Section::Focus;
    case 62: return Section::Lamp;
    case 66: return Section::Memory;
    case 67: return Section::Processor;
    case 68: return Section::Reminders;
    case 69: return Section::Network;
    case 70: return Section::Ripple;
    case 71: return Section::Comet;
    case 72: return Section::Rain;
    default: return Section::None;
    }
}

QString sectionName(Section section)
{
    switch (section) {
    case Section::None: return {};
    case Section::AudioSource: return QStringLiteral("audio");
    case Section::Battery: return QStringLiteral("battery");
    case Section::Focus: return QStringLiteral("focus");
    case Section::Lamp: return QStringLiteral("lamp");
    case Section::Memory: return QStringLiteral("memory");
    case Section::Processor: return QStringLiteral("processor");
    case Section::Reminders: return QStringLiteral("reminders");
    case Section::Network: return QStringLiteral("network");
    case Section::Ripple: return QStringLiteral("ripple");
    case Section::Comet: return QStringLiteral("comet");
    case Section::Rain: return QStringLiteral("rain");
    }
    // Reached only by a value outside the enum. The switch has no default, which lets compilers
    // warn when a new section lacks a name.
    return {};
}

QString brightnessText(std::optional<double> stored)
{
    int percent = 75;
    // Truncation works on the binary product: 0.29 * 100 comes out just under 29 and reads 28%. A
    // stored 0.05 reads 10% and a stored 1.4 reads 100%, matching the ends of the slider.
    if (isSet(stored))
        percent = *stored < minimumBrightness ? 10 : int(std::min(*stored, maximumBrightness) * 100);
    return QStringLiteral("%1%").arg(percent);
}

double brightnessPosition(std::optional<double> stored)
{
    // Clamped on reading as well as on writing, so a stored value from elsewhere still lands on
    // the slider: 0.02 gives 0.1 and 3 gives 1.
    return isSet(stored) ? std::clamp(*stored, minimumBrightness, maximumBrightness) : defaultBrightness;
}

double brightnessWritten(double value)
{
    return std::isfinite(value) ? std::clamp(value, minimumBrightness, maximumBrightness) : defaultBrightness;
}

double gainShown(std::optional<double> stored)
{
    return isSet(stored) ? std::clamp(*stored, minimumGain, maximumGain) : defaultGain;
}

QString gainText(std::optional<double> stored)
{
    // Prints the clamped gain, so the text agrees with the slider: a stored 4 reads 2.5×.
    return QString::asprintf("%.1f\u00d7", gainShown(stored));
}

double gainWritten(double value)
{
    return std::isfinite(value) ? std::clamp(value, minimumGain, maximumGain) : defaultGain;
}

QString multicolorTitle(int themeID)
{
    // 64 is the design that LiveDrawing draws with ledBars.
    return themeID == 64 ? QStringLiteral("Classic LED") : QStringLiteral("Spectrum");
}

QString listeningStatus(bool active, bool starting, double left, double right, const QList<double>& bands)
{
    if (active) {
        // Both thresholds match LiveDrawing::isListening, which decides whether a music design is
        // drawn. Changing them in one place alone would let the status and the picture disagree.
        const bool loud = std::max(left, right) > 0.002;
        // The empty check has to come first, since max_element on an empty list returns the end,
        // which must not be dereferenced.
        const bool shaped = !bands.isEmpty() && *std::max_element(bands.cbegin(), bands.cend()) > 0.01;
        return loud && shaped ? QStringLiteral("Listening") : QStringLiteral("Connected · Waiting for sound");
    }
    return starting ? QStringLiteral("Connecting…") : QStringLiteral("Not connected");
}

QString previewCaption(bool previewingMusic)
{
    return previewingMusic ? QStringLiteral("Previewing sample audio. Live audio takes over after 3 seconds.")
                           : QStringLiteral("Hidden when silent. Selecting a style previews it for 3 seconds.");
}

QString metricNumber(std::optional<double> fraction)
{
    // NaN and infinities count as no reading. A fraction of 0.456 becomes "46", without a percent
    // sign.
    if (!isSet(fraction))
        return missingValue;
    // std::round takes halves away from zero.
    return QString::number(std::round(*fraction * 100), 'f', 0);
}

// The cap of 9e18 lies just below the largest qint64, about 9.22e18. The C locale keeps the
// decimal point the same on every system.
QString rate(double bytesPerSecond)
{
    // A rate is finite by the time it reaches here; the cap only keeps the
    // conversion defined.
    const auto bytes = qint64(std::isfinite(bytesPerSecond) && bytesPerSecond > 0 ? std::min(bytesPerSecond, 9e18) : 0);
    // One decimal while it tells something: "9.4 kB", but "182 kB".
    double scaled = double(bytes);
    // This loop only finds the leading number that picks the precision; formattedDataSize scales
    // the bytes itself. 9400 gives 9.4 and one decimal, 182000 gives 182 and none.
    while (scaled >= 1000)
        scaled /= 1000;
    // From 99.95 on, one decimal would round up to 100.0, so the decimal is dropped there already.
    const int precision = scaled >= 99.95 ? 0 : 1;
    return QLocale::c().formattedDataSize(bytes, precision, QLocale::DataSizeSIFormat) + QStringLiteral("/s");
}

QString batteryCaption(std::optional<double> battery, bool charging)
{
    // Checked before charging, so a charging flag without a reading still gets the missing text.
    if (!battery)
        return QStringLiteral("No internal battery reading is available. The rim stays neutral.");
    if (charging)
        return QStringLiteral("Charging · A small light travels along the rim.");
    // Names the colour and the threshold the rim itself draws.
    return QStringLiteral("Live charge · Pink-red at 20% and below.");
}

QString batterySymbol(bool charging)
{
    return charging ? QStringLiteral("battery.100.bolt") : QStringLiteral("battery.100");
}

QString memoryCaption(std::optional<double> memory)
{
    if (!memory)
        return QStringLiteral("Memory data is unavailable. The ring remains empty.");
    // The higher threshold is tested first, or 0.92 would catch these loads too. A load of 0.95
    // falls through to the next one.
    if (*memory >= 0.98)
        return QStringLiteral("Critical memory load · Check a system monitor if the computer feels slow.");
    if (*memory >= 0.92)
        return QStringLiteral("High memory load.");
    return QStringLiteral("Live memory load · The ring grows thicker as usage rises.");
}

QString processorCaption(std::optional<double> cpu)
{
    // Tests presence, not value: a reading of 0 still gets the activity caption.
    return cpu ? QStringLiteral("Total processor activity, refreshed once per second.")
               : QStringLiteral("Waiting for the second system sample…");
}

QString networkCaption(bool visible)
{
    return visible ? QStringLiteral("Live history from active non-loopback interfaces. Cyan is download; pink is upload.")
                   : QStringLiteral("Hidden while traffic is idle. Nothing is sent from the app.");
}

namespace {
// Counts come from a store; negative ones would make a share above 100%.
int total(int completed, int remaining)
{
    // A completed count of -2 with 3 remaining totals 3, not 1.
    return std::max(completed, 0) + std::max(remaining, 0);
}
} // namespace

QString reminderNumber(int completed, int remaining)
{
    const int all = total(completed, remaining);
    // Also keeps the division below from dividing by zero.
    if (all == 0)
        return missingValue;
    // The completed count is clamped as in total(), which keeps the share within 0 to 100. Two
    // done and one left give 66.7, shown as "67".
    return QString::number(std::round(std::max(completed, 0) * 100.0 / all), 'f', 0);
}

QString reminderCaption(bool fullAccess, int completed, int remaining)
{
    if (!fullAccess)
        return QStringLiteral("Choose a reminders folder in the notch dock. The ring stays hidden until one can be read.");
    const int all = total(completed, remaining);
    if (all == 0)
        return QStringLiteral("No reminders due today. The ring stays hidden until progress begins.");
    // The second number is the total, not what remains: 2 done and 3 left read "2 of 5".
    return QStringLiteral("%1 of %2 complete today. Includes overdue items and reminders due today; resets each day.")
        .arg(std::max(completed, 0))
        .arg(all);
}

double focusMinutes(std::optional<double> stored)
{
    return stored.value_or(defaultFocusMinutes);
}

int focusLengthIndex(double minutes)
{
    for (int i = 0; i < focusLengths.size(); ++i) {
        // The match is exact: 25 gives index 1, while 25.5 matches nothing and gives -1.
        if (minutes == focusLengths[i])
            return i;
    }
    return -1;
}

QString focusLengthTitle(int minutes)
{
    return QStringLiteral("%1 minutes").arg(minutes);
}

QString focusTime(const FocusState& focus, const QString& label)
{
    // Time left wins over the finished flag, so the label stays up as long as there is something
    // to count down.
    if (focus.remaining > 0)
        return label;
    return focus.finished ? QStringLiteral("Done") : QStringLiteral("Ready");
}

FocusAction focusAction(const FocusState& focus)
{
    // Running is tested before the time left, since a running session normally has time left too
    // and would otherwise read as Resume.
    if (focus.running)
        return FocusAction::Pause;
    return focus.remaining > 0 ? FocusAction::Resume : FocusAction::Start;
}

QString focusButtonTitle(const FocusState& focus)
{
    switch (focusAction(focus)) {
    case FocusAction::Pause: return QStringLiteral("Pause");
    case FocusAction::Resume: return QStringLiteral("Resume");
    case FocusAction::Start: break;
    }
    return QStringLiteral("Start focus");
}

bool focusLengthEditable(const FocusState& focus)
{
    // True exactly when focusAction gives Start. The two conditions have to stay in step, or the
    // length could be edited under a button that reads Resume.
    return !focus.running && !(focus.remaining > 0);
}

bool focusShowsReset(const FocusState& focus)
{
    // Running alone is not enough: there must be time left or a finished session to clear.
    return focus.remaining > 0 || focus.finished;
}

QString focusCaption(const FocusState& focus)
{
    return focus.finished ? QStringLiteral("Session complete. Take a moment before the next one.")
                          : QStringLiteral("The rim drains as time passes. Sessions continue when this window is closed.");
}

} // namespace LiveControlsRules
