// On XWayland the pointer's position is known only over our own windows:
// the dock reads "outside" from our panels' leave events instead.

#include "DockFixtures.h"
#include "DockPointerTracker.h"
#include "PointerSource.h"

#include <QDropEvent>
#include <QEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {
const QRectF openFrame(536, 0, 440, 400);
const QPointF insideDock(756, 300);
const QPointF overNotch(756, 10);
const QPointF beforeStart(1200, 900);

// A panel window that notes the enter events its views would get.
class PanelWindow : public QWindow {
public:
    PanelWindow() { setFlag(Qt::FramelessWindowHint); }
    int enters = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::Enter)
            ++enters;
        return QWindow::event(e);
    }
};

// Display A's dock, its pointer rule reading a tracker on XWayland, the
// pointer last reported at `reported` before start.
struct TrackedDock : DockFixture {
    MemoryPointerSource raw;
    std::unique_ptr<DockPointerTracker> tracker;

    explicit TrackedDock(QPointF reported)
    {
        UtilityDockState* s = state.get();
        s->setFrameProvider("A", [s] { return s->isExpanded("A") ? openFrame : QRectF(756 - 110, 0, 220, 48); });
        raw.setPosition(reported);
        raw.setFollowsOutside(false);
        tracker = std::make_unique<DockPointerTracker>(raw, clock);
    }
    // The pointer rule's passes, every 50 ms for the given time.
    void passes(int ms)
    {
        for (int t = 0; t < ms; t += 50) {
            state->updatePointer(tracker->position());
            clock.advance(50);
        }
    }
};

void sendEnter(QWindow* window)
{
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(window, &enter);
}

void sendLeave(QWindow* window)
{
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(window, &leave);
}

void sendMove(QWindow* window, QPointF at = QPointF(6, 6))
{
    QMouseEvent move(QEvent::MouseMove, at, window->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
}

// A file dragged from another program over the window, at a point of it.
void sendDrag(QWindow* window, QEvent::Type type, QPoint at, const QMimeData& data)
{
    QDragMoveEvent drag(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier, type);
    QCoreApplication::sendEvent(window, &drag);
}

// What the raw source heard from the panels.
struct ListeningSource : MemoryPointerSource {
    QList<QPointF> moves;
    int leaves = 0;
    void movedInside(QPointF global) override { moves << global; }
    void leftOwnWindows() override { ++leaves; }
};
} // namespace

class DockPointerTrackerTest : public QObject {
    Q_OBJECT
private slots:
    void trustsTheReportedPositionOutsideWayland();
    void leavingOurWindowsMeansNowhere_data();
    void leavingOurWindowsMeansNowhere();
    void openDockClosesAfterTheLeave();
    void windowEventsAreFollowed();
    void leaveWaitsForAnotherPanel_data();
    void leaveWaitsForAnotherPanel();
    void onlyMovementAfterStartCounts_data();
    void onlyMovementAfterStartCounts();
    void panelMappedUnderTheLeftPointerOpensNothing();
    void panelEventsAskForPasses();
    void panelTakenAwayUnderARestingPointer_data();
    void panelTakenAwayUnderARestingPointer();
    void dragOverThePanelsIsThePointer_data();
    void dragOverThePanelsIsThePointer();
    void sourceHearsMotionAndLeave();
};

void DockPointerTrackerTest::trustsTheReportedPositionOutsideWayland()
{
    MemoryPointerSource raw;
    ManualClock clock;
    DockPointerTracker tracker(raw, clock);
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
    ManualClock clock;
    raw.setPosition(beforeStart);
    raw.setFollowsOutside(false);
    DockPointerTracker tracker(raw, clock);
    raw.setPosition(insideDock);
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
    clock.advance(DockPointerTracker::leaveGraceMs);
    QCOMPARE(tracker.position() == DockPointerTracker::nowhere(), nowhere);
}

void DockPointerTrackerTest::openDockClosesAfterTheLeave()
{
    DockFixture dock;
    MemoryPointerSource raw;
    raw.setFollowsOutside(false);
    DockPointerTracker tracker(raw, dock.clock);
    QObject panel;
    UtilityDockState* s = dock.state.get();
    s->setFrameProvider("A", [] { return openFrame; });
    s->expand("A");

    // The pointer was last seen inside the dock and the report stays there.
    raw.setPosition(insideDock);
    tracker.pointerEntered(&panel);
    tracker.pointerLeft(&panel);
    // The grace for another panel to report it, then the rule's own delay.
    for (int t = 0; t < DockPointerTracker::leaveGraceMs + 900; t += 50) {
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
    ManualClock clock;
    raw.setPosition(beforeStart);
    raw.setFollowsOutside(false);
    DockPointerTracker tracker(raw, clock);
    raw.setPosition(insideDock);
    auto window = std::make_unique<QWindow>();
    tracker.watch(window.get());

    sendEnter(window.get());
    QVERIFY(tracker.overOwnWindow());
    sendLeave(window.get());
    clock.advance(DockPointerTracker::leaveGraceMs);
    QCOMPARE(tracker.position(), DockPointerTracker::nowhere());

    // A window closed under the pointer counts as left.
    sendEnter(window.get());
    window.reset();
    clock.advance(DockPointerTracker::leaveGraceMs);
    QVERIFY(!tracker.overOwnWindow());
    QCOMPARE(tracker.position(), DockPointerTracker::nowhere());

    // Motion over a window that missed its enter (shown under the pointer) counts as entering it.
    auto shown = std::make_unique<QWindow>();
    tracker.watch(shown.get());
    sendMove(shown.get());
    QVERIFY(tracker.overOwnWindow());
    QCOMPARE(tracker.position(), insideDock);
}

void DockPointerTrackerTest::leaveWaitsForAnotherPanel_data()
{
    QTest::addColumn<int>("backAfterMs"); // another panel reports the pointer this long after the leave; -1: never
    QTest::addColumn<bool>("nowhere");
    QTest::newRow("into the notch's panel at once") << 0 << false;
    QTest::newRow("within the grace") << DockPointerTracker::leaveGraceMs - 20 << false;
    QTest::newRow("never") << -1 << true;
}

void DockPointerTrackerTest::leaveWaitsForAnotherPanel()
{
    QFETCH(int, backAfterMs);
    QFETCH(bool, nowhere);
    MemoryPointerSource raw;
    ManualClock clock;
    raw.setPosition(beforeStart);
    raw.setFollowsOutside(false);
    DockPointerTracker tracker(raw, clock);
    raw.setPosition(insideDock);
    QObject dock;
    QObject activation;
    QSignalSpy changed(&tracker, &DockPointerTracker::overOwnWindowChanged);
    tracker.pointerEntered(&dock);
    tracker.pointerLeft(&dock);
    // Until the grace has passed the pointer still counts as over the panels.
    QVERIFY(tracker.overOwnWindow());
    QCOMPARE(tracker.position(), insideDock);
    if (backAfterMs >= 0) {
        clock.advance(backAfterMs);
        tracker.pointerEntered(&activation);
    }
    clock.advance(DockPointerTracker::leaveGraceMs * 3);
    QCOMPARE(tracker.overOwnWindow(), !nowhere);
    QCOMPARE(tracker.position() == DockPointerTracker::nowhere(), nowhere);
    QCOMPARE(changed.count(), nowhere ? 2 : 1);
}

void DockPointerTrackerTest::onlyMovementAfterStartCounts_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("opens");
    // The pointer was reported over the notch before start. e: the notch's
    // panel hears it enter, m: it moves over the panel, a: the report moves
    // away, b: back onto the notch.
    QTest::newRow("nothing happens") << "" << false;
    QTest::newRow("a panel mapped there hears it enter") << "e" << false;
    QTest::newRow("moves over the panel") << "em" << true;
    QTest::newRow("seen away, then back") << "ab" << true;
    QTest::newRow("seen away, then entering the panel") << "abe" << true;
}

void DockPointerTrackerTest::onlyMovementAfterStartCounts()
{
    QFETCH(QString, steps);
    QFETCH(bool, opens);
    TrackedDock dock(overNotch);
    PanelWindow panel;
    dock.tracker->watch(&panel);
    // The notch's own view opens the dock on the enter it hears.
    int viewEnters = 0;
    for (const QChar step : steps) {
        const int before = panel.enters;
        switch (step.unicode()) {
        case 'e': sendEnter(&panel); break;
        case 'm': sendMove(&panel); break;
        case 'a': dock.raw.setPosition(beforeStart); (void)dock.tracker->position(); break;
        case 'b': dock.raw.setPosition(overNotch + QPointF(4, 2)); break;
        }
        viewEnters += panel.enters - before;
    }
    if (viewEnters > 0)
        dock.state->scheduleExpand("A", 0.08);
    dock.passes(1000);
    QCOMPARE(dock.state->isExpanded("A"), opens);
}

void DockPointerTrackerTest::panelMappedUnderTheLeftPointerOpensNothing()
{
    // Gone in one jump: XWayland keeps the last position inside, and the
    // notch's panel, shown again as the dock closes, hears the pointer enter there.
    TrackedDock dock(beforeStart);
    PanelWindow dockPanel;
    PanelWindow notchPanel;
    dock.tracker->watch(&dockPanel);
    dock.tracker->watch(&notchPanel);
    dock.raw.setPosition(overNotch);
    sendEnter(&dockPanel);
    QCOMPARE(dockPanel.enters, 1);
    dock.state->expand("A");
    sendLeave(&dockPanel);
    dock.passes(1000);
    QVERIFY(!dock.state->isExpanded("A"));

    sendEnter(&notchPanel);
    QCOMPARE(notchPanel.enters, 0);
    dock.passes(1000);
    QVERIFY(!dock.state->isExpanded("A"));

    // The pointer coming back moves over the panel: that opens it.
    dock.raw.setPosition(overNotch + QPointF(6, 3));
    sendMove(&notchPanel);
    dock.passes(500);
    QVERIFY(dock.state->isExpanded("A"));
}

void DockPointerTrackerTest::panelEventsAskForPasses()
{
    MemoryPointerSource raw;
    ManualClock clock;
    raw.setFollowsOutside(false);
    DockPointerTracker tracker(raw, clock);
    PanelWindow panel;
    tracker.watch(&panel);
    QSignalSpy moved(&tracker, &DockPointerTracker::moved);
    sendEnter(&panel);
    sendMove(&panel);
    sendMove(&panel);
    QCOMPARE(moved.count(), 3);
    sendLeave(&panel);
    QCOMPARE(moved.count(), 4);
    // The leave counts once the grace has passed: one more pass then.
    clock.advance(DockPointerTracker::leaveGraceMs);
    QCOMPARE(moved.count(), 5);
    QVERIFY(!tracker.overOwnWindow());
}

void DockPointerTrackerTest::panelTakenAwayUnderARestingPointer_data()
{
    QTest::addColumn<QRect>("dockPanelFrame");
    QTest::addColumn<QRegion>("dockPanelMask");
    QTest::addColumn<int>("echoLateMs");
    QTest::addColumn<bool>("staysOpen");
    const QRect frame = openFrame.toRect();
    QTest::newRow("the dock's panel beneath") << frame << QRegion() << 0 << true;
    // The application was busy building the dock when XWayland sent it.
    QTest::newRow("the dock's panel beneath, its echo heard late") << frame << QRegion() << 1500 << true;
    QTest::newRow("the dock's panel cut away there") << frame << QRegion(0, 100, 440, 300) << 0 << false;
    QTest::newRow("the dock's panel elsewhere") << frame.translated(600, 0) << QRegion() << 0 << false;
}

void DockPointerTrackerTest::panelTakenAwayUnderARestingPointer()
{
    // The notch's panel is taken away as the dock opens over it; XWayland
    // tells the dock's panel nothing until the pointer moves again.
    QFETCH(QRect, dockPanelFrame);
    QFETCH(QRegion, dockPanelMask);
    QFETCH(int, echoLateMs);
    QFETCH(bool, staysOpen);
    TrackedDock dock(beforeStart);
    PanelWindow notchPanel;
    PanelWindow dockPanel;
    notchPanel.setGeometry(QRect(646, 0, 220, 48));
    dockPanel.setGeometry(dockPanelFrame);
    dockPanel.setMask(dockPanelMask);
    dock.tracker->watch(&notchPanel);
    dock.tracker->watch(&dockPanel);
    notchPanel.show();

    dock.raw.setPosition(overNotch);
    sendEnter(&notchPanel);
    sendMove(&notchPanel);
    dock.state->expand("A");
    dockPanel.show();
    notchPanel.hide();
    dock.clock.advance(echoLateMs);
    // XWayland follows with a leave of the panel beneath, the pointer unmoved.
    sendLeave(&dockPanel);
    dock.passes(DockPointerTracker::leaveGraceMs + 2000);
    QCOMPARE(dock.state->isExpanded("A"), staysOpen);
    if (!staysOpen)
        return;

    // Gone from the dock's panel in one jump, it closes.
    sendLeave(&dockPanel);
    dock.passes(DockPointerTracker::leaveGraceMs + 1000);
    QVERIFY(!dock.state->isExpanded("A"));
}

void DockPointerTrackerTest::dragOverThePanelsIsThePointer_data()
{
    QTest::addColumn<bool>("dropped");
    // The server still moves the drag over the hidden notch panel before it tells it left.
    QTest::addColumn<bool>("echo");
    QTest::newRow("dragged away") << false << false;
    QTest::newRow("dropped") << true << false;
    QTest::newRow("dropped, the hidden notch hearing it move") << true << true;
}

// A drag moves no pointer the reported position follows: the drag alone
// says where it is, opens the dock from the notch and keeps it open over it.
void DockPointerTrackerTest::dragOverThePanelsIsThePointer()
{
    QFETCH(bool, dropped);
    QFETCH(bool, echo);
    TrackedDock dock(beforeStart);
    PanelWindow notchPanel;
    PanelWindow dockPanel;
    notchPanel.setGeometry(QRect(646, 0, 220, 48));
    dockPanel.setGeometry(openFrame.toRect());
    dock.tracker->watch(&notchPanel);
    dock.tracker->watch(&dockPanel);
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/report.pdf"))});

    notchPanel.show();
    sendDrag(&notchPanel, QEvent::DragEnter, QPoint(110, 10), file);
    QCOMPARE(dock.tracker->position(), overNotch);
    dock.passes(400);
    QVERIFY(dock.state->isExpanded("A"));

    // The open dock's panel takes the notch's place under the resting drag,
    // and the notch's panel hears the drag leave only afterwards.
    dockPanel.show();
    notchPanel.hide();
    if (echo)
        sendDrag(&notchPanel, QEvent::DragMove, QPoint(110, 11), file);
    sendDrag(&notchPanel, QEvent::DragLeave, QPoint(), file);
    dock.passes(3000);
    QVERIFY(dock.state->isExpanded("A"));
    QCOMPARE(dock.tracker->position(), overNotch);

    // Down onto the open dock, resting there well past every delay.
    sendDrag(&dockPanel, QEvent::DragEnter, QPoint(220, 300), file);
    sendDrag(&dockPanel, QEvent::DragMove, QPoint(220, 301), file);
    QCOMPARE(dock.tracker->position(), QPointF(756, 301));
    dock.passes(3000);
    QVERIFY(dock.state->isExpanded("A"));

    if (dropped) {
        QDropEvent drop(QPointF(220, 301), Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&dockPanel, &drop);
    } else {
        sendDrag(&dockPanel, QEvent::DragLeave, QPoint(), file);
    }
    // The reported position never moved: once the drag is gone, so is the pointer.
    dock.passes(DockPointerTracker::leaveGraceMs + 1000);
    QCOMPARE(dock.tracker->position(), DockPointerTracker::nowhere());
    QVERIFY(!dock.state->isExpanded("A"));
}

void DockPointerTrackerTest::sourceHearsMotionAndLeave()
{
    ListeningSource raw;
    ManualClock clock;
    raw.setFollowsOutside(false);
    DockPointerTracker tracker(raw, clock);
    PanelWindow notchPanel;
    PanelWindow dockPanel;
    notchPanel.setGeometry(QRect(646, 0, 220, 48));
    dockPanel.setGeometry(openFrame.toRect());
    tracker.watch(&notchPanel);
    tracker.watch(&dockPanel);

    sendEnter(&notchPanel);
    sendMove(&notchPanel, QPointF(110, 10));
    QCOMPARE(raw.moves, QList<QPointF>{overNotch});
    QCOMPARE(raw.leaves, 0);
    // The server leaves one panel before it enters the next: the source hears both.
    sendLeave(&notchPanel);
    QCOMPARE(raw.leaves, 1);
    sendEnter(&dockPanel);
    sendMove(&dockPanel, QPointF(220, 300));
    QCOMPARE(raw.moves.constLast(), insideDock);
    sendLeave(&dockPanel);
    QCOMPARE(raw.leaves, 2);
    // A drag is not the pointer the source follows.
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/report.pdf"))});
    sendDrag(&dockPanel, QEvent::DragEnter, QPoint(220, 300), file);
    QCOMPARE(raw.moves.size(), 2);
}

QTEST_MAIN(DockPointerTrackerTest)
#include "DockPointerTrackerTest.moc"
