// Run-time choice of the per-block kernels: the plain C++ reference, or SSE2 / AVX2 versions that
// give bit-identical results. The level is detected once per process; KYR_SIMD=none|sse2|avx2 in
// the environment lowers it (a level the processor lacks is never chosen; any other value
// leaves the detected level).
// A new kernel: an entry in KernelTable, its plain C++ reference beside the stage that uses it
// (in reference_kernels), its vector form in the header of its family (in the SSE2 and AVX2
// tables), and a row in tests/simd_kernels_test.cpp, which fails for an entry without one.
#ifndef KYR_SIMD_SIMD_H
#define KYR_SIMD_SIMD_H

#include <cstddef>
#include <cstdint>

namespace kyr {

struct QuantiserTable; // transform_encode/fdct.h

enum class SimdLevel { None, Sse2, Avx2 };

// One 8x8 block each; coefficient and sample blocks start at the pointer, rows stride apart.
struct KernelTable {
    // Dequantise, accurate inverse DCT and range limit (see idct_islow_block).
    void (*idct_islow)(const int16_t *coef, uint8_t *out, int stride, const int32_t *multipliers,
                       const uint8_t *range_limit);
    // Dequantise, fast inverse DCT and range limit (see idct_ifast_block).
    void (*idct_ifast)(const int16_t *coef, uint8_t *out, int stride, const int32_t *multipliers,
                       const uint8_t *range_limit);
    // Accurate and fast forward DCTs of 8-bit samples.
    void (*fdct_islow)(const uint8_t *samples, int16_t *coefficients, int stride);
    void (*fdct_ifast)(const uint8_t *samples, int16_t *coefficients, int stride);
    // q = (|c| + d/2) / d with the sign of c, divisors in natural order.
    void (*quantise)(int16_t *coefficients, int stride, const int32_t *divisors);
    // Version 2.1: residual and forward 8x8 transform, inverse transform added to the samples,
    // and quantisation (see sub8x8_dct8, add8x8_idct8 and quant_8x8 in kyr.h).
    void (*sub8x8_dct8)(int16_t dct[64], const uint8_t *src, int src_stride, const uint8_t *pred,
                        int pred_stride);
    void (*add8x8_idct8)(uint8_t *dst, int stride, const int16_t dct[64]);
    int (*quant_8x8)(int16_t dct[64], const uint16_t mf[64], const uint16_t bias[64]);
    // Sum of absolute differences of two 8x8 sample blocks.
    int (*sad_8x8)(const uint8_t *a, int stride_a, const uint8_t *b, int stride_b);
    // The four interleaved sets of 16 that CAVLC codes and their non-zero flags; returns the
    // sets' non-zero positions, bit 16 * s + i set when coefficient i of set s is not zero.
    uint64_t (*zigzag_interleave_8x8_cavlc)(int16_t out[64], const int16_t in[64], uint8_t *nnz);
    // idct_islow and idct_ifast for 64 coefficients in a row (stride 8), samples stride apart;
    // the coefficients are zero afterwards, ready for the next block's decoding.
    void (*idct_islow_packed)(int16_t *coef, uint8_t *out, int stride, const int32_t *multipliers,
                              const uint8_t *range_limit);
    void (*idct_ifast_packed)(int16_t *coef, uint8_t *out, int stride, const int32_t *multipliers,
                              const uint8_t *range_limit);
    // Version 2.1: dequant_8x8 (kyr.h), and the encoder's choice data of a block: the DC
    // corrections clamp(mean64(src) - mean8(edge), -123, 123) of the column and the row edge (8
    // contiguous samples each), and the SADs of the four intra predictions (modes 0 and 1 from
    // the column with its correction, 2 and 3 from the row with its one), none written out.
    void (*dequant_8x8)(int16_t dct[64], const int32_t dequant_mf[6][64], int qp);
    void (*intra_sads_8x8)(const uint8_t *src, int stride, const uint8_t column[8],
                           const uint8_t row[8], int corrections[2], int sads[4]);
    // Accurate forward DCT and quantisation (fdct_islow, then quantise with the table's
    // divisors) of `blocks` blocks side by side.
    void (*fdct_islow_quantise)(const uint8_t *samples, int16_t *coefficients, int stride,
                                const QuantiserTable *quantiser, int blocks);
    // Bit 8 * r + c of maps[b] set when coefficient c of row r of block b is not zero: count
    // blocks side by side (block b starts 8 * b coefficients in), rows stride apart. A row of
    // blocks per call keeps the indirect call out of the coders' block loops.
    void (*nonzero_maps_8x8)(const int16_t *blocks, int stride, int count, uint64_t *maps);
    // The sum of count bytes: position info and length tables place every unit's data by it.
    int64_t (*sum_of_bytes)(const uint8_t *bytes, size_t count);
};

// The level in use and its kernels, chosen at first use.
SimdLevel simd_level();
const KernelTable &simd_kernels();

// The kernels of one level, or null when this processor cannot run them (tests compare levels).
const KernelTable *simd_kernels_for(SimdLevel level);

namespace simd {
extern const KernelTable reference_kernels;
extern const KernelTable sse2_kernels;
extern const KernelTable avx2_kernels;
} // namespace simd

} // namespace kyr

#endif
