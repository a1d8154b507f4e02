// Vector forms of the accurate and fast inverse DCTs of versions 1.x (dequantisation and range
// limit included), each in its strided and packed layout.
#ifndef KYR_SIMD_IDCT_KERNELS_H
#define KYR_SIMD_IDCT_KERNELS_H

#include "simd/vector_helpers.h"
#include "transform_decode/idct.h"

namespace kyr {
namespace {

// Zeros over the 64 coefficients of a packed block, in vector stores written out one by one: a
// loop of them becomes a memset, and a memset of this size a slow string instruction.
KYR_VECTOR_INLINE void clear_coefficients(int16_t *coef)
{
#ifdef __AVX2__
    const __m256i zero = _mm256_setzero_si256();
    __m256i *v = reinterpret_cast<__m256i *>(coef);
    _mm256_storeu_si256(v, zero);
    _mm256_storeu_si256(v + 1, zero);
    _mm256_storeu_si256(v + 2, zero);
    _mm256_storeu_si256(v + 3, zero);
#else
    const __m128i zero = _mm_setzero_si128();
    __m128i *v = reinterpret_cast<__m128i *>(coef);
    _mm_storeu_si128(v, zero);
    _mm_storeu_si128(v + 1, zero);
    _mm_storeu_si128(v + 2, zero);
    _mm_storeu_si128(v + 3, zero);
    _mm_storeu_si128(v + 4, zero);
    _mm_storeu_si128(v + 5, zero);
    _mm_storeu_si128(v + 6, zero);
    _mm_storeu_si128(v + 7, zero);
#endif
}

// ---- accurate inverse DCT ----------------------------------------------------------------

// The butterfly of both passes, as in idct.cpp; V is signed (pass 1, no overflow possible) or
// unsigned (pass 2, only the low 32 bits matter).
template <typename V>
KYR_VECTOR_INLINE void islow_butterfly(V dc, const V *in, V *out)
{
    V z2 = in[2], z3 = in[6];
    const V tmp2 = mul(z2, 10703) + mul(z3, 4433);
    const V tmp3 = mul(z2, 4433) - mul(z3, 10704);
    z3 = in[4] * 8192;
    const V tmp0 = dc + z3, tmp1 = dc - z3;
    const V tmp10 = tmp0 + tmp2, tmp13 = tmp0 - tmp2;
    const V tmp11 = tmp1 + tmp3, tmp12 = tmp1 - tmp3;

    V t0 = in[7], t1 = in[5], t2 = in[3], t3 = in[1];
    z2 = t0 + t2;
    z3 = t1 + t3;
    V z1 = mul(z2 + z3, 9633);
    z2 = mul(z2, -16069) + z1;
    z3 = mul(z3, -3196) + z1;
    z1 = mul(t0 + t3, -7373);
    t0 = mul(t0, 2446) + z1 + z2;
    t3 = mul(t3, 12299) + z1 + z3;
    z1 = mul(t1 + t2, -20995);
    t1 = mul(t1, 16819) + z1 + z3;
    t2 = mul(t2, 25172) + z1 + z2;

    out[0] = tmp10 + t3;
    out[1] = tmp11 + t2;
    out[2] = tmp12 + t1;
    out[3] = tmp13 + t0;
    out[4] = tmp13 - t0;
    out[5] = tmp12 - t1;
    out[6] = tmp11 - t2;
    out[7] = tmp10 - t3;
}

// The largest dequantised coefficient for which no sum or product of the column pass leaves
// 32 bits: 169353 * m + 1024 < 2^31 (the sum of the absolute constants along the longest path).
// It also fits 16 bits, so the column pass runs on 16-bit multiply-adds.
constexpr int32_t column_pass_limit = 12680;
constexpr int32_t multiplier_limit = 65535; // keeps int16 * multiplier inside 32 bits

#ifdef __AVX2__
typedef __m256i Pairs;
#else
typedef __m128i Pairs;
#endif

// Dequantised rows of 8 int16 values, laid out so that interleave(a, b, part) gives the 16-bit
// pairs (row a, row b) of the columns of Block part p. AVX2 spreads each row over both 128-bit
// halves (columns 0-3 in the low quadword of one, 4-7 of the other) to interleave in one step.
struct WordRows {
    Pairs row[8];
};

KYR_VECTOR_INLINE Pairs spread(__m128i row)
{
#ifdef __AVX2__
    return _mm256_permute4x64_epi64(_mm256_castsi128_si256(row), _MM_SHUFFLE(1, 1, 0, 0));
#else
    return row;
#endif
}

KYR_VECTOR_INLINE Pairs interleave(const WordRows &w, int a, int b, int part)
{
#ifdef __AVX2__
    (void)part;
    return _mm256_unpacklo_epi16(w.row[a], w.row[b]);
#else
    return part ? _mm_unpackhi_epi16(w.row[a], w.row[b]) : _mm_unpacklo_epi16(w.row[a], w.row[b]);
#endif
}

// a * ca + b * cb for each 16-bit pair (a, b) of x, in 32-bit lanes; exact, as no constant
// is -32768.
KYR_VECTOR_INLINE Vi multiply_add(Pairs x, int16_t ca, int16_t cb)
{
    const int32_t c = int32_t(uint32_t(uint16_t(ca)) | uint32_t(uint16_t(cb)) << 16);
#ifdef __AVX2__
    return Vi(_mm256_madd_epi16(x, _mm256_set1_epi32(c)));
#else
    return Vi(_mm_madd_epi16(x, _mm_set1_epi32(c)));
#endif
}

// Dequantises into WordRows; false where a product leaves +-column_pass_limit. A multiplier
// outside 16 bits saturates, which only matters for a non-zero coefficient, and then the
// saturated product is outside the limit as well.
KYR_VECTOR_INLINE bool dequantise_words(const int16_t *coef, std::ptrdiff_t coef_stride,
                                        const int32_t *multipliers, WordRows *rows)
{
    const __m128i high = _mm_set1_epi16(column_pass_limit),
                  low = _mm_set1_epi16(-column_pass_limit);
    __m128i outside = _mm_setzero_si128();
    for (int r = 0; r < 8; ++r) {
        const __m128i c =
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(coef + r * coef_stride));
        const __m128i *m = reinterpret_cast<const __m128i *>(multipliers + 8 * r);
        const __m128i q = _mm_packs_epi32(_mm_loadu_si128(m), _mm_loadu_si128(m + 1));
        const __m128i product = _mm_mullo_epi16(c, q);
        // The product fits 16 bits when its high half is the sign of its low half.
        const __m128i wide = _mm_xor_si128(_mm_mulhi_epi16(c, q), _mm_srai_epi16(product, 15));
        outside = _mm_or_si128(outside, _mm_or_si128(wide, _mm_cmpgt_epi16(product, high)));
        outside = _mm_or_si128(outside, _mm_cmplt_epi16(product, low));
        rows->row[r] = spread(product);
    }
    // The high-half test leaves any bits, not a mask: look for words that are not zero.
    return _mm_movemask_epi8(_mm_cmpeq_epi16(outside, _mm_setzero_si128())) == 0xFFFF;
}

// islow_butterfly on 16-bit inputs, each output a multiply-add of the pairs (0, 4), (2, 6),
// (7, 5) and (3, 1) with the butterfly's constants folded together: the same sums, so the same
// result. dc_bias is what the butterfly adds to in[0] * 8192. V is signed (no overflow
// possible) or unsigned (only the low 32 bits matter).
template <typename V>
KYR_VECTOR_INLINE void islow_butterfly_words(const WordRows &w, int part, V dc_bias, V *out)
{
    const Pairs even0 = interleave(w, 0, 4, part), even2 = interleave(w, 2, 6, part);
    const Pairs odd75 = interleave(w, 7, 5, part), odd31 = interleave(w, 3, 1, part);
    const V tmp0 = V(multiply_add(even0, 8192, 8192)) + dc_bias;
    const V tmp1 = V(multiply_add(even0, 8192, -8192)) + dc_bias;
    const V tmp2 = V(multiply_add(even2, 10703, 4433));
    const V tmp3 = V(multiply_add(even2, 4433, -10704));
    const V tmp10 = tmp0 + tmp2, tmp13 = tmp0 - tmp2;
    const V tmp11 = tmp1 + tmp3, tmp12 = tmp1 - tmp3;
    const V t0 = V(multiply_add(odd75, -11363, 9633)) + V(multiply_add(odd31, -6436, 2260));
    const V t1 = V(multiply_add(odd75, 9633, 2261)) + V(multiply_add(odd31, -11362, 6437));
    const V t2 = V(multiply_add(odd75, -6436, -11362)) + V(multiply_add(odd31, -2259, 9633));
    const V t3 = V(multiply_add(odd75, 2260, 6437)) + V(multiply_add(odd31, 9633, 11363));
    out[0] = tmp10 + t3;
    out[1] = tmp11 + t2;
    out[2] = tmp12 + t1;
    out[3] = tmp13 + t0;
    out[4] = tmp13 - t0;
    out[5] = tmp12 - t1;
    out[6] = tmp11 - t2;
    out[7] = tmp10 - t3;
}

// The workspace as 16-bit columns for the row pass; false where a value leaves 16 bits (a
// saturated 32767 or -32768 counts as outside).
KYR_VECTOR_INLINE bool narrow_columns(const Block &ws, WordRows *columns)
{
    const __m128i high = _mm_set1_epi16(32767), low = _mm_set1_epi16(-32768);
    __m128i words[8], outside = _mm_setzero_si128();
    for (int r = 0; r < 8; ++r) {
        __m128i left, right;
        row_halves(ws, r, &left, &right);
        words[r] = _mm_packs_epi32(left, right);
        outside = _mm_or_si128(
            outside, _mm_or_si128(_mm_cmpeq_epi16(words[r], high), _mm_cmpeq_epi16(words[r], low)));
    }
    if (_mm_movemask_epi8(outside) != 0)
        return false;
    transpose_words(words);
    for (int c = 0; c < 8; ++c)
        columns->row[c] = spread(words[c]);
    return true;
}

// The row pass's bias on in[0], times 8192 as the butterfly adds it.
constexpr uint32_t row_bias = (512 << 5) + 16;

KYR_VECTOR_INLINE void idct_islow_strided(const int16_t *coef, std::ptrdiff_t coef_stride,
                                          uint8_t *out, int stride, const int32_t *multipliers,
                                          const uint8_t *range_limit)
{
    WordRows rows;
    if (!dequantise_words(coef, coef_stride, multipliers, &rows)
        || range_limit != cpu_range_limit_table) {
        idct_islow_strided_reference(coef, coef_stride, out, stride, multipliers, range_limit);
        return;
    }
    // Columns: with no AC the butterfly gives in[0] << 2 as the reference's shortcut does.
    Block ws;
    for (int p = 0; p < vectors_per_row; ++p) {
        islow_butterfly_words(rows, p, Vi{} + 1024, ws.v[p]);
        for (int r = 0; r < 8; ++r)
            ws.v[p][r] >>= 11;
    }
    // Rows, lanes now being rows: sums and products wrap, and the shift by 18 with the mask
    // keeps bits 18..27 only, which 32-bit wrapping leaves exact. The table's index i then
    // gives (table + 128)[i] = clamp(i - 384, 0, 255), which the packing does. On SSE2 a
    // workspace inside 16 bits (a real picture's) goes through multiply-adds, a larger one through
    // 32 bits; AVX2's 32-bit multiplies of a whole row are faster than the narrowing.
    Block samples;
    WordRows columns{}; // filled when narrow; cleared so no compiler sees it read unset
    const bool narrow = vector_lanes == 4 && narrow_columns(ws, &columns);
    if (!narrow)
        ws = transpose(ws);
    for (int p = 0; p < vectors_per_row; ++p) {
        Vu o[8];
        if (narrow) {
            islow_butterfly_words(columns, p, Vu{} + row_bias * 8192u, o);
        } else {
            Vu w[8];
            for (int i = 0; i < 8; ++i)
                w[i] = Vu(ws.v[p][i]);
            islow_butterfly((w[0] + row_bias) * 8192u, w, o);
        }
        for (int i = 0; i < 8; ++i)
            samples.v[p][i] = ((Vi(o[i]) >> 18) & 1023) - 384;
    }
    store_block_clamped_u8(out, stride, transpose(samples));
}

void idct_islow(const int16_t *coef, uint8_t *out, int stride, const int32_t *multipliers,
                const uint8_t *range_limit)
{
    idct_islow_strided(coef, stride, out, stride, multipliers, range_limit);
}

void idct_islow_packed(int16_t *coef, uint8_t *out, int stride, const int32_t *multipliers,
                       const uint8_t *range_limit)
{
    idct_islow_strided(coef, 8, out, stride, multipliers, range_limit);
    clear_coefficients(coef);
}

// ---- fast inverse DCT ----------------------------------------------------------------------

// The butterfly of both passes, as in idct.cpp; the truncating multiplies need exact lanes in
// both passes.
KYR_VECTOR_INLINE void ifast_butterfly(Vi dc, const Vi *in, Vi *out)
{
    const Vi tmp10 = dc + in[4], tmp11 = dc - in[4];
    const Vi tmp13 = in[2] + in[6];
    const Vi tmp12 = aan_multiply(in[2] - in[6], 362) - tmp13;
    const Vi e0 = tmp10 + tmp13, e3 = tmp10 - tmp13;
    const Vi e1 = tmp11 + tmp12, e2 = tmp11 - tmp12;

    const Vi z13 = in[5] + in[3], z10 = in[5] - in[3];
    const Vi z11 = in[1] + in[7], z12 = in[1] - in[7];
    const Vi o7 = z11 + z13;
    const Vi o11 = aan_multiply(z11 - z13, 362);
    const Vi z5 = aan_multiply(z10 + z12, 473);
    const Vi o10 = z5 - aan_multiply(z12, 277);
    const Vi o12 = z5 - aan_multiply(z10, 669);
    const Vi o6 = o12 - o7;
    const Vi o5 = o11 - o6;
    const Vi o4 = o10 - o5;
    out[0] = e0 + o7;
    out[1] = e1 + o6;
    out[2] = e2 + o5;
    out[3] = e3 + o4;
    out[4] = e3 - o4;
    out[5] = e2 - o5;
    out[6] = e1 - o6;
    out[7] = e0 - o7;
}

// With |dequantised| <= 16384 the column pass gives at most 38.7 * 16384 + 16400 (the row bias)
// and the largest product of the row pass, 1892 times that, stays below 2^31.
constexpr int32_t fast_limit = 16384;

KYR_VECTOR_INLINE void idct_ifast_strided(const int16_t *coef, std::ptrdiff_t coef_stride,
                                          uint8_t *out, int stride, const int32_t *multipliers,
                                          const uint8_t *range_limit)
{
    const Block c = load_block(coef, coef_stride);
    const Block m = load_block(multipliers, 8);
    Block in;
    Vi outside = {};
    for (int p = 0; p < vectors_per_row; ++p) {
        for (int r = 0; r < 8; ++r) {
            const Vi q = m.v[p][r];
            const Vi v = Vi(mul(Vu(c.v[p][r]), Vu(q))); // may wrap: then q or v is outside
            outside |= (q > multiplier_limit) | (q < -multiplier_limit) | (v > fast_limit)
                       | (v < -fast_limit);
            in.v[p][r] = v;
        }
    }
    if (any_lane(outside) || range_limit != cpu_range_limit_table) {
        idct_ifast_strided_reference(coef, coef_stride, out, stride, multipliers, range_limit);
        return;
    }
    // With no AC both passes' butterflies give the DC term, as the reference's shortcuts do.
    Block ws;
    for (int p = 0; p < vectors_per_row; ++p)
        ifast_butterfly(in.v[p][0], in.v[p], ws.v[p]);
    ws = transpose(ws);
    Block samples;
    for (int p = 0; p < vectors_per_row; ++p) {
        Vi o[8];
        ifast_butterfly(ws.v[p][0] + ((512 << 5) + 16), ws.v[p], o);
        for (int i = 0; i < 8; ++i)
            samples.v[p][i] = ((o[i] >> 5) & 1023) - 384;
    }
    store_block_clamped_u8(out, stride, transpose(samples));
}

void idct_ifast(const int16_t *coef, uint8_t *out, int stride, const int32_t *multipliers,
                const uint8_t *range_limit)
{
    idct_ifast_strided(coef, stride, out, stride, multipliers, range_limit);
}

void idct_ifast_packed(int16_t *coef, uint8_t *out, int stride, const int32_t *multipliers,
                       const uint8_t *range_limit)
{
    idct_ifast_strided(coef, 8, out, stride, multipliers, range_limit);
    clear_coefficients(coef);
}

} // namespace
} // namespace kyr

#endif
