// Fuzz target of kyr_dec_decode_pos and kyr_dec_decode_pos_pass: the input is one frame, decoded
// in rectangles chosen from the picture its header names (the whole picture, inner and edge
// rectangles, a single pixel, and rectangles reaching outside).
#include "fuzz_handles.h"

namespace {

struct Rect {
    int x, y, w, h;
};

std::vector<Rect> rects_for(const kyr_fuzz::Picture &p, size_t size)
{
    const int w = p.width, h = p.height;
    // One rectangle varies with the input length, so the fuzzer reaches other block windows.
    const int sx = int(size % size_t(w)), sy = int(size / 7 % size_t(h));
    return {{0, 0, w, h},         {w / 3, h / 3, w / 3 + 1, h / 3 + 1},
            {w - 1, h - 1, 1, 1}, {sx, sy, w - sx, h - sy},
            {0, 0, w + 1, h},     {-1, 0, w, h},
            {w / 2, h / 2, w, h}, {0, 0, 0, 0}};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kyr_set_output_callback(kyr_fuzz::quiet);
    if (size > kyr_fuzz::max_input)
        return 0;
    const kyr_fuzz::Picture p = kyr_fuzz::picture_of(data, size);
    std::vector<uint8_t> out = kyr_fuzz::output_for(p);
    const int n = int(size), capacity = int(out.size());
    const std::vector<Rect> rects = rects_for(p, size);
    int out_size = 0;
    for (const kyr_fuzz::Handle &h : kyr_fuzz::handles_for(p, 1)) {
        for (const Rect &r : rects)
            kyr_dec_decode_pos(h.get(), data, n, out.data(), &out_size, capacity, r.x, r.y, r.w,
                               r.h);
        // A whole-frame decode between regions, then a region too large for its buffer.
        kyr_dec_decode(h.get(), data, n, out.data(), &out_size, capacity);
        kyr_dec_decode_pos(h.get(), data, n, out.data(), &out_size, 1, 0, 0, p.width, p.height);
    }
    for (const kyr_fuzz::Handle &h : kyr_fuzz::handles_for(p, 0))
        for (const Rect &r : rects)
            kyr_dec_decode_pos_pass(h.get(), data, n, out.data(), &out_size, capacity, r.x, r.y,
                                    r.w, r.h);
    return 0;
}
