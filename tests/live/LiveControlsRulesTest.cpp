/*
 * Checks the wording, rounding and limits in LiveControlsRules by calling its functions directly
 * with fixed inputs, without a live model or a view. Every check is a pair of slots: the one
 * ending in _data fills a table, then QTest runs its partner once per row, and QFETCH reads the
 * row's values by column name. Column names and types must therefore agree between the two halves,
 * and values must be streamed in the order the columns were added. Rows share no state, so they
 * can be added or reordered freely.
 */
#include "LiveControlsRules.h"
#include "Theme.h"

#include <QTest>

#include <limits>

using namespace LiveControlsRules;
using OptionalDouble = std::optional<double>;
// QTest keeps row values as meta-type values, so the optional is declared as one for addColumn and
// QFETCH. The macro specialises a Qt template and has to stay at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(OptionalDouble)

namespace {
// Used only as an input; the rows that feed it expect a default or a fixed text. Comparisons with
// NaN are false, so a plain range check would not catch it.
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinite = std::numeric_limits<double>::infinity();
} // namespace

class LiveControlsRulesTest : public QObject {
    Q_OBJECT
private slots:
    // QTest finds the private slots by introspection and pairs them by name, so renaming a test
    // means renaming its _data slot too.
    void sectionFollowsTheDesign_data();
    void sectionFollowsTheDesign();
    void brightnessReadsAndWrites_data();
    void brightnessReadsAndWrites();
    void gainReadsAndWrites_data();
    void gainReadsAndWrites();
    void listeningStatus_data();
    void listeningStatus();
    void metricNumberRoundsHalvesUp_data();
    void metricNumberRoundsHalvesUp();
    void rateIsADecimalByteCount_data();
    void rateIsADecimalByteCount();
    void metricCaptions_data();
    void metricCaptions();
    void reminderProgress_data();
    void reminderProgress();
    void focusStates_data();
    void focusStates();
    void focusLengths_data();
    void focusLengths();
};

void LiveControlsRulesTest::sectionFollowsTheDesign_data()
{
    QTest::addColumn<int>("themeID");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("multicolorTitle");
    // QTest stores streamed string literals as QString, which is why the text columns are declared
    // with that type.
    QTest::newRow("equalizer") << 57 << "audio" << "Spectrum";
    // The one row with a multicolor title of its own; the other music designs share the title that
    // non-music designs get.
    QTest::newRow("classic LED") << 64 << "audio" << "Classic LED";
    QTest::newRow("last music design") << 65 << "audio" << "Spectrum";
    // Ids 60 to 62 lie between the music designs 57 and 64, so a range test on the id could not
    // pick the audio section.
    QTest::newRow("battery rim") << 60 << "battery" << "Spectrum";
    QTest::newRow("focus timer") << 61 << "focus" << "Spectrum";
    QTest::newRow("lamp") << 62 << "lamp" << "Spectrum";
    QTest::newRow("memory ring") << 66 << "memory" << "Spectrum";
    QTest::newRow("processor") << 67 << "processor" << "Spectrum";
    QTest::newRow("reminders") << 68 << "reminders" << "Spectrum";
    QTest::newRow("network") << 69 << "network" << "Spectrum";
    QTest::newRow("ripple") << 70 << "ripple" << "Spectrum";
    QTest::newRow("comet") << 71 << "comet" << "Spectrum";
    QTest::newRow("rain") << 72 << "rain" << "Spectrum";
    QTest::newRow("still design") << 3 << "" << "Spectrum";
}

// The catalog's music flag, not a list of ids, picks the audio section.
void LiveControlsRulesTest::sectionFollowsTheDesign()
{
    QFETCH(int, themeID);
    QFETCH(QString, section);
    QFETCH(QString, multicolorTitle);
    const Theme theme = Theme::findOrBlank(themeID);
    // The fetched locals section and multicolorTitle hide the functions of the same names, so
    // those calls need the namespace in front.
    QCOMPARE(sectionName(LiveControlsRules::section(theme.id, theme.music())), section);
    QCOMPARE(LiveControlsRules::multicolorTitle(themeID), multicolorTitle);
}

// Three cases: a missing or non-finite value gives the default 0.75, a finite one outside 0.1 to
// 1.0 is pulled to the nearer end, and one inside is kept.
void LiveControlsRulesTest::brightnessReadsAndWrites_data()
{
    QTest::addColumn<OptionalDouble>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("position");
    QTest::newRow("unset") << OptionalDouble() << "75%" << 0.75;
    QTest::newRow("not a number") << OptionalDouble(notANumber) << "75%" << 0.75;
    // Clamping alone would turn infinity into 1.0. The row expects 0.75, so the finite check has
    // to come before the clamp.
    QTest::newRow("infinite") << OptionalDouble(infinite) << "75%" << 0.75;
    QTest::newRow("below the range") << OptionalDouble(0.02) << "10%" << 0.1;
    QTest::newRow("lowest") << OptionalDouble(0.1) << "10%" << 0.1;
    // 0.999 is 99.9 percent and reads 99%, while the position keeps the full 0.999. Only the text
    // loses precision.
    QTest::newRow("truncated, not rounded") << OptionalDouble(0.999) << "99%" << 0.999;
    QTest::newRow("highest") << OptionalDouble(1.0) << "100%" << 1.0;
    QTest::newRow("above the range") << OptionalDouble(1.7) << "100%" << 1.0;
}

void LiveControlsRulesTest::brightnessReadsAndWrites()
{
    QFETCH(OptionalDouble, stored);
    QFETCH(QString, text);
    QFETCH(double, position);
    QCOMPARE(brightnessText(stored), text);
    // QCOMPARE allows doubles a small relative tolerance. That works here because no expected
    // position is zero.
    QCOMPARE(brightnessPosition(stored), position);
    // What is written is what is shown afterwards.
    if (stored)
        QCOMPARE(brightnessWritten(*stored), position);
}

void LiveControlsRulesTest::gainReadsAndWrites_data()
{
    QTest::addColumn<OptionalDouble>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("gain");
    QTest::newRow("unset") << OptionalDouble() << "1.0×" << 1.0;
    QTest::newRow("not a number") << OptionalDouble(notANumber) << "1.0×" << 1.0;
    // 0.1 is raised to the lowest gain, 0.25, which reads 0.3× at one decimal. Text and gain
    // differ here on purpose, as only the text is rounded.
    QTest::newRow("below the range") << OptionalDouble(0.1) << "0.3×" << 0.25;
    QTest::newRow("one decimal") << OptionalDouble(1.26) << "1.3×" << 1.26;
    QTest::newRow("highest") << OptionalDouble(2.5) << "2.5×" << 2.5;
    QTest::newRow("above the range") << OptionalDouble(9.0) << "2.5×" << 2.5;
}

void LiveControlsRulesTest::gainReadsAndWrites()
{
    QFETCH(OptionalDouble, stored);
    QFETCH(QString, text);
    QFETCH(double, gain);
    QCOMPARE(gainText(stored), text);
    QCOMPARE(gainShown(stored), gain);
    // An unset value has nothing to write, and dereferencing an empty optional is undefined. The
    // NaN row does pass through and must come back as 1.0, so NaN is not written.
    if (stored)
        QCOMPARE(gainWritten(*stored), gain);
}

// While active, the text says listening only if a channel is above 0.002 and a band is above 0.01;
// either one alone still reads as waiting.
void LiveControlsRulesTest::listeningStatus_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("starting");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");
    QTest::addColumn<QList<double>>("bands");
    QTest::addColumn<QString>("text");
    const QString listening = QStringLiteral("Listening");
    const QString waiting = QStringLiteral("Connected · Waiting for sound");
    QTest::newRow("sound and shape") << true << false << 0.1 << 0.0 << QList<double>{0, 0.2} << listening;
    QTest::newRow("right channel alone") << true << false << 0.0 << 0.003 << QList<double>{0.02} << listening;
    // Equal to the floor is not above it. The channels are not added up either: together they make
    // 0.004, more than the 0.003 that counts as sound in the row before.
    QTest::newRow("level exactly at the floor") << true << false << 0.002 << 0.002 << QList<double>{0.5} << waiting;
    // The two bands sum to 0.02, a value that counts when a single band holds it, so bands are
    // judged one by one.
    QTest::newRow("bands exactly at the floor") << true << false << 0.3 << 0.3 << QList<double>{0.01, 0.01} << waiting;
    QTest::newRow("no bands") << true << false << 0.3 << 0.3 << QList<double>{} << waiting;
    QTest::newRow("active wins over starting") << true << true << 0.0 << 0.0 << QList<double>{} << waiting;
    // Level and band are well above their floors in this row and the next, yet they have no effect
    // until the capture is active.
    QTest::newRow("starting") << false << true << 0.5 << 0.5 << QList<double>{0.5} << "Connecting…";
    QTest::newRow("idle") << false << false << 0.5 << 0.5 << QList<double>{0.5} << "Not connected";
}

void LiveControlsRulesTest::listeningStatus()
{
    QFETCH(bool, active);
    QFETCH(bool, starting);
    QFETCH(double, left);
    QFETCH(double, right);
    QFETCH(QList<double>, bands);
    QFETCH(QString, text);
    // The slot's own name hides the function under test inside the class, hence the qualified
    // call.
    QCOMPARE(LiveControlsRules::listeningStatus(active, starting, left, right, bands), text);
}

void LiveControlsRulesTest::metricNumberRoundsHalvesUp_data()
{
    QTest::addColumn<OptionalDouble>("fraction");
    QTest::addColumn<QString>("number");
    // 0.125 is exact in binary, so 12.5 is a true half. Rounding halves to even would give 12
    // instead of 13.
    QTest::newRow("half rounds away from zero") << OptionalDouble(0.125) << "13";
    QTest::newRow("below the half") << OptionalDouble(0.124) << "12";
    QTest::newRow("empty") << OptionalDouble(0.0) << "0";
    QTest::newRow("full") << OptionalDouble(1.0) << "100";
    // A missing or NaN reading shows a dash, which keeps it apart from a real reading of 0.
    QTest::newRow("missing") << OptionalDouble() << "—";
    QTest::newRow("not a number") << OptionalDouble(notANumber) << "—";
}

void LiveControlsRulesTest::metricNumberRoundsHalvesUp()
{
    QFETCH(OptionalDouble, fraction);
    QFETCH(QString, number);
    QCOMPARE(metricNumber(fraction), number);
}

void LiveControlsRulesTest::rateIsADecimalByteCount_data()
{
    QTest::addColumn<double>("bytesPerSecond");
    QTest::addColumn<QString>("text");
    QTest::newRow("negative reads as zero") << -40.0 << "0 bytes/s";
    QTest::newRow("not a number reads as zero") << notANumber << "0 bytes/s";
    // Rounding would make this 1000 and push it to the next unit; truncating keeps it at 999
    // bytes.
    QTest::newRow("fraction of a byte truncated") << 999.9 << "999 bytes/s";
    QTest::newRow("thousands, not 1024s") << 1500.0 << "1.5 kB/s";
    // 2,500,000 / 1,000,000 is 2.5, whereas dividing by 1024 twice would give 2.4.
    QTest::newRow("megabytes") << 2'500'000.0 << "2.5 MB/s";
    QTest::newRow("no decimal from a hundred up") << 182'000.0 << "182 kB/s";
}

void LiveControlsRulesTest::rateIsADecimalByteCount()
{
    QFETCH(double, bytesPerSecond);
    QFETCH(QString, text);
    QCOMPARE(rate(bytesPerSecond), text);
}

// The caption functions take different arguments, so they are called while the table is built and
// the rows carry finished text. The test slot only compares the two strings.
void LiveControlsRulesTest::metricCaptions_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("expected");
    const OptionalDouble none;
    // The missing reading decides the caption even though the charging flag is set.
    QTest::newRow("no battery while charging")
        << batteryCaption(none, true) << "No internal battery reading is available. The rim stays neutral.";
    QTest::newRow("charging") << batteryCaption(0.5, true) << "Charging · A small light travels along the rim.";
    QTest::newRow("discharging names the rim's colour")
        << batteryCaption(0.5, false) << "Live charge · Pink-red at 20% and below.";
    QTest::newRow("battery symbol charging") << batterySymbol(true) << "battery.100.bolt";
    QTest::newRow("battery symbol") << batterySymbol(false) << "battery.100";
    QTest::newRow("memory missing") << memoryCaption(none) << "Memory data is unavailable. The ring remains empty.";
    QTest::newRow("memory just under high") << memoryCaption(0.9199)
                                            << "Live memory load · The ring grows thicker as usage rises.";
    // The limit is inclusive: 0.9199 still gets the normal caption, 0.92 the high one.
    QTest::newRow("memory exactly high") << memoryCaption(0.92) << "High memory load.";
    // 0.98 also meets the high limit, so the critical case has to be tested first.
    QTest::newRow("memory exactly critical")
        << memoryCaption(0.98) << "Critical memory load · Check a system monitor if the computer feels slow.";
    QTest::newRow("processor first second") << processorCaption(none) << "Waiting for the second system sample…";
    QTest::newRow("processor") << processorCaption(0.3) << "Total processor activity, refreshed once per second.";
    QTest::newRow("network idle") << networkCaption(false) << "Hidden while traffic is idle. Nothing is sent from the app.";
    QTest::newRow("network moving")
        << networkCaption(true) << "Live history from active non-loopback interfaces. Cyan is download; pink is upload.";
}

void LiveControlsRulesTest::metricCaptions()
{
    QFETCH(QString, caption);
    QFETCH(QString, expected);
    QCOMPARE(caption, expected);
}

void LiveControlsRulesTest::reminderProgress_data()
{
    QTest::addColumn<bool>("fullAccess");
    QTest::addColumn<int>("completed");
    QTest::addColumn<int>("remaining");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("caption");
    const QString connect =
        QStringLiteral("Choose a reminders folder in the notch dock. The ring stays hidden until one can be read.");
    // The total is completed plus remaining: 1 / (1 + 2) is 33.3 percent, shown as 33.
    QTest::newRow("a third done")
        << true << 1 << 2 << "33"
        << "1 of 3 complete today. Includes overdue items and reminders due today; resets each day.";
    QTest::newRow("half rounds up") << true << 1 << 1 << "50"
                                    << "1 of 2 complete today. Includes overdue items and reminders due today; resets each day.";
    // With a total of zero there is no share to compute, so the number is a dash and not 0.
    QTest::newRow("nothing due") << true << 0 << 0 << "—"
                                 << "No reminders due today. The ring stays hidden until progress begins.";
    QTest::newRow("no access, nothing due") << false << 0 << 0 << "—" << connect;
    // reminderNumber is not given the access flag, so it still yields 2 of 3 as 67; only the
    // caption reacts to missing access.
    QTest::newRow("no access wins over counts") << false << 2 << 1 << "67" << connect;
    // The -4 counts as 0, giving 1 of 1. Added as it stands, it would make the total -3.
    QTest::newRow("a negative count is none") << true << 1 << -4 << "100"
                                              << "1 of 1 complete today. Includes overdue items and reminders due today; resets each day.";
}

void LiveControlsRulesTest::reminderProgress()
{
    QFETCH(bool, fullAccess);
    QFETCH(int, completed);
    QFETCH(int, remaining);
    QFETCH(QString, number);
    QFETCH(QString, caption);
    QCOMPARE(reminderNumber(completed, remaining), number);
    QCOMPARE(reminderCaption(fullAccess, completed, remaining), caption);
}

void LiveControlsRulesTest::focusStates_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<double>("remaining");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("reset");
    QTest::addColumn<bool>("doneCaption");
    QTest::newRow("idle") << false << 0.0 << false << "Ready" << "Start focus" << true << false << false;
    QTest::newRow("running") << true << 600.0 << false << "10:00" << "Pause" << false << true << false;
    // Paused has no flag of its own: it is time left while not running. The length stays locked,
    // since a session is still open.
    QTest::newRow("paused") << false << 600.0 << false << "10:00" << "Resume" << false << true << false;
    // Running and remaining match the idle row, so the finished flag alone changes the time text,
    // the caption and the reset button.
    QTest::newRow("finished") << false << 0.0 << true << "Done" << "Start focus" << true << true << true;
}

void LiveControlsRulesTest::focusStates()
{
    QFETCH(bool, running);
    QFETCH(double, remaining);
    QFETCH(bool, finished);
    QFETCH(QString, time);
    QFETCH(QString, button);
    QFETCH(bool, editable);
    QFETCH(bool, reset);
    QFETCH(bool, doneCaption);
    const FocusState focus{running, remaining, finished};
    // The formatted clock text is passed in and comes back only while time remains; otherwise the
    // state's word replaces it.
    QCOMPARE(focusTime(focus, QStringLiteral("10:00")), time);
    QCOMPARE(focusButtonTitle(focus), button);
    QCOMPARE(focusLengthEditable(focus), editable);
    QCOMPARE(focusShowsReset(focus), reset);
    // Compared as a bool so that the other states need only differ from this sentence, without
    // fixing their wording here.
    QCOMPARE(focusCaption(focus) == QStringLiteral("Session complete. Take a moment before the next one."), doneCaption);
}

void LiveControlsRulesTest::focusLengths_data()
{
    QTest::addColumn<OptionalDouble>("stored");
    QTest::addColumn<double>("minutes");
    QTest::addColumn<int>("option");
    QTest::newRow("unset") << OptionalDouble() << 25.0 << 1;
    QTest::newRow("an option") << OptionalDouble(60.0) << 60.0 << 3;
    // -1 means no option is selected; the 40 minutes are kept and not moved to a neighbouring
    // option.
    QTest::newRow("imported length, no option") << OptionalDouble(40.0) << 40.0 << -1;
    QTest::newRow("longest allowed") << OptionalDouble(120.0) << 120.0 << -1;
}

// A stored length outside the options selects none but is still the length used.
void LiveControlsRulesTest::focusLengths()
{
    QFETCH(OptionalDouble, stored);
    QFETCH(double, minutes);
    QFETCH(int, option);
    QCOMPARE(focusMinutes(stored), minutes);
    // The index is looked up from the resolved minutes, not the stored value, so an unset length
    // selects the 25 minute option at index 1.
    QCOMPARE(focusLengthIndex(focusMinutes(stored)), option);
    QCOMPARE(focusLengthTitle(45), QStringLiteral("45 minutes"));
}

// Runs on a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(LiveControlsRulesTest)
#include "LiveControlsRulesTest.moc"
