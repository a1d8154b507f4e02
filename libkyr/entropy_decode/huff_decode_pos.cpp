// Huffman decoding of a region: the position info still locates every unit of the frame, but
// only the blocks of each plane's window (kept in the handle by the region entry point) are
// cleared and decoded.
#include "entropy_decode/huff_decode.h"

#include "kyr/dec_info.h"
#include "kyr/messages.h"

#include <cstring>
#include <iterator>

namespace kyr {

namespace {

constexpr const char *source = "jdhuff";

bool window_inside(int width, int height, int x, int y, int w, int h)
{
    return x >= 0 && y >= 0 && w >= 0 && h >= 0 && int64_t(x) + w <= width
           && int64_t(y) + h <= height;
}

// Blocks of an earlier frame must not show through the window.
void clear_window(int16_t *coef, int stride, const PlaneWindow &w)
{
    for (int32_t y = w.y; y < w.y + w.height; ++y)
        std::memset(coef + ptrdiff_t(y) * stride + w.x, 0, size_t(w.width) * sizeof(int16_t));
}

constexpr int yuv_tables[3] = {0, 1, 1};

} // namespace

} // namespace kyr

extern "C" {

int jpeg_cpu_huff_decode_pos(dec_info *handle, const uint8_t *data, int data_len,
                             const uint8_t *posinfo, int posinfo_len)
{
    kyr::StageTimer timer("dec:huff");
    if (!handle || handle->geometry.plane_count != 3) {
        KYR_ASSERT_FAILED(kyr::source);
        return -1;
    }
    if (kyr::locate_units(handle, data_len, posinfo, posinfo_len) != 0)
        return -1;
    const kyr::PictureGeometry &g = handle->geometry;
    const uint8_t *plane_data = data;
    // Checked above: the three planes of the picture, one table each.
    for (int p = 0; p < int(std::size(kyr::yuv_tables)); ++p) {
        const kyr::PlaneGeometry &plane = g.planes[p];
        const kyr::PlaneWindow &w = handle->region.windows[p];
        if (!kyr::window_inside(plane.padded_width, plane.padded_height, w.x, w.y, w.width,
                                w.height)) {
            KYR_ASSERT_FAILED(kyr::source);
            return -1;
        }
        const size_t first = kyr::plane_unit_offset(g, p);
        int16_t *coef = handle->outputbuf + kyr::plane_sample_offset(g, p);
        kyr::clear_window(coef, plane.padded_width, w);
        jdhuff_cpu_decode_pos_run(plane_data, coef, posinfo + first, handle->lenbuf + first,
                                  handle->Se, plane.padded_width, plane.padded_height,
                                  kyr::yuv_tables[p], w.x, w.y, w.width, w.height);
        if (plane.units > 0)
            plane_data +=
                handle->lenbuf[first + plane.units - 1] + posinfo[first + plane.units - 1];
    }
    return 0;
}

void jdhuff_cpu_decode_pos_run(const uint8_t *data, int16_t *coef, const uint8_t *position,
                               const int32_t *offsets, int Se, int width, int height, int table,
                               int window_x, int window_y, int window_width, int window_height)
{
    if ((table != 0 && table != 1)
        || !kyr::window_inside(width, height, window_x, window_y, window_width, window_height)) {
        KYR_ASSERT_FAILED(kyr::source);
        return;
    }
    const kyr::PlaneUnits plane = {data, coef, position, offsets, width, height};
    kyr::decode_blocks(plane, Se, kyr::standard_block_tables(table), window_y / 8,
                       (window_y + window_height) / 8, window_x / 8, (window_x + window_width) / 8);
}

} // extern "C"
