// The zero motions that keep XWayland 22.1 telling our windows of the
// pointer's leave: only while the pointer rests inside after moving there,
// one period apart, on the servers measured, and nothing at rest outside.

#include "Clock.h"
#include "XWaylandLeave.h"

#include <QTest>

namespace {
struct Nudged {
    ManualClock clock;
    int pokes = 0;
    bool device = true;
    XWaylandLeave leave{clock, [this] {
                            pokes += device;
                            return device;
                        }};
};
} // namespace

class XWaylandLeaveTest : public QObject {
    Q_OBJECT
private slots:
    void onlyMeasuredServers_data();
    void onlyMeasuredServers();
    void nudgesOnlyOnceStillAfterMotion();
    void motionAndItsEchoes();
    void leavingStopsEverything();
    void noDeviceNoRepeat();
};

void XWaylandLeaveTest::onlyMeasuredServers_data()
{
    QTest::addColumn<quint32>("release");
    QTest::addColumn<bool>("nudges");
    QTest::newRow("22.1.9, measured") << 12201009u << true;
    QTest::newRow("22.1.0") << 12201000u << true;
    QTest::newRow("22.1.10, not measured") << 12201010u << false;
    QTest::newRow("22.0.99") << 12200099u << false;
    // Would crash the server, then ignore the event.
    QTest::newRow("23.1.99.901") << 12301099u << false;
    QTest::newRow("23.2.0") << 12302000u << false;
    QTest::newRow("23.2.3") << 12302003u << false;
    QTest::newRow("24.1.0") << 12401000u << false;
    // Xorg's own servers, which have no such device anyway.
    QTest::newRow("Xorg 21.1.7") << 12101007u << false;
    QTest::newRow("Xorg 1.20.14") << 12014000u << false;
}

void XWaylandLeaveTest::onlyMeasuredServers()
{
    QFETCH(quint32, release);
    QFETCH(bool, nudges);
    QCOMPARE(XWaylandLeave::nudges(release), nudges);
}

void XWaylandLeaveTest::nudgesOnlyOnceStillAfterMotion()
{
    Nudged n;
    // Nothing before a motion inside: an enter alone may be a panel mapped under a pointer elsewhere.
    n.clock.advance(500);
    QCOMPARE(n.pokes, 0);
    QCOMPARE(n.clock.activeTimerCount(), 0);

    n.leave.moved(QPointF(700, 10));
    n.clock.advance(XWaylandLeave::idleMs - 1);
    QCOMPARE(n.pokes, 0);
    n.clock.advance(1);
    QCOMPARE(n.pokes, 1);
    n.clock.advance(XWaylandLeave::periodMs - 1);
    QCOMPARE(n.pokes, 1);
    n.clock.advance(1);
    QCOMPARE(n.pokes, 2);
    // Resting inside, it goes on every period.
    n.clock.advance(10 * XWaylandLeave::periodMs);
    QCOMPARE(n.pokes, 12);
}

void XWaylandLeaveTest::motionAndItsEchoes()
{
    Nudged n;
    // A hand moving across the panel: no nudge while it moves.
    for (int x = 0; x < 20; ++x) {
        n.leave.moved(QPointF(600 + x, 10));
        n.clock.advance(20);
    }
    QCOMPARE(n.pokes, 0);
    n.clock.advance(XWaylandLeave::idleMs - 20);
    QCOMPARE(n.pokes, 1);
    // The nudge's own echo, at the same place, is no motion: the next one keeps its time.
    n.clock.advance(10);
    n.leave.moved(QPointF(619, 10));
    n.clock.advance(XWaylandLeave::periodMs - 10);
    QCOMPARE(n.pokes, 2);
    // A real motion just before the next nudge puts it off until the pointer is still again.
    n.clock.advance(XWaylandLeave::periodMs - 20);
    n.leave.moved(QPointF(640, 12));
    n.clock.advance(20);
    QCOMPARE(n.pokes, 2);
    n.clock.advance(XWaylandLeave::idleMs - 20 - 1);
    QCOMPARE(n.pokes, 2);
    n.clock.advance(1);
    QCOMPARE(n.pokes, 3);
}

void XWaylandLeaveTest::leavingStopsEverything()
{
    Nudged n;
    n.leave.moved(QPointF(700, 10));
    n.clock.advance(200);
    const int before = n.pokes;
    QVERIFY(before > 0);
    n.leave.left();
    // Outside our windows nothing runs, not even a timer.
    QCOMPARE(n.clock.activeTimerCount(), 0);
    n.clock.advance(1000);
    QCOMPARE(n.pokes, before);
    // Back inside at the same place it left: that is a motion again.
    n.leave.moved(QPointF(700, 10));
    n.clock.advance(XWaylandLeave::idleMs);
    QCOMPARE(n.pokes, before + 1);
}

void XWaylandLeaveTest::noDeviceNoRepeat()
{
    Nudged n;
    // XWayland adds the device late, or the compositor offers no relative pointer.
    n.device = false;
    n.leave.moved(QPointF(700, 10));
    n.clock.advance(XWaylandLeave::idleMs);
    QCOMPARE(n.clock.activeTimerCount(), 0);
    // Once it is there, the next motion starts the nudges.
    n.device = true;
    n.leave.moved(QPointF(701, 10));
    n.clock.advance(XWaylandLeave::idleMs + XWaylandLeave::periodMs);
    QCOMPARE(n.pokes, 2);
}

QTEST_GUILESS_MAIN(XWaylandLeaveTest)
#include "XWaylandLeaveTest.moc"
