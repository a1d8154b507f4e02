// Zeroed buffers of whole frames for the version 2.1 stages. Their macroblocks are reached all
// over the buffer, so on Linux a buffer of 2 MiB or more is laid out in huge pages where the
// system allows it: one translation entry covers 512 times the memory. Freed with std::free.
#ifndef KYR_LARGE_BUFFER_H
#define KYR_LARGE_BUFFER_H

#include <cstddef>
#include <cstdlib>
#include <cstring>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace kyr {

inline void *allocate_large_zeroed(size_t bytes)
{
#ifdef __linux__
    constexpr size_t huge_page = size_t(1) << 21;
    if (bytes >= huge_page) {
        const size_t size = (bytes + huge_page - 1) / huge_page * huge_page;
        void *buffer = std::aligned_alloc(huge_page, size);
        if (buffer != nullptr) {
            madvise(buffer, size, MADV_HUGEPAGE); // a refusal only costs speed
            std::memset(buffer, 0, size);
        }
        return buffer;
    }
#endif
    return std::calloc(bytes > 0 ? bytes : 1, 1);
}

} // namespace kyr

#endif
