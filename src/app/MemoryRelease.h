#pragma once

// Gives the system back the memory a closed window, or start-up, used.
namespace MemoryRelease {
// Large blocks (pictures, window surfaces) get pages of their own that go
// back the moment they are freed. Left to itself the allocator raises that
// threshold after the first large free and keeps later pictures in its heap,
// where they stay after the window that drew them has gone.
void configureAllocator();
// Drops the font engines no text uses, returns the allocator's free pages to
// the system and unmaps the code and constant pages, at once.
void releaseNow();
// Does so shortly after a window closed, once the deletions it scheduled
// have run, and once more after the picture cache has let go of what it
// drew. Several calls make one of each.
void trimSoon();
} // namespace MemoryRelease
