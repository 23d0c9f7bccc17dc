#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <memory>

class QQmlEngine;
class QQuickWindow;

// Gives the system back the memory a closed window used.
namespace MemoryRelease {
// Large blocks (pictures, window surfaces) get pages of their own that go
// back the moment they are freed. Left to itself the allocator raises that
// threshold after the first large free and keeps later pictures in its heap,
// where they stay after the window that drew them has gone.
void configureAllocator();
// Returns the allocator's free pages to the system shortly after a window
// closed, once the deletions it scheduled have run, on a worker thread: the
// GUI thread goes on meanwhile. Several calls in a row make one release.
void trimSoon();
} // namespace MemoryRelease

// Takes a closed window apart in steps, each in an event-loop turn of its
// own, so that no step keeps the GUI thread from its events for long: the
// window with its views, then its engine's garbage, cached components and
// the engine; then the heap is trimmed. Steps run in the order they were
// added. What is still waiting when this is destroyed goes at once, so
// whatever the window's views refer to must outlive it.
class WindowTeardown {
public:
    WindowTeardown() = default;
    ~WindowTeardown();
    WindowTeardown(const WindowTeardown&) = delete;
    WindowTeardown& operator=(const WindowTeardown&) = delete;

    // A closed window with its views; hidden at once.
    void add(std::unique_ptr<QQuickWindow> window);
    // An engine no view uses any more: its garbage, then its cached
    // components, then the engine.
    void add(std::unique_ptr<QQmlEngine> engine);
    // What an engine that lives on no longer needs: its garbage, then the
    // components no view uses.
    void collect(QQmlEngine& engine);

private:
    void add(std::function<void()> step);
    void runNext();

    std::deque<std::function<void()>> m_steps;
    // Queued turns end with it.
    QObject m_turns;
};
