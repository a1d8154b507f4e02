// Forward transform stage of versions 1.x: internal helpers shared by its source files.
#ifndef KYR_TRANSFORM_ENCODE_FDCT_H
#define KYR_TRANSFORM_ENCODE_FDCT_H

#include "kyr/enc_info.h"
#include "kyr/kyr.h"

#include <cstdint>

namespace kyr {

// Quantises the 8x8 block at (x, y) of a coefficient plane in place: q = (|c| + d/2) / d with the
// sign of c, d the divisor of the component (0 luminance, 1 chrominance) in natural order.
void quantise_block(int16_t *coefficients, const divisor_table *qual, int x, int y, int stride,
                    int component);

// The plain C++ forms of the accurate and fast forward DCTs and of the quantisation, which run the
// fastest kernel of the processor: the 8x8 block at the pointer, rows stride apart.
void fdct_islow_block_reference(const uint8_t *samples, int16_t *coefficients, int stride);
void fdct_ifast_block_reference(const uint8_t *samples, int16_t *coefficients, int stride);
void quantise_block_reference(int16_t *coefficients, int stride, const int32_t *divisors);

// The divisors of one component prepared for quantising many blocks: half of each divisor, and
// its reciprocal rounded up by 2^-20 so that truncating (|c| + d/2) * reciprocal in float gives
// the integer quotient. vector_exact is 0 when a divisor lies outside 1..65535, where that does
// not hold; the kernels then take the reference path.
struct QuantiserTable {
    int32_t divisors[64];
    int32_t halves[64];
    float reciprocals[64];
    int32_t vector_exact;
};

void make_quantiser_table(const int32_t *divisors, QuantiserTable *table);

// The accurate forward DCT and quantisation of every block of a band of rows (height a multiple
// of 8), with a prepared table.
void fdct_islow_rows(const uint8_t *samples, int16_t *coefficients, const QuantiserTable &quantiser,
                     int width, int height);

// jpeg_cpu_fdct_int_frame(_rgb) and then jpeg_cpu_huff_encode_frame(_rgb) without a destination,
// giving the same results and messages, with each row of blocks coded right after its transform
// while its samples and coefficients are in cache. Returns -1 from the transform's checks
// (*coding_failed 0) or from the coding (*coding_failed 1).
int transform_and_code_frame(enc_info_t *h, const uint8_t *src, int src_len, int *data_len,
                             uint8_t **posinfo, int *posinfo_len, int *coding_failed);

// The accurate forward DCT of each of `blocks` neighbouring blocks, then its quantisation with
// the table.
void fdct_islow_quantise_reference(const uint8_t *samples, int16_t *coefficients, int stride,
                                   const QuantiserTable *quantiser, int blocks);

} // namespace kyr

#endif
