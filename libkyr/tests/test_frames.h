// Frames whose header fields add up, for tests of the readers. Entropy bytes are zero.
#ifndef KYR_TESTS_TEST_FRAMES_H
#define KYR_TESTS_TEST_FRAMES_H

#include "kyr/frame_check.h"
#include "kyr/frame_format.h"

#include <cstdint>
#include <vector>

namespace kyr_test {

struct TestFrame {
    kyr::FrameHeader header;
    kyr::FrameTarget target; // a handle that expects this frame
    int64_t posinfo_len = 0; // what the reader uses
    std::vector<uint8_t> bytes;

    int32_t size() const { return int32_t(bytes.size()); }
    // Rewrites the header bytes from header and resizes to the lengths the fields give.
    void update();
};

TestFrame make_frame(int version, int width, int height, int format, uint32_t data_len = 10,
                     bool thumbnail = false);

} // namespace kyr_test

#endif
