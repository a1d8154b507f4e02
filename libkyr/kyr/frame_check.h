// The checks every decoding entry point applies to a frame before it touches entropy data.
#ifndef KYR_FRAME_CHECK_H
#define KYR_FRAME_CHECK_H

#include "kyr/frame_format.h"

#include <cstdint>

namespace kyr {

// What a decoder handle expects of its frames, and the frame state the latest header set.
struct FrameTarget {
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 0;
    int32_t use_cpu = 0;
    int32_t use_queue = 0;
    int32_t posinfo_len = 0; // expected; 0 while the handle has no buffers
    // Set from every header that passes the size check.
    int32_t dctmode = 0;
    int32_t qp = 0;
    int32_t predskip = 0;
};

struct FrameRules {
    const char *func = ""; // the entry point, for messages
    uint32_t versions = 0; // VersionSet bits
    bool pass = false;     // accelerator variant: use_cpu must be 0, messages without file:line
    bool format_of_v10_only = false; // compare the format only for 1.0 frames
};

// Validates frame (src_image_size bytes) for target and fills header. Returns 0, -1 for a
// malformed or mismatching frame, -2 for a version the rules do not accept. A failure changes
// nothing but the target's frame state.
int check_frame(const FrameRules &rules, FrameTarget *target, const uint8_t *frame,
                int32_t src_image_size, FrameHeader *header);

// An output size as the int of the interface holds it: sizes beyond INT32_MAX read as INT32_MAX.
int32_t clamp_output_size(int64_t needed);

// Stores the needed output size (also on failure, so that callers can learn it) and checks the
// capacity: 0, or -1 with the destination-length message.
int store_output_size(const char *func, int64_t needed, int32_t *out_size, int32_t capacity);

} // namespace kyr

#endif
