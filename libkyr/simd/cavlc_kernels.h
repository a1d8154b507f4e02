// Vector form of CAVLC's scan of an 8x8 block into four interleaved sets of 16.
#ifndef KYR_SIMD_CAVLC_KERNELS_H
#define KYR_SIMD_CAVLC_KERNELS_H

#include "simd/vector_helpers.h"

namespace kyr {
namespace {

// ---- CAVLC interleave ------------------------------------------------------------------------

typedef int16_t V8h __attribute__((vector_size(16)));

// Set s takes coefficients s, s + 4, s + 8, ...: lanes s and s + 4 of every row of eight.
// Returns the set's non-zero positions, in bits 16 * s onwards.
template <int s>
KYR_VECTOR_INLINE uint64_t interleave_set(const V8h *in, int16_t *out, uint8_t *nnz)
{
    V8h half[2];
    for (int h = 0; h < 2; ++h) {
        const V8h low =
            __builtin_shufflevector(in[4 * h], in[4 * h + 1], s, s + 4, s + 8, s + 12, s, s, s, s);
        const V8h high = __builtin_shufflevector(in[4 * h + 2], in[4 * h + 3], s, s + 4, s + 8,
                                                 s + 12, s, s, s, s);
        half[h] = __builtin_shufflevector(low, high, 0, 1, 2, 3, 8, 9, 10, 11);
    }
    std::memcpy(out + 16 * s, half, sizeof half);
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_cmpeq_epi16(reinterpret_cast<__m128i>(half[0]), zero);
    const __m128i high = _mm_cmpeq_epi16(reinterpret_cast<__m128i>(half[1]), zero);
    const uint32_t positions = ~uint32_t(_mm_movemask_epi8(_mm_packs_epi16(low, high))) & 0xFFFFu;
    // The set's cell of the 17-wide non-zero-count grid: sets 0, 1 on the block's top row.
    nnz[(s % 2) + 17 * (s / 2)] = positions != 0;
    return uint64_t(positions) << (16 * s);
}

uint64_t zigzag_interleave_8x8_cavlc(int16_t out[64], const int16_t in[64], uint8_t *nnz)
{
    V8h rows[8];
    std::memcpy(rows, in, sizeof rows);
    return interleave_set<0>(rows, out, nnz) | interleave_set<1>(rows, out, nnz)
           | interleave_set<2>(rows, out, nnz) | interleave_set<3>(rows, out, nnz);
}

} // namespace
} // namespace kyr

#endif
