// Frames from the real encoder for the region, thumbnail and queue tests, and the cuts of whole
// decodes they are compared with.
#ifndef KYR_TESTS_REGION_FRAMES_H
#define KYR_TESTS_REGION_FRAMES_H

#include "kyr/kyr.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kyr_test {

using Bytes = std::vector<uint8_t>;

struct DecoderDeleter {
    void operator()(dec_info *h) const { kyr_dec_destroy(h); }
};
using Decoder = std::unique_ptr<dec_info, DecoderDeleter>;

Decoder make_decoder(int width, int height, int format, int use_cpu = 1);

// A 1.1 frame (1.0 with version10) of the natural picture (noise amplitude noise) of the size.
Bytes encode_frame(int width, int height, int format, bool version10 = false, int noise = 6,
                   uint32_t dctmode = 0);

// A whole-frame decode through kyr_dec_decode with a fresh handle.
Bytes decode_whole(const Bytes &frame, int width, int height, int format);

// The rectangle's bytes cut from a whole planar picture, laid out as a region decode lays them.
Bytes cut_region(const Bytes &picture, int width, int height, int format, int x, int y, int w,
                 int h);

// main (a 1.1 frame without thumbnail) with thumbnail's picture (a 1.1 frame of the same quant
// tables) appended as its thumbnail section.
Bytes attach_thumbnail(const Bytes &main, const Bytes &thumbnail);

// The thumbnail section of frame as a 1.1 frame of its own, with frame's quant tables.
Bytes detach_thumbnail(const Bytes &frame);

} // namespace kyr_test

#endif
