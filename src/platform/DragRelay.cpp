#include "DragRelay.h"

#include "Clock.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QLoggingCategory>
#include <QPainter>
#include <QRasterWindow>
#include <QRegion>

// Informational lines are off unless asked for (QT_LOGGING_RULES="zorvane.drag.info=true").
Q_LOGGING_CATEGORY(lcDragRelay, "zorvane.drag", QtWarningMsg)

// Managed, so a window manager frames, lists and activates it unless told
// otherwise: frameless, above the windows a drag starts from, not activated
// as it shows. It takes the focus only while the window manager hands it over
// for a drag over it, as one may so that the drag's data can be read.
class DragRelay::Window : public QRasterWindow {
public:
    explicit Window(DragRelay& relay) : m_relay(relay)
    {
        QSurfaceFormat format = this->format();
        format.setAlphaBufferSize(8);
        setFormat(format);
        setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint);
        // Qt's xcb plugin then tells the window manager not to activate it as it maps.
        setProperty("_q_showWithoutActivating", true);
        setTitle(QStringLiteral("Zorvane drop relay"));
    }

protected:
    bool event(QEvent* event) override { return m_relay.relay(this, event) || QRasterWindow::event(event); }

    // A compositor looks for a window under the drag only once the window has
    // drawn: it draws, but nothing to be seen.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(QPoint(), size()), Qt::transparent);
    }

private:
    DragRelay& m_relay;
};

DragRelay::DragRelay(Clock& clock, QObject* parent)
    : QObject(parent), m_quiet(clock.createTimer()), m_gone(clock.createTimer())
{
    for (ClockTimer* timer : {m_quiet.get(), m_gone.get()}) {
        timer->setSingleShot(true);
        timer->setCallback([this] { down(); });
    }
}

DragRelay::~DragRelay() = default;

void DragRelay::cover(const QList<QRect>& areas)
{
    if (m_areas != areas)
        qCInfo(lcDragRelay) << "covers" << areas;
    m_areas = areas;
    sync();
}

QList<QWindow*> DragRelay::shown() const
{
    QList<QWindow*> out;
    for (const auto& w : m_windows) {
        if (w->isVisible())
            out << w.get();
    }
    return out;
}

void DragRelay::started()
{
    qCInfo(lcDragRelay) << "another program's drag started";
    m_dragging = true;
    m_quiet->start(quietMs);
    sync();
}

void DragRelay::ended()
{
    down();
}

void DragRelay::down()
{
    qCInfo(lcDragRelay) << "down";
    m_quiet->stop();
    m_gone->stop();
    m_dragging = false;
    leavePanel();
    sync();
}

void DragRelay::sync()
{
    QRegion wanted;
    if (m_dragging) {
        for (const QRect& area : std::as_const(m_areas))
            wanted += area;
    }
    // Where a shown window may go: grown or shrunk to the end of the area
    // that holds its corner, else where it is. Moved, a window under the drag
    // loses it until it has drawn anew; grown from the same corner, the part
    // it held is still found.
    const auto places = [&](QRect at) {
        QList<QRect> out;
        for (const QRect& area : std::as_const(m_areas)) {
            if (m_dragging && area.contains(at.topLeft())) {
                out << QRect(at.topLeft(), area.bottomRight());
                break;
            }
        }
        return out << at;
    };
    QRegion kept;
    std::vector<Window*> spare;
    for (const auto& w : m_windows) {
        bool placed = false;
        for (const QRect& at : w->isVisible() ? places(w->geometry()) : QList<QRect>{}) {
            if (at.isEmpty() || !(QRegion(at) - wanted).isEmpty() || kept.intersects(at))
                continue;
            if (w->geometry() != at)
                w->setGeometry(at);
            kept += at;
            placed = true;
            break;
        }
        if (placed)
            continue;
        if (w->isVisible())
            w->hide();
        spare.push_back(w.get());
    }
    for (const QRect& area : wanted - kept) {
        Window* w = nullptr;
        if (!spare.empty()) {
            w = spare.back();
            spare.pop_back();
        } else {
            m_windows.push_back(std::make_unique<Window>(*this));
            w = m_windows.back().get();
        }
        // Again each time: a window manager drops a window's states as it is hidden.
        prepare(w);
        w->setGeometry(area);
        w->show();
    }
}

void DragRelay::leavePanel()
{
    m_accepted = Qt::IgnoreAction;
    if (QWindow* panel = std::exchange(m_panel, nullptr)) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(panel, &leave);
    }
}

bool DragRelay::relay(QWindow* over, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::DragLeave && type != QEvent::Drop)
        return false;
    // Only a drag that may run is handed on: a window the desktop still
    // writes to after the relay came down passes nothing on.
    if (!m_dragging) {
        event->ignore();
        return true;
    }
    m_quiet->start(quietMs);
    m_gone->stop();
    if (type == QEvent::DragLeave) {
        // Gone elsewhere unless it comes to another of the relay's windows
        // soon: the panel beneath hears nothing of the step between two.
        qCInfo(lcDragRelay) << "left";
        m_gone->start(goneMs);
        return true;
    }
    auto* e = static_cast<QDropEvent*>(event);
    const QPointF global = over->mapToGlobal(e->position());
    QWindow* panel = m_panelAt ? m_panelAt(global.toPoint()) : nullptr;
    if (panel != m_panel)
        leavePanel();
    qCInfo(lcDragRelay) << type << global << "to" << panel;
    if (!panel) {
        e->ignore();
        if (type == QEvent::Drop)
            down();
        return true;
    }
    // The panel hears the drag as it would from the desktop through Qt: an
    // enter first, then a move wherever it goes, a move taken where the last
    // one was taken, and the drop.
    const QPoint local = panel->mapFromGlobal(global).toPoint();
    if (!m_panel) {
        m_panel = panel;
        QDragEnterEvent enter(local, e->possibleActions(), e->mimeData(), e->buttons(), e->modifiers());
        QCoreApplication::sendEvent(panel, &enter);
        m_accepted = enter.isAccepted() ? enter.dropAction() : Qt::IgnoreAction;
    }
    if (type == QEvent::Drop) {
        QDropEvent drop(local, e->possibleActions(), e->mimeData(), e->buttons(), e->modifiers());
        QCoreApplication::sendEvent(panel, &drop);
        qCInfo(lcDragRelay) << "dropped, taken:" << drop.isAccepted();
        e->setDropAction(drop.dropAction());
        e->setAccepted(drop.isAccepted());
        // The panel takes the drop as the drag's end.
        m_panel = nullptr;
        down();
        return true;
    }
    // Qt follows the relay's own enter with a move at once.
    if (type == QEvent::DragEnter) {
        e->setDropAction(m_accepted);
        e->setAccepted(m_accepted != Qt::IgnoreAction);
        return true;
    }
    QDragMoveEvent move(local, e->possibleActions(), e->mimeData(), e->buttons(), e->modifiers());
    if (m_accepted != Qt::IgnoreAction && (e->possibleActions() & m_accepted)) {
        move.setDropAction(m_accepted);
        move.accept();
    }
    QCoreApplication::sendEvent(panel, &move);
    m_accepted = move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
    e->setDropAction(m_accepted);
    e->setAccepted(move.isAccepted());
    return true;
}
