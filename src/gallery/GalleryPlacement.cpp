#include "GalleryPlacement.h"

#include "GalleryRules.h"
#include "X11WindowFrame.h"

#include <QEvent>
#include <QQuickWindow>
#include <QScreen>

#include <optional>

namespace {
// How long the frame must hold still, once the window has drawn its first
// picture, before the window counts as placed. A compositor places a window
// when it gets that picture: weston moves the frame then, unasked and
// untold, and again after each resize the placement here asks for.
constexpr int stillnessMs = 3000;
} // namespace

GalleryPlacement::GalleryPlacement(QQuickWindow* window, QScreen* screen)
    : QObject(window), m_window(window), m_screen(screen), m_minimum(window->minimumSize())
{
    // Only an X window can be known to be framed and placed; elsewhere the
    // window is placed once, as asked.
    m_workAreaTold = !X11WindowFrame::of(window->winId()) || X11WindowFrame::workAreaTold();
    m_stillness.setSingleShot(true);
    m_stillness.setInterval(stillnessMs);
    connect(&m_stillness, &QTimer::timeout, this, &GalleryPlacement::settle);
    if (m_screen) {
        const QRect target = GalleryRules::windowGeometry(m_screen->geometry(), m_screen->availableGeometry(),
                                                          s_frame, GalleryRules::windowSize, m_minimum);
        ask(target, m_workAreaTold);
    }
    window->installEventFilter(this);
}

bool GalleryPlacement::eventFilter(QObject*, QEvent* event)
{
    if (event->type() != QEvent::Expose || !m_window->isExposed() || m_watch)
        return false;
    m_watch = new X11FrameWatch(m_window->winId(), this);
    connect(m_watch, &X11FrameWatch::changed, this, &GalleryPlacement::fit);
    // The stillness counts from the first picture on: until then no compositor has placed the window.
    connect(m_window, &QQuickWindow::frameSwapped, this, [this] {
        if (!m_stillness.isActive())
            m_stillness.start();
    }, Qt::SingleShotConnection);
    fit();
    return false;
}

void GalleryPlacement::fit()
{
    const std::optional<X11WindowFrame> seen = X11WindowFrame::of(m_window->winId());
    // Not framed (yet): the window manager has not placed it either. A
    // compositor that draws the frames itself (sway) frames nothing in X,
    // and keeps the window inside the screen.
    if (!m_screen || !seen || seen->frame.isNull())
        return;
    if (m_stillness.isActive())
        m_stillness.start();
    s_frame = seen->frame;
    const QRect area = m_screen->availableGeometry();
    const QRect target =
        GalleryRules::windowGeometry(m_screen->geometry(), area, seen->frame, GalleryRules::windowSize, m_minimum);
    // Before anything else: no window manager fits a window, maximized or
    // not, under its minimum.
    m_window->setMinimumSize(m_minimum.boundedTo(target.size()));
    // Window managers maximize a window that maps larger than the work area
    // leaves room for (mutter, and KWin in the direction that does not fit),
    // as this one may before its frame is known; under its minimum it then
    // still lies partly off the screen. Undone once: maximized again, it is
    // the user's choice.
    if (seen->maximized && !m_restored) {
        m_restored = true;
        X11WindowFrame::restore(m_window->winId());
        return;
    }
    if (seen->maximized)
        return;
    // Where the window manager tells the work area it moves windows when
    // asked: the frame known, the window goes where the rule puts it. A
    // window manager on its way there, still reporting the place before,
    // is not asked for anything else meanwhile.
    if (m_workAreaTold) {
        if (target != seen->window)
            ask(target, true);
        return;
    }
    const QSize size = GalleryRules::windowSizeFrom(area, seen->window.topLeft(), seen->frame, seen->window.size());
    if (size != seen->window.size())
        ask(QRect(seen->window.topLeft(), size), false);
}

void GalleryPlacement::ask(const QRect& geometry, bool withPosition)
{
    // A window manager that keeps another size is not asked again for the
    // same one: each answer would bring the question back.
    if (geometry == m_asked)
        return;
    m_asked = geometry;
    m_window->setMinimumSize(m_minimum.boundedTo(geometry.size()));
    if (withPosition)
        m_window->setGeometry(geometry);
    else
        m_window->resize(geometry.size());
}

void GalleryPlacement::settle()
{
    delete m_watch;
    m_watch = nullptr;
    m_window->removeEventFilter(this);
}
