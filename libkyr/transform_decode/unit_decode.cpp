// The one-pass decoding of versions 1.x: Huffman decoding and inverse DCT per block, straight
// into the destination. A block without AC coefficients becomes one sample value, as both
// transforms' all-zero shortcuts make it.
#include "transform_decode/unit_decode.h"

#include "kyr/messages.h"
#include "kyr/thread_pool.h"
#include "simd/simd.h" // the block kernels, vector or reference as dispatched
#include "transform_decode/idct.h"

#include <cstring>

namespace kyr {

namespace {

// Rounding and range centre of the row pass: (512 << 5) + 16, then the shift by 5 of both
// transforms' all-zero rows.
constexpr int64_t row_bias = (512 << 5) + 16;
constexpr int range_mask = 1023;

// The sample of a block whose only coefficient is dc: the accurate transform scales the
// dequantised value by 4 in its column pass, the fast one keeps it.
uint8_t dc_sample(int16_t dc, int32_t multiplier, bool fast_dct)
{
    const int64_t column = int64_t(dc) * multiplier * (fast_dct ? 1 : 4);
    // With dc 10 and multiplier 16 the accurate transform has column 640 and index (640 + 16400)
    // >> 5 = 532, 20 above the centre 512; the fast one has column 160 and index 517. The mask
    // keeps the index within 0..1023 for negative or very large sums too.
    return (cpu_range_limit_table + 128)[((column + row_bias) >> 5) & range_mask];
}

void fill_block(uint8_t *out, std::ptrdiff_t stride, uint8_t sample)
{
    // The multiplication repeats the sample in all eight bytes, 0x80 giving 0x8080808080808080, so
    // byte order does not matter.
    const uint64_t row = 0x0101010101010101u * sample;
    for (int r = 0; r < 8; ++r)
        std::memcpy(out + r * stride, &row, sizeof row);
}

// The part of the block at (x, y) of the rectangle's coordinates that lies inside it.
void cut_block(const uint8_t *block, const SampleRect &rect, int32_t x, int32_t y)
{
    // At x = -3, block columns 3 to 7 go to rectangle columns 0 to 4; at x = 96 in a width of 100,
    // columns 0 to 3 are kept. A block wholly outside copies nothing.
    const int32_t left = x < 0 ? -x : 0, top = y < 0 ? -y : 0;
    const int32_t right = rect.width - x < 8 ? rect.width - x : 8;
    const int32_t bottom = rect.height - y < 8 ? rect.height - y : 8;
    for (int32_t r = top; r < bottom; ++r)
        if (left < right)
            std::memcpy(rect.out + (y + r) * rect.stride + x + left, block + 8 * r + left,
                        size_t(right - left));
}

} // namespace

void decode_unit_rows(const UnitPlane &plane, const SampleRect &rect, bool fast_dct, int Se,
                      int first_row, int end_row, int first_col, int end_col)
{
    const KernelTable &kernels = simd_kernels();
    const auto transform = fast_dct ? kernels.idct_ifast_packed : kernels.idct_islow_packed;
    const uint8_t *range_limit = range_limit_table();
    // Has to be all zero when a block is decoded into it. The transform clears it after use, and
    // the other path resets coef[0], the one coefficient a block without AC can have set.
    alignas(32) int16_t coef[64] = {};
    alignas(16) uint8_t aside[64];
    for (int r = first_row; r < end_row; ++r) {
        const int32_t y = 8 * r - rect.y;
        const bool rows_inside = y >= 0 && y + 8 <= rect.height;
        for (int c = first_col; c < end_col; ++c) {
            // The offsets of these units must be filled before the call. position gives the
            // block's length in bytes, so start + position[i] is its end.
            const int32_t i = r * plane.columns + c;
            const uint8_t *start = plane.data + plane.offsets[i];
            const bool ac = decode_block_coefficients(coef, 8, Se, start, start + plane.position[i],
                                                      plane.tables);
            const int32_t x = 8 * c - rect.x;
            const bool inside = rows_inside && x >= 0 && x + 8 <= rect.width;
            // A block fully inside is written straight to its place; any other goes to aside with
            // stride 8, since writing it directly would touch memory beyond the rectangle.
            uint8_t *out = inside ? rect.out + y * rect.stride + x : aside;
            const std::ptrdiff_t stride = inside ? rect.stride : 8;
            if (ac) {
                transform(coef, out, int(stride), plane.multipliers, range_limit); // clears coef
            } else {
                fill_block(out, stride, dc_sample(coef[0], plane.multipliers[0], fast_dct));
                coef[0] = 0;
            }
            if (!inside)
                cut_block(aside, rect, x, y);
        }
    }
}

namespace {

// Table by plane: the two chroma planes use table 1 and the others table 0, while for RGB the
// planes share table 0.
constexpr int yuv_tables[4] = {0, 1, 1, 0};
constexpr int rgb_tables[4] = {0, 0, 0, 0};

UnitPlane unit_plane(const dec_info *handle, int p, const uint8_t *data, const uint8_t *posinfo,
                     int table)
{
    const PictureGeometry &g = handle->geometry;
    // Position info and lenbuf run over the units of all planes, so both move on to this plane's
    // first unit, while data already points at the plane's own bytes.
    const size_t first = plane_unit_offset(g, p);
    return {data,
            posinfo + first,
            handle->lenbuf + first,
            g.planes[p].padded_width / 8,
            standard_block_tables(table),
            handle->dev_qual->table[table]};
}

} // namespace

int decode_frame_units(dec_info *handle, const uint8_t *data, const uint8_t *posinfo, uint8_t *dst,
                       int32_t out_size, bool rgb)
{
    // Comes before the multipliers are used, as it may be what installs them.
    if (!frame_reconstruction_ready(handle, out_size))
        return -1;
    StageTimer timer("dec:huff+idct");
    const PictureGeometry &g = handle->geometry;
    // Each range finds the offsets of its own units: nothing walks the whole position info
    // before the workers start.
    const uint8_t *starts[4] = {};
    // The planes' data follow each other without gaps, so each start is the previous one plus the
    // sum of that plane's block lengths.
    const uint8_t *next = data;
    for (int p = 0; p < g.plane_count && p < 4; ++p) {
        starts[p] = next;
        next += simd_kernels().sum_of_bytes(posinfo + plane_unit_offset(g, p),
                                            size_t(g.planes[p].units));
    }
    UnitPlane planes[4] = {};
    SampleRect rects[4] = {};
    ptrdiff_t at = 0;
    for (int p = 0; p < g.plane_count && p < 4; ++p) {
        const PlaneGeometry &plane = g.planes[p];
        planes[p] = unit_plane(handle, p, starts[p], posinfo, (rgb ? rgb_tables : yuv_tables)[p]);
        // For planar output the rectangle is the visible size, so blocks over the right or bottom
        // edge are cut and their padding stays out of dst.
        if (rgb) // whole padded planes, interleaved below
            rects[p] = {handle->dev_outputbuf + plane_sample_offset(g, p),
                        plane.padded_width,
                        0,
                        0,
                        plane.padded_width,
                        plane.padded_height};
        else
            rects[p] = {dst + at, plane.width, 0, 0, plane.width, plane.height};
        at += ptrdiff_t(plane.width) * plane.height;
    }
    const bool fast_dct = handle->target.dctmode != 0;
    const int Se = handle->Se;
    parallel_plane_rows(g, 0, g.plane_count, [&](int p, int32_t first_row, int32_t end_row) {
        // Fills the offsets that the next call reads for the same rows, so the order of the two
        // matters.
        locate_unit_rows(handle, posinfo, p, first_row, end_row);
        decode_unit_rows(planes[p], rects[p], fast_dct, Se, first_row, end_row, 0,
                         planes[p].columns);
    });
    // Merging reads samples from every plane at once, so it comes after the parallel pass.
    if (rgb) {
        const int format = g.plane_count == 4 ? KYR_FORMAT_RGB32 : KYR_FORMAT_RGB24;
        jidctint_cpu_merge_rgb(dst, format, g.planes[0].width, g.planes[0].height,
                               g.planes[0].padded_width, rects[0].out, rects[1].out, rects[2].out,
                               g.plane_count == 4 ? rects[3].out : nullptr);
    }
    return 0;
}

int decode_region_units(dec_info *handle, const uint8_t *data, const uint8_t *posinfo, uint8_t *dst,
                        int32_t out_size)
{
    if (!region_reconstruction_ready(handle, dst, out_size))
        return -1;
    StageTimer timer("dec:huff+idct");
    const RegionState &r = handle->region;
    const uint8_t *starts[4] = {};
    plane_data_starts(handle, data, posinfo, starts);
    uint8_t *out = dst;
    for (int p = 0; p < 3; ++p) {
        // Chroma is halved across in any case, but down by chroma_divisor: a 64x32 rectangle at
        // (16, 8) with divisor 2 gives 32x16 at (8, 4).
        const int32_t divisor = p == 0 ? 1 : r.chroma_divisor;
        const int32_t across = p == 0 ? 1 : 2;
        const SampleRect rect = {out,
                                 r.rect_w / across,
                                 r.rect_x / across,
                                 r.rect_y / divisor,
                                 r.rect_w / across,
                                 r.rect_h / divisor};
        // The window is in samples and becomes block indices: x 16 and width 40 give columns 2 to
        // 6, end 7. The division drops a partial last block, so a window must end on a multiple of
        // 8.
        const PlaneWindow &w = r.windows[p];
        decode_unit_rows(unit_plane(handle, p, starts[p], posinfo, yuv_tables[p]), rect,
                         handle->target.dctmode != 0, handle->Se, w.y / 8, (w.y + w.height) / 8,
                         w.x / 8, (w.x + w.width) / 8);
        out += ptrdiff_t(rect.width) * rect.height;
    }
    return 0;
}

} // namespace kyr
