// The sum of a run of bytes, 16 at a time: position info and length tables are byte arrays whose
// sums place the data of every unit.
#ifndef KYR_BYTE_SUM_H
#define KYR_BYTE_SUM_H

#include <cstddef>
#include <cstdint>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kyr {

inline int64_t sum_of_bytes(const uint8_t *bytes, size_t count)
{
    size_t i = 0;
    int64_t sum = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    __m128i sums = zero;
    for (; i + 16 <= count; i += 16)
        sums = _mm_add_epi64(
            sums,
            _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i)), zero));
    sum = _mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums));
#endif
    for (; i < count; ++i)
        sum += bytes[i];
    return sum;
}

} // namespace kyr

#endif
