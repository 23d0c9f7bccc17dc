#include "MemoryRelease.h"

#include "CodePages.h"

#include <QCoreApplication>
#include <QFont>
#include <QPointer>
#include <QTimer>

#include <malloc.h>

namespace {
// Blocks from here up are mapped on their own: a window's pictures and
// surfaces, not the small objects of its views.
constexpr int ownPagesFrom = 1024 * 1024;
// After the window's deferred deletions; after the picture cache's idle sweeps.
constexpr int firstTrimMs = 2000;
constexpr int lastTrimMs = 45000;

// Restarted, so that a burst of closes makes one trim.
void restart(QPointer<QTimer>& timer, int delayMs)
{
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setInterval(delayMs);
        QObject::connect(timer, &QTimer::timeout, &MemoryRelease::releaseNow);
    }
    timer->start();
}
} // namespace

void MemoryRelease::configureAllocator()
{
    mallopt(M_MMAP_THRESHOLD, ownPagesFrom);
}

void MemoryRelease::releaseNow()
{
    // Qt keeps the font engines no text uses any more, with their glyphs and
    // shaping tables, for as long as they total under 4 MB: all of a closed
    // window's sizes and faces, for the process's life. Text still shown
    // loads its engines again when it next lays out.
    QFont::cleanup();
    malloc_trim(0);
    CodePages::release();
}

void MemoryRelease::trimSoon()
{
    if (!QCoreApplication::instance())
        return;
    static QPointer<QTimer> first;
    static QPointer<QTimer> last;
    restart(first, firstTrimMs);
    restart(last, lastTrimMs);
}
