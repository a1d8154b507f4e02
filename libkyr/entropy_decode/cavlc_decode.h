// Entropy stage of version 2.1 frames: every 64x64 macroblock of every plane parsed into the
// handle's coefficient and side-information buffers.
#ifndef KYR_CAVLC_DECODE_H
#define KYR_CAVLC_DECODE_H

#include "kyr/kyr.h"

#include <stdint.h>

struct dec_info;

#ifdef __cplusplus
extern "C" {
#endif

// Builds the process-wide code tables once, allocates the coefficient buffer and the macroblock
// offsets, and sets the expected position-info length. 0, or -1 after a message.
KYR_API int jpeg_cpu_cavlc_decode_init(struct dec_info *decinfo);
// Parses every macroblock of the frame: data holds data_len bytes of entropy data, posinfo the
// posinfo_len bytes of 16-bit macroblock lengths. Uses the handle's current predskip. 0, or -1.
KYR_API int jpeg_cpu_cavlc_decode_frame(struct dec_info *decinfo, const uint8_t *data,
                                        int32_t data_len, const uint8_t *posinfo,
                                        int32_t posinfo_len);
// Releases what the init allocated; the handle stays. 0, or -1 for a null handle.
KYR_API int jpeg_cpu_cavlc_decode_uninit(struct dec_info *decinfo);

#ifdef __cplusplus
}
#endif

#endif
