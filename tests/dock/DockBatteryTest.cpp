/*
 * Tests how a battery reading becomes the dock's labels, and how the model follows its source. The
 * labels are checked as a pure function of a reading and an absence flag; the model tests drive a
 * fake source by hand and look at the texts, the change signal and the number of starts. Where a
 * test keeps its source on the stack, it is declared before the model and so outlives it.
 */
#include "DockBatteryModel.h"

#include <QSignalSpy>
#include <QTest>

using Reading = std::optional<DockBatteryReading>;

namespace {
// Starts with no reading. It needs no Q_OBJECT because it emits only the signal inherited from
// DockBatterySource.
class FakeBatterySource : public DockBatterySource {
public:
    Reading value;
    // Counts calls to start(), which neither changes the value nor emits, so a new text in the
    // model can come only from a reading.
    int starts = 0;

    Reading reading() const override { return value; }
    void start() override { ++starts; }
    // Stores the value before emitting, since a directly connected slot that calls reading() must
    // already see the new one.
    void report(Reading r)
    {
        value = r;
        emit readingChanged();
    }
};
} // namespace

class DockBatteryTest : public QObject {
    Q_OBJECT
private slots:
    void labels_data();
    void labels();
    void everyShowingStartsTheSource();
    void followsTheSource();
    void withoutASourceShowsNoReading();
};

// The absent flag matters when there is no reading: the first two rows show the same dash and
// symbol, but only the second hides the bar and says there is no battery.
void DockBatteryTest::labels_data()
{
    QTest::addColumn<Reading>("reading");
    QTest::addColumn<bool>("absent");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<bool>("lime");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("bar");
    QTest::addColumn<bool>("showsBar");

    QTest::newRow("not read yet") << Reading() << false << "—" << "battery.100percent" << false << "Battery level" << 0
                                  << true;
    QTest::newRow("no battery") << Reading() << true << "—" << "battery.100percent" << false << "No battery" << 0
                                << false;
    QTest::newRow("charging") << Reading(DockBatteryReading{72, true}) << false << "72%" << "bolt.fill" << true
                              << "Charging" << 72 << true;
    QTest::newRow("full, not charging") << Reading(DockBatteryReading{100, false}) << false << "100%"
                                        << "battery.100percent" << false << "Battery level" << 100 << true;
    // Zero is a real reading and shows "0%", not the dash. The symbol depends on charging alone,
    // so it stays the same as at 100.
    QTest::newRow("empty") << Reading(DockBatteryReading{0, false}) << false << "0%" << "battery.100percent" << false
                           << "Battery level" << 0 << true;
    // 140 is limited to 100 in both the text and the bar value.
    QTest::newRow("out of range reading") << Reading(DockBatteryReading{140, true}) << false << "100%" << "bolt.fill"
                                          << true << "Charging" << 100 << true;
}

void DockBatteryTest::labels()
{
    QFETCH(Reading, reading);
    QFETCH(bool, absent);
    QFETCH(QString, percent);
    QFETCH(QString, symbol);
    QFETCH(bool, lime);
    QFETCH(QString, caption);
    QFETCH(int, bar);
    QFETCH(bool, showsBar);
    const DockBattery::Labels expected{percent, symbol, lime, caption, bar, showsBar};
    QCOMPARE(DockBattery::labels(reading, absent), expected);
}

// Counts the changes from hidden to shown, not the calls: shown twice gives one start, hiding adds
// none, and showing again makes two. Creating the model starts nothing.
void DockBatteryTest::everyShowingStartsTheSource()
{
    FakeBatterySource source;
    DockBatteryModel model(&source, nullptr);
    QCOMPARE(source.starts, 0);
    model.setShown(true);
    model.setShown(true);
    QCOMPARE(source.starts, 1);
    // The dock closed and opened again.
    model.setShown(false);
    QCOMPARE(source.starts, 1);
    model.setShown(true);
    QCOMPARE(source.starts, 2);
}

// The model is never shown here, so it must follow reports while hidden. The second report keeps
// 64 and changes only the charging state, which still has to signal: two reports, two signals.
void DockBatteryTest::followsTheSource()
{
    FakeBatterySource source;
    DockBatteryModel model(&source, nullptr);
    QSignalSpy changed(&model, &DockBatteryModel::changed);
    source.report(DockBatteryReading{64, false});
    QCOMPARE(model.percentText(), QStringLiteral("64%"));
    QCOMPARE(model.caption(), QStringLiteral("Battery level"));
    // A charger plugged in.
    source.report(DockBatteryReading{64, true});
    QCOMPARE(changed.count(), 2);
    QCOMPARE(model.symbol(), QStringLiteral("bolt.fill"));
    QVERIFY(model.limeSymbol());
    QCOMPARE(model.caption(), QStringLiteral("Charging"));
}

// Covers a source that was never given and one destroyed while the model lives on.
void DockBatteryTest::withoutASourceShowsNoReading()
{
    DockBatteryModel model(nullptr, nullptr);
    model.setShown(true);
    QCOMPARE(model.percentText(), QStringLiteral("—"));
    QCOMPARE(model.barValue(), 0);

    // A source that goes away is not reached again.
    auto source = std::make_unique<FakeBatterySource>();
    // Set without a signal, so the 50% below shows that the model asks for a reading by itself.
    source->value = DockBatteryReading{50, false};
    DockBatteryModel over(source.get(), nullptr);
    QCOMPARE(over.percentText(), QStringLiteral("50%"));
    // The model holds only a plain pointer's worth of access, not ownership. Showing it now must
    // not call start() on the destroyed source, and the old 50% must give way to the dash.
    source.reset();
    over.setShown(true);
    QCOMPARE(over.percentText(), QStringLiteral("—"));
}

QTEST_GUILESS_MAIN(DockBatteryTest)
#include "DockBatteryTest.moc"
