// Inverse DCTs of stream versions 1.x (the IJG release 9 accurate integer and fast AAN methods
// for 8-bit samples) and the reconstruction stage built on them.
#ifndef KYR_TRANSFORM_DECODE_IDCT_H
#define KYR_TRANSFORM_DECODE_IDCT_H

#include "kyr/kyr.h"

#include <cstddef>
#include <cstdint>

namespace kyr {

constexpr int range_limit_table_size = 1280;
// 512 zeros, 0..255, 512 times 255; the transforms read (table + 128)[i & 1023].
extern uint8_t cpu_range_limit_table[range_limit_table_size];
// Fills the table once per process (every transform-side init asks for it).
const uint8_t *range_limit_table();

// One 8x8 block: coefficients at coef[row * stride + col], dequantised by the 64 multipliers
// (natural order), samples written at out[row * stride + col].
void idct_islow_block(const int16_t *coef, uint8_t *out, int stride, const int32_t *multipliers,
                      const uint8_t *range_limit);
void idct_ifast_block(const int16_t *coef, uint8_t *out, int stride, const int32_t *multipliers,
                      const uint8_t *range_limit);

// The plain C++ forms of both, which run the fastest kernel of the processor.
void idct_islow_block_reference(const int16_t *coef, uint8_t *out, int stride,
                                const int32_t *multipliers, const uint8_t *range_limit);
void idct_ifast_block_reference(const int16_t *coef, uint8_t *out, int stride,
                                const int32_t *multipliers, const uint8_t *range_limit);

// Both transforms for a block whose 64 coefficients lie in a row (stride 8), samples written
// at out[row * stride + col]: the form of decoding straight into the picture. The coefficients
// are cleared after, so the decoder writes only the non-zero ones of the next block.
void idct_islow_packed_reference(int16_t *coef, uint8_t *out, int stride,
                                 const int32_t *multipliers, const uint8_t *range_limit);
void idct_ifast_packed_reference(int16_t *coef, uint8_t *out, int stride,
                                 const int32_t *multipliers, const uint8_t *range_limit);

// The references with coefficients and samples at strides of their own.
void idct_islow_strided_reference(const int16_t *coef, ptrdiff_t coef_stride, uint8_t *out,
                                  ptrdiff_t stride, const int32_t *multipliers,
                                  const uint8_t *range_limit);
void idct_ifast_strided_reference(const int16_t *coef, ptrdiff_t coef_stride, uint8_t *out,
                                  ptrdiff_t stride, const int32_t *multipliers,
                                  const uint8_t *range_limit);

using IdctBlock = void (*)(const int16_t *, uint8_t *, int, const int32_t *, const uint8_t *);

// Blocks of rows [first_row, end_row) and columns [first_col, end_col) of one padded plane.
void idct_blocks(IdctBlock transform, const int16_t *coef, uint8_t *out, int stride,
                 const int32_t *multipliers, const uint8_t *range_limit, int first_row, int end_row,
                 int first_col, int end_col);

} // namespace kyr

#endif
