// Vector forms of version 2.1's 8x8 transform pair (residual and forward transform, inverse
// transform added to the samples) and of its quantisation and dequantisation.
#ifndef KYR_SIMD_INTRA21_KERNELS_H
#define KYR_SIMD_INTRA21_KERNELS_H

#include "intra_kernels/intra_tables.h"
#include "simd/vector_helpers.h"

namespace kyr {
namespace {

// ---- version 2.1 transform pair and quantisation -------------------------------------------

// transform_8x8.cpp's forward_1d over eight lines held lane-wise, results wrapped to int16.
KYR_VECTOR_INLINE void h264_forward_1d(const Vi *in, Vi *out)
{
    const Vi s07 = in[0] + in[7], s16 = in[1] + in[6], s25 = in[2] + in[5], s34 = in[3] + in[4];
    const Vi a0 = s07 + s34, a1 = s16 + s25, a2 = s07 - s34, a3 = s16 - s25;
    const Vi d07 = in[0] - in[7], d16 = in[1] - in[6], d25 = in[2] - in[5], d34 = in[3] - in[4];
    const Vi a4 = d16 + d25 + d07 + (d07 >> 1);
    const Vi a5 = d07 - d34 - d25 - (d25 >> 1);
    const Vi a6 = d07 + d34 - d16 - (d16 >> 1);
    const Vi a7 = d16 - d25 + d34 + (d34 >> 1);
    out[0] = wrap_i16(a0 + a1);
    out[1] = wrap_i16(a4 + (a7 >> 2));
    out[2] = wrap_i16(a2 + (a3 >> 1));
    out[3] = wrap_i16(a5 + (a6 >> 2));
    out[4] = wrap_i16(a0 - a1);
    out[5] = wrap_i16(a6 - (a5 >> 2));
    out[6] = wrap_i16((a2 >> 1) - a3);
    out[7] = wrap_i16((a4 >> 2) - a7);
}

// transform_8x8.cpp's inverse_1d, unwrapped; in 32-bit lanes (Vi) or 16-bit lanes (V8s).
template <typename V>
KYR_VECTOR_INLINE void h264_inverse_1d(const V *s, V *out)
{
    const V a0 = s[0] + s[4], a2 = s[0] - s[4], a4 = (s[2] >> 1) - s[6], a6 = (s[6] >> 1) + s[2];
    const V b0 = a0 + a6, b2 = a2 + a4, b4 = a2 - a4, b6 = a0 - a6;
    const V a1 = -s[3] + s[5] - s[7] - (s[7] >> 1);
    const V a3 = s[1] + s[7] - s[3] - (s[3] >> 1);
    const V a5 = -s[1] + s[7] + s[5] + (s[5] >> 1);
    const V a7 = s[3] + s[5] + s[1] + (s[1] >> 1);
    const V b1 = (a7 >> 2) + a1, b3 = a3 + (a5 >> 2), b5 = (a3 >> 2) - a5, b7 = a7 - (a1 >> 2);
    out[0] = b0 + b7;
    out[1] = b2 + b5;
    out[2] = b4 + b3;
    out[3] = b6 + b1;
    out[4] = b6 - b1;
    out[5] = b4 - b3;
    out[6] = b2 - b5;
    out[7] = b0 - b7;
}

// ---- the same pair in 16-bit lanes, one row of eight per register ----

typedef int16_t V8s __attribute__((vector_size(16)));

// h264_forward_1d in 16-bit lanes.
KYR_VECTOR_INLINE void forward_1d_i16(const V8s *in, V8s *out)
{
    const V8s s07 = in[0] + in[7], s16 = in[1] + in[6], s25 = in[2] + in[5], s34 = in[3] + in[4];
    const V8s a0 = s07 + s34, a1 = s16 + s25, a2 = s07 - s34, a3 = s16 - s25;
    const V8s d07 = in[0] - in[7], d16 = in[1] - in[6], d25 = in[2] - in[5], d34 = in[3] - in[4];
    const V8s a4 = d16 + d25 + d07 + (d07 >> 1);
    const V8s a5 = d07 - d34 - d25 - (d25 >> 1);
    const V8s a6 = d07 + d34 - d16 - (d16 >> 1);
    const V8s a7 = d16 - d25 + d34 + (d34 >> 1);
    out[0] = a0 + a1;
    out[1] = a4 + (a7 >> 2);
    out[2] = a2 + (a3 >> 1);
    out[3] = a5 + (a6 >> 2);
    out[4] = a0 - a1;
    out[5] = a6 - (a5 >> 2);
    out[6] = (a2 >> 1) - a3;
    out[7] = (a4 >> 2) - a7;
}

KYR_VECTOR_INLINE void transpose_words(V8s m[8])
{
    __m128i r[8];
    std::memcpy(r, m, sizeof r);
    transpose_words(r);
    std::memcpy(m, r, sizeof r);
}

// The largest |value| of eight rows.
KYR_VECTOR_INLINE int max_magnitude(const V8s m[8])
{
    __m128i high = _mm_setzero_si128(), low = _mm_setzero_si128();
    for (int i = 0; i < 8; ++i) {
        high = _mm_max_epi16(high, __m128i(m[i]));
        low = _mm_min_epi16(low, __m128i(m[i]));
    }
    int16_t h[8], l[8];
    std::memcpy(h, &high, sizeof h);
    std::memcpy(l, &low, sizeof l);
    int largest = 0;
    for (int i = 0; i < 8; ++i) {
        largest = h[i] > largest ? h[i] : largest;
        largest = -l[i] > largest ? -l[i] : largest;
    }
    return largest;
}

// With 8-bit samples the residual lies in -255..255, every sum of either pass stays below
// 20000 in magnitude, so 16-bit lanes give the reference's int results exactly.
void sub8x8_dct8(int16_t dct[64], const uint8_t *src, int src_stride, const uint8_t *pred,
                 int pred_stride)
{
    const __m128i zero = _mm_setzero_si128();
    V8s d[8], t[8];
    for (int r = 0; r < 8; ++r) {
        const __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(src + r * src_stride));
        const __m128i p =
            _mm_loadl_epi64(reinterpret_cast<const __m128i *>(pred + r * pred_stride));
        d[r] = V8s(_mm_sub_epi16(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(p, zero)));
    }
    forward_1d_i16(d, t);
    transpose_words(t);
    forward_1d_i16(t, d);
    std::memcpy(dct, d, sizeof d);
}

// 16-bit lanes are exact while the first pass's shifted sums stay in range (coefficients up to
// 9362 in magnitude: 3.5 x 9362 < 32768) and the second pass's outputs too (its inputs up to
// 4160: 7.875 x 4160 < 32768); other blocks take the 32-bit form.
constexpr int max_inverse_input = 9362, max_inverse_middle = 4160;

void add8x8_idct8_wide(uint8_t *dst, int stride, const int16_t dct[64]);

void add8x8_idct8(uint8_t *dst, int stride, const int16_t dct[64])
{
    V8s c[8], t[8];
    std::memcpy(c, dct, sizeof c);
    if (max_magnitude(c) > max_inverse_input - 32)
        return add8x8_idct8_wide(dst, stride, dct);
    c[0][0] = int16_t(c[0][0] + 32); // rounding of the final shift
    h264_inverse_1d(c, t);
    if (max_magnitude(t) > max_inverse_middle)
        return add8x8_idct8_wide(dst, stride, dct);
    transpose_words(t);
    h264_inverse_1d(t, c);
    const __m128i zero = _mm_setzero_si128();
    for (int r = 0; r < 8; ++r) {
        __m128i *row = reinterpret_cast<__m128i *>(dst + r * stride);
        const __m128i samples = _mm_unpacklo_epi8(_mm_loadl_epi64(row), zero);
        const __m128i sum = _mm_add_epi16(samples, _mm_srai_epi16(__m128i(c[r]), 6));
        _mm_storel_epi64(row, _mm_packus_epi16(sum, sum));
    }
}

// The first pass works along each coefficient column; its int16 results are rows of the
// intermediate, whose transpose the second pass turns into residual rows.
void add8x8_idct8_wide(uint8_t *dst, int stride, const int16_t dct[64])
{
    Block c = load_block(dct, 8);
    Vi rounding = {}; // of the final shift, added to coefficient 0
    rounding[0] = 32;
    c.v[0][0] = wrap_i16(c.v[0][0] + rounding);
    Block t;
    for (int part = 0; part < vectors_per_row; ++part) {
        h264_inverse_1d(c.v[part], t.v[part]);
        for (int r = 0; r < 8; ++r)
            t.v[part][r] = wrap_i16(t.v[part][r]);
    }
    const Block u = transpose(t);
    Block residual;
    for (int part = 0; part < vectors_per_row; ++part)
        h264_inverse_1d(u.v[part], residual.v[part]);
    const Block samples = load_block(dst, stride);
    for (int part = 0; part < vectors_per_row; ++part)
        for (int r = 0; r < 8; ++r)
            residual.v[part][r] = samples.v[part][r] + (residual.v[part][r] >> 6);
    store_block_clamped_u8(dst, stride, residual);
}

// In 16-bit lanes: the magnitude |c| + bias fits 16 bits for every coefficient an 8-bit
// residual gives, and then (magnitude * mf) >> 16 is the high half of one 16-bit product. A
// block whose magnitude could reach 65535 (the reference's product may wrap there) goes to the
// reference.
int quant_8x8(int16_t dct[64], const uint16_t mf[64], const uint16_t bias[64])
{
    const __m128i zero = _mm_setzero_si128(), all = _mm_cmpeq_epi16(zero, zero);
    __m128i q[8], nonzero = zero, saturated = zero;
    for (int i = 0; i < 8; ++i) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(dct + 8 * i));
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i *>(mf + 8 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bias + 8 * i));
        const __m128i negative = _mm_cmpgt_epi16(zero, c);
        const __m128i magnitude =
            _mm_adds_epu16(_mm_sub_epi16(_mm_xor_si128(c, negative), negative), b);
        saturated = _mm_or_si128(saturated, _mm_cmpeq_epi16(magnitude, all));
        const __m128i quotient = _mm_mulhi_epu16(magnitude, m);
        nonzero = _mm_or_si128(nonzero, quotient);
        // Zero takes the negative branch of the reference, like every c <= 0.
        const __m128i flip = _mm_xor_si128(_mm_cmpgt_epi16(c, zero), all);
        q[i] = _mm_sub_epi16(_mm_xor_si128(quotient, flip), flip);
    }
    if (_mm_movemask_epi8(saturated) != 0)
        return kyr_quant_8x8_reference(dct, mf, bias);
    for (int i = 0; i < 8; ++i)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dct + 8 * i), q[i]);
    return _mm_movemask_epi8(_mm_cmpeq_epi16(nonzero, zero)) != 0xFFFF;
}

// 32-bit products as the reference forms them, wrapped to int16 like its stores.
void dequant_8x8(int16_t dct[64], const int32_t dequant_mf[6][64], int qp)
{
    qp = qp < 0 ? 0 : qp > 51 ? 51 : qp;
    const int32_t *mf = dequant_mf[qp % 6];
    const int shift = qp / 6;
    Block c = load_block(dct, 8);
    const Block m = load_block(mf, 8);
    for (int part = 0; part < vectors_per_row; ++part) {
        for (int r = 0; r < 8; ++r) {
            const Vi product = mul(c.v[part][r], m.v[part][r]);
            c.v[part][r] = wrap_i16(shift < 6 ? (product + (1 << (5 - shift))) >> (6 - shift)
                                              : mul(product, 1 << (shift - 6)));
        }
    }
    store_block_i16(dct, 8, c);
}

} // namespace
} // namespace kyr

#endif
