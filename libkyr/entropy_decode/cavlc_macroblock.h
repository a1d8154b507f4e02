// Macroblock syntax of version 2.1: coded-block pattern, per-block prediction side information
// and the coefficient sets of coded blocks; and the per-plane runs over all macroblocks.
#ifndef KYR_CAVLC_MACROBLOCK_H
#define KYR_CAVLC_MACROBLOCK_H

#include "entropy_decode/cavlc_bit_reader.h"
#include "kyr/kyr.h"
#include "kyr/macroblock.h"

#include <cstdint>

namespace kyr {

// 0 when the pred_ad code is invalid.
int decode_pred_ad(GetBitContext *gb, const d_derived_tbl *table, uint8_t *symbol);

} // namespace kyr

extern "C" {

// Intra syntax: modes and pred_ad symbols (the centre block's level is a plain byte). 1, or 0
// when a pred_ad code is invalid (the rest of the macroblock is abandoned).
KYR_API int jdhuff_cpu_cavlc_decode_mb(int16_t *coefficients, GetBitContext *gb, uint8_t *cbp,
                                       uint8_t *pred_mod, uint8_t *pred_ad,
                                       const d_derived_tbl *pred_ad_table);
// Prediction-skip syntax: one 8-bit level per block. Always 1.
KYR_API int jdhuff_cpu_cavlc_predskip_decode_mb(int16_t *coefficients, GetBitContext *gb,
                                                uint8_t *cbp, uint8_t *pred_ad);

// Every macroblock of a width x height plane (multiples of 64): entries are the plane's 16-bit
// little-endian position-info entries, offsets their running sums inside plane_data.
KYR_API void jdhuff_cpu_cavlc_decode_run(const uint8_t *plane_data, int16_t *coefficients,
                                         const uint8_t *entries, const int32_t *offsets,
                                         int32_t width, int32_t height, uint8_t *cbp,
                                         uint8_t *pred_mod, uint8_t *pred_ad,
                                         const d_derived_tbl *pred_ad_table);
KYR_API void jdhuff_cpu_cavlc_predskip_decode_run(const uint8_t *plane_data, int16_t *coefficients,
                                                  const uint8_t *entries, const int32_t *offsets,
                                                  int32_t width, int32_t height, uint8_t *cbp,
                                                  uint8_t *pred_ad);

} // extern "C"

#endif
