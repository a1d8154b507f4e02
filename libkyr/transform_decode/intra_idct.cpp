/*
 * Rebuilds pictures made of 64x64 macroblocks and copies their visible part to the caller. The
 * init call allocates the reconstruction and side information buffers in the handle, the frame
 * call refuses to run without them, and the uninit call frees them. A frame is checked first, then
 * shared out as macroblock rows, each rebuilt in dev_outputbuf and copied from there. Coefficients
 * and side information must already be in the handle when the frame call starts.
 */
#include "transform_decode/intra_idct.h"

#include "intra_kernels/intra_tables.h" // fused pass: predict and inverse-transform
#include "kyr/dec_info.h"
#include "kyr/large_buffer.h"
#include "kyr/messages.h"
#include "kyr/thread_pool.h"
#include "transform_decode/intra_reconstruct.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr const char *source = "jidctint";
// One bit per 8x8 block: byte j is a block row and bit k the block's column, set when the block
// has a residual.
constexpr size_t cbp_bytes = 8;   // per macroblock
constexpr size_t side_bytes = 64; // pred mod and pred_ad per macroblock
constexpr int32_t macroblock_size = 64;

template <typename T>
void release_buffer(T *&buffer, size_t &size)
{
    std::free(buffer);
    buffer = nullptr;
    size = 0;
}

void release(dec_info *decinfo)
{
    release_buffer(decinfo->dev_outputbuf, decinfo->dev_outputbuf_size);
    release_buffer(decinfo->pred_mod_buf, decinfo->pred_mod_buf_size);
    release_buffer(decinfo->cbp_buf, decinfo->cbp_buf_size);
    release_buffer(decinfo->pred_ad_buf, decinfo->pred_ad_buf_size);
}

// A zeroed buffer of size bytes (one spare byte keeps empty planes allocatable).
bool allocate(uint8_t *&buffer, size_t &size, size_t bytes)
{
    buffer = static_cast<uint8_t *>(kyr::allocate_large_zeroed(bytes + 1));
    size = buffer ? bytes : 0;
    return buffer != nullptr;
}

// The row arithmetic below is fixed at 64x64 macroblocks, hence the unit_size test. Ten
// macroblocks need at least 80 cbp bytes and 640 bytes each of pred_mod and pred_ad.
bool buffers_ready(const dec_info *decinfo)
{
    const kyr::PictureGeometry &g = decinfo->geometry;
    const size_t units = size_t(g.unit_count);
    return g.unit_size == 64 && decinfo->outputbuf && decinfo->dev_outputbuf && decinfo->cbp_buf
           && decinfo->pred_mod_buf && decinfo->pred_ad_buf
           && decinfo->outputbuf_size >= size_t(g.padded_samples)
           && decinfo->dev_outputbuf_size >= size_t(g.padded_samples)
           && decinfo->cbp_buf_size >= cbp_bytes * units
           && decinfo->pred_mod_buf_size >= side_bytes * units
           && decinfo->pred_ad_buf_size >= side_bytes * units;
}

// Macroblock rows [first_row, end_row) of plane p.
void rebuild_rows(dec_info *decinfo, int p, int32_t first_row, int32_t end_row)
{
    const kyr::PictureGeometry &g = decinfo->geometry;
    const kyr::PlaneGeometry &plane = g.planes[p];
    // Counts macroblocks, to index the side information. With padded_width 1920 a row has 30
    // macroblocks, so row 2 starts 60 units into its plane.
    const size_t unit =
        kyr::plane_unit_offset(g, p) + size_t(first_row) * (plane.padded_width / macroblock_size);
    // One offset serves both buffers although coefficients lie macroblock by macroblock and
    // samples row by row: at width 1920 a macroblock row takes 30 * 4096 = 64 * 1920 = 122880
    // entries in either order.
    const size_t sample =
        kyr::plane_sample_offset(g, p) + size_t(first_row) * macroblock_size * plane.padded_width;
    const int32_t height = macroblock_size * (end_row - first_row);
    const int16_t *coefficients = decinfo->outputbuf + sample;
    uint8_t *recon = decinfo->dev_outputbuf + sample;
    const uint8_t *cbp = decinfo->cbp_buf + cbp_bytes * unit;
    const uint8_t *pred_ad = decinfo->pred_ad_buf + side_bytes * unit;
    const int qp = decinfo->target.qp;
    if (decinfo->target.predskip)
        jidctint_cpu_predskip_decode_run(coefficients, recon, cbp, pred_ad, plane.padded_width,
                                         height, qp);
    else
        jidctint_cpu_intra_decode_run(coefficients, recon, cbp,
                                      decinfo->pred_mod_buf + side_bytes * unit, pred_ad,
                                      plane.padded_width, height, qp);
}

// The visible rows [first, end) of plane p, rows tightly packed, planes back to back.
void copy_out_rows(const dec_info *decinfo, int p, int32_t first, int32_t end, uint8_t *dst)
{
    const kyr::PictureGeometry &g = decinfo->geometry;
    const uint8_t *src = decinfo->dev_outputbuf + kyr::plane_sample_offset(g, p);
    // A plane starts at the sum of the visible sizes before it: with 100x60 luma and 50x30 chroma,
    // plane 2 begins at 6000 + 1500 = 7500.
    size_t at = 0;
    for (int i = 0; i < p; ++i)
        at += size_t(g.planes[i].width) * g.planes[i].height;
    const kyr::PlaneGeometry &plane = g.planes[p];
    for (int32_t y = first; y < end; ++y)
        std::memcpy(dst + at + size_t(y) * plane.width, src + size_t(y) * plane.padded_width,
                    size_t(plane.width));
}

int64_t visible_bytes(const kyr::PictureGeometry &g)
{
    int64_t bytes = 0;
    for (int p = 0; p < g.plane_count && p < 3; ++p)
        bytes += int64_t(g.planes[p].width) * g.planes[p].height;
    return bytes;
}

// The picture must fit both the reconstruction and what the caller said dst holds; qp must
// index the dequantisation tables.
bool frame_acceptable(const dec_info *decinfo, const uint8_t *dst, int32_t output_size)
{
    const kyr::PictureGeometry &g = decinfo->geometry;
    // output_size has to reach the visible bytes, or the row copies would run past dst.
    return buffers_ready(decinfo) && dst && output_size >= 0
           && decinfo->dev_outputbuf_size >= size_t(output_size) && output_size >= visible_bytes(g)
           && decinfo->target.qp >= 0 && decinfo->target.qp <= kyr::max_qp;
}

// Same limit of three planes as in visible_bytes, so no plane is written that the size check did
// not count.
int plane_count(const kyr::PictureGeometry &g)
{
    return g.plane_count < 3 ? g.plane_count : 3;
}

// Macroblock row `row` of plane p rebuilt and copied out at once, while it is in the cache.
void rebuild_and_copy_row(dec_info *decinfo, int p, int32_t row, uint8_t *dst)
{
    const int32_t height = decinfo->geometry.planes[p].height;
    rebuild_rows(decinfo, p, row, row + 1);
    // The last macroblock row is cut at the visible height: for height 1080, row 16 covers 1024 to
    // 1088 and 56 sample rows are copied. A row wholly in the padding copies nothing.
    const int32_t first = macroblock_size * row, end = first + macroblock_size;
    if (first < height)
        copy_out_rows(decinfo, p, first, end < height ? end : height, dst);
}

} // namespace

extern "C" {

int jpeg_cpu_intra_idct_int_init(dec_info *decinfo)
{
    if (!decinfo) {
        kyr::report_null_handle(__func__);
        return -1;
    }
    const kyr::PictureGeometry &g = decinfo->geometry;
    const size_t units = size_t(g.unit_count);
    // Dropping earlier buffers first keeps a repeated init from leaking, and leaves the first
    // failure below with nothing to undo.
    release(decinfo);
    if (!allocate(decinfo->dev_outputbuf, decinfo->dev_outputbuf_size, size_t(g.padded_samples))) {
        KYR_DEBUG("%s malloc dev_outputbuf failed\n", __func__);
        return -1;
    }
    if (!allocate(decinfo->pred_mod_buf, decinfo->pred_mod_buf_size, side_bytes * units)) {
        KYR_DEBUG("[%s] malloc pred mod buffer failed\n", __func__);
        release(decinfo);
        return -1;
    }
    if (!allocate(decinfo->cbp_buf, decinfo->cbp_buf_size, cbp_bytes * units)) {
        KYR_DEBUG("[%s] malloc cbp buffer failed\n", __func__);
        release(decinfo);
        return -1;
    }
    if (!allocate(decinfo->pred_ad_buf, decinfo->pred_ad_buf_size, side_bytes * units)) {
        KYR_DEBUG("[%s] malloc pred_ad buffer failed\n", __func__);
        release(decinfo);
        return -1;
    }
    return 0;
}

int jpeg_cpu_intra_idct_int_frame(dec_info *decinfo, uint8_t *dst, int32_t output_size)
{
    if (!decinfo) {
        kyr::report_null_handle(__func__);
        return -1;
    }
    // The checks come before the first write, so a refused frame leaves dst as it was.
    if (!frame_acceptable(decinfo, dst, output_size)) {
        KYR_ASSERT_FAILED(source);
        return -1;
    }
    const kyr::PictureGeometry &g = decinfo->geometry;
    kyr::StageTimer timer("dec:idct");
    // Intra prediction refers to samples of the same macroblock, so rows need not wait for each
    // other.
    kyr::parallel_plane_rows(g, 0, plane_count(g), [&](int p, int32_t first_row, int32_t end_row) {
        for (int32_t row = first_row; row < end_row; ++row)
            rebuild_and_copy_row(decinfo, p, row, dst);
    });
    return 0;
}

int jpeg_cpu_intra_idct_int_uninit(dec_info *decinfo)
{
    if (!decinfo) {
        kyr::report_null_handle(__func__);
        return -1;
    }
    // Pointers become null and sizes 0, so a frame call after this is refused until the next init.
    release(decinfo);
    return 0;
}

} // extern "C"
