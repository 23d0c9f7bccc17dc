// Opening and closing each display's dock from the pointer, the activation
// target and the view, timed on the hand-driven clock.

#include "DockFixtures.h"
#include "UtilityDockServices.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// The activation frame of a 185 × 32 notch centred at x 756 on a screen top at 0.
const QRectF closedFrame(756 - 92.5 - 18, 0, 185 + 36, 32 + 16);
const QRectF openFrame(756 - 210 - 10, 0, 420 + 20, 400);

struct Hover : DockFixture {
    QList<bool> handled; // every call of the resize handler of "A"

    Hover()
    {
        register_("A", closedFrame, openFrame, &handled);
    }
    void register_(const QString& id, QRectF closed, QRectF open, QList<bool>* calls)
    {
        UtilityDockState* s = state.get();
        s->setFrameProvider(id, [s, id, closed, open] { return s->isExpanded(id) ? open : closed; });
        s->setResizeHandler(id, [calls](bool takes) { calls->append(takes); });
    }
    // Moves the pointer and runs the 50 ms pass for the given time.
    void hold(QPointF p, int ms)
    {
        for (int t = 0; t < ms; t += 50) {
            state->updatePointer(p);
            clock.advance(50);
        }
    }
};

const QPointF overNotch(756, 10);
const QPointF insideOpenDock(756, 300);
const QPointF farAway(100, 700);
} // namespace

class UtilityDockHoverTest : public QObject {
    Q_OBJECT
private slots:
    void pointerTiming_data();
    void pointerTiming();
    void hoverEdgesAreHalfOpen_data();
    void hoverEdgesAreHalfOpen();
    void firstRequestDecidesTheDelay();
    void openDockLetsClicksThroughOnceThePointerLeaves();
    void displaysAreIndependent();
    void immediateOperationsCallHandlersOnlyOnChange();
    void scheduleRules();
    void unregisterForgetsEverythingSilently();
    void cancelledTaskNeverActsLater();
    void hoverFrameFollowsTheOpenDock();
};

void UtilityDockHoverTest::pointerTiming_data()
{
    QTest::addColumn<int>("insideMs");   // pointer over the notch this long
    QTest::addColumn<int>("outsideMs");  // then away this long
    QTest::addColumn<bool>("openAfterInside");
    QTest::addColumn<bool>("openAtEnd");
    QTest::newRow("leaves within 0.3 s: never opens") << 250 << 1000 << false << false;
    QTest::newRow("rests 0.3 s: opens") << 400 << 0 << true << true;
    QTest::newRow("away under 0.8 s: stays open") << 500 << 700 << true << true;
    QTest::newRow("away 0.8 s: closes") << 500 << 900 << true << false;
}

void UtilityDockHoverTest::pointerTiming()
{
    QFETCH(int, insideMs);
    QFETCH(int, outsideMs);
    QFETCH(bool, openAfterInside);
    QFETCH(bool, openAtEnd);
    Hover h;
    h.hold(overNotch, insideMs);
    QCOMPARE(h->isExpanded("A"), openAfterInside);
    h.hold(farAway, outsideMs);
    QCOMPARE(h->isExpanded("A"), openAtEnd);
    QVERIFY(!h->expandPending("A") || !openAtEnd);
}

void UtilityDockHoverTest::hoverEdgesAreHalfOpen_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("inside");
    QTest::newRow("2 pt left of the left edge") << QPointF(closedFrame.left() - 2, 10) << true;
    QTest::newRow("2 pt right of the right edge") << QPointF(closedFrame.right() + 2, 10) << false;
    QTest::newRow("just inside the right margin") << QPointF(closedFrame.right() + 1.99, 10) << true;
    QTest::newRow("2 pt above the top edge") << QPointF(756, closedFrame.top() - 2) << true;
    QTest::newRow("2 pt below the bottom edge") << QPointF(756, closedFrame.bottom() + 2) << false;
    QTest::newRow("3 pt left") << QPointF(closedFrame.left() - 3, 10) << false;
}

void UtilityDockHoverTest::hoverEdgesAreHalfOpen()
{
    QFETCH(QPointF, point);
    QFETCH(bool, inside);
    QCOMPARE(UtilityDockState::hoverContains(closedFrame, point), inside);
    Hover h;
    h->updatePointer(point);
    QCOMPARE(h->expandPending("A"), inside);
}

void UtilityDockHoverTest::firstRequestDecidesTheDelay()
{
    // The target's hover arrives first: the pointer rule adds nothing.
    Hover target;
    target->scheduleExpand("A", 0.08);
    target->updatePointer(overNotch);
    target.clock.advance(80);
    QVERIFY(target->isExpanded("A"));

    // A tick came first: the target's shorter delay does not replace it.
    Hover tick;
    tick->updatePointer(overNotch);
    tick->scheduleExpand("A", 0.08);
    tick.clock.advance(100);
    QVERIFY(!tick->isExpanded("A"));
    tick.clock.advance(200);
    QVERIFY(tick->isExpanded("A"));
}

void UtilityDockHoverTest::openDockLetsClicksThroughOnceThePointerLeaves()
{
    Hover h;
    h->expand("A");
    QCOMPARE(h.handled, QList<bool>{true});
    h.handled.clear();
    h->updatePointer(farAway);
    // At once, long before the dock closes.
    QCOMPARE(h.handled, QList<bool>{false});
    QVERIFY(h->collapsePending("A"));
    h.clock.advance(400);
    h->updatePointer(insideOpenDock);
    QCOMPARE(h.handled.last(), true);
    QVERIFY(!h->collapsePending("A"));
    h.clock.advance(2000);
    QVERIFY(h->isExpanded("A"));
}

void UtilityDockHoverTest::displaysAreIndependent()
{
    Hover h;
    QList<bool> other;
    const QRectF right = closedFrame.translated(1512, 0);
    h.register_("B", right, openFrame.translated(1512, 0), &other);
    h->expand("B");
    h.hold(overNotch, 400);
    QVERIFY(h->isExpanded("A"));
    // B was left by the pointer and closes on its own clock, A stays.
    h.hold(overNotch, 900);
    QVERIFY(!h->isExpanded("B"));
    QVERIFY(h->isExpanded("A"));
    QCOMPARE(other.last(), false);
}

void UtilityDockHoverTest::immediateOperationsCallHandlersOnlyOnChange()
{
    Hover h;
    QSignalSpy changed(h.state.get(), &UtilityDockState::expandedDisplaysChanged);
    h->collapse("A");
    QVERIFY(h.handled.isEmpty());
    h->expand("A");
    h->expand("A");
    QCOMPARE(h.handled, QList<bool>{true});
    h->collapseAll();
    QCOMPARE(h.handled, (QList<bool>{true, false}));
    h->collapseAll();
    QCOMPARE(h.handled.size(), 2);
    QCOMPARE(changed.count(), 2);
}

void UtilityDockHoverTest::scheduleRules()
{
    Hover h;
    h->scheduleCollapse("A", 0.55);
    QVERIFY(!h->collapsePending("A"));
    h->expand("A");
    h->scheduleCollapse("A", 0.55);
    QVERIFY(h->collapsePending("A"));
    // An expand request on an open dock only cancels the pending close.
    h->scheduleExpand("A", 0.08);
    QVERIFY(!h->collapsePending("A"));
    QVERIFY(!h->expandPending("A"));
    h->scheduleCollapse("A", 0.55);
    h.clock.advance(549);
    QVERIFY(h->isExpanded("A"));
    h.clock.advance(1);
    QVERIFY(!h->isExpanded("A"));
    QCOMPARE(h.handled.last(), false);
}

void UtilityDockHoverTest::unregisterForgetsEverythingSilently()
{
    Hover h;
    h->expand("A");
    h->scheduleCollapse("A", 0.55);
    h.handled.clear();
    h->unregisterPanels();
    QVERIFY(h->expandedDisplays().isEmpty());
    QVERIFY(!h->collapsePending("A"));
    QVERIFY(!h->hasFrameProvider("A"));
    // A display without a provider is ignored by the pointer rule.
    h.hold(overNotch, 1000);
    QVERIFY(!h->isExpanded("A"));
    QVERIFY(h.handled.isEmpty());
}

void UtilityDockHoverTest::cancelledTaskNeverActsLater()
{
    Hover h;
    h->updatePointer(overNotch);
    h->updatePointer(farAway);    // cancels the 0.3 s expand
    h->scheduleExpand("A", 0.5);  // a newer request of its own
    h.clock.advance(300);
    QVERIFY(!h->isExpanded("A"));
    h.clock.advance(200);
    QVERIFY(h->isExpanded("A"));
    // Clicking an open dock closes it at once; a pointer still over the
    // notch opens it again 0.3 s later.
    h->collapse("A");
    QVERIFY(!h->isExpanded("A"));
    h.hold(overNotch, 350);
    QVERIFY(h->isExpanded("A"));
}

void UtilityDockHoverTest::hoverFrameFollowsTheOpenDock()
{
    DockFixture f({}, DockWidth::Standard);
    DurevFrame notch;
    notch.width = 185;
    notch.height = 32;
    notch.centre = 756;
    notch.top = 0;
    DisplayInfo display;
    display.screen.frame = QRectF(0, 0, 1512, 982);
    const DockPanelsPlan panels = OverlayRules::dockPanels(display, notch, false);
    QCOMPARE(UtilityDockServices::hoverFrame(f.state.get(), "A", notch, panels), panels.activationFrame);
    f->expand("A");
    const QRectF open = UtilityDockServices::hoverFrame(f.state.get(), "A", notch, panels);
    // Under the reference notch a dock is 420, 545 or 670 wide, with 10 of slop each side.
    const int columns = UtilityDock::columns(f->dockWidth());
    const double width = 420 + 125 * (columns - 2);
    QCOMPARE(open.width(), width + 20);
    QCOMPARE(open.left(), 756 - width / 2 - 10);
    QCOMPARE(open.height(),
             UtilityDockLayout::expandedHeight(32, f->selectedPage(), columns, panels.maxHeight) + 12);
    // Once the state is gone the closed frame answers.
    QCOMPARE(UtilityDockServices::hoverFrame(nullptr, "A", notch, panels), panels.activationFrame);
}

QTEST_MAIN(UtilityDockHoverTest)
#include "UtilityDockHoverTest.moc"
