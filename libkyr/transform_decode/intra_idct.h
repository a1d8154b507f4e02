// Reconstruction of version 2.1 frames: intra or prediction-skip macroblocks rebuilt from the
// side information and coefficients the CAVLC stage left in the handle, then copied out.
#ifndef KYR_INTRA_IDCT_H
#define KYR_INTRA_IDCT_H

#include "kyr/kyr.h"

#include <stdint.h>

struct dec_info;

#ifdef __cplusplus
extern "C" {
#endif

// Allocates the reconstruction buffer and the pred mod, cbp and pred_ad buffers. 0, or -1 after
// a message.
KYR_API int jpeg_cpu_intra_idct_int_init(struct dec_info *decinfo);
// Rebuilds every macroblock with the handle's current qp and predskip and writes the planar
// picture (output_size bytes, Y then Cb then Cr) to dst. 0, or -1.
KYR_API int jpeg_cpu_intra_idct_int_frame(struct dec_info *decinfo, uint8_t *dst,
                                          int32_t output_size);
// Releases what the init allocated; the handle stays. 0, or -1 for a null handle.
KYR_API int jpeg_cpu_intra_idct_int_uninit(struct dec_info *decinfo);

#ifdef __cplusplus
}
#endif

#endif
