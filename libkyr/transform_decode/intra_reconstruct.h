// Rebuilding version 2.1 macroblocks: intra prediction from the macroblock's own centre cross,
// or flat prediction-skip levels, plus the dequantised inverse transform of coded blocks.
#ifndef KYR_INTRA_RECONSTRUCT_H
#define KYR_INTRA_RECONSTRUCT_H

#include "kyr/kyr.h"

#include <cstdint>

extern "C" {

// One macroblock at dst (row stride `stride`) from its 4096 coefficients and its 8 cbp,
// 64 pred mod and 64 pred_ad entries. qp outside 0..51 is held to the nearest valid value.
KYR_API void jidctint_cpu_intra_decode_mb(const int16_t *coefficients, uint8_t *dst,
                                          const uint8_t *cbp, const uint8_t *pred_mod,
                                          const uint8_t *pred_ad, int32_t stride, int qp);
KYR_API void jidctint_cpu_predskip_decode_mb(const int16_t *coefficients, uint8_t *dst,
                                             const uint8_t *cbp, const uint8_t *pred_ad,
                                             int32_t stride, int qp);

// Every macroblock of a width x height plane (multiples of 64), in raster order.
KYR_API void jidctint_cpu_intra_decode_run(const int16_t *coefficients, uint8_t *plane,
                                           const uint8_t *cbp, const uint8_t *pred_mod,
                                           const uint8_t *pred_ad, int32_t width, int32_t height,
                                           int qp);
KYR_API void jidctint_cpu_predskip_decode_run(const int16_t *coefficients, uint8_t *plane,
                                              const uint8_t *cbp, const uint8_t *pred_ad,
                                              int32_t width, int32_t height, int qp);

} // extern "C"

#endif
