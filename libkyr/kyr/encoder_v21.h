// Version 2.1 frames: what kyr_enc_encode runs for a handle made by kyr_enc_create_v2.
#ifndef KYR_ENCODER_V21_H
#define KYR_ENCODER_V21_H

#include "kyr/enc_info.h"

#include <cstdint>

namespace kyr {

// Codes the frame (and its thumbnail) and writes header, position info and data to dst. The
// caller has checked the handle, its queue mode and its version.
int encode_frame_v21(enc_info_t *h, const uint8_t *src, int src_len, uint8_t *dst, int *out_len,
                     int capacity);

} // namespace kyr

#endif
