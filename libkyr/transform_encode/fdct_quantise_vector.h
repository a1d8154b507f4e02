// The accurate forward DCT and the quantisation of one block in 16-bit lanes, the block staying
// in registers between the two. Included by simd/block_kernels.h, so it is compiled once per
// instruction-set level with internal linkage. With AVX2 a register holds the rows of two
// neighbouring blocks, one per 128-bit half: every instruction used works within the halves.
//
// Why 16 bits are exact: the samples are 8-bit, so every row-pass result lies in -4096..4080 and
// every sum the column pass forms from eight of them in -32768..32514; the products are formed
// by pmaddwd in 32 bits from pairs whose constants are the reference's sums of constants (same
// integers, same rounding and shifts). The quotients are exact in float for |c| + d/2 < 2^19
// with a reciprocal rounded up by 2^-20 (see make_quantiser_table).
#ifndef KYR_JFDCTINT_FDCT_QUANTISE_VECTOR_H
#define KYR_JFDCTINT_FDCT_QUANTISE_VECTOR_H

#include "transform_encode/fdct.h"

#include <cstdint>
#include <emmintrin.h>
#ifdef __AVX2__
#include <immintrin.h>
#endif

namespace kyr {
namespace {

#define KYR_FDCT_INLINE inline __attribute__((always_inline))

// The operations of the transform on one register width: each 128-bit half a row of one block.
struct FdctLanes128 {
    using V = __m128i;
    using F = __m128;
    static constexpr int blocks = 1;
    static KYR_FDCT_INLINE V add16(V a, V b) { return _mm_add_epi16(a, b); }
    static KYR_FDCT_INLINE V sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    static KYR_FDCT_INLINE V add32(V a, V b) { return _mm_add_epi32(a, b); }
    static KYR_FDCT_INLINE V sub32(V a, V b) { return _mm_sub_epi32(a, b); }
    static KYR_FDCT_INLINE V set16(int16_t v) { return _mm_set1_epi16(v); }
    static KYR_FDCT_INLINE V set32(int32_t v) { return _mm_set1_epi32(v); }
    static KYR_FDCT_INLINE V shl16(V a, int n) { return _mm_slli_epi16(a, n); }
    static KYR_FDCT_INLINE V sra16(V a, int n) { return _mm_srai_epi16(a, n); }
    static KYR_FDCT_INLINE V sra32(V a, int n) { return _mm_srai_epi32(a, n); }
    static KYR_FDCT_INLINE V lo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
    static KYR_FDCT_INLINE V hi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
    static KYR_FDCT_INLINE V lo32(V a, V b) { return _mm_unpacklo_epi32(a, b); }
    static KYR_FDCT_INLINE V hi32(V a, V b) { return _mm_unpackhi_epi32(a, b); }
    static KYR_FDCT_INLINE V lo64(V a, V b) { return _mm_unpacklo_epi64(a, b); }
    static KYR_FDCT_INLINE V hi64(V a, V b) { return _mm_unpackhi_epi64(a, b); }
    static KYR_FDCT_INLINE V madd(V a, V b) { return _mm_madd_epi16(a, b); }
    static KYR_FDCT_INLINE V packs32(V a, V b) { return _mm_packs_epi32(a, b); }
    static KYR_FDCT_INLINE V bit_xor(V a, V b) { return _mm_xor_si128(a, b); }
    static KYR_FDCT_INLINE V zero() { return _mm_setzero_si128(); }
    static KYR_FDCT_INLINE F to_float(V a) { return _mm_cvtepi32_ps(a); }
    static KYR_FDCT_INLINE F mul(F a, F b) { return _mm_mul_ps(a, b); }
    static KYR_FDCT_INLINE V truncate(F a) { return _mm_cvttps_epi32(a); }
    static KYR_FDCT_INLINE V load_row(const uint8_t *p)
    {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)), zero());
    }
    static KYR_FDCT_INLINE void store_row(int16_t *p, V v)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v);
    }
    // Four table entries for every 128-bit half.
    static KYR_FDCT_INLINE V load4(const int32_t *p)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    }
    static KYR_FDCT_INLINE F load4(const float *p) { return _mm_loadu_ps(p); }
};

#ifdef __AVX2__
struct FdctLanes256 {
    using V = __m256i;
    using F = __m256;
    static constexpr int blocks = 2;
    static KYR_FDCT_INLINE V add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static KYR_FDCT_INLINE V sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static KYR_FDCT_INLINE V add32(V a, V b) { return _mm256_add_epi32(a, b); }
    static KYR_FDCT_INLINE V sub32(V a, V b) { return _mm256_sub_epi32(a, b); }
    static KYR_FDCT_INLINE V set16(int16_t v) { return _mm256_set1_epi16(v); }
    static KYR_FDCT_INLINE V set32(int32_t v) { return _mm256_set1_epi32(v); }
    static KYR_FDCT_INLINE V shl16(V a, int n) { return _mm256_slli_epi16(a, n); }
    static KYR_FDCT_INLINE V sra16(V a, int n) { return _mm256_srai_epi16(a, n); }
    static KYR_FDCT_INLINE V sra32(V a, int n) { return _mm256_srai_epi32(a, n); }
    static KYR_FDCT_INLINE V lo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    static KYR_FDCT_INLINE V hi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
    static KYR_FDCT_INLINE V lo32(V a, V b) { return _mm256_unpacklo_epi32(a, b); }
    static KYR_FDCT_INLINE V hi32(V a, V b) { return _mm256_unpackhi_epi32(a, b); }
    static KYR_FDCT_INLINE V lo64(V a, V b) { return _mm256_unpacklo_epi64(a, b); }
    static KYR_FDCT_INLINE V hi64(V a, V b) { return _mm256_unpackhi_epi64(a, b); }
    static KYR_FDCT_INLINE V madd(V a, V b) { return _mm256_madd_epi16(a, b); }
    static KYR_FDCT_INLINE V packs32(V a, V b) { return _mm256_packs_epi32(a, b); }
    static KYR_FDCT_INLINE V bit_xor(V a, V b) { return _mm256_xor_si256(a, b); }
    static KYR_FDCT_INLINE V zero() { return _mm256_setzero_si256(); }
    static KYR_FDCT_INLINE F to_float(V a) { return _mm256_cvtepi32_ps(a); }
    static KYR_FDCT_INLINE F mul(F a, F b) { return _mm256_mul_ps(a, b); }
    static KYR_FDCT_INLINE V truncate(F a) { return _mm256_cvttps_epi32(a); }
    // The rows of two neighbouring blocks: 16 samples in a row.
    static KYR_FDCT_INLINE V load_row(const uint8_t *p)
    {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
    }
    static KYR_FDCT_INLINE void store_row(int16_t *p, V v)
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
    }
    static KYR_FDCT_INLINE V load4(const int32_t *p)
    {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
    }
    static KYR_FDCT_INLINE F load4(const float *p)
    {
        return _mm256_castpd_ps(_mm256_broadcast_pd(reinterpret_cast<const __m128d *>(p)));
    }
};
#endif

template <typename L>
KYR_FDCT_INLINE void fdct_transpose_i16(typename L::V r[8])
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
KYR_FDCT_INLINE typename L::V fdct_constant_pair(int16_t first, int16_t second)
{
    return L::set32(int32_t(uint32_t(uint16_t(first)) | (uint32_t(uint16_t(second)) << 16)));
}

// Lanes interleaved as pmaddwd wants them: pairs (a, b) of lanes 0-3 and of lanes 4-7.
template <typename L>
struct FdctLanePairs {
    typename L::V low, high;
    KYR_FDCT_INLINE FdctLanePairs(typename L::V a, typename L::V b)
        : low(L::lo16(a, b)), high(L::hi16(a, b))
    {}
};

// (x*c0 + y*c1 [+ z*c2 + w*c3] + round) >> shift on 32-bit lanes, back to 16 bits.
template <typename L>
KYR_FDCT_INLINE typename L::V fdct_descale(typename L::V low, typename L::V high, int32_t round,
                                           int shift)
{
    const typename L::V r = L::set32(round);
    return L::packs32(L::sra32(L::add32(low, r), shift), L::sra32(L::add32(high, r), shift));
}

template <typename L>
KYR_FDCT_INLINE typename L::V fdct_dot2(const FdctLanePairs<L> &p, int16_t c0, int16_t c1,
                                        int32_t round, int shift)
{
    const typename L::V c = fdct_constant_pair<L>(c0, c1);
    return fdct_descale<L>(L::madd(p.low, c), L::madd(p.high, c), round, shift);
}

template <typename L>
KYR_FDCT_INLINE typename L::V fdct_dot4(const FdctLanePairs<L> &p, const FdctLanePairs<L> &q,
                                        int16_t c0, int16_t c1, int16_t c2, int16_t c3,
                                        int32_t round, int shift)
{
    const typename L::V c01 = fdct_constant_pair<L>(c0, c1), c23 = fdct_constant_pair<L>(c2, c3);
    return fdct_descale<L>(L::add32(L::madd(p.low, c01), L::madd(q.low, c23)),
                           L::add32(L::madd(p.high, c01), L::madd(q.high, c23)), round, shift);
}

// One pass over eight lines held lane-wise (s[k]: element k of every line). The odd part's
// constants are jfdctint.cpp's odd_part multiplied out per input.
template <typename L>
KYR_FDCT_INLINE void fdct_islow_pass_i16(const typename L::V s[8], typename L::V out[8], bool first)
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
KYR_FDCT_INLINE typename L::V fdct_quantise_row(typename L::V c, const int32_t *halves,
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
KYR_FDCT_INLINE void fdct_islow_quantise_blocks(const uint8_t *samples, int16_t *coefficients,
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

#undef KYR_FDCT_INLINE

} // namespace
} // namespace kyr

#endif
