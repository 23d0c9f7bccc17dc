#pragma once

#include <type_traits>
#include <utility>

// Runs drawings on one thread of Qt's global thread pool while the caller
// waits. Painting from a thread outside that pool, Qt's raster engine cuts
// every translucent or shaded fill of more than about a hundred spans into
// pieces, hands them to the pool and waits for each: at a notch's size that
// costs several times the drawing itself. On a thread of the pool it fills
// them in place. One thread is kept while frames keep coming, so a frame
// costs one hand-over and the drawing's per-thread buffers stay warm; it
// goes back to the pool when no frame came for idleMilliseconds, and at quit.
//
// The drawing must not touch objects that live on the caller's thread:
// gather its inputs first.
namespace RasterThread {

constexpr int idleMilliseconds = 2000;

// Calls job(context) on the raster thread and returns when it is done. On a
// thread of the pool, or once the application is quitting, it is called
// right here. Jobs of several callers take turns.
void run(void (*job)(void*), void* context);

template<typename F>
void run(F&& drawing)
{
    using Drawing = std::remove_reference_t<F>;
    run([](void* context) { (*static_cast<Drawing*>(context))(); }, const_cast<void*>(static_cast<const void*>(&drawing)));
}

// Whether the raster thread is running (waiting for frames or drawing one).
bool isRunning();

} // namespace RasterThread
