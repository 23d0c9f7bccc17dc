#pragma once

// Counts the heap allocations made by the calling thread, in the executable
// that includes this header: calls of the global operator new and of malloc,
// calloc, realloc and the aligned forms, where Qt's containers and regions
// take their memory. Per thread, so that an idle worker of Qt's thread pool
// does not show up in a count. Include it from exactly one source file of a
// test executable: it replaces the global allocation functions.

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace AllocationCounter {

inline thread_local long long allocations = 0;

inline long long count()
{
    return allocations;
}

} // namespace AllocationCounter

// glibc's own allocator, under the names it keeps for programs that replace malloc.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);

void* malloc(std::size_t size) noexcept
{
    ++AllocationCounter::allocations;
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept
{
    ++AllocationCounter::allocations;
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) noexcept
{
    ++AllocationCounter::allocations;
    return __libc_realloc(p, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    ++AllocationCounter::allocations;
    return __libc_memalign(alignment, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept
{
    ++AllocationCounter::allocations;
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** p, std::size_t alignment, std::size_t size) noexcept
{
    ++AllocationCounter::allocations;
    *p = __libc_memalign(alignment, size);
    return *p ? 0 : ENOMEM;
}
}

namespace AllocationCounterDetail {

// Counted by malloc and its kin.
inline void* allocate(std::size_t size, std::size_t alignment = 0)
{
    if (size == 0)
        size = 1;
    void* p = nullptr;
    if (alignment > alignof(std::max_align_t)) {
        if (posix_memalign(&p, alignment, size) != 0)
            p = nullptr;
    } else {
        p = std::malloc(size);
    }
    return p;
}

} // namespace AllocationCounterDetail

void* operator new(std::size_t size)
{
    if (void* p = AllocationCounterDetail::allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocationCounterDetail::allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocationCounterDetail::allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    if (void* p = AllocationCounterDetail::allocate(size, std::size_t(alignment)))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return operator new(size, alignment);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
