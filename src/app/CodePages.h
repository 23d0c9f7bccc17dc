#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <link.h>

// The program's and its libraries' read-only pages (code, constant data) stay
// mapped after the window that ran them has closed, counted in the process's
// resident memory for its whole life. Unmapping them hands them back to the
// page cache, as the end of a process would: the kernel reclaims them first
// when memory is short, and code that runs again maps them back from there.
namespace CodePages {

// A span of whole pages, in bytes.
struct Run {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    friend bool operator==(const Run&, const Run&) = default;
};

// The whole pages of an object's segments that are never written: not
// writable, not relocated and then made read-only, and within the file's bytes.
std::vector<Run> readOnlySegments(const ElfW(Phdr)* headers, int count, std::uintptr_t base, std::size_t pageSize);

// The spans of a range, read from /proc/self/pagemap one entry a page, that
// hold no private copy of a page: a page written in place (a debugger's
// breakpoint, a relocation) must keep its copy, and one swapped out was one.
std::vector<Run> droppableRuns(std::uintptr_t start, std::size_t pageSize, const std::uint64_t* entries, std::size_t count);

// Unmaps every loaded object's never-written pages that no private copy
// replaced, and tells the kernel they are cold. Returns the bytes advised;
// 0 where the page map cannot be read, and then nothing is touched.
std::size_t release();

} // namespace CodePages
