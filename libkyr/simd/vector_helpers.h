// The vector types and helpers every kernel family shares, written once with the compiler's
// vector types and compiled twice (block_kernels_sse2.cpp, block_kernels_avx2.cpp) with the
// instruction set of each level: AVX2 holds a row of eight 32-bit lanes in one vector, SSE2 in two
// of four. Everything here and in the family headers has internal linkage so the two copies never
// mix. Each kernel gives exactly the reference result: where 32-bit lanes could differ from the
// reference's wider arithmetic (hostile coefficients or tables) the block goes to the reference.
#ifndef KYR_SIMD_VECTOR_HELPERS_H
#define KYR_SIMD_VECTOR_HELPERS_H

#include <cstddef>
#include <cstdint>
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
constexpr int vector_lanes = 8;
#else
constexpr int vector_lanes = 4;
#endif
constexpr int vectors_per_row = 8 / vector_lanes; // vectors per row of a block

typedef int32_t Vi __attribute__((vector_size(4 * vector_lanes)));
typedef uint32_t Vu __attribute__((vector_size(4 * vector_lanes)));
typedef float Vf __attribute__((vector_size(4 * vector_lanes)));

// An 8x8 block of 32-bit values: v[p][r] holds row r, columns vector_lanes * p onwards.
struct Block {
    Vi v[vectors_per_row][8];
};

template <typename V, typename T>
KYR_VECTOR_INLINE V load(const T *p)
{
    typedef T Narrow __attribute__((vector_size(sizeof(T) * vector_lanes)));
    Narrow n;
    std::memcpy(&n, p, sizeof n);
    return __builtin_convertvector(n, V);
}

// Rows of 8 values at p, stride apart (stride 8 for a table).
template <typename T>
KYR_VECTOR_INLINE Block load_block(const T *p, std::ptrdiff_t stride)
{
    Block b;
    for (int part = 0; part < vectors_per_row; ++part)
        for (int r = 0; r < 8; ++r)
            b.v[part][r] = load<Vi>(p + r * stride + vector_lanes * part);
    return b;
}

// The 8 lanes of row r as two SSE2 registers (columns 0-3 and 4-7).
KYR_VECTOR_INLINE void row_halves(const Block &b, int r, __m128i *low, __m128i *high)
{
    if (vectors_per_row == 2) {
        std::memcpy(low, &b.v[0][r], 16);
        std::memcpy(high, &b.v[vectors_per_row - 1][r], 16);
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
    uint64_t parts[vector_lanes / 2];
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

// A product by a constant of the fast transforms (8 fraction bits), truncated.
KYR_VECTOR_INLINE Vi aan_multiply(Vi x, int32_t c)
{
    return mul(x, c) >> 8;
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

// Rows become columns, in 16-bit lanes.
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

} // namespace
} // namespace kyr

#endif
