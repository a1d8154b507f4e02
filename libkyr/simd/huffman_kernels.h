// Vector form of the Huffman coder's map of the non-zero coefficients of a block, from which it
// finds the runs of zeros without a branch per coefficient.
#ifndef KYR_SIMD_HUFFMAN_KERNELS_H
#define KYR_SIMD_HUFFMAN_KERNELS_H

#include "simd/vector_helpers.h"

namespace kyr {
namespace {

// Two rows per pack: one 16-bit pattern, its low byte row r, its high byte row r + 1.
KYR_VECTOR_INLINE uint64_t nonzero_map_8x8(const int16_t *block, std::ptrdiff_t stride)
{
    const __m128i zero = _mm_setzero_si128();
    uint64_t map = 0;
    for (int r = 0; r < 8; r += 2) {
        const int16_t *row = block + r * stride;
        const __m128i first =
            _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(row)), zero);
        const __m128i second =
            _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(row + stride)), zero);
        const unsigned pattern = ~unsigned(_mm_movemask_epi8(_mm_packs_epi16(first, second)));
        map |= uint64_t(pattern & 0xFFFF) << (8 * r);
    }
    return map;
}

#ifdef __AVX2__
// Two neighbouring blocks at once: the rows of both are one 32-byte load, and the pack keeps
// each block's two rows in its own 128-bit lane, so the pattern's low half is the left block's.
KYR_VECTOR_INLINE void nonzero_map_8x8_pair(const int16_t *blocks, std::ptrdiff_t stride,
                                            uint64_t *maps)
{
    const __m256i zero = _mm256_setzero_si256();
    uint64_t left = 0, right = 0;
    for (int r = 0; r < 8; r += 2) {
        const int16_t *row = blocks + r * stride;
        const __m256i first =
            _mm256_cmpeq_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(row)), zero);
        const __m256i second = _mm256_cmpeq_epi16(
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(row + stride)), zero);
        const uint32_t pattern = ~uint32_t(_mm256_movemask_epi8(_mm256_packs_epi16(first, second)));
        left |= uint64_t(pattern & 0xFFFF) << (8 * r);
        right |= uint64_t(pattern >> 16) << (8 * r);
    }
    maps[0] = left;
    maps[1] = right;
}
#endif

void nonzero_maps_8x8(const int16_t *blocks, int stride, int count, uint64_t *maps)
{
    int b = 0;
#ifdef __AVX2__
    for (; b + 2 <= count; b += 2)
        nonzero_map_8x8_pair(blocks + 8 * b, stride, maps + b);
#endif
    for (; b < count; ++b)
        maps[b] = nonzero_map_8x8(blocks + 8 * b, stride);
}

} // namespace
} // namespace kyr

#endif
