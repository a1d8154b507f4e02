// One CAVLC coefficient set: 16 of an 8x8 block's coefficients (every fourth scan position).
#ifndef KYR_CAVLC_RESIDUAL_H
#define KYR_CAVLC_RESIDUAL_H

#include "entropy_decode/cavlc_bit_reader.h"
#include "kyr/kyr.h"

#include <cstdint>

namespace kyr {

// Coefficient index (transform layout) of scan index i of set n.
extern const uint8_t cavlc_set_scan[4][16];

constexpr int nnz_cache_stride = 17;
constexpr uint8_t nnz_unavailable = 128;

// decode_residual for the library's own macroblock reader: the same, called without going
// through the exported symbol.
int read_residual_set(GetBitContext *gb, int16_t *block, uint8_t *cell, int n);

} // namespace kyr

extern "C" {

// Reads set n (0..3) of a block into block[64] (raw levels, no dequantisation). cell is the
// non-zero-count cell the set's context comes from (the block's top-left cell for sets 0 and 1,
// bottom-left for 2 and 3) inside a 17-wide grid; the set's count is stored in cell (sets 0, 2)
// or the cell right of it (sets 1, 3). 0, or -1 on a corrupt set (nothing placed).
KYR_API int decode_residual(GetBitContext *gb, int16_t *block, uint8_t *cell, int n);

// decode_residual with one bit-reader call per symbol: the reference the fast path is held to.
KYR_API int decode_residual_plain(GetBitContext *gb, int16_t *block, uint8_t *cell, int n);

} // extern "C"

#endif
