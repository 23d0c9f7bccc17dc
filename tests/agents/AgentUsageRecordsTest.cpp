/*
 * Checks how JSON text from the usage tool becomes quota windows, usage records and token totals.
 * The readers are plain functions of their input, so the tests are tables of text and expected
 * result, with no clock or event loop. They pin one distinction throughout: a missing or null
 * field is accepted as absent, while a field of the wrong type or range makes the whole record, or
 * the whole report around it, fail to decode. In the tables, -1 and NaN mark an absent value.
 */
#include "AgentUsageRecords.h"

#include <QJsonDocument>
#include <QTest>

#include <cmath>

class AgentUsageRecordsTest : public QObject {
    Q_OBJECT
private slots:
    void window_data();
    void window();
    void nonFiniteUsedPercentIsNoData();
    void fromCLI_data();
    void fromCLI();
    void tokenTotals_data();
    void tokenTotals();
};

// There are three outcomes: the window does not decode, it decodes without data, or it decodes
// with data. Where decodes is false the last two columns are not compared, as the test returns
// before them.
void AgentUsageRecordsTest::window_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<bool>("hasData");
    QTest::addColumn<qint64>("minutes");  // -1: absent

    QTest::newRow("all fields") << QByteArray(R"({"usedPercent": 42.5, "windowMinutes": 300, "resetsAt": "2026-01-01T17:00:00Z"})") << true << true << qint64(300);
    QTest::newRow("no keys at all") << QByteArray("{}") << true << false << qint64(-1);
    QTest::newRow("nulls are absent") << QByteArray(R"({"usedPercent": null, "windowMinutes": null, "resetsAt": null})") << true << false << qint64(-1);
    // Unknown keys are skipped, so newer output with more fields still reads.
    QTest::newRow("unknown keys ignored") << QByteArray(R"({"usedPercent": 1, "extra": [1, 2]})") << true << true << qint64(-1);
    // A wrong type fails the window instead of dropping the field; the text "42" is not converted
    // to a number.
    QTest::newRow("usedPercent as text") << QByteArray(R"({"usedPercent": "42"})") << false << false << qint64(-1);
    QTest::newRow("fractional minutes") << QByteArray(R"({"usedPercent": 1, "windowMinutes": 300.5})") << false << false << qint64(-1);
    // This is 2^63, one more than the largest qint64, 9223372036854775807. The next two rows lie
    // far outside on either side. Converting such a double to an integer is undefined in C++, so
    // the range has to be tested before the conversion.
    QTest::newRow("minutes past 64 bits") << QByteArray(R"({"usedPercent": 1, "windowMinutes": 9223372036854775808})") << false << false << qint64(-1);
    QTest::newRow("minutes far past 64 bits") << QByteArray(R"({"usedPercent": 1, "windowMinutes": 1e30})") << false << false << qint64(-1);
    QTest::newRow("minutes far below 64 bits") << QByteArray(R"({"usedPercent": 1, "windowMinutes": -1e30})") << false << false << qint64(-1);
    // The lower bound is itself valid: -2^63 fits exactly, although +2^63 does not, so the two
    // limits cannot be tested alike.
    QTest::newRow("largest negative minutes") << QByteArray(R"({"usedPercent": 1, "windowMinutes": -9223372036854775808})") << true << true << qint64(std::numeric_limits<qint64>::min());
    QTest::newRow("resetsAt as number") << QByteArray(R"({"resetsAt": 5})") << false << false << qint64(-1);
    QTest::newRow("minutes as Boolean") << QByteArray(R"({"windowMinutes": true})") << false << false << qint64(-1);
}

void AgentUsageRecordsTest::window()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, decodes);
    QFETCH(bool, hasData);
    QFETCH(qint64, minutes);
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // Guards the table itself: a row with a typing error in its JSON fails here instead of passing
    // as a window that does not decode.
    QVERIFY(document.isObject());
    const std::optional<AgentQuotaWindow> window = AgentQuotaWindow::fromJson(document.object());
    QCOMPARE(window.has_value(), decodes);
    if (!window)
        return;
    QCOMPARE(window->hasData(), hasData);
    QCOMPARE(window->windowMinutes.value_or(-1), minutes);
}

// Parsed text never holds one, but a record built in memory can.
void AgentUsageRecordsTest::nonFiniteUsedPercentIsNoData()
{
    for (const double v : {qInf(), -qInf(), qQNaN()}) {
        // The window still decodes, as the field is a number; hasData() is what must reject a
        // value that is not finite. A plain comparison would not do for NaN, which is unequal even
        // to itself.
        const std::optional<AgentQuotaWindow> window = AgentQuotaWindow::fromJson({{QStringLiteral("usedPercent"), v}});
        QVERIFY(window);
        QVERIFY(!window->hasData());
    }
}

// The reader accepts an array of records or one bare record and picks the one whose provider
// matches exactly. The found column is false both for a report without the agent and for one that
// does not decode.
void AgentUsageRecordsTest::fromCLI_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QString>("provider");
    QTest::addColumn<bool>("found");
    QTest::addColumn<double>("primaryUsed");  // NaN: no primary window

    const double none = qQNaN();
    QTest::newRow("array, second element") << QByteArray(R"([{"provider": "claude", "usage": {"primary": {"usedPercent": 9}}}, {"provider": "codex", "usage": {"primary": {"usedPercent": 33}}}])") << "codex" << true << 33.0;
    QTest::newRow("array, first match wins") << QByteArray(R"([{"provider": "codex", "usage": {"primary": {"usedPercent": 1}}}, {"provider": "codex", "usage": {"primary": {"usedPercent": 2}}}])") << "codex" << true << 1.0;
    // A record without a primary window is still found; here just the secondary one is present.
    QTest::newRow("single object") << QByteArray(R"({"provider": "codex", "usage": {"secondary": {"usedPercent": 70}}})") << "codex" << true << none;
    QTest::newRow("single object of another agent") << QByteArray(R"({"provider": "claude", "usage": {}})") << "codex" << false << none;
    QTest::newRow("provider is case-sensitive") << QByteArray(R"({"provider": "Codex"})") << "codex" << false << none;
    QTest::newRow("empty array") << QByteArray("[]") << "codex" << false << none;
    // The Codex element is complete and comes first, yet the result is nothing: a malformed
    // neighbour fails the array, so a match must not be returned before the remaining elements
    // have been decoded.
    QTest::newRow("element without provider fails the array") << QByteArray(R"([{"provider": "codex", "usage": {"primary": {"usedPercent": 1}}}, {"usage": {}}])") << "codex" << false << none;
    QTest::newRow("element that is no object fails the array") << QByteArray(R"([{"provider": "codex"}, 3])") << "codex" << false << none;
    // The failure travels upwards: the text "12" fails the window, the window fails the usage and
    // the usage fails the record.
    QTest::newRow("bad window fails the record") << QByteArray(R"({"provider": "codex", "usage": {"primary": {"usedPercent": "12"}}})") << "codex" << false << none;
    QTest::newRow("usage of the wrong type") << QByteArray(R"({"provider": "codex", "usage": [1]})") << "codex" << false << none;
    QTest::newRow("provider of the wrong type") << QByteArray(R"({"provider": 7})") << "codex" << false << none;
    // Null reads as absent, unlike the array two rows above, which is a wrong type and fails.
    QTest::newRow("usage null") << QByteArray(R"({"provider": "codex", "usage": null})") << "codex" << true << none;
    QTest::newRow("empty output") << QByteArray() << "codex" << false << none;
    QTest::newRow("not JSON") << QByteArray("usage: 40%") << "codex" << false << none;
    QTest::newRow("trailing garbage") << QByteArray(R"({"provider": "codex"} x)") << "codex" << false << none;
}

void AgentUsageRecordsTest::fromCLI()
{
    QFETCH(QByteArray, report);
    QFETCH(QString, provider);
    QFETCH(bool, found);
    QFETCH(double, primaryUsed);
    const std::optional<AgentUsageRecord> record = AgentUsageRecord::fromCLI(report, provider);
    QCOMPARE(record.has_value(), found);
    if (!record)
        return;
    QCOMPARE(record->provider, provider);
    // Usage and its primary window are both optional, so both are tested before the percent is
    // read. The rows that have a primary window also give its percent.
    const bool hasPrimary = record->usage && record->usage->primary;
    QCOMPARE(hasPrimary, !std::isnan(primaryUsed));
    if (hasPrimary)
        QCOMPARE(*record->usage->primary->usedPercent, primaryUsed);
}

// The reads column separates a report that cannot be decoded from one that decodes but names no
// usable total.
void AgentUsageRecordsTest::tokenTotals_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<qint64>("codex");   // -1: absent
    QTest::addColumn<qint64>("claude");  // -1: absent

    QTest::newRow("both") << QByteArray(R"([{"provider": "codex", "totals": {"totalTokens": 5}}, {"provider": "claude", "totals": {"totalTokens": 1200}}])") << true << qint64(5) << qint64(1200);
    // A negative total loses just its own entry: Codex is absent and Claude keeps 1200.
    QTest::newRow("negative total dropped") << QByteArray(R"([{"provider": "codex", "totals": {"totalTokens": -5}}, {"provider": "claude", "totals": {"totalTokens": 1200}}])") << true << qint64(-1) << qint64(1200);
    // Zero is a real total and has to stay distinct from an absent one.
    QTest::newRow("zero kept") << QByteArray(R"([{"provider": "codex", "totals": {"totalTokens": 0}}])") << true << qint64(0) << qint64(-1);
    QTest::newRow("empty report") << QByteArray("[]") << true << qint64(-1) << qint64(-1);
    QTest::newRow("no totals, null total") << QByteArray(R"([{"provider": "codex"}, {"provider": "claude", "totals": {"totalTokens": null}}])") << true << qint64(-1) << qint64(-1);
    // The result is 7, neither the later 9 nor the sum of 16.
    QTest::newRow("agent named twice keeps the first") << QByteArray(R"([{"provider": "codex", "totals": {"totalTokens": 7}}, {"provider": "codex", "totals": {"totalTokens": 9}}])") << true << qint64(7) << qint64(-1);
    // Unlike a negative total, 1.5 is no valid integer, so the report fails and the good Claude
    // total of 3 goes with it.
    QTest::newRow("fractional total fails all") << QByteArray(R"([{"provider": "codex", "totals": {"totalTokens": 1.5}}, {"provider": "claude", "totals": {"totalTokens": 3}}])") << false << qint64(-1) << qint64(-1);
    // This is 2^64, beyond the range of qint64.
    QTest::newRow("total past 64 bits fails all") << QByteArray(R"([{"provider": "codex", "totals": {"totalTokens": 18446744073709551616}}])") << false << qint64(-1) << qint64(-1);
    // The cost reader insists on an array, whereas the usage reader also takes a bare record.
    QTest::newRow("a single object is no cost report") << QByteArray(R"({"provider": "codex", "totals": {"totalTokens": 1}})") << false << qint64(-1) << qint64(-1);
    QTest::newRow("element without provider") << QByteArray(R"([{"totals": {"totalTokens": 1}}])") << false << qint64(-1) << qint64(-1);
}

void AgentUsageRecordsTest::tokenTotals()
{
    QFETCH(QByteArray, report);
    QFETCH(bool, reads);
    QFETCH(qint64, codex);
    QFETCH(qint64, claude);
    const std::optional<QHash<QString, qint64>> totals = agentTokenTotals(report);
    QCOMPARE(totals.has_value(), reads);
    if (!totals)
        return;
    // The default of -1 cannot be mistaken for a stored total, because negative totals are dropped
    // while reading.
    QCOMPARE(totals->value(QStringLiteral("codex"), -1), codex);
    QCOMPARE(totals->value(QStringLiteral("claude"), -1), claude);
}

// These tests need neither windows nor event processing, so the main function without a GUI is
// enough.
QTEST_GUILESS_MAIN(AgentUsageRecordsTest)
#include "AgentUsageRecordsTest.moc"
