/*
 * Loads the time-dots card from QML and checks which texts and parts it shows for a mode, size and
 * compact flag, and that it holds a clock timer only while shown. A ManualClock set to 2 July
 * 2025, 10:00 is handed to TimeDotsTimeline before each test function or data row and taken away
 * after it. The expected numbers follow from that date, so a change to it means reworking them.
 */
#include "Clock.h"
#include "QmlViewHost.h"
#include "TimeDotsItems.h"
#include "QmlWarnings.h"

#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// A statically linked QML plugin has to be referenced from code, or the linker may drop it and the
// module cannot be loaded.
Q_IMPORT_QML_PLUGIN(Zorvane_WidgetsPlugin)

namespace {
const QUrl timeDotsCard(QStringLiteral("qrc:/Zorvane/Widgets/TimeDotsGridWidget.qml"));
} // namespace

class TimeDotsGridWidgetTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    // TimeDotsTimeline gets a plain pointer while m_clock keeps ownership, so the pointer is
    // cleared before the next init() destroys the old clock.
    void cleanup() { TimeDotsTimeline::setClock(nullptr); }
    void partsBySize_data();
    void partsBySize();
    void updatesOnlyWhileShown();

private:
    std::unique_ptr<ManualClock> m_clock;
};

void TimeDotsGridWidgetTest::init()
{
    failOnQmlWarnings();
    m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2025, 7, 2), QTime(10, 0)));
    TimeDotsTimeline::setClock(m_clock.get());
}

void TimeDotsGridWidgetTest::partsBySize_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("size");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<int>("numberSize");
    QTest::addColumn<bool>("headerTitle");
    QTest::addColumn<bool>("lineTitle");
    QTest::addColumn<bool>("legend");
    QTest::addColumn<bool>("monthLabels");
    QTest::addColumn<double>("spacing");
    QTest::newRow("month, half") << "month" << "half" << false << 23 << false << true << true << false << 5.0;
    QTest::newRow("month, vertical") << "month" << "vertical" << false << 23 << false << true << true << false << 10.0;
    QTest::newRow("month, tall") << "month" << "tall" << false << 28 << true << false << true << false << 10.0;
    QTest::newRow("month preview") << "month" << "half" << true << 14 << false << false << false << false << 3.0;
    QTest::newRow("year, full") << "year" << "full" << false << 28 << true << false << true << false << 5.0;
    QTest::newRow("year, tall4") << "year" << "tall4" << false << 28 << true << false << true << true << 10.0;
    QTest::newRow("year preview") << "year" << "full" << true << 14 << false << false << false << false << 3.0;
}

void TimeDotsGridWidgetTest::partsBySize()
{
    QFETCH(QString, mode);
    QFETCH(QString, size);
    QFETCH(bool, compact);
    QFETCH(int, numberSize);
    QFETCH(bool, headerTitle);
    QFETCH(bool, lineTitle);
    QFETCH(bool, legend);
    QFETCH(bool, monthLabels);
    QFETCH(double, spacing);
    QmlViewHost host;
    QCOMPARE(host.load(timeDotsCard,
                       {{"mode", mode}, {"size", size}, {"compactPreview", compact}, {"shown", true}}, QSize(300, 150)),
             QString());
    const bool year = mode == "year";
    // 2 July is day 183 of 365 and day 2 of 31; today is not counted as left: 365 - 183 = 182 and
    // 31 - 2 = 29.
    QCOMPARE(host.text("daysLeft"), year ? "182" : "29");
    QCOMPARE(host.find("daysLeft")->property("font").value<QFont>().pixelSize(), numberSize);
    QCOMPARE(host.shows("headerTitle"), headerTitle);
    QCOMPARE(host.shows("lineTitle"), lineTitle);
    // The text is compared even in rows where the header title is hidden, so it must be filled in
    // whatever the size.
    QCOMPARE(host.text("headerTitle"), year ? "2025" : "JULY");
    QCOMPARE(host.shows("legend"), legend);
    QCOMPARE(host.text("legendValue"), year ? "50% passed" : "2 / 31");
    QCOMPARE(host.find("dots")->property("monthLabels").toBool(), monthLabels);
    QCOMPARE(host.find("dots")->parentItem()->property("spacing").toDouble(), spacing);
}

void TimeDotsGridWidgetTest::updatesOnlyWhileShown()
{
    QmlViewHost host;
    QCOMPARE(host.load(timeDotsCard, {{"mode", "month"}, {"size", "half"}}, QSize(150, 150)), QString());
    // The card was loaded without "shown", so this also pins the default: no timer until someone
    // sets it.
    QCOMPARE(m_clock->activeTimerCount(), 0);
    host.root->setProperty("shown", true);
    QCOMPARE(m_clock->activeTimerCount(), 1);
    // Moves the date to the last day of the month; the advance by one interval then lets the
    // running timer refresh the card, giving 31 - 31 = 0 days left.
    m_clock->setWallTime(QDateTime(QDate(2025, 7, 31), QTime(10, 0)));
    m_clock->advance(TimeDotsTimeline::updateIntervalMs);
    QCOMPARE(host.text("daysLeft"), "0");
    QCOMPARE(host.text("legendValue"), "31 / 31");
    host.root->setProperty("shown", false);
    QCOMPARE(m_clock->activeTimerCount(), 0);
}

// The class with Q_OBJECT lives in this .cpp, so its moc output has to be included at the end of
// the same file.
QTEST_MAIN(TimeDotsGridWidgetTest)
#include "TimeDotsGridWidgetTest.moc"
