// Vector form of the Huffman coder's map of the non-zero coefficients of a block, from which it
// finds the runs of zeros without a branch per coefficient.
#ifndef KYR_SIMD_HUFFMAN_KERNELS_H
#define KYR_SIMD_HUFFMAN_KERNELS_H

#include "simd/vector_helpers.h"

namespace kyr {
namespace {

// Two rows per pack: one 16-bit pattern, its low byte row r, its high byte row r + 1.
uint64_t nonzero_map_8x8(const int16_t *block, int stride)
{
    const __m128i zero = _mm_setzero_si128();
    uint64_t map = 0;
    for (int r = 0; r < 8; r += 2) {
        const int16_t *row = block + static_cast<std::ptrdiff_t>(r) * stride;
        const __m128i first =
            _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(row)), zero);
        const __m128i second =
            _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(row + stride)), zero);
        const unsigned pattern = ~unsigned(_mm_movemask_epi8(_mm_packs_epi16(first, second)));
        map |= uint64_t(pattern & 0xFFFF) << (8 * r);
    }
    return map;
}

} // namespace
} // namespace kyr

#endif
