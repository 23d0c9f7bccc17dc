#include "MemoryRelease.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QThreadPool>
#include <QTimer>

#include <malloc.h>

namespace {
// Blocks from here up are mapped on their own: a window's pictures and
// surfaces, not the small objects of its views.
constexpr int ownPagesFrom = 1024 * 1024;
// After the window's deferred deletions.
constexpr int trimAfterMs = 2000;
} // namespace

void MemoryRelease::configureAllocator()
{
    mallopt(M_MMAP_THRESHOLD, ownPagesFrom);
}

void MemoryRelease::trimSoon()
{
    if (!QCoreApplication::instance())
        return;
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setInterval(trimAfterMs);
        // Giving pages back flushes the address translations of every
        // thread of the process; none of it needs the GUI thread. The
        // application waits for the pool's work before it ends.
        QObject::connect(timer, &QTimer::timeout,
                         [] { QThreadPool::globalInstance()->start([] { malloc_trim(0); }); });
    }
    // Restarted, so that a burst of closes makes one trim.
    timer->start();
}

WindowTeardown::~WindowTeardown()
{
    while (!m_steps.empty()) {
        const std::function<void()> step = std::move(m_steps.front());
        m_steps.pop_front();
        step();
    }
}

void WindowTeardown::add(std::unique_ptr<QQuickWindow> window)
{
    if (!window)
        return;
    window->hide();
    // Whole: a view taken out of its window early still answers to its
    // popups and to the bindings of the views that stay.
    add([window = QPointer<QQuickWindow>(window.release())] { delete window.data(); });
}

void WindowTeardown::add(std::unique_ptr<QQmlEngine> engine)
{
    if (!engine)
        return;
    QQmlEngine* e = engine.release();
    collect(*e);
    add([e] { delete e; });
}

void WindowTeardown::collect(QQmlEngine& engine)
{
    add([&engine] { engine.collectGarbage(); });
    add([&engine] { engine.trimComponentCache(); });
}

void WindowTeardown::add(std::function<void()> step)
{
    m_steps.push_back(std::move(step));
    if (m_steps.size() == 1)
        QMetaObject::invokeMethod(&m_turns, [this] { runNext(); }, Qt::QueuedConnection);
}

void WindowTeardown::runNext()
{
    if (m_steps.empty())
        return;
    const std::function<void()> step = std::move(m_steps.front());
    m_steps.pop_front();
    step();
    if (m_steps.empty())
        MemoryRelease::trimSoon();
    else
        QMetaObject::invokeMethod(&m_turns, [this] { runNext(); }, Qt::QueuedConnection);
}
