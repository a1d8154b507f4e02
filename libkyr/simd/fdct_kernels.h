// Vector forms of the forward DCTs of versions 1.x and of their quantisation, alone and fused.
//
// The fused accurate transform and quantisation works on one block in 16-bit lanes, the block
// staying in registers between the two. With AVX2 a register holds the rows of two neighbouring
// blocks, one per 128-bit half: every instruction used works within the halves.
//
// Why 16 bits are exact: the samples are 8-bit, so every row-pass result lies in -4096..4080 and
// every sum the column pass forms from eight of them in -32768..32514; the products are formed
// by pmaddwd in 32 bits from pairs whose constants are the reference's sums of constants (same
// integers, same rounding and shifts). The quotients are exact in float for |c| + d/2 < 2^19
// with a reciprocal rounded up by 2^-20 (see make_quantiser_table).
#ifndef KYR_SIMD_FDCT_KERNELS_H
#define KYR_SIMD_FDCT_KERNELS_H

#include "simd/vector_helpers.h"
#include "transform_encode/fdct.h"

namespace kyr {
namespace {

// ---- accurate forward DCT ------------------------------------------------------------------

constexpr int const_bits = 13;
constexpr int pass1_bits = 2;

// The odd part, as fdct_int.cpp's odd_part.
KYR_VECTOR_INLINE void fdct_odd(const Vi *d, Vi *out, int32_t round, int shift)
{
    Vi tmp0 = d[0], tmp1 = d[1], tmp2 = d[2], tmp3 = d[3];
    Vi tmp12 = tmp0 + tmp2;
    Vi tmp13 = tmp1 + tmp3;
    Vi z1 = mul(tmp12 + tmp13, 9633) + round;
    tmp12 = mul(tmp12, -3196) + z1;
    tmp13 = mul(tmp13, -16069) + z1;
    z1 = mul(tmp0 + tmp3, -7373);
    tmp0 = mul(tmp0, 12299) + z1 + tmp12;
    tmp3 = mul(tmp3, 2446) + z1 + tmp13;
    z1 = mul(tmp1 + tmp2, -20995);
    tmp1 = mul(tmp1, 25172) + z1 + tmp13;
    tmp2 = mul(tmp2, 16819) + z1 + tmp12;
    out[1] = wrap_i16(tmp0 >> shift);
    out[3] = wrap_i16(tmp1 >> shift);
    out[5] = wrap_i16(tmp2 >> shift);
    out[7] = wrap_i16(tmp3 >> shift);
}

// One pass over lines held lane-wise: s[k] holds element k of every line.
KYR_VECTOR_INLINE void fdct_pass(const Vi *s, Vi *out, bool first)
{
    const Vi tmp0 = s[0] + s[7], tmp1 = s[1] + s[6], tmp2 = s[2] + s[5], tmp3 = s[3] + s[4];
    const Vi d[4] = {s[0] - s[7], s[1] - s[6], s[2] - s[5], s[3] - s[4]};
    const int shift = first ? const_bits - pass1_bits : const_bits + pass1_bits;
    const Vi tmp12 = tmp0 - tmp3, tmp13 = tmp1 - tmp2;
    const Vi tmp11 = tmp1 + tmp2;
    if (first) {
        // The level shift of the samples is folded into the DC term.
        const Vi tmp10 = tmp0 + tmp3;
        out[0] = wrap_i16((tmp10 + tmp11 - 8 * 128) * (1 << pass1_bits));
        out[4] = wrap_i16((tmp10 - tmp11) * (1 << pass1_bits));
    } else {
        const Vi tmp10 = tmp0 + tmp3 + (1 << (pass1_bits - 1));
        out[0] = wrap_i16((tmp10 + tmp11) >> pass1_bits);
        out[4] = wrap_i16((tmp10 - tmp11) >> pass1_bits);
    }
    const Vi z1 = mul(tmp12 + tmp13, 4433) + (1 << (shift - 1));
    out[2] = wrap_i16((z1 + mul(tmp12, 6270)) >> shift);
    out[6] = wrap_i16((z1 - mul(tmp13, 15137)) >> shift);
    fdct_odd(d, out, 1 << (shift - 1), shift);
}

void fdct_islow(const uint8_t *samples, int16_t *coefficients, int stride)
{
    const Block rows = transpose(load_block(samples, stride)); // v[.][k]: column k of each row
    Block t;
    for (int p = 0; p < vectors_per_row; ++p)
        fdct_pass(rows.v[p], t.v[p], true);
    const Block columns = transpose(t); // v[.][k]: row k of the row-pass output
    Block out;
    for (int p = 0; p < vectors_per_row; ++p)
        fdct_pass(columns.v[p], out.v[p], false);
    store_block_i16(coefficients, stride, out);
}

// ---- fast forward DCT ----------------------------------------------------------------------

// One pass of jfdctfst.cpp's aan_pass over lines held lane-wise.
KYR_VECTOR_INLINE void aan_pass(const Vi *in, Vi *d, int32_t level_shift)
{
    const Vi tmp0 = in[0] + in[7], tmp7 = in[0] - in[7];
    const Vi tmp1 = in[1] + in[6], tmp6 = in[1] - in[6];
    const Vi tmp2 = in[2] + in[5], tmp5 = in[2] - in[5];
    const Vi tmp3 = in[3] + in[4], tmp4 = in[3] - in[4];

    const Vi tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
    const Vi tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    d[0] = wrap_i16(tmp10 + tmp11 - level_shift);
    d[4] = wrap_i16(tmp10 - tmp11);
    const Vi z1 = aan_multiply(tmp12 + tmp13, 181);
    d[2] = wrap_i16(tmp13 + z1);
    d[6] = wrap_i16(tmp13 - z1);

    const Vi odd10 = tmp4 + tmp5, odd11 = tmp5 + tmp6, odd12 = tmp6 + tmp7;
    const Vi z5 = aan_multiply(odd10 - odd12, 98);
    const Vi z2 = aan_multiply(odd10, 139) + z5;
    const Vi z4 = aan_multiply(odd12, 334) + z5;
    const Vi z3 = aan_multiply(odd11, 181);
    const Vi z11 = tmp7 + z3, z13 = tmp7 - z3;
    d[5] = wrap_i16(z13 + z2);
    d[3] = wrap_i16(z13 - z2);
    d[1] = wrap_i16(z11 + z4);
    d[7] = wrap_i16(z11 - z4);
}

void fdct_ifast(const uint8_t *samples, int16_t *coefficients, int stride)
{
    const Block rows = transpose(load_block(samples, stride)); // v[.][k]: column k of each row
    Block t;
    for (int p = 0; p < vectors_per_row; ++p)
        aan_pass(rows.v[p], t.v[p], 8 * 128);
    const Block columns = transpose(t); // v[.][k]: row k of the row-pass output
    Block out;
    for (int p = 0; p < vectors_per_row; ++p)
        aan_pass(columns.v[p], out.v[p], 0);
    store_block_i16(coefficients, stride, out);
}

// ---- quantisation --------------------------------------------------------------------------

// With 1 <= d and |c| + d/2 + d <= 2^24 every value is exact in a float and the rounded float
// quotient truncates to the integer quotient. The quotients stay inside the int16 range.
constexpr int32_t divisor_limit = 1 << 22;

void quantise(int16_t *coefficients, int stride, const int32_t *divisors)
{
    const Block d = load_block(divisors, 8);
    Vi outside = {};
    for (int p = 0; p < vectors_per_row; ++p)
        for (int r = 0; r < 8; ++r)
            outside |= (d.v[p][r] < 1) | (d.v[p][r] > divisor_limit);
    if (any_lane(outside)) {
        quantise_block_reference(coefficients, stride, divisors);
        return;
    }
    Block q = load_block(coefficients, stride);
    for (int p = 0; p < vectors_per_row; ++p) {
        for (int r = 0; r < 8; ++r) {
            const Vi c = q.v[p][r], divisor = d.v[p][r];
            const Vi a = (c < 0 ? -c : c) + (divisor >> 1);
            const Vi quotient = __builtin_convertvector(
                __builtin_convertvector(a, Vf) / __builtin_convertvector(divisor, Vf), Vi);
            q.v[p][r] = c < 0 ? -quotient : quotient;
        }
    }
    store_block_i16(coefficients, stride, q);
}

// ---- accurate forward DCT and quantisation in one ---------------------------------------

// The operations of the transform on one register width: each 128-bit half a row of one block.
struct FdctLanes128 {
    using V = __m128i;
    using F = __m128;
    static constexpr int blocks = 1;
    static KYR_VECTOR_INLINE V add16(V a, V b) { return _mm_add_epi16(a, b); }
    static KYR_VECTOR_INLINE V sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    static KYR_VECTOR_INLINE V add32(V a, V b) { return _mm_add_epi32(a, b); }
    static KYR_VECTOR_INLINE V sub32(V a, V b) { return _mm_sub_epi32(a, b); }
    static KYR_VECTOR_INLINE V set16(int16_t v) { return _mm_set1_epi16(v); }
    static KYR_VECTOR_INLINE V set32(int32_t v) { return _mm_set1_epi32(v); }
    static KYR_VECTOR_INLINE V shl16(V a, int n) { return _mm_slli_epi16(a, n); }
    static KYR_VECTOR_INLINE V sra16(V a, int n) { return _mm_srai_epi16(a, n); }
    static KYR_VECTOR_INLINE V sra32(V a, int n) { return _mm_srai_epi32(a, n); }
    static KYR_VECTOR_INLINE V lo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
    static KYR_VECTOR_INLINE V hi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
    static KYR_VECTOR_INLINE V lo32(V a, V b) { return _mm_unpacklo_epi32(a, b); }
    static KYR_VECTOR_INLINE V hi32(V a, V b) { return _mm_unpackhi_epi32(a, b); }
    static KYR_VECTOR_INLINE V lo64(V a, V b) { return _mm_unpacklo_epi64(a, b); }
    static KYR_VECTOR_INLINE V hi64(V a, V b) { return _mm_unpackhi_epi64(a, b); }
    static KYR_VECTOR_INLINE V madd(V a, V b) { return _mm_madd_epi16(a, b); }
    static KYR_VECTOR_INLINE V packs32(V a, V b) { return _mm_packs_epi32(a, b); }
    static KYR_VECTOR_INLINE V bit_xor(V a, V b) { return _mm_xor_si128(a, b); }
    static KYR_VECTOR_INLINE V zero() { return _mm_setzero_si128(); }
    static KYR_VECTOR_INLINE F to_float(V a) { return _mm_cvtepi32_ps(a); }
    static KYR_VECTOR_INLINE F mul(F a, F b) { return _mm_mul_ps(a, b); }
    static KYR_VECTOR_INLINE V truncate(F a) { return _mm_cvttps_epi32(a); }
    static KYR_VECTOR_INLINE V load_row(const uint8_t *p)
    {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)), zero());
    }
    static KYR_VECTOR_INLINE void store_row(int16_t *p, V v)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v);
    }
    // Four table entries for every 128-bit half.
    static KYR_VECTOR_INLINE V load4(const int32_t *p)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    }
    static KYR_VECTOR_INLINE F load4(const float *p) { return _mm_loadu_ps(p); }
};

#ifdef __AVX2__
struct FdctLanes256 {
    using V = __m256i;
    using F = __m256;
    static constexpr int blocks = 2;
    static KYR_VECTOR_INLINE V add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static KYR_VECTOR_INLINE V sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static KYR_VECTOR_INLINE V add32(V a, V b) { return _mm256_add_epi32(a, b); }
    static KYR_VECTOR_INLINE V sub32(V a, V b) { return _mm256_sub_epi32(a, b); }
    static KYR_VECTOR_INLINE V set16(int16_t v) { return _mm256_set1_epi16(v); }
    static KYR_VECTOR_INLINE V set32(int32_t v) { return _mm256_set1_epi32(v); }
    static KYR_VECTOR_INLINE V shl16(V a, int n) { return _mm256_slli_epi16(a, n); }
    static KYR_VECTOR_INLINE V sra16(V a, int n) { return _mm256_srai_epi16(a, n); }
    static KYR_VECTOR_INLINE V sra32(V a, int n) { return _mm256_srai_epi32(a, n); }
    static KYR_VECTOR_INLINE V lo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    static KYR_VECTOR_INLINE V hi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
    static KYR_VECTOR_INLINE V lo32(V a, V b) { return _mm256_unpacklo_epi32(a, b); }
    static KYR_VECTOR_INLINE V hi32(V a, V b) { return _mm256_unpackhi_epi32(a, b); }
    static KYR_VECTOR_INLINE V lo64(V a, V b) { return _mm256_unpacklo_epi64(a, b); }
    static KYR_VECTOR_INLINE V hi64(V a, V b) { return _mm256_unpackhi_epi64(a, b); }
    static KYR_VECTOR_INLINE V madd(V a, V b) { return _mm256_madd_epi16(a, b); }
    static KYR_VECTOR_INLINE V packs32(V a, V b) { return _mm256_packs_epi32(a, b); }
    static KYR_VECTOR_INLINE V bit_xor(V a, V b) { return _mm256_xor_si256(a, b); }
    static KYR_VECTOR_INLINE V zero() { return _mm256_setzero_si256(); }
    static KYR_VECTOR_INLINE F to_float(V a) { return _mm256_cvtepi32_ps(a); }
    static KYR_VECTOR_INLINE F mul(F a, F b) { return _mm256_mul_ps(a, b); }
    static KYR_VECTOR_INLINE V truncate(F a) { return _mm256_cvttps_epi32(a); }
    // The rows of two neighbouring blocks: 16 samples in a row.
    static KYR_VECTOR_INLINE V load_row(const uint8_t *p)
    {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
    }
    static KYR_VECTOR_INLINE void store_row(int16_t *p, V v)
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
    }
    static KYR_VECTOR_INLINE V load4(const int32_t *p)
    {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
    }
    static KYR_VECTOR_INLINE F load4(const float *p)
    {
        return _mm256_castpd_ps(_mm256_broadcast_pd(reinterpret_cast<const __m128d *>(p)));
    }
};
#endif

template <typename L>
KYR_VECTOR_INLINE void fdct_transpose_i16(typename L::V r[8])
{
    using V = typename L::V;
    const V a0 = L::lo16(r[0], r[1]), a1 = L::hi16(r[0], r[1]);
    const V a2 = L::lo16(r[2], r[3]), a3 = L::hi16(r[2], r[3]);
    const V a4 = L::lo16(r[4], r[5]), a5 = L::hi16(r[4], r[5]);
    const V a6 = L::lo16(r[6], r[7]), a7 = L::hi16(r[6], r[7]);
    const V b0 = L::lo32(a0, a2), b1 = L::hi32(a0, a2);
    const V b2 = L::lo32(a1, a3), b3 = L::hi32(a1, a3);
    const V b4 = L::lo32(a4, a6), b5 = L::hi32(a4, a6);
    const V b6 = L::lo32(a5, a7), b7 = L::hi32(a5, a7);
    r[0] = L::lo64(b0, b4);
    r[1] = L::hi64(b0, b4);
    r[2] = L::lo64(b1, b5);
    r[3] = L::hi64(b1, b5);
    r[4] = L::lo64(b2, b6);
    r[5] = L::hi64(b2, b6);
    r[6] = L::lo64(b3, b7);
    r[7] = L::hi64(b3, b7);
}

template <typename L>
KYR_VECTOR_INLINE typename L::V fdct_constant_pair(int16_t first, int16_t second)
{
    return L::set32(int32_t(uint32_t(uint16_t(first)) | (uint32_t(uint16_t(second)) << 16)));
}

// Lanes interleaved as pmaddwd wants them: pairs (a, b) of lanes 0-3 and of lanes 4-7.
template <typename L>
struct FdctLanePairs {
    typename L::V low, high;
    KYR_VECTOR_INLINE FdctLanePairs(typename L::V a, typename L::V b)
        : low(L::lo16(a, b)), high(L::hi16(a, b))
    {}
};

// (x*c0 + y*c1 [+ z*c2 + w*c3] + round) >> shift on 32-bit lanes, back to 16 bits.
template <typename L>
KYR_VECTOR_INLINE typename L::V fdct_descale(typename L::V low, typename L::V high, int32_t round,
                                             int shift)
{
    const typename L::V r = L::set32(round);
    return L::packs32(L::sra32(L::add32(low, r), shift), L::sra32(L::add32(high, r), shift));
}

template <typename L>
KYR_VECTOR_INLINE typename L::V fdct_dot2(const FdctLanePairs<L> &p, int16_t c0, int16_t c1,
                                          int32_t round, int shift)
{
    const typename L::V c = fdct_constant_pair<L>(c0, c1);
    return fdct_descale<L>(L::madd(p.low, c), L::madd(p.high, c), round, shift);
}

template <typename L>
KYR_VECTOR_INLINE typename L::V fdct_dot4(const FdctLanePairs<L> &p, const FdctLanePairs<L> &q,
                                          int16_t c0, int16_t c1, int16_t c2, int16_t c3,
                                          int32_t round, int shift)
{
    const typename L::V c01 = fdct_constant_pair<L>(c0, c1), c23 = fdct_constant_pair<L>(c2, c3);
    return fdct_descale<L>(L::add32(L::madd(p.low, c01), L::madd(q.low, c23)),
                           L::add32(L::madd(p.high, c01), L::madd(q.high, c23)), round, shift);
}

// One pass over eight lines held lane-wise (s[k]: element k of every line). The odd part's
// constants are fdct_int.cpp's odd_part multiplied out per input.
template <typename L>
KYR_VECTOR_INLINE void fdct_islow_pass_i16(const typename L::V s[8], typename L::V out[8],
                                           bool first)
{
    using V = typename L::V;
    const V tmp0 = L::add16(s[0], s[7]), tmp1 = L::add16(s[1], s[6]);
    const V tmp2 = L::add16(s[2], s[5]), tmp3 = L::add16(s[3], s[4]);
    const V d0 = L::sub16(s[0], s[7]), d1 = L::sub16(s[1], s[6]);
    const V d2 = L::sub16(s[2], s[5]), d3 = L::sub16(s[3], s[4]);
    const V tmp10 = L::add16(tmp0, tmp3), tmp12 = L::sub16(tmp0, tmp3);
    const V tmp11 = L::add16(tmp1, tmp2), tmp13 = L::sub16(tmp1, tmp2);
    if (first) {
        // The level shift of the samples is folded into the DC term.
        out[0] = L::shl16(L::sub16(L::add16(tmp10, tmp11), L::set16(8 * 128)), 2);
        out[4] = L::shl16(L::sub16(tmp10, tmp11), 2);
    } else {
        const V rounded = L::add16(tmp10, L::set16(2));
        out[0] = L::sra16(L::add16(rounded, tmp11), 2);
        out[4] = L::sra16(L::sub16(rounded, tmp11), 2);
    }
    const int shift = first ? 11 : 15;
    const int32_t round = 1 << (shift - 1);
    const FdctLanePairs<L> even(tmp12, tmp13);
    out[2] = fdct_dot2<L>(even, 10703, 4433, round, shift);
    out[6] = fdct_dot2<L>(even, 4433, -10704, round, shift);
    const FdctLanePairs<L> d01(d0, d1), d23(d2, d3);
    out[1] = fdct_dot4<L>(d01, d23, 11363, 9633, 6437, 2260, round, shift);
    out[3] = fdct_dot4<L>(d01, d23, 9633, -2259, -11362, -6436, round, shift);
    out[5] = fdct_dot4<L>(d01, d23, 6437, -11362, 2261, 9633, round, shift);
    out[7] = fdct_dot4<L>(d01, d23, 2260, -6436, 9633, -11363, round, shift);
}

// q = (|c| + d/2) / d with the sign of c, for the eight coefficients of one row.
template <typename L>
KYR_VECTOR_INLINE typename L::V fdct_quantise_row(typename L::V c, const int32_t *halves,
                                                  const float *reciprocals)
{
    using V = typename L::V;
    const V sign16 = L::sra16(c, 15);
    const V magnitude = L::sub16(L::bit_xor(c, sign16), sign16); // as unsigned
    V q[2];
    for (int h = 0; h < 2; ++h) {
        const V wide = h == 0 ? L::lo16(magnitude, L::zero()) : L::hi16(magnitude, L::zero());
        const V sign = h == 0 ? L::lo16(sign16, sign16) : L::hi16(sign16, sign16);
        const V a = L::add32(wide, L::load4(halves + 4 * h));
        const V truncated = L::truncate(L::mul(L::to_float(a), L::load4(reciprocals + 4 * h)));
        q[h] = L::sub32(L::bit_xor(truncated, sign), sign);
    }
    return L::packs32(q[0], q[1]);
}

// L::blocks neighbouring blocks.
template <typename L>
KYR_VECTOR_INLINE void fdct_islow_quantise_blocks(const uint8_t *samples, int16_t *coefficients,
                                                  int stride, const QuantiserTable *quantiser)
{
    typename L::V lines[8], out[8];
    for (int r = 0; r < 8; ++r)
        lines[r] = L::load_row(samples + r * stride);
    fdct_transpose_i16<L>(lines); // lines[k]: column k, lanes the rows
    fdct_islow_pass_i16<L>(lines, out, true);
    fdct_transpose_i16<L>(out); // out[k]: row k of the row pass, lanes the columns
    fdct_islow_pass_i16<L>(out, lines, false);
    for (int u = 0; u < 8; ++u)
        L::store_row(coefficients + u * stride,
                     fdct_quantise_row<L>(lines[u], quantiser->halves + 8 * u,
                                          quantiser->reciprocals + 8 * u));
}

void fdct_islow_quantise(const uint8_t *samples, int16_t *coefficients, int stride,
                         const QuantiserTable *quantiser, int blocks)
{
    if (!quantiser->vector_exact) {
        fdct_islow_quantise_reference(samples, coefficients, stride, quantiser, blocks);
        return;
    }
    int b = 0;
#ifdef __AVX2__
    for (; b + 2 <= blocks; b += 2)
        fdct_islow_quantise_blocks<FdctLanes256>(samples + 8 * b, coefficients + 8 * b, stride,
                                                 quantiser);
#endif
    for (; b < blocks; ++b)
        fdct_islow_quantise_blocks<FdctLanes128>(samples + 8 * b, coefficients + 8 * b, stride,
                                                 quantiser);
}

} // namespace
} // namespace kyr

#endif
