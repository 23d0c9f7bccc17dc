#include "MemoryRelease.h"

#include <QCoreApplication>
#include <QPointer>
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

void MemoryRelease::releaseNow()
{
    malloc_trim(0);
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
        QObject::connect(timer, &QTimer::timeout, &MemoryRelease::releaseNow);
    }
    // Restarted, so that a burst of closes makes one trim.
    timer->start();
}
