// Reconstruction of stream versions 1.x: dequantise and inverse-transform every block of the
// coefficient planes into the handle's padded sample planes, then copy the visible picture out,
// planar for YUV handles, interleaved for RGB handles.
#include "transform_decode/idct.h"
#include "transform_decode/unit_decode.h"

#include "kyr/dec_info.h"
#include "kyr/messages.h"
#include "kyr/thread_pool.h"

#include <cstring>
#include <new>

namespace kyr {

namespace {

constexpr const char *source = "jidctint";

// Gives the handle its own multiplier copy and a zeroed sample buffer. Both pointers are
// overwritten, so an earlier set has to be released by jpeg_cpu_idct_int_uninit first; the same
// call frees what a failed init leaves behind.
int init(dec_info *handle, const char *func)
{
    if (!handle) {
        kyr::report_null_handle(func);
        return -1;
    }
    handle->dev_qual = new (std::nothrow) multiplier_table(handle->qual);
    if (!handle->dev_qual) {
        KYR_DEBUG("%s malloc dev_qual failed\n", func);
        return -1;
    }
    jidctint_cpu_copy_range(handle);
    // Padded size of all planes, because the transforms write whole 8x8 blocks past the visible
    // edge.
    handle->dev_outputbuf_size = size_t(handle->geometry.padded_samples);
    handle->dev_outputbuf = new (std::nothrow) uint8_t[handle->dev_outputbuf_size]();
    if (!handle->dev_outputbuf) {
        KYR_DEBUG("%s malloc dev_outputbuf failed\n", func);
        return -1;
    }
    return 0;
}

} // namespace

// Size check and quant install, shared by the frame stages and the one-pass decode.
bool frame_reconstruction_ready(dec_info *handle, int32_t out_size)
{
    if (!handle || !handle->dev_outputbuf || !handle->dev_qual || !handle->outputbuf || out_size < 0
        || handle->dev_outputbuf_size < size_t(out_size)) {
        KYR_ASSERT_FAILED(source);
        return false;
    }
    // While quant_loaded stays 1 the transforms keep using the copy in dev_qual, so a later change
    // to handle->qual is not picked up here until the flag is cleared.
    if (!handle->quant_loaded) {
        *handle->dev_qual = handle->qual;
        handle->quant_loaded = 1;
    }
    return true;
}

namespace {

// Steps shared by both frame variants: the checks, then all planes transformed.
int reconstruct(dec_info *handle, int32_t out_size, const int *table_of)
{
    // Has to come first: it also rejects a null handle, which the next lines dereference.
    if (!frame_reconstruction_ready(handle, out_size))
        return -1;
    StageTimer timer("dec:idct");
    const PictureGeometry &g = handle->geometry;
    const auto transform =
        handle->target.dctmode != 0 ? jidctfast_cpu_decode_run : jidctint_cpu_decode_run;
    const uint8_t *range_limit = range_limit_table();
    parallel_plane_rows(g, 0, g.plane_count, [&](int p, int32_t first_row, int32_t end_row) {
        const PlaneGeometry &plane = g.planes[p];
        // Row ranges are in blocks, so a range from block row 3 at padded width 64 starts 8 * 3 *
        // 64 = 1536 samples into the plane. Coefficients use the same offset as samples, one per
        // sample, and distinct ranges write distinct rows.
        const size_t at = plane_sample_offset(g, p) + size_t(8) * first_row * plane.padded_width;
        transform(handle->outputbuf + at, handle->dev_outputbuf + at, handle->dev_qual, range_limit,
                  plane.padded_width, 8 * (end_row - first_row), table_of[p]);
    });
    return 0;
}

// Index of the multiplier table for each plane: 0 for the first plane and for a fourth one, 1 for
// the two chroma planes.
constexpr int yuv_tables[4] = {0, 1, 1, 0};
// RGB planes all use table 0.
constexpr int rgb_tables[4] = {0, 0, 0, 0};

bool valid_table(int table)
{
    if (table == 0 || table == 1)
        return true;
    KYR_ASSERT_FAILED(source);
    return false;
}

void run(IdctBlock transform, const int16_t *coef, uint8_t *out, const multiplier_table *qual,
         const uint8_t *range_limit, int width, int height, int table)
{
    // A plane under one block is skipped without a message, unlike a bad table index. The
    // divisions below round down, so a height of 20 gives two block rows and the last 4 rows stay
    // untouched.
    if (!valid_table(table) || width < 8 || height < 8)
        return;
    idct_blocks(transform, coef, out, width, qual->table[table], range_limit, 0, height / 8, 0,
                width / 8);
}

} // namespace

} // namespace kyr

extern "C" {

int jpeg_cpu_idct_int_init(dec_info *handle)
{
    return kyr::init(handle, __func__);
}

int jpeg_cpu_idct_int_init_rgb(dec_info *handle)
{
    return kyr::init(handle, __func__);
}

int jpeg_cpu_idct_int_frame(dec_info *handle, uint8_t *dst, int out_size)
{
    if (kyr::reconstruct(handle, out_size, kyr::yuv_tables) != 0)
        return -1;
    kyr::StageTimer timer("dec:gpu2dst");
    const kyr::PictureGeometry &g = handle->geometry;
    uint8_t *out[4] = {};
    ptrdiff_t at = 0;
    // Visible planes are packed without gaps, so every start is summed up beforehand and the
    // ranges of rows can be copied in any order. With planes of 17x17, 8x8 and 8x8 the starts are
    // 0, 289 and 353.
    for (int p = 0; p < g.plane_count && p < 4; ++p) {
        out[p] = dst + at;
        at += ptrdiff_t(g.planes[p].width) * g.planes[p].height;
    }
    // Rows of blocks again, the last row of a plane cut to its visible height.
    kyr::parallel_plane_rows(g, 0, g.plane_count, [&](int p, int32_t first_row, int32_t end_row) {
        const kyr::PlaneGeometry &plane = g.planes[p];
        const int32_t first = 8 * first_row;
        // For a plane 20 rows high, block row 2 covers rows 16 to 24 and is cut at 20; a padding
        // block row 3 starts at 24, past that end, and copies nothing.
        const int32_t end = 8 * end_row < plane.height ? 8 * end_row : plane.height;
        if (first < end)
            jidctint_cpu_memcpy2D(out[p] + ptrdiff_t(first) * plane.width, plane.width,
                                  handle->dev_outputbuf + plane_sample_offset(g, p)
                                      + ptrdiff_t(first) * plane.padded_width,
                                  plane.padded_width, plane.width, end - first);
    });
    return 0;
}

int jpeg_cpu_idct_int_frame_rgb(dec_info *handle, uint8_t *dst, int out_size)
{
    if (kyr::reconstruct(handle, out_size, kyr::rgb_tables) != 0)
        return -1;
    kyr::StageTimer timer("dec:gpu2dst");
    const kyr::PictureGeometry &g = handle->geometry;
    // The merge reads three channels, four with alpha.
    if (g.plane_count != 3 && g.plane_count != 4) {
        KYR_ASSERT_FAILED(kyr::source);
        return -1;
    }
    // With three planes channels[3] stays null; the merge then gets KYR_FORMAT_RGB24 and does not
    // read it.
    const uint8_t *channels[4] = {};
    for (int p = 0; p < g.plane_count; ++p)
        channels[p] = handle->dev_outputbuf + plane_sample_offset(g, p);
    const int format = g.plane_count == 4 ? KYR_FORMAT_RGB32 : KYR_FORMAT_RGB24;
    // Width, height and stride of plane 0 serve every channel, so all planes must have the same
    // size.
    jidctint_cpu_merge_rgb(dst, format, g.planes[0].width, g.planes[0].height,
                           g.planes[0].padded_width, channels[0], channels[1], channels[2],
                           channels[3]);
    return 0;
}

int jpeg_cpu_idct_int_uninit(dec_info *handle)
{
    if (!handle) {
        kyr::report_null_handle(__func__);
        return -1;
    }
    // Clearing the pointers lets a second call pass, as deleting null does nothing, and makes
    // frame_reconstruction_ready() refuse the handle until the next init.
    delete[] handle->dev_outputbuf;
    handle->dev_outputbuf = nullptr;
    handle->dev_outputbuf_size = 0;
    delete handle->dev_qual;
    handle->dev_qual = nullptr;
    return 0;
}

void jidctint_cpu_decode_run(const int16_t *coef, uint8_t *out, const multiplier_table *qual,
                             const uint8_t *range_limit, int width, int height, int table)
{
    kyr::run(kyr::idct_islow_block, coef, out, qual, range_limit, width, height, table);
}

void jidctfast_cpu_decode_run(const int16_t *coef, uint8_t *out, const multiplier_table *qual,
                              const uint8_t *range_limit, int width, int height, int table)
{
    kyr::run(kyr::idct_ifast_block, coef, out, qual, range_limit, width, height, table);
}

void jidctint_cpu_decode_one_block(const int16_t *coef, uint8_t *out, const multiplier_table *qual,
                                   const uint8_t *range_limit, int block_x, int block_y, int stride,
                                   int unused, int table)
{
    (void)unused;
    if (!kyr::valid_table(table))
        return;
    // block_x and block_y are sample positions, not block numbers: x = 16, y = 8 at stride 64
    // gives 8 * 64 + 16 = 528.
    const ptrdiff_t at = ptrdiff_t(block_y) * stride + block_x;
    kyr::idct_islow_block(coef + at, out + at, stride, qual->table[table], range_limit);
}

void jidctfast_cpu_decode_one_block(const int16_t *coef, uint8_t *out, const multiplier_table *qual,
                                    const uint8_t *range_limit, int block_x, int block_y,
                                    int stride, int unused, int table)
{
    (void)unused;
    if (!kyr::valid_table(table))
        return;
    const ptrdiff_t at = ptrdiff_t(block_y) * stride + block_x;
    kyr::idct_ifast_block(coef + at, out + at, stride, qual->table[table], range_limit);
}

void jidctint_cpu_merge_rgb(uint8_t *dst, int format, int width, int height, int src_stride,
                            const uint8_t *c0, const uint8_t *c1, const uint8_t *c2,
                            const uint8_t *c3)
{
    // Every format other than KYR_FORMAT_RGB24 is written with four bytes per pixel and needs c3.
    const bool alpha = format != KYR_FORMAT_RGB24;
    const int pixel = alpha ? 4 : 3;
    for (int y = 0; y < height; ++y) {
        // Destination rows have no padding, 15 bytes for 5 pixels of three channels, while the
        // source steps by the padded stride.
        uint8_t *row = dst + ptrdiff_t(y) * width * pixel;
        const ptrdiff_t at = ptrdiff_t(y) * src_stride;
        for (int x = 0; x < width; ++x) {
            uint8_t *px = row + x * pixel;
            px[0] = c0[at + x];
            px[1] = c1[at + x];
            px[2] = c2[at + x];
            if (alpha)
                px[3] = c3[at + x];
        }
    }
}

int jidctint_cpu_copy_range(dec_info *handle)
{
    (void)handle; // one table for the whole process
    kyr::range_limit_table();
    return 0;
}

int jidctint_cpu_memcpy2D(uint8_t *dst, int dst_stride, const uint8_t *src, int src_stride,
                          int row_length, int rows)
{
    // A negative length would turn into a huge size_t in memcpy; a row count of zero or less
    // simply skips the loop.
    if (row_length <= 0)
        return 0;
    for (int y = 0; y < rows; ++y)
        std::memcpy(dst + ptrdiff_t(y) * dst_stride, src + ptrdiff_t(y) * src_stride,
                    size_t(row_length));
    return 0;
}

} // extern "C"
