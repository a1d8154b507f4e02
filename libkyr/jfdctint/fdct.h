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

} // namespace kyr

#endif
