/*
 * Replaces the C library's allocation functions for the whole process with versions that add one
 * to an atomic counter while a flag is up and then forward to glibc's __libc_ entry points. The
 * start function zeroes the counter and raises the flag; the stop function lowers it and returns
 * the total. Calls that fail are counted too, and frees are not subtracted.
 */
#include "allocation_counter.h"

#include <atomic>
#include <cstddef>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *p, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
}

namespace {

std::atomic<bool> counting{false};
std::atomic<int64_t> allocations{0};

void count()
{
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

extern "C" {

void *malloc(size_t size)
{
    count();
    return __libc_malloc(size);
}

void *calloc(size_t n, size_t size)
{
    count();
    return __libc_calloc(n, size);
}

void *realloc(void *p, size_t size)
{
    count();
    return __libc_realloc(p, size);
}

void *memalign(size_t alignment, size_t size)
{
    count();
    return __libc_memalign(alignment, size);
}

void *aligned_alloc(size_t alignment, size_t size)
{
    count();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void **p, size_t alignment, size_t size)
{
    count();
    *p = __libc_memalign(alignment, size);
    return *p ? 0 : 12; // ENOMEM
}

} // extern "C"

namespace bench {

void start_counting_allocations()
{
    // Zeroed before the flag goes up, so that calls counted by other threads from then on are not
    // wiped out.
    allocations = 0;
    counting = true;
}

int64_t stop_counting_allocations()
{
    counting = false;
    return allocations.load();
}

} // namespace bench
