// Reconstruction of a region: only the blocks of each plane's window are transformed, then the
// rectangle is copied out of the sample planes, tightly packed as Y, Cb, Cr.
#include "transform_decode/idct.h"
#include "transform_decode/unit_decode.h"

#include "kyr/dec_info.h"
#include "kyr/messages.h"

namespace kyr {

namespace {

constexpr const char *source = "jidctint";

bool window_inside(int width, int height, int x, int y, int w, int h)
{
    // The sums are 64-bit, so x = 2147483647 with w = 1 is refused rather than overflowing int.
    return x >= 0 && y >= 0 && w >= 0 && h >= 0 && int64_t(x) + w <= width
           && int64_t(y) + h <= height;
}

void run_window(IdctBlock transform, const int16_t *coef, uint8_t *out,
                const multiplier_table *qual, const uint8_t *range_limit, int width, int height,
                int table, int x, int y, int w, int h)
{
    if ((table != 0 && table != 1) || !window_inside(width, height, x, y, w, h)) {
        KYR_ASSERT_FAILED(source);
        return;
    }
    // Divisions round down, so a window has to start and end on multiples of 8: x = 8, w = 16
    // covers block columns 1 and 2, but x = 4, w = 8 would give column 0 alone and miss samples 8
    // to 11.
    idct_blocks(transform, coef, out, width, qual->table[table], range_limit, y / 8, (y + h) / 8,
                x / 8, (x + w) / 8);
}

constexpr int yuv_tables[3] = {0, 1, 1};

// The rectangle's samples of one plane: origin and size in that plane's samples.
struct PlaneCut {
    int32_t x, y, width, height;
};

PlaneCut plane_cut(const RegionState &r, int plane)
{
    if (plane == 0)
        return {r.rect_x, r.rect_y, r.rect_w, r.rect_h};
    // Chroma is half as wide, and rect_y and rect_h shrink by chroma_divisor, all rounding down: a
    // 33x17 rectangle at (16, 8) with divisor 2 becomes 16x8 at (8, 4).
    return {r.rect_x / 2, r.rect_y / r.chroma_divisor, r.rect_w / 2, r.rect_h / r.chroma_divisor};
}

} // namespace

// Buffers, quant install, and every plane's window inside the plane with its cut inside it.
bool region_reconstruction_ready(dec_info *handle, const uint8_t *dst, int32_t out_size)
{
    // Exactly three planes are accepted, since yuv_tables above has three entries.
    if (!handle || !handle->dev_outputbuf || !handle->dev_qual || !handle->outputbuf || !dst
        || out_size < 0 || handle->dev_outputbuf_size < size_t(out_size)
        || handle->geometry.plane_count != 3) {
        KYR_ASSERT_FAILED(source);
        return false;
    }
    // Same flag as in frame_reconstruction_ready(), so whichever of the two runs first installs
    // the tables for both.
    if (!handle->quant_loaded) {
        *handle->dev_qual = handle->qual;
        handle->quant_loaded = 1;
    }
    const PictureGeometry &g = handle->geometry;
    const RegionState &r = handle->region;
    // Total bytes the copy will write, in 64 bits: a 32x16 rectangle with divisor 2 needs 512 + 2
    // * 16 * 8 = 768.
    int64_t needed = 0;
    for (int p = 0; p < g.plane_count; ++p) {
        const PlaneCut cut = plane_cut(r, p);
        const PlaneWindow &w = r.windows[p];
        // The window must lie inside the plane, and the cut inside the window.
        if (!window_inside(g.planes[p].padded_width, g.planes[p].padded_height, w.x, w.y, w.width,
                           w.height)
            || cut.x < w.x || cut.y < w.y || cut.x + cut.width > w.x + w.width
            || cut.y + cut.height > w.y + w.height) {
            KYR_ASSERT_FAILED(source);
            return false;
        }
        needed += int64_t(cut.width) * cut.height;
    }
    if (needed > out_size) {
        KYR_ASSERT_FAILED(source);
        return false;
    }
    return true;
}

} // namespace kyr

extern "C" {

int jpeg_cpu_idct_int_pos(dec_info *handle, uint8_t *dst, int out_size)
{
    // All planes are checked before the first block is transformed, so a bad region leaves both
    // the sample buffer and dst unchanged.
    if (!kyr::region_reconstruction_ready(handle, dst, out_size))
        return -1;
    const kyr::PictureGeometry &g = handle->geometry;
    const kyr::RegionState &r = handle->region;
    {
        // The braces end this timer before the one for the copy starts.
        kyr::StageTimer timer("dec:idct");
        const bool fast = handle->target.dctmode != 0;
        for (int p = 0; p < g.plane_count; ++p) {
            const kyr::PlaneGeometry &plane = g.planes[p];
            const kyr::PlaneWindow &w = r.windows[p];
            // The pointers go to the plane's start, not the window's; run_window() brings in the
            // window position itself through its block numbers.
            const size_t at = kyr::plane_sample_offset(g, p);
            (fast ? jidctfast_cpu_decode_pos_run : jidctint_cpu_decode_pos_run)(
                handle->outputbuf + at, handle->dev_outputbuf + at, handle->dev_qual,
                kyr::range_limit_table(), plane.padded_width, plane.padded_height,
                kyr::yuv_tables[p], w.x, w.y, w.width, w.height);
        }
    }
    kyr::StageTimer timer("dec:gpu2dst");
    uint8_t *out = dst;
    for (int p = 0; p < g.plane_count; ++p) {
        const kyr::PlaneGeometry &plane = g.planes[p];
        // Outside the windows dev_outputbuf still holds samples of earlier calls; the check that
        // each cut lies in its window keeps them out of dst.
        const kyr::PlaneCut cut = kyr::plane_cut(r, p);
        const uint8_t *src = handle->dev_outputbuf + kyr::plane_sample_offset(g, p)
                             + ptrdiff_t(cut.y) * plane.padded_width + cut.x;
        jidctint_cpu_memcpy2D(out, cut.width, src, plane.padded_width, cut.width, cut.height);
        // Advancing by the cut's size, not the padded one, leaves no gap between Y, Cb and Cr.
        out += ptrdiff_t(cut.width) * cut.height;
    }
    return 0;
}

void jidctint_cpu_decode_pos_run(const int16_t *coef, uint8_t *out, const multiplier_table *qual,
                                 const uint8_t *range_limit, int width, int height, int table,
                                 int window_x, int window_y, int window_width, int window_height)
{
    kyr::run_window(kyr::idct_islow_block, coef, out, qual, range_limit, width, height, table,
                    window_x, window_y, window_width, window_height);
}

void jidctfast_cpu_decode_pos_run(const int16_t *coef, uint8_t *out, const multiplier_table *qual,
                                  const uint8_t *range_limit, int width, int height, int table,
                                  int window_x, int window_y, int window_width, int window_height)
{
    kyr::run_window(kyr::idct_ifast_block, coef, out, qual, range_limit, width, height, table,
                    window_x, window_y, window_width, window_height);
}

} // extern "C"
