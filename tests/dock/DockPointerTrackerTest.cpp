// On XWayland the pointer's position is known only over our own windows:
// the dock reads "outside" from our panels' leave events instead.

#include "DockFixtures.h"
#include "DockPointerTracker.h"
#include "PointerSource.h"

#include <QEnterEvent>
#include <QTest>
#include <QWindow>

namespace {
const QRectF openFrame(536, 0, 440, 400);
const QPointF insideDock(756, 300);
} // namespace

class DockPointerTrackerTest : public QObject {
    Q_OBJECT
private slots:
    void trustsTheReportedPositionOutsideWayland();
    void leavingOurWindowsMeansNowhere_data();
    void leavingOurWindowsMeansNowhere();
    void openDockClosesAfterTheLeave();
    void windowEventsAreFollowed();
};

void DockPointerTrackerTest::trustsTheReportedPositionOutsideWayland()
{
    MemoryPointerSource raw;
    DockPointerTracker tracker(raw, false);
    raw.setPosition(insideDock);
    QObject panel;
    tracker.pointerEntered(&panel);
    tracker.pointerLeft(&panel);
    QCOMPARE(tracker.position(), insideDock);
}

void DockPointerTrackerTest::leavingOurWindowsMeansNowhere_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("nowhere");
    // e: enter the dock panel, E: enter the activation panel, l/L: leave them, m: the reported position moves.
    QTest::newRow("over the dock") << "e" << false;
    QTest::newRow("left the dock, position unchanged") << "el" << true;
    QTest::newRow("left, then moved over another X window") << "elm" << false;
    QTest::newRow("from the dock into the activation panel") << "elE" << false;
    QTest::newRow("into the activation panel before leaving the dock") << "eEl" << false;
    QTest::newRow("left both") << "eElL" << true;
    QTest::newRow("back over the dock") << "ele" << false;
    QTest::newRow("never over our windows") << "" << false;
}

void DockPointerTrackerTest::leavingOurWindowsMeansNowhere()
{
    QFETCH(QString, steps);
    QFETCH(bool, nowhere);
    MemoryPointerSource raw;
    raw.setPosition(insideDock);
    DockPointerTracker tracker(raw, true);
    QObject dock;
    QObject activation;
    for (const QChar step : steps) {
        switch (step.unicode()) {
        case 'e': tracker.pointerEntered(&dock); break;
        case 'E': tracker.pointerEntered(&activation); break;
        case 'l': tracker.pointerLeft(&dock); break;
        case 'L': tracker.pointerLeft(&activation); break;
        case 'm': raw.setPosition(insideDock + QPointF(40, 0)); break;
        }
    }
    QCOMPARE(tracker.position() == DockPointerTracker::nowhere(), nowhere);
}

void DockPointerTrackerTest::openDockClosesAfterTheLeave()
{
    DockFixture dock;
    MemoryPointerSource raw;
    DockPointerTracker tracker(raw, true);
    QObject panel;
    UtilityDockState* s = dock.state.get();
    s->setFrameProvider("A", [] { return openFrame; });
    s->expand("A");

    // The pointer was last seen inside the dock and the report stays there.
    raw.setPosition(insideDock);
    tracker.pointerEntered(&panel);
    tracker.pointerLeft(&panel);
    for (int t = 0; t < 900; t += 50) {
        s->updatePointer(tracker.position());
        dock.clock.advance(50);
    }
    QVERIFY(!s->isExpanded("A"));

    // Without the leave, the stale position would hold it open for ever.
    s->expand("A");
    for (int t = 0; t < 2000; t += 50) {
        s->updatePointer(raw.position());
        dock.clock.advance(50);
    }
    QVERIFY(s->isExpanded("A"));
}

void DockPointerTrackerTest::windowEventsAreFollowed()
{
    MemoryPointerSource raw;
    raw.setPosition(insideDock);
    DockPointerTracker tracker(raw, true);
    auto window = std::make_unique<QWindow>();
    tracker.watch(window.get());

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(window.get(), &enter);
    QVERIFY(tracker.overOwnWindow());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(window.get(), &leave);
    QCOMPARE(tracker.position(), DockPointerTracker::nowhere());

    // A window closed under the pointer counts as left.
    QCoreApplication::sendEvent(window.get(), &enter);
    window.reset();
    QVERIFY(!tracker.overOwnWindow());
    QCOMPARE(tracker.position(), DockPointerTracker::nowhere());
}

QTEST_MAIN(DockPointerTrackerTest)
#include "DockPointerTrackerTest.moc"
