// Another program's drag carried to the panels beneath the relay: the relay
// is up only while such a drag may run, lies over the panels that take drops,
// hands the drag on as the panels would have heard it, and comes down however
// the drag ends, leaving no panel believing the drag is still over it.

#include "Clock.h"
#include "DragRelay.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <QWindow>

#include <memory>
#include <optional>

namespace {
// A panel that records what a drag does over it and takes drops inside
// shelf (local), saying so only as the drag comes in there, as a Qt Quick
// drop area inside a window does: later moves are taken as long as the
// window's last answer was.
class Panel : public QWindow {
public:
    Panel(QRect geometry, QRect shelf) : m_shelf(shelf)
    {
        setFlags(Qt::Window | Qt::FramelessWindowHint);
        setGeometry(geometry);
    }

    struct Heard {
        QEvent::Type type;
        QPoint at;
    };
    QList<Heard> heard;
    QList<QUrl> dropped;
    QEvent::Type last() const { return heard.isEmpty() ? QEvent::None : heard.last().type; }

protected:
    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            heard << Heard{event->type(), e->position().toPoint()};
            const bool inside = m_shelf.contains(e->position().toPoint());
            if (event->type() == QEvent::Drop) {
                if (m_inside && inside) {
                    dropped = e->mimeData()->urls();
                    e->acceptProposedAction();
                }
            } else if (inside && !m_inside) {
                e->acceptProposedAction();
            } else if (!inside) {
                e->ignore();
            }
            m_inside = inside && event->type() != QEvent::Drop;
            return true;
        }
        case QEvent::DragLeave:
            m_inside = false;
            heard << Heard{event->type(), {}};
            return true;
        default:
            return QWindow::event(event);
        }
    }

private:
    QRect m_shelf;
    bool m_inside = false;
};

// One display's notch and the dock beneath it, which takes drops; the notch's
// panel gives way while the dock is open.
struct Relayed {
    ManualClock clock;
    MemoryDragRelay relay{clock};
    Panel notch{QRect(645, 0, 222, 48), QRect()};
    // The shelf lies below the dock's header.
    Panel dock{QRect(383, 0, 746, 600), QRect(0, 100, 746, 300)};
    QMimeData file;

    Relayed()
    {
        file.setUrls({QUrl(QStringLiteral("file:///tmp/report.txt"))});
        relay.setPanelAt([this](QPoint at) -> QWindow* {
            for (Panel* p : {&notch, &dock}) {
                if (p->isVisible() && p->geometry().contains(at))
                    return p;
            }
            return nullptr;
        });
        notch.show();
        relay.cover({notch.geometry()});
    }

    void openDock()
    {
        dock.show();
        notch.hide();
        relay.cover({dock.geometry()});
    }

    // What the desktop tells the relay's window at a global point; whether
    // the relay took the drag there, and with what.
    std::optional<Qt::DropAction> drag(QEvent::Type type, QPoint global)
    {
        QWindow* over = nullptr;
        for (QWindow* w : relay.shown()) {
            if (w->geometry().contains(global))
                over = w;
        }
        if (!over)
            return std::nullopt;
        const QPoint local = global - over->geometry().topLeft();
        std::unique_ptr<QEvent> e;
        if (type == QEvent::DragEnter)
            e = std::make_unique<QDragEnterEvent>(local, Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
        else if (type == QEvent::DragMove)
            e = std::make_unique<QDragMoveEvent>(local, Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
        else if (type == QEvent::Drop)
            e = std::make_unique<QDropEvent>(local, Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
        else
            e = std::make_unique<QDragLeaveEvent>();
        QCoreApplication::sendEvent(over, e.get());
        if (type == QEvent::DragLeave)
            return Qt::IgnoreAction;
        auto* d = static_cast<QDropEvent*>(e.get());
        return d->isAccepted() ? d->dropAction() : Qt::IgnoreAction;
    }
};

// What the relay's windows cover together; empty where two of them overlap.
QRegion covered(const DragRelay& relay)
{
    QRegion out;
    for (const QWindow* w : relay.shown()) {
        if (out.intersects(w->geometry()))
            return {};
        out += w->geometry();
    }
    return out;
}

int relayWindows()
{
    int n = 0;
    for (QWindow* w : QGuiApplication::allWindows())
        n += w->title() == QStringLiteral("Zorvane drop relay");
    return n;
}
} // namespace

class DragRelayTest : public QObject {
    Q_OBJECT
private slots:
    void upOnlyWhileAnotherProgramsDragMayRun_data();
    void upOnlyWhileAnotherProgramsDragMayRun();
    void aDragThatGoesOnKeepsItUp();
    void followsThePanels();
    void handsTheDragToThePanelBeneath();
    void manyDragsMakeNoMoreWindows();
    void hostileDrags();
};

void DragRelayTest::upOnlyWhileAnotherProgramsDragMayRun_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("its owner gives the drag up") << QStringLiteral("given up");
    QTest::newRow("dropped on the notch") << QStringLiteral("drop");
    // A drag that never ends over us says nothing of its end at all.
    QTest::newRow("nothing heard of it for a while") << QStringLiteral("quiet");
    QTest::newRow("gone elsewhere") << QStringLiteral("leave");
}

// However the drag ends, the relay comes down and the panel it was over has
// heard the drag go: a panel left believing the drag is over it would keep
// the dock open.
void DragRelayTest::upOnlyWhileAnotherProgramsDragMayRun()
{
    QFETCH(QString, end);
    Relayed r;
    QVERIFY(r.relay.shown().isEmpty());
    r.relay.startDrag();
    QCOMPARE(r.relay.shown().size(), 1);
    QCOMPARE(r.relay.shown().front()->geometry(), r.notch.geometry());
    QVERIFY(r.drag(QEvent::DragEnter, QPoint(756, 12)));
    QCOMPARE(r.notch.last(), QEvent::DragEnter);
    QCOMPARE(r.notch.heard.last().at, QPoint(111, 12));

    if (end == QStringLiteral("given up")) {
        r.relay.giveUpDrag();
    } else if (end == QStringLiteral("drop")) {
        r.drag(QEvent::Drop, QPoint(756, 12));
    } else {
        if (end == QStringLiteral("leave")) {
            r.drag(QEvent::DragLeave, QPoint(756, 12));
            r.clock.advance(DragRelay::goneMs - 1);
            QCOMPARE(r.relay.shown().size(), 1);
            QCOMPARE(r.notch.last(), QEvent::DragEnter);
            r.clock.advance(1);
        } else {
            r.clock.advance(DragRelay::quietMs - 1);
            QCOMPARE(r.relay.shown().size(), 1);
            r.clock.advance(1);
        }
    }
    QVERIFY(r.relay.shown().isEmpty());
    QVERIFY(!r.relay.dragging());
    QVERIFY(r.notch.last() == QEvent::DragLeave || r.notch.last() == QEvent::Drop);
    QCOMPARE(r.clock.activeTimerCount(), 0);
}

void DragRelayTest::aDragThatGoesOnKeepsItUp()
{
    Relayed r;
    r.relay.startDrag();
    r.drag(QEvent::DragEnter, QPoint(756, 12));
    for (int i = 0; i < 5; ++i) {
        r.clock.advance(DragRelay::quietMs - 1);
        QVERIFY(r.drag(QEvent::DragMove, QPoint(756 + i % 2, 12)));
    }
    // Another drag started: the relay stays up for it.
    r.clock.advance(DragRelay::quietMs - 1);
    r.relay.startDrag();
    r.clock.advance(DragRelay::quietMs - 1);
    QCOMPARE(r.relay.shown().size(), 1);
    QCOMPARE(r.notch.last(), QEvent::DragMove);
}

// The relay lies over the shown panels that take drops and nowhere else: a
// relay over the closed dock's place would take drags meant for the windows
// there. The window under the drag keeps its corner while the dock opens
// around it: moved, it would lose the drag until it drew anew.
void DragRelayTest::followsThePanels()
{
    Relayed r;
    r.relay.startDrag();
    QWindow* overNotch = r.relay.shown().front();
    r.openDock();
    QCOMPARE(covered(r.relay), QRegion(r.dock.geometry()));
    QVERIFY(r.relay.shown().contains(overNotch));
    QCOMPARE(overNotch->geometry(), QRect(r.notch.geometry().topLeft(), r.dock.geometry().bottomRight()));
    // A second display's notch.
    const QRect second(2157, 0, 222, 48);
    r.relay.cover({r.dock.geometry(), second});
    QCOMPARE(covered(r.relay), QRegion(r.dock.geometry()) + second);
    r.relay.cover({r.notch.geometry()});
    QCOMPARE(r.relay.shown(), QList<QWindow*>{overNotch});
    QCOMPARE(overNotch->geometry(), r.notch.geometry());
    r.relay.cover({});
    QVERIFY(r.relay.shown().isEmpty());
    // The drag still runs: the panels back, the relay is back over them.
    r.relay.cover({r.notch.geometry()});
    QCOMPARE(covered(r.relay), QRegion(r.notch.geometry()));
}

// Over the notch, then down into the dock that opened and on to its shelf:
// the dock hears the drag as if it came from the desktop, and the drop with
// the file. The shelf takes the drag as it comes in: a relay that forgot it
// refused the moves after, and the drag's source then dropped nothing.
void DragRelayTest::handsTheDragToThePanelBeneath()
{
    Relayed r;
    r.relay.startDrag();
    // The notch takes no drop: the relay takes none there either.
    QCOMPARE(r.drag(QEvent::DragEnter, QPoint(756, 12)), Qt::IgnoreAction);
    QCOMPARE(r.drag(QEvent::DragMove, QPoint(756, 12)), Qt::IgnoreAction);
    r.openDock();
    QCOMPARE(r.drag(QEvent::DragMove, QPoint(756, 30)), Qt::IgnoreAction);
    QCOMPARE(r.notch.last(), QEvent::DragLeave);
    QCOMPARE(r.dock.heard.size(), 2);
    QCOMPARE(r.dock.heard.front().type, QEvent::DragEnter);
    QCOMPARE(r.dock.heard.front().at, QPoint(373, 30));
    QCOMPARE(r.dock.last(), QEvent::DragMove);
    // Down where the relay has yet to draw: the desktop tells it the drag
    // left, and once it has drawn there, that the drag came. The dock hears
    // only the move: a leave would close it.
    const int heard = r.dock.heard.size();
    r.drag(QEvent::DragLeave, QPoint(756, 30));
    r.clock.advance(DragRelay::goneMs - 1);
    r.drag(QEvent::DragEnter, QPoint(756, 300));
    QCOMPARE(r.drag(QEvent::DragMove, QPoint(756, 300)), Qt::CopyAction);
    QCOMPARE(r.dock.heard.size(), heard + 1);
    QCOMPARE(r.dock.last(), QEvent::DragMove);
    r.clock.advance(DragRelay::goneMs);
    QVERIFY(!r.relay.shown().isEmpty());
    for (int i = 0; i < 3; ++i)
        QCOMPARE(r.drag(QEvent::DragMove, QPoint(757 + i, 310)), Qt::CopyAction);
    QCOMPARE(r.dock.heard.last().at, QPoint(376, 310));
    QCOMPARE(r.drag(QEvent::Drop, QPoint(759, 310)), Qt::CopyAction);
    QCOMPARE(r.dock.last(), QEvent::Drop);
    QCOMPARE(r.dock.dropped, QList<QUrl>{QUrl(QStringLiteral("file:///tmp/report.txt"))});
    QVERIFY(r.relay.shown().isEmpty());
}

// Drags started and given up many times a second reuse the windows they had.
void DragRelayTest::manyDragsMakeNoMoreWindows()
{
    Relayed r;
    const int before = relayWindows();
    const QRect second(2157, 0, 222, 48);
    r.relay.cover({r.notch.geometry(), second});
    for (int i = 0; i < 500; ++i) {
        r.relay.startDrag();
        r.relay.startDrag();
        r.relay.giveUpDrag();
    }
    r.relay.startDrag();
    QCOMPARE(r.relay.shown().size(), 2);
    QCOMPARE(relayWindows() - before, 2);
    r.relay.giveUpDrag();
    QVERIFY(r.relay.shown().isEmpty());
    QCOMPARE(r.clock.activeTimerCount(), 0);
}

void DragRelayTest::hostileDrags()
{
    Relayed r;
    r.relay.startDrag();
    r.openDock();
    // A point of the relay with no panel beneath: nothing is taken there.
    r.relay.cover({r.dock.geometry().adjusted(0, 0, 0, 100)});
    QCOMPARE(covered(r.relay), QRegion(r.dock.geometry().adjusted(0, 0, 0, 100)));
    QCOMPARE(r.drag(QEvent::DragEnter, QPoint(756, 650)), Qt::IgnoreAction);
    QVERIFY(r.dock.heard.isEmpty());
    QCOMPARE(r.drag(QEvent::DragMove, QPoint(756, 300)), Qt::CopyAction);
    QCOMPARE(r.dock.heard.front().type, QEvent::DragEnter);
    // The panel under the drag goes away: the drag goes on over what remains.
    QWindow* relayWindow = r.relay.shown().front();
    r.dock.hide();
    QCOMPARE(r.drag(QEvent::DragMove, QPoint(756, 301)), Qt::IgnoreAction);
    // Down, a window the desktop still writes to passes nothing on.
    r.relay.giveUpDrag();
    r.notch.heard.clear();
    r.notch.show();
    QDragEnterEvent late(QPoint(111, 12), Qt::CopyAction, &r.file, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(relayWindow, &late);
    QVERIFY(!late.isAccepted());
    QVERIFY(r.notch.heard.isEmpty());
}

QTEST_MAIN(DragRelayTest)
#include "DragRelayTest.moc"
