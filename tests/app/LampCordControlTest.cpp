/*
 * Feeds drag distances to a LampCordControl and compares the signals it emits, in order, with the
 * list each data row expects. Recorder writes both signals into one list, so a missing, extra or
 * reordered signal fails the test. It has to be attached before the first drag call, or early
 * signals go unrecorded.
 */
#include "LampCordControl.h"

#include <QTest>

namespace {

// What the panel hears from the control, in order.
struct Recorder {
    QStringList events;

    // The lambdas hold this Recorder's address, so it must not be copied or moved, and the control
    // must not emit once it is gone.
    explicit Recorder(LampCordControl& control)
    {
        QObject::connect(&control, &LampCordControl::pullChanged, &control,
                         [this](double pull) { events << QStringLiteral("pull %1").arg(pull); });
        QObject::connect(&control, &LampCordControl::toggleRequested, &control,
                         [this] { events << QStringLiteral("toggle"); });
    }
};

} // namespace

class LampCordControlTest : public QObject {
    Q_OBJECT
private slots:
    void pullAndRelease_data();
    void pullAndRelease();
    void toggleSwitchesOnce();
};

void LampCordControlTest::pullAndRelease_data()
{
    QTest::addColumn<QList<double>>("drags");
    QTest::addColumn<double>("release");
    QTest::addColumn<QStringList>("events");

    QTest::newRow("long pull") << QList<double>{3, 12} << 12.0
                               << QStringList{"pull 3", "pull 12", "pull 0", "toggle"};
    // The threshold is inclusive: 9 toggles, 8.9 in the next row does not.
    QTest::newRow("exactly the threshold") << QList<double>{9} << 9.0 << QStringList{"pull 9", "pull 0", "toggle"};
    QTest::newRow("just short") << QList<double>{8.9} << 8.9 << QStringList{"pull 8.9", "pull 0"};
    // Upward distances are clamped to 0 yet still reported, so two drags and the release give
    // three events.
    QTest::newRow("pushed up") << QList<double>{-5, -30} << -30.0 << QStringList{"pull 0", "pull 0", "pull 0"};
    // The release distance decides, not the furthest pull: 15 was far enough, 4 is not.
    QTest::newRow("let back up before release") << QList<double>{15, 4} << 4.0
                                                << QStringList{"pull 15", "pull 4", "pull 0"};
    QTest::newRow("released without a move") << QList<double>() << 40.0 << QStringList{"pull 0", "toggle"};
    QTest::newRow("cancelled") << QList<double>{20} << 0.0 << QStringList{"pull 20", "pull 0"};
}

void LampCordControlTest::pullAndRelease()
{
    QFETCH(QList<double>, drags);
    QFETCH(double, release);
    QFETCH(QStringList, events);

    LampCordControl control(QStringLiteral("DISP-1"));
    Recorder recorder(control);
    for (double translation : drags)
        control.dragChanged(translation);
    control.dragEnded(release);
    QCOMPARE(recorder.events, events);
}

void LampCordControlTest::toggleSwitchesOnce()
{
    LampCordControl control(QStringLiteral("DISP-1"));
    QCOMPARE(control.displayID(), QStringLiteral("DISP-1"));
    Recorder recorder(control);
    control.toggle();
    // A direct toggle reports no pull.
    QCOMPARE(recorder.events, QStringList{"toggle"});
}

QTEST_MAIN(LampCordControlTest)
#include "LampCordControlTest.moc"
