// Forward transform stage of versions 1.x: internal helpers shared by its source files.
#ifndef KYR_JFDCTINT_FDCT_H
#define KYR_JFDCTINT_FDCT_H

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

} // namespace kyr

#endif
