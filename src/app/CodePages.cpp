#include "CodePages.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t present = 1ULL << 63;
constexpr std::uint64_t swapped = 1ULL << 62;
constexpr std::uint64_t fileOrShared = 1ULL << 61;

#ifndef MADV_COLD
constexpr int MADV_COLD = 20;
#endif

bool privateCopy(std::uint64_t entry)
{
    return (entry & swapped) || ((entry & present) && !(entry & fileOrShared));
}

struct Release {
    int pagemap = -1;
    std::size_t pageSize = 4096;
    std::uintptr_t vdso = 0;
    std::size_t advised = 0;
    bool failed = false;
};

bool relocatesText(const dl_phdr_info* info)
{
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_DYNAMIC)
            continue;
        const auto* dyn = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + header.p_vaddr);
        for (; dyn->d_tag != DT_NULL; ++dyn) {
            if (dyn->d_tag == DT_TEXTREL || (dyn->d_tag == DT_FLAGS && (dyn->d_un.d_val & DF_TEXTREL)))
                return true;
        }
    }
    return false;
}

void releaseSegment(Release& release, std::uintptr_t start, std::uintptr_t end)
{
    std::array<std::uint64_t, 512> entries;
    for (std::uintptr_t at = start; at < end;) {
        const std::size_t pages = std::min<std::size_t>(entries.size(), (end - at) / release.pageSize);
        const std::size_t bytes = pages * sizeof(std::uint64_t);
        const auto offset = static_cast<off_t>(at / release.pageSize * sizeof(std::uint64_t));
        if (::pread(release.pagemap, entries.data(), bytes, offset) != static_cast<ssize_t>(bytes)) {
            release.failed = true;
            return;
        }
        for (const CodePages::Run& run : CodePages::droppableRuns(at, release.pageSize, entries.data(), pages)) {
            void* address = reinterpret_cast<void*>(run.start);
            const std::size_t length = run.end - run.start;
            // Cold first: unmapping alone would mark recently used pages
            // active, the last the kernel takes back.
            ::madvise(address, length, MADV_COLD);
            if (::madvise(address, length, MADV_DONTNEED) == 0)
                release.advised += length;
        }
        at += pages * release.pageSize;
    }
}

// Runs with the loader's list locked: no object listed can be unloaded, and
// its pages replaced by others, until the callback returns.
int releaseObject(dl_phdr_info* info, std::size_t, void* data)
{
    auto& release = *static_cast<Release*>(data);
    const bool vdso = info->dlpi_addr == release.vdso || (info->dlpi_name && std::strncmp(info->dlpi_name, "linux-vdso", 10) == 0);
    if (vdso || relocatesText(info))
        return 0;
    // All of the object's headers are read before any page goes: they lie
    // on its first page, which reading them again would map back.
    const std::vector<CodePages::Run> segments = CodePages::readOnlySegments(info->dlpi_phdr, info->dlpi_phnum, info->dlpi_addr, release.pageSize);
    for (std::size_t i = 0; i < segments.size() && !release.failed; ++i)
        releaseSegment(release, segments[i].start, segments[i].end);
    return release.failed ? 1 : 0;
}

} // namespace

std::vector<CodePages::Run> CodePages::readOnlySegments(const ElfW(Phdr)* headers, int count, std::uintptr_t base, std::size_t pageSize)
{
    std::uintptr_t relroStart = 0;
    std::uintptr_t relroEnd = 0;
    for (int i = 0; i < count; ++i) {
        if (headers[i].p_type == PT_GNU_RELRO) {
            relroStart = base + headers[i].p_vaddr;
            relroEnd = relroStart + headers[i].p_memsz;
        }
    }
    std::vector<Run> segments;
    for (int i = 0; i < count; ++i) {
        const ElfW(Phdr)& header = headers[i];
        if (header.p_type != PT_LOAD || (header.p_flags & PF_W))
            continue;
        // Whole pages of the file's bytes only: a page shared with a writable
        // neighbour is left, and so are the zeros past the file's end.
        const std::uintptr_t from = (base + header.p_vaddr + pageSize - 1) / pageSize * pageSize;
        const std::uintptr_t to = (base + header.p_vaddr + header.p_filesz) / pageSize * pageSize;
        if (to > from && !(relroStart < to && from < relroEnd))
            segments.push_back({from, to});
    }
    return segments;
}

std::vector<CodePages::Run> CodePages::droppableRuns(std::uintptr_t start, std::size_t pageSize, const std::uint64_t* entries, std::size_t count)
{
    std::vector<Run> runs;
    std::size_t i = 0;
    while (i < count) {
        while (i < count && privateCopy(entries[i]))
            ++i;
        const std::size_t first = i;
        while (i < count && !privateCopy(entries[i]))
            ++i;
        if (i > first)
            runs.push_back({start + first * pageSize, start + i * pageSize});
    }
    return runs;
}

std::size_t CodePages::release()
{
    Release release;
    release.pagemap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (release.pagemap < 0)
        return 0;
    release.pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    release.vdso = ::getauxval(AT_SYSINFO_EHDR);
    // The page this code runs from is mapped: a page map that does not say
    // so cannot tell a private copy either (some sandboxes give zeros).
    std::uint64_t running = 0;
    const auto here = reinterpret_cast<std::uintptr_t>(&CodePages::release);
    const auto offset = static_cast<off_t>(here / release.pageSize * sizeof running);
    if (::pread(release.pagemap, &running, sizeof running, offset) == sizeof running && (running & present) && (running & fileOrShared))
        dl_iterate_phdr(releaseObject, &release);
    ::close(release.pagemap);
    return release.advised;
}
