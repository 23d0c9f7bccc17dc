/*
 * Checks the functions that turn quota windows, reset times and token counts into the short texts
 * and bar fractions of a usage card. The tests are table-driven, with rows placed mostly around
 * the points where a unit or the rounding changes. The current time is passed in where it is
 * needed, so no result depends on the machine's clock.
 */
#include "AgentUsageLabels.h"

#include <QTest>

class AgentUsageLabelsTest : public QObject {
    Q_OBJECT
private slots:
    void windowLabel_data();
    void windowLabel();
    void resetLabel_data();
    void resetLabel();
    void tokensLabel_data();
    void tokensLabel();
    void percent_data();
    void percent();
    void resetInstant_data();
    void resetInstant();
};

// The label uses the largest unit that divides the length evenly: 1440 gives "1d" and 300 gives
// "5h", but 90 is no whole number of hours and stays "90m". Zero and negative lengths count as
// unknown.
void AgentUsageLabelsTest::windowLabel_data()
{
    QTest::addColumn<qint64>("minutes");  // -1: absent
    QTest::addColumn<QString>("expected");
    QTest::newRow("five hours") << qint64(300) << "5h";
    QTest::newRow("seven days") << qint64(10080) << "7d";
    QTest::newRow("two days") << qint64(2880) << "2d";
    QTest::newRow("ninety minutes") << qint64(90) << "90m";
    QTest::newRow("one day, not 24h") << qint64(1440) << "1d";
    QTest::newRow("one minute") << qint64(1) << "1m";
    QTest::newRow("zero takes the fallback") << qint64(0) << "fallback";
    QTest::newRow("negative takes the fallback") << qint64(-60) << "fallback";
    QTest::newRow("absent takes the fallback") << qint64(-1) << "fallback";
}

void AgentUsageLabelsTest::windowLabel()
{
    QFETCH(qint64, minutes);
    QFETCH(QString, expected);
    AgentQuotaWindow window;
    // -1 leaves the length unset, while -60 is really stored, so the absent and the negative case
    // are tested separately.
    if (minutes != -1)
        window.windowMinutes = minutes;
    QCOMPARE(AgentUsageLabels::windowLabel(window, QStringLiteral("fallback")), expected);
}

// Times are rounded up to whole minutes first, then up again in the chosen unit. 59 min 1 s
// becomes 60 minutes and so "~1h"; 61 minutes become "~2h". Days start at 2880 minutes, and 2881
// already gives "~3d". A time in the past stays at "0m".
void AgentUsageLabelsTest::resetLabel_data()
{
    QTest::addColumn<qint64>("secondsAhead");
    QTest::addColumn<QString>("expected");
    QTest::newRow("past") << qint64(-600) << "0m";
    QTest::newRow("a part of a minute past") << qint64(-30) << "0m";
    QTest::newRow("now") << qint64(0) << "0m";
    QTest::newRow("one second rounds up") << qint64(1) << "1m";
    QTest::newRow("59 minutes") << qint64(59 * 60) << "59m";
    QTest::newRow("59 minutes and a second") << qint64(59 * 60 + 1) << "~1h";
    QTest::newRow("60 minutes") << qint64(60 * 60) << "~1h";
    QTest::newRow("61 minutes") << qint64(61 * 60) << "~2h";
    QTest::newRow("2879 minutes") << qint64(2879 * 60) << "~48h";
    QTest::newRow("2880 minutes") << qint64(2880 * 60) << "~2d";
    QTest::newRow("2881 minutes") << qint64(2881 * 60) << "~3d";
    QTest::newRow("a week") << qint64(7 * 86400) << "~7d";
}

void AgentUsageLabelsTest::resetLabel()
{
    QFETCH(qint64, secondsAhead);
    QFETCH(QString, expected);
    const QDateTime now(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    QCOMPARE(AgentUsageLabels::resetLabel(now.addSecs(secondsAhead), now), expected);
    QCOMPARE(AgentUsageLabels::resetLabel(std::nullopt, now), QStringLiteral("—"));
}

// The unit is chosen before rounding: 999999 is below a million, so it reads "1000K" and not
// "1.0M". Thousands have no decimals, millions have one.
void AgentUsageLabelsTest::tokensLabel_data()
{
    QTest::addColumn<qint64>("tokens");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << qint64(0) << "0";
    QTest::newRow("999") << qint64(999) << "999";
    QTest::newRow("1000") << qint64(1000) << "1K";
    QTest::newRow("1499") << qint64(1499) << "1K";
    QTest::newRow("999999") << qint64(999999) << "1000K";
    QTest::newRow("1000000") << qint64(1000000) << "1.0M";
    QTest::newRow("1260000") << qint64(1260000) << "1.3M";
    // Exact halves round to even, as printf does.
    QTest::newRow("2500 half") << qint64(2500) << "2K";
    // 3.5 rounds up to the even 4, whereas 2.5 above goes down to the even 2.
    QTest::newRow("3500 half") << qint64(3500) << "4K";
    QTest::newRow("1250000 half") << qint64(1250000) << "1.2M";
    // 1.35 has no exact binary form; the nearest double lies slightly above it, so this is no tie
    // and rounds up. 1.25 is exact and goes to the even 1.2.
    QTest::newRow("1350000 above half") << qint64(1350000) << "1.4M";
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "9223372036854.8M";
}

void AgentUsageLabelsTest::tokensLabel()
{
    QFETCH(qint64, tokens);
    QFETCH(QString, expected);
    QCOMPARE(AgentUsageLabels::tokensLabel(tokens), expected);
}

void AgentUsageLabelsTest::percent_data()
{
    QTest::addColumn<double>("used");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("fraction");
    QTest::newRow("half rounds away from zero") << 12.5 << "13%" << 0.125;
    QTest::newRow("just under a half") << 12.49 << "12%" << 0.1249;
    QTest::newRow("over 100") << 150.0 << "100%" << 1.0;
    QTest::newRow("below 0") << -4.0 << "0%" << 0.0;
    QTest::newRow("not a number") << qQNaN() << "0%" << 0.0;
    QTest::newRow("infinite") << qInf() << "0%" << 0.0;
}

void AgentUsageLabelsTest::percent()
{
    QFETCH(double, used);
    QFETCH(QString, text);
    QFETCH(double, fraction);
    AgentQuotaWindow window;
    window.usedPercent = used;
    QCOMPARE(AgentUsageLabels::percentText(window), text);
    QCOMPARE(AgentUsageLabels::usedFraction(window), fraction);
}

// A time must carry Z or an offset, since without one it names no definite instant. 04:04:05 at
// +01:00 is the same instant as 03:04:05Z, and fractions are kept to the millisecond.
void AgentUsageLabelsTest::resetInstant_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");  // invalid: absent
    const QDateTime at(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    QTest::newRow("without fractions") << "2026-01-02T03:04:05Z" << at;
    QTest::newRow("with fractions") << "2026-01-02T03:04:05.250Z" << at.addMSecs(250);
    QTest::newRow("with an offset") << "2026-01-02T04:04:05+01:00" << at;
    QTest::newRow("no offset is no internet date-time") << "2026-01-02T03:04:05" << QDateTime();
    QTest::newRow("a date alone") << "2026-01-02" << QDateTime();
    QTest::newRow("text") << "tomorrow" << QDateTime();
}

void AgentUsageLabelsTest::resetInstant()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const std::optional<QDateTime> instant = AgentUsageLabels::resetInstant(text);
    // An invalid expected time stands for no result. QCOMPARE leaves the function on a mismatch,
    // so the value below is compared only when both exist.
    QCOMPARE(instant.has_value(), expected.isValid());
    // Milliseconds since the epoch compare the instant itself, whichever offset the parsed time
    // carries.
    if (instant)
        QCOMPARE(instant->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
    QCOMPARE(AgentUsageLabels::resetTooltip(std::nullopt), QStringLiteral("Reset time unavailable"));
}

QTEST_GUILESS_MAIN(AgentUsageLabelsTest)
#include "AgentUsageLabelsTest.moc"
