#pragma once

#include <cstdint>

#include <fcntl.h>
#include <unistd.h>

// This process's page map entry for the page holding an address: bit 63
// mapped, 62 swapped, 61 the file's own page (or shared). 0 where unreadable.
inline std::uint64_t pageMapEntry(const void* address)
{
    const int fd = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    std::uint64_t entry = 0;
    if (fd >= 0) {
        const auto at = reinterpret_cast<std::uintptr_t>(address) / ::sysconf(_SC_PAGESIZE) * sizeof entry;
        if (::pread(fd, &entry, sizeof entry, static_cast<off_t>(at)) != sizeof entry)
            entry = 0;
        ::close(fd);
    }
    return entry;
}
