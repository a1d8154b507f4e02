// Vector forms of the sums of absolute differences: of two 8x8 blocks, and of a block against
// the four intra predictions version 2.1's encoder chooses from.
#ifndef KYR_SIMD_SAD_KERNELS_H
#define KYR_SIMD_SAD_KERNELS_H

#include "simd/vector_helpers.h"

namespace kyr {
namespace {

// Two rows per register, summed by the SSE2 instruction both levels have.
int sad_8x8(const uint8_t *a, int stride_a, const uint8_t *b, int stride_b)
{
    __m128i sum = _mm_setzero_si128();
    for (int y = 0; y < 8; y += 2) {
        const auto rows = [y](const uint8_t *p, int stride) {
            const __m128i first =
                _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + y * stride));
            const __m128i second =
                _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + (y + 1) * stride));
            return _mm_unpacklo_epi64(first, second);
        };
        sum = _mm_add_epi64(sum, _mm_sad_epu8(rows(a, stride_a), rows(b, stride_b)));
    }
    return _mm_cvtsi128_si32(sum) + _mm_extract_epi16(sum, 4);
}

// ---- version 2.1 mode decision ---------------------------------------------------------------

// The 8 predicted bytes of an edge plus a correction (-123..123), clipped.
KYR_VECTOR_INLINE __m128i edge_plus(__m128i edge, int correction)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i wide = _mm_unpacklo_epi8(edge, zero);
    return _mm_packus_epi16(_mm_add_epi16(wide, _mm_set1_epi16(int16_t(correction))), zero);
}

// (sum of the 8 samples of the edge + 4) >> 3.
KYR_VECTOR_INLINE int edge_mean(__m128i edge)
{
    return (_mm_cvtsi128_si32(_mm_sad_epu8(edge, _mm_setzero_si128())) + 4) >> 3;
}

KYR_VECTOR_INLINE int clamp_correction(int correction)
{
    return correction < -123 ? -123 : correction > 123 ? 123 : correction;
}

KYR_VECTOR_INLINE __m128i flat_rows(int value)
{
    return _mm_set1_epi8(char(value < 0 ? 0 : value > 255 ? 255 : value));
}

KYR_VECTOR_INLINE int sad_rows(const __m128i src[4], const __m128i pred[4])
{
    __m128i sum = _mm_sad_epu8(src[0], pred[0]);
    for (int i = 1; i < 4; ++i)
        sum = _mm_add_epi64(sum, _mm_sad_epu8(src[i], pred[i]));
    return _mm_cvtsi128_si32(sum) + _mm_extract_epi16(sum, 4);
}

// Two sample rows per register; the block's sum is its SAD against zero. The horizontal
// prediction widens each edge byte to a row, the vertical one repeats the edge row.
void intra_sads_8x8(const uint8_t *src, int stride, const uint8_t column[8], const uint8_t row[8],
                    int corrections[2], int sads[4])
{
    __m128i s[4];
    for (int i = 0; i < 4; ++i)
        s[i] = _mm_unpacklo_epi64(
            _mm_loadl_epi64(reinterpret_cast<const __m128i *>(src + 2 * i * stride)),
            _mm_loadl_epi64(reinterpret_cast<const __m128i *>(src + (2 * i + 1) * stride)));
    const __m128i zero = _mm_setzero_si128();
    __m128i sum = _mm_sad_epu8(s[0], zero);
    for (int i = 1; i < 4; ++i)
        sum = _mm_add_epi64(sum, _mm_sad_epu8(s[i], zero));
    const int level = (_mm_cvtsi128_si32(sum) + _mm_extract_epi16(sum, 4) + 32) >> 6;

    const __m128i left = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(column));
    const int left_mean = edge_mean(left);
    const int left_correction = clamp_correction(level - left_mean);
    const __m128i flat_left = flat_rows(left_mean + left_correction);
    const __m128i flat_left_rows[4] = {flat_left, flat_left, flat_left, flat_left};
    sads[0] = sad_rows(s, flat_left_rows);

    const __m128i left_pred = edge_plus(left, left_correction);
    const __m128i bytes = _mm_unpacklo_epi8(left_pred, left_pred);
    const __m128i low = _mm_unpacklo_epi16(bytes, bytes), high = _mm_unpackhi_epi16(bytes, bytes);
    const __m128i horizontal[4] = {_mm_unpacklo_epi32(low, low), _mm_unpackhi_epi32(low, low),
                                   _mm_unpacklo_epi32(high, high), _mm_unpackhi_epi32(high, high)};
    sads[1] = sad_rows(s, horizontal);

    const __m128i top = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row));
    const int top_mean = edge_mean(top);
    const int top_correction = clamp_correction(level - top_mean);
    const __m128i flat_top = flat_rows(top_mean + top_correction);
    const __m128i flat_top_rows[4] = {flat_top, flat_top, flat_top, flat_top};
    sads[2] = sad_rows(s, flat_top_rows);

    const __m128i line = edge_plus(top, top_correction);
    const __m128i vertical_row = _mm_unpacklo_epi64(line, line);
    const __m128i vertical[4] = {vertical_row, vertical_row, vertical_row, vertical_row};
    sads[3] = sad_rows(s, vertical);

    corrections[0] = left_correction;
    corrections[1] = top_correction;
}

} // namespace
} // namespace kyr

#endif
