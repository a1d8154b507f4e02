// The vector forms of the per-block kernels, written once with the compiler's vector types and
// compiled twice (block_kernels_sse2.cpp, block_kernels_avx2.cpp) with the instruction set of
// each level: AVX2 holds a row of eight 32-bit lanes in one vector, SSE2 in two of four.
// Everything here has internal linkage so the two copies never mix.
// Each kernel gives exactly the reference result: where 32-bit lanes could differ from the
// reference's wider arithmetic (hostile coefficients or tables) the block goes to the reference.
#ifndef KYR_SIMD_BLOCK_KERNELS_H
#define KYR_SIMD_BLOCK_KERNELS_H

#include "intra_kernels/intra_tables.h"
#include "simd/simd.h"
#include "transform_decode/idct.h"
#include "transform_encode/fdct.h"
#include "transform_encode/fdct_quantise_vector.h"

#include <cstddef>
#include <cstring>
#include <emmintrin.h>
#ifdef __AVX2__
#include <immintrin.h>
#endif

namespace kyr {
namespace {

// Every helper is inlined: vectors passed between functions could go through memory.
#define KYR_VECTOR_INLINE inline __attribute__((always_inline))

#ifdef __AVX2__
constexpr int kLanes = 8;
#else
constexpr int kLanes = 4;
#endif
constexpr int kParts = 8 / kLanes; // vectors per row of a block

typedef int32_t Vi __attribute__((vector_size(4 * kLanes)));
typedef uint32_t Vu __attribute__((vector_size(4 * kLanes)));
typedef float Vf __attribute__((vector_size(4 * kLanes)));

// An 8x8 block of 32-bit values: v[p][r] holds row r, columns kLanes * p onwards.
struct Block {
    Vi v[kParts][8];
};

template <typename V, typename T>
KYR_VECTOR_INLINE V load(const T *p)
{
    typedef T Narrow __attribute__((vector_size(sizeof(T) * kLanes)));
    Narrow n;
    std::memcpy(&n, p, sizeof n);
    return __builtin_convertvector(n, V);
}

// Rows of 8 values at p, stride apart (stride 8 for a table).
template <typename T>
KYR_VECTOR_INLINE Block load_block(const T *p, std::ptrdiff_t stride)
{
    Block b;
    for (int part = 0; part < kParts; ++part)
        for (int r = 0; r < 8; ++r)
            b.v[part][r] = load<Vi>(p + r * stride + kLanes * part);
    return b;
}

// The 8 lanes of row r as two SSE2 registers (columns 0-3 and 4-7).
KYR_VECTOR_INLINE void row_halves(const Block &b, int r, __m128i *low, __m128i *high)
{
    if (kParts == 2) {
        std::memcpy(low, &b.v[0][r], 16);
        std::memcpy(high, &b.v[kParts - 1][r], 16);
    } else {
        std::memcpy(low, &b.v[0][r], 16);
        std::memcpy(high, reinterpret_cast<const char *>(&b.v[0][r]) + 16, 16);
    }
}

// Rows already inside the int16 range, stored as int16.
KYR_VECTOR_INLINE void store_block_i16(int16_t *p, std::ptrdiff_t stride, const Block &b)
{
    for (int r = 0; r < 8; ++r) {
        __m128i low, high;
        row_halves(b, r, &low, &high);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p + r * stride), _mm_packs_epi32(low, high));
    }
}

// Rows inside the int16 range, clamped to 0..255 and stored as bytes.
KYR_VECTOR_INLINE void store_block_clamped_u8(uint8_t *p, std::ptrdiff_t stride, const Block &b)
{
    for (int r = 0; r < 8; ++r) {
        __m128i low, high;
        row_halves(b, r, &low, &high);
        const __m128i words = _mm_packs_epi32(low, high);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(p + r * stride),
                         _mm_packus_epi16(words, words));
    }
}

KYR_VECTOR_INLINE bool any_lane(Vi mask)
{
    uint64_t parts[kLanes / 2];
    std::memcpy(parts, &mask, sizeof parts);
    uint64_t any = 0;
    for (uint64_t part : parts)
        any |= part;
    return any != 0;
}

// The low 16 bits as a signed number, what a cast to int16_t keeps.
KYR_VECTOR_INLINE Vi wrap_i16(Vi v)
{
    return Vi(Vu(v) << 16) >> 16;
}

// Lane-wise low 32 bits of a product. SSE2 has no such instruction: two 32x32->64 products on
// the even and odd lanes (whose low halves are the same for signed and unsigned numbers).
template <typename V>
KYR_VECTOR_INLINE V mul(V a, V b)
{
#ifdef __AVX2__
    return a * b;
#else
    const __m128i x = __m128i(a), y = __m128i(b);
    const __m128i even = _mm_mul_epu32(x, y);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(x, 32), _mm_srli_epi64(y, 32));
    return V(_mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0))));
#endif
}

template <typename V>
KYR_VECTOR_INLINE V mul(V a, int32_t c)
{
    return mul(a, V{} + static_cast<decltype(a[0] + 0)>(c));
}

// Rows become columns.
#ifdef __AVX2__
KYR_VECTOR_INLINE Block transpose(const Block &in)
{
    const Vi *m = in.v[0];
    Vi a[8], b[8];
    for (int i = 0; i < 8; i += 2) {
        a[i] = __builtin_shufflevector(m[i], m[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        a[i + 1] = __builtin_shufflevector(m[i], m[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    for (int i = 0; i < 8; i += 4) {
        for (int j = 0; j < 2; ++j) {
            b[i + j] = __builtin_shufflevector(a[i + j], a[i + j + 2], 0, 1, 8, 9, 4, 5, 12, 13);
            b[i + j + 2] =
                __builtin_shufflevector(a[i + j], a[i + j + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        }
    }
    // b[0..3] hold rows 0-3 of columns {0,1,2,3 | 4,5,6,7} in the order 0, 2, 1, 3.
    constexpr int order[4] = {0, 2, 1, 3};
    Block out;
    for (int k = 0; k < 4; ++k) {
        out.v[0][k] =
            __builtin_shufflevector(b[order[k]], b[4 + order[k]], 0, 1, 2, 3, 8, 9, 10, 11);
        out.v[0][k + 4] =
            __builtin_shufflevector(b[order[k]], b[4 + order[k]], 4, 5, 6, 7, 12, 13, 14, 15);
    }
    return out;
}
#else
// Four 4x4 transposes; the off-diagonal quarters change places.
KYR_VECTOR_INLINE Block transpose(const Block &in)
{
    Block out;
    for (int rows = 0; rows < 2; ++rows) {
        for (int cols = 0; cols < 2; ++cols) {
            const Vi *m = &in.v[cols][4 * rows];
            const Vi a0 = __builtin_shufflevector(m[0], m[1], 0, 4, 1, 5);
            const Vi a1 = __builtin_shufflevector(m[0], m[1], 2, 6, 3, 7);
            const Vi a2 = __builtin_shufflevector(m[2], m[3], 0, 4, 1, 5);
            const Vi a3 = __builtin_shufflevector(m[2], m[3], 2, 6, 3, 7);
            Vi *t = &out.v[rows][4 * cols];
            t[0] = __builtin_shufflevector(a0, a2, 0, 1, 4, 5);
            t[1] = __builtin_shufflevector(a0, a2, 2, 3, 6, 7);
            t[2] = __builtin_shufflevector(a1, a3, 0, 1, 4, 5);
            t[3] = __builtin_shufflevector(a1, a3, 2, 3, 6, 7);
        }
    }
    return out;
}
#endif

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
constexpr int32_t kColumnPassLimit = 12680;
constexpr int32_t kMultiplierLimit = 65535; // keeps int16 * multiplier inside 32 bits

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

// Dequantises into WordRows; false where a product leaves +-kColumnPassLimit. A multiplier
// outside 16 bits saturates, which only matters for a non-zero coefficient, and then the
// saturated product is outside the limit as well.
KYR_VECTOR_INLINE bool dequantise_words(const int16_t *coef, std::ptrdiff_t coef_stride,
                                        const int32_t *multipliers, WordRows *rows)
{
    const __m128i high = _mm_set1_epi16(kColumnPassLimit), low = _mm_set1_epi16(-kColumnPassLimit);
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

// Rows become columns, in 16-bit lanes (also used by the 2.1 transforms below).
KYR_VECTOR_INLINE void transpose_words(__m128i m[8])
{
    const __m128i a0 = _mm_unpacklo_epi16(m[0], m[1]), a1 = _mm_unpackhi_epi16(m[0], m[1]);
    const __m128i a2 = _mm_unpacklo_epi16(m[2], m[3]), a3 = _mm_unpackhi_epi16(m[2], m[3]);
    const __m128i a4 = _mm_unpacklo_epi16(m[4], m[5]), a5 = _mm_unpackhi_epi16(m[4], m[5]);
    const __m128i a6 = _mm_unpacklo_epi16(m[6], m[7]), a7 = _mm_unpackhi_epi16(m[6], m[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    m[0] = _mm_unpacklo_epi64(b0, b4);
    m[1] = _mm_unpackhi_epi64(b0, b4);
    m[2] = _mm_unpacklo_epi64(b1, b5);
    m[3] = _mm_unpackhi_epi64(b1, b5);
    m[4] = _mm_unpacklo_epi64(b2, b6);
    m[5] = _mm_unpackhi_epi64(b2, b6);
    m[6] = _mm_unpacklo_epi64(b3, b7);
    m[7] = _mm_unpackhi_epi64(b3, b7);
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
constexpr uint32_t kRowBias = (512 << 5) + 16;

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
    for (int p = 0; p < kParts; ++p) {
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
    const bool narrow = kLanes == 4 && narrow_columns(ws, &columns);
    if (!narrow)
        ws = transpose(ws);
    for (int p = 0; p < kParts; ++p) {
        Vu o[8];
        if (narrow) {
            islow_butterfly_words(columns, p, Vu{} + kRowBias * 8192u, o);
        } else {
            Vu w[8];
            for (int i = 0; i < 8; ++i)
                w[i] = Vu(ws.v[p][i]);
            islow_butterfly((w[0] + kRowBias) * 8192u, w, o);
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

void idct_islow_packed(const int16_t *coef, uint8_t *out, int stride, const int32_t *multipliers,
                       const uint8_t *range_limit)
{
    idct_islow_strided(coef, 8, out, stride, multipliers, range_limit);
}

// ---- fast inverse DCT ----------------------------------------------------------------------

KYR_VECTOR_INLINE Vi aan_multiply(Vi x, int32_t c)
{
    return mul(x, c) >> 8;
}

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
constexpr int32_t kFastLimit = 16384;

KYR_VECTOR_INLINE void idct_ifast_strided(const int16_t *coef, std::ptrdiff_t coef_stride,
                                          uint8_t *out, int stride, const int32_t *multipliers,
                                          const uint8_t *range_limit)
{
    const Block c = load_block(coef, coef_stride);
    const Block m = load_block(multipliers, 8);
    Block in;
    Vi outside = {};
    for (int p = 0; p < kParts; ++p) {
        for (int r = 0; r < 8; ++r) {
            const Vi q = m.v[p][r];
            const Vi v = Vi(mul(Vu(c.v[p][r]), Vu(q))); // may wrap: then q or v is outside
            outside |= (q > kMultiplierLimit) | (q < -kMultiplierLimit) | (v > kFastLimit)
                       | (v < -kFastLimit);
            in.v[p][r] = v;
        }
    }
    if (any_lane(outside) || range_limit != cpu_range_limit_table) {
        idct_ifast_strided_reference(coef, coef_stride, out, stride, multipliers, range_limit);
        return;
    }
    // With no AC both passes' butterflies give the DC term, as the reference's shortcuts do.
    Block ws;
    for (int p = 0; p < kParts; ++p)
        ifast_butterfly(in.v[p][0], in.v[p], ws.v[p]);
    ws = transpose(ws);
    Block samples;
    for (int p = 0; p < kParts; ++p) {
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

void idct_ifast_packed(const int16_t *coef, uint8_t *out, int stride, const int32_t *multipliers,
                       const uint8_t *range_limit)
{
    idct_ifast_strided(coef, 8, out, stride, multipliers, range_limit);
}

// ---- accurate forward DCT ------------------------------------------------------------------

constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;

// The odd part, as jfdctint.cpp's odd_part.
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
    const int shift = first ? kConstBits - kPass1Bits : kConstBits + kPass1Bits;
    const Vi tmp12 = tmp0 - tmp3, tmp13 = tmp1 - tmp2;
    const Vi tmp11 = tmp1 + tmp2;
    if (first) {
        // The level shift of the samples is folded into the DC term.
        const Vi tmp10 = tmp0 + tmp3;
        out[0] = wrap_i16((tmp10 + tmp11 - 8 * 128) * (1 << kPass1Bits));
        out[4] = wrap_i16((tmp10 - tmp11) * (1 << kPass1Bits));
    } else {
        const Vi tmp10 = tmp0 + tmp3 + (1 << (kPass1Bits - 1));
        out[0] = wrap_i16((tmp10 + tmp11) >> kPass1Bits);
        out[4] = wrap_i16((tmp10 - tmp11) >> kPass1Bits);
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
    for (int p = 0; p < kParts; ++p)
        fdct_pass(rows.v[p], t.v[p], true);
    const Block columns = transpose(t); // v[.][k]: row k of the row-pass output
    Block out;
    for (int p = 0; p < kParts; ++p)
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
    for (int p = 0; p < kParts; ++p)
        aan_pass(rows.v[p], t.v[p], 8 * 128);
    const Block columns = transpose(t); // v[.][k]: row k of the row-pass output
    Block out;
    for (int p = 0; p < kParts; ++p)
        aan_pass(columns.v[p], out.v[p], 0);
    store_block_i16(coefficients, stride, out);
}

// ---- quantisation --------------------------------------------------------------------------

// With 1 <= d and |c| + d/2 + d <= 2^24 every value is exact in a float and the rounded float
// quotient truncates to the integer quotient. The quotients stay inside the int16 range.
constexpr int32_t kDivisorLimit = 1 << 22;

void quantise(int16_t *coefficients, int stride, const int32_t *divisors)
{
    const Block d = load_block(divisors, 8);
    Vi outside = {};
    for (int p = 0; p < kParts; ++p)
        for (int r = 0; r < 8; ++r)
            outside |= (d.v[p][r] < 1) | (d.v[p][r] > kDivisorLimit);
    if (any_lane(outside)) {
        quantise_block_reference(coefficients, stride, divisors);
        return;
    }
    Block q = load_block(coefficients, stride);
    for (int p = 0; p < kParts; ++p) {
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
    for (int part = 0; part < kParts; ++part) {
        h264_inverse_1d(c.v[part], t.v[part]);
        for (int r = 0; r < 8; ++r)
            t.v[part][r] = wrap_i16(t.v[part][r]);
    }
    const Block u = transpose(t);
    Block residual;
    for (int part = 0; part < kParts; ++part)
        h264_inverse_1d(u.v[part], residual.v[part]);
    const Block samples = load_block(dst, stride);
    for (int part = 0; part < kParts; ++part)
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
    for (int part = 0; part < kParts; ++part) {
        for (int r = 0; r < 8; ++r) {
            const Vi product = mul(c.v[part][r], m.v[part][r]);
            c.v[part][r] = wrap_i16(shift < 6 ? (product + (1 << (5 - shift))) >> (6 - shift)
                                              : mul(product, 1 << (shift - 6)));
        }
    }
    store_block_i16(dct, 8, c);
}

// ---- CAVLC interleave ------------------------------------------------------------------------

typedef int16_t V8h __attribute__((vector_size(16)));

// Set s takes coefficients s, s + 4, s + 8, ...: lanes s and s + 4 of every row of eight.
template <int s>
KYR_VECTOR_INLINE void interleave_set(const V8h *in, int16_t *out, uint8_t *nnz)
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
    uint64_t words[4];
    std::memcpy(words, half, sizeof words);
    // The set's cell of the 17-wide non-zero-count grid: sets 0, 1 on the block's top row.
    nnz[(s % 2) + 17 * (s / 2)] = (words[0] | words[1] | words[2] | words[3]) != 0;
}

void zigzag_interleave_8x8_cavlc(int16_t out[64], const int16_t in[64], uint8_t *nnz)
{
    V8h rows[8];
    std::memcpy(rows, in, sizeof rows);
    interleave_set<0>(rows, out, nnz);
    interleave_set<1>(rows, out, nnz);
    interleave_set<2>(rows, out, nnz);
    interleave_set<3>(rows, out, nnz);
}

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
