/*
 * Holds one set of drawing buffers per thread and an atomic total over all threads. Each set
 * remembers what it last reported, and its destructor takes that share out again.
 */
#include "ArtworkScratch.h"

#include <atomic>

namespace {

std::atomic<qint64> heldTotal{0};

} // namespace

ArtworkScratch::~ArtworkScratch()
{
    heldTotal -= m_reported;
}

ArtworkScratch& ArtworkScratch::local()
{
    thread_local ArtworkScratch scratch;
    return scratch;
}

qint64 ArtworkScratch::heldByAllThreads()
{
    return heldTotal.load();
}

qint64 ArtworkScratch::heldBytes() const
{
    return glow.heldBytes() + shapes.heldBytes() + outlines.heldBytes() +
           qint64(path.capacity()) * qint64(sizeof(QPainterPath::Element));
}

void ArtworkScratch::release()
{
    glow.release();
    shapes.release();
    outlines.release();
    path = QPainterPath();
    report();
}

void ArtworkScratch::endFrame()
{
    if (heldBytes() > keptBytes)
        release();
    else
        report();
}

void ArtworkScratch::report()
{
    const qint64 held = heldBytes();
    // Only the change is added: a set that reported 3 MiB and now holds 1 lowers the total by 2.
    heldTotal += held - m_reported;
    m_reported = held;
}
