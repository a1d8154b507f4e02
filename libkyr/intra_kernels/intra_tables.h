// Tables of the 8x8 intra kernels shared by the version 2.1 encoder and decoder.
#ifndef KYR_INTRA_TABLES_H
#define KYR_INTRA_TABLES_H

#include <cstdint>

namespace kyr {

constexpr int max_qp = 51; // quantiser parameters run 0..max_qp

// Quantisation multipliers and rounding biases per qp, transform layout (8 x horizontal frequency
// + vertical frequency).
extern const uint16_t (&quant8_mf)[max_qp + 1][64];
extern const uint16_t (&quant8_bias)[max_qp + 1][64];
// Dequantisation multipliers per qp mod 6 (flat scaling matrix).
extern const int32_t (&dequant8_mf)[6][64];

// Scan position k holds transform index zigzag_8x8[k] (the 8x8 zig-zag order in the transposed
// transform layout). Known at compile time, so that a scan with it is plain moves.
inline constexpr uint8_t zigzag_8x8[64] = {
    0,  8,  1,  2,  9,  16, 24, 17, 10, 3,  4,  11, 18, 25, 32, 40, 33, 26, 19, 12, 5,  6,
    13, 20, 27, 34, 41, 48, 56, 49, 42, 35, 28, 21, 14, 7,  15, 22, 29, 36, 43, 50, 57, 58,
    51, 44, 37, 30, 23, 31, 38, 45, 52, 59, 60, 53, 46, 39, 47, 54, 61, 62, 55, 63};

// zigzag_scan_8x8 (kyr.h) for the library's own callers: inlined, not through the export.
inline void scan_zigzag_8x8(int16_t out[64], const int16_t in[64])
{
#pragma GCC unroll 64
    for (int k = 0; k < 64; ++k)
        out[k] = in[zigzag_8x8[k]];
}

// Candidate mode lists, each ended by -1: from index 0 the row-3 modes, from index 5 the
// column-3 modes, from index 10 the modes of every other block.
extern const int8_t i8x8_mode_available[16];
constexpr int row_modes_first = 0;
constexpr int column_modes_first = 5;
constexpr int other_modes_first = 10;

// The directional predictors indexed by mode: 0 dc_left, 1 h, 2 dc_top, 3 v.
using Predict8x8 = void (*)(const uint8_t *ref, int ref_step, int offset, uint8_t *dst,
                            int dst_stride);
extern const Predict8x8 predict_8x8[4];

inline uint8_t clip_pixel(int value)
{
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

inline int clamp_qp(int qp)
{
    return qp < 0 ? 0 : qp > max_qp ? max_qp : qp;
}

} // namespace kyr

// The plain C++ forms of sub8x8_dct8, add8x8_idct8, quant_8x8, dequant_8x8, kyr_pixel_sad_8x8
// and zigzag_interleave_8x8_cavlc (kyr.h), which run the fastest kernel of the processor, and of
// the encoder's intra_sads_8x8 (simd.h).
extern "C" {
void kyr_sub8x8_dct8_reference(int16_t dct[64], const uint8_t *src, int src_stride,
                               const uint8_t *pred, int pred_stride);
void kyr_add8x8_idct8_reference(uint8_t *dst, int stride, const int16_t dct[64]);
int kyr_quant_8x8_reference(int16_t dct[64], const uint16_t mf[64], const uint16_t bias[64]);
void kyr_dequant_8x8_reference(int16_t dct[64], const int32_t dequant_mf[6][64], int qp);
void kyr_intra_sads_8x8_reference(const uint8_t *src, int stride, const uint8_t column[8],
                                  const uint8_t row[8], int corrections[2], int sads[4]);
int kyr_pixel_sad_8x8_reference(const uint8_t *a, int stride_a, const uint8_t *b, int stride_b);
uint64_t kyr_zigzag_interleave_8x8_cavlc_reference(int16_t out[64], const int16_t in[64],
                                                   uint8_t *nnz);
}

#endif
