// The rectangle of a region decode and the block-aligned window of every plane that covers it.
#ifndef KYR_REGION_H
#define KYR_REGION_H

#include <cstdint>

namespace kyr {

// Samples [x, x + width) x [y, y + height) of one plane, all multiples of 8.
struct PlaneWindow {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Set by a region decode for the duration of that call.
struct RegionState {
    int32_t rect_x = 0;
    int32_t rect_y = 0;
    int32_t rect_w = 0;
    int32_t rect_h = 0;
    int32_t right = 0; // rect_x + rect_w
    int32_t bottom = 0;
    int32_t chroma_divisor = 1;
    PlaneWindow windows[3]; // Y, Cb, Cr
};

// The windows of a rectangle inside a planar picture whose chroma height is divided by
// chroma_divisor (2 for 4:2:0).
RegionState region_state(int32_t rect_x, int32_t rect_y, int32_t rect_w, int32_t rect_h,
                         int32_t chroma_divisor);

// Bytes of a region's output: Y, then Cb and Cr of (rect_w / 2) x (rect_h / divisor).
int64_t region_bytes(int32_t rect_w, int32_t rect_h, int32_t chroma_divisor);

} // namespace kyr

#endif
