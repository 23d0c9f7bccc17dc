#pragma once

// Gives the system back the memory a closed window used.
namespace MemoryRelease {
// Large blocks (pictures, window surfaces) get pages of their own that go
// back the moment they are freed. Left to itself the allocator raises that
// threshold after the first large free and keeps later pictures in its heap,
// where they stay after the window that drew them has gone.
void configureAllocator();
// Returns the allocator's free pages to the system.
void releaseNow();
// Does so shortly after a window closed, once the deletions it scheduled
// have run. Several calls in a row make one release.
void trimSoon();
} // namespace MemoryRelease
