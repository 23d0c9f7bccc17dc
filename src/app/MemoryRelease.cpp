#include "MemoryRelease.h"

#include "CodePages.h"

#include <QCoreApplication>
#include <QFont>
#include <QPointer>
#include <QTimer>

#include <array>
#include <cstdlib>

#include <malloc.h>

namespace {
// Blocks from here up are mapped on their own: a window's pictures and
// surfaces, not the small objects of its views.
constexpr int ownPagesFrom = 1024 * 1024;
// After the window's deferred deletions; after the picture cache's idle sweeps.
constexpr int firstTrimMs = 2000;
constexpr int lastTrimMs = 45000;

// The allocator keeps the last blocks the thread freed of each small size in
// a cache of the thread's own, which trimming counts as in use: after a window
// has gone they lie all over the heap it used, each keeping its page. Blocks
// taken early in the process's life stand in for them while the heap is
// trimmed. The sizes are those the allocator caches: seven blocks of each
// size step up to a kilobyte.
constexpr std::size_t cachedSizes = 64;
constexpr std::size_t cachedPerSize = 7;
constexpr std::size_t blockSize(std::size_t step)
{
    return 24 + 16 * step;
}

void trimBehindStandIns()
{
    static std::array<void*, cachedSizes * cachedPerSize> standIns{};
    static bool taken = false;
    if (!taken) {
        for (std::size_t step = 0; step < cachedSizes; ++step) {
            for (std::size_t i = 0; i < cachedPerSize; ++i)
                standIns[step * cachedPerSize + i] = std::malloc(blockSize(step));
        }
        taken = true;
    }
    for (std::size_t step = 0; step < cachedSizes; ++step) {
        std::array<void*, cachedPerSize> cached;
        for (void*& block : cached)
            block = std::malloc(blockSize(step));
        for (std::size_t i = 0; i < cachedPerSize; ++i)
            std::free(standIns[step * cachedPerSize + i]);
        // The cache is full: these go back to the heap's own free lists.
        for (void* block : cached)
            std::free(block);
    }
    malloc_trim(0);
    // Taken back from the cache, last in first out.
    for (std::size_t step = 0; step < cachedSizes; ++step) {
        for (std::size_t i = 0; i < cachedPerSize; ++i)
            standIns[step * cachedPerSize + i] = std::malloc(blockSize(step));
    }
}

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
    // Before the trim: what the walk allocates is then freed and trimmed too.
    CodePages::release();
    trimBehindStandIns();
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
