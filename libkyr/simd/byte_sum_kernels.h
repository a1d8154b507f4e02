// Vector form of the sum of a run of bytes: a sum of absolute differences against zero adds
// eight bytes into each 64-bit lane.
#ifndef KYR_SIMD_BYTE_SUM_KERNELS_H
#define KYR_SIMD_BYTE_SUM_KERNELS_H

#include "simd/vector_helpers.h"

namespace kyr {
namespace {

int64_t sum_of_bytes(const uint8_t *bytes, size_t count)
{
    size_t i = 0;
    __m128i sums = _mm_setzero_si128();
#ifdef __AVX2__
    __m256i wide = _mm256_setzero_si256();
    for (; i + 32 <= count; i += 32)
        wide = _mm256_add_epi64(
            wide, _mm256_sad_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes + i)),
                                  _mm256_setzero_si256()));
    sums = _mm_add_epi64(_mm256_castsi256_si128(wide), _mm256_extracti128_si256(wide, 1));
#endif
    for (; i + 16 <= count; i += 16)
        sums = _mm_add_epi64(
            sums, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i)),
                               _mm_setzero_si128()));
    int64_t sum = _mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums));
    for (; i < count; ++i)
        sum += bytes[i];
    return sum;
}

} // namespace
} // namespace kyr

#endif
