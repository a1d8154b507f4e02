// The sum of a run of bytes: position info and length tables are byte arrays whose sums place
// the data of every unit. The plain C++ form of the sum_of_bytes kernel (simd/simd.h).
#ifndef KYR_BYTE_SUM_H
#define KYR_BYTE_SUM_H

#include <cstddef>
#include <cstdint>

namespace kyr {

inline int64_t sum_of_bytes_reference(const uint8_t *bytes, size_t count)
{
    int64_t sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += bytes[i];
    return sum;
}

} // namespace kyr

#endif
