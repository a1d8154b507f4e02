/*
 * Decodes the CAVLC data of a whole picture into coefficients, with ranges of macroblock rows
 * running in parallel. Init allocates the coefficient and offset buffers and has to succeed before
 * a frame is decoded; the cbp and prediction buffers must be supplied separately. The frame
 * function checks buffers and lengths, turns the byte lengths in posinfo into offsets, and then
 * hands row ranges to the run decoders. Computing all offsets first lets a range start without
 * decoding the ones before it.
 */
#include "entropy_decode/cavlc_decode.h"

#include "entropy_decode/cavlc_macroblock.h"
#include "entropy_decode/cavlc_tables.h"
#include "kyr/byte_io.h"
#include "kyr/dec_info.h"
#include "kyr/large_buffer.h"
#include "kyr/messages.h"
#include "kyr/thread_pool.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr const char *source = "jdhuff";

// Frees only the two buffers that init allocates. Nulling them makes buffers_ready() refuse frames
// until the next successful init and lets release() run repeatedly.
void release(dec_info *decinfo)
{
    std::free(decinfo->outputbuf);
    decinfo->outputbuf = nullptr;
    decinfo->outputbuf_size = 0;
    std::free(decinfo->lenbuf);
    decinfo->lenbuf = nullptr;
    decinfo->lenbuf_size = 0;
    decinfo->target.posinfo_len = 0;
}

// Whether the buffers of both version 2.1 stages fit the handle's geometry.
bool buffers_ready(const dec_info *decinfo)
{
    const kyr::PictureGeometry &g = decinfo->geometry;
    const size_t units = size_t(g.unit_count);
    return g.unit_size == kyr::macroblock_size && decinfo->outputbuf && decinfo->lenbuf
           && decinfo->cbp_buf && decinfo->pred_mod_buf && decinfo->pred_ad_buf
           && decinfo->outputbuf_size >= size_t(g.padded_samples) && decinfo->lenbuf_size >= units
           && decinfo->cbp_buf_size >= kyr::cbp_bytes * units
           && decinfo->pred_mod_buf_size >= kyr::side_bytes * units
           && decinfo->pred_ad_buf_size >= kyr::side_bytes * units;
}

// Offsets of every macroblock inside its plane's data, and each plane's total.
void plane_offsets(const dec_info *decinfo, const uint8_t *posinfo, int64_t totals[3])
{
    const kyr::PictureGeometry &g = decinfo->geometry;
    for (int p = 0; p < g.plane_count && p < 3; ++p) {
        const size_t first = kyr::plane_unit_offset(g, p);
        int64_t sum = 0;
        for (int32_t m = 0; m < g.planes[p].units; ++m) {
            // The offset is stored before the entry is added: lengths 10, 0, 7 give offsets 0, 10,
            // 10 and total 17. The 64-bit total stays exact where an offset would not fit, and it
            // is compared with data_len before any offset is used.
            decinfo->lenbuf[first + m] = int32_t(sum);
            sum += kyr::load_le16u(posinfo + 2 * (first + m));
        }
        totals[p] = sum;
    }
}

// Macroblock rows [first_row, end_row) of plane p. The macroblock decoders clear the blocks
// they fill, the only ones reconstruction reads.
void decode_rows(dec_info *decinfo, int p, const uint8_t *plane_data, const uint8_t *posinfo,
                 int32_t first_row, int32_t end_row)
{
    const kyr::PictureGeometry &g = decinfo->geometry;
    const kyr::PlaneGeometry &plane = g.planes[p];
    // Index of the range's first macroblock, counted over all planes: with 10 macroblocks per row,
    // first_row 3 lies 30 past the plane's first.
    const size_t unit = kyr::plane_unit_offset(g, p)
                        + size_t(first_row) * (plane.padded_width / kyr::macroblock_size);
    const size_t samples = size_t(kyr::macroblock_size) * plane.padded_width;
    const int32_t height = kyr::macroblock_size * (end_row - first_row);
    int16_t *coefficients =
        decinfo->outputbuf + kyr::plane_sample_offset(g, p) + first_row * samples;
    const uint8_t *entries = posinfo + 2 * unit;
    // These offsets count from the start of the plane's data, so plane_data is passed unmoved
    // while the other pointers advance to the range.
    const int32_t *offsets = decinfo->lenbuf + unit;
    uint8_t *cbp = decinfo->cbp_buf + kyr::cbp_bytes * unit;
    uint8_t *pred_ad = decinfo->pred_ad_buf + kyr::side_bytes * unit;
    if (decinfo->target.predskip)
        jdhuff_cpu_cavlc_predskip_decode_run(plane_data, coefficients, entries, offsets,
                                             plane.padded_width, height, cbp, pred_ad);
    else
        jdhuff_cpu_cavlc_decode_run(plane_data, coefficients, entries, offsets, plane.padded_width,
                                    height, cbp, decinfo->pred_mod_buf + kyr::side_bytes * unit,
                                    pred_ad, &decinfo->pred_ad_derived_tbl);
}

// Leaves zeros for a rejected frame, so the previous frame's coefficients are not taken for its
// own.
void clear_coefficients(dec_info *decinfo)
{
    std::memset(decinfo->outputbuf, 0, decinfo->outputbuf_size * sizeof(int16_t));
}

} // namespace

extern "C" {

int jpeg_cpu_cavlc_decode_init(dec_info *decinfo)
{
    if (!decinfo) {
        kyr::report_null_handle(__func__);
        return -1;
    }
    const kyr::PictureGeometry &g = decinfo->geometry;
    if (!kyr::cavlc_decode_tables().valid || g.unit_size != kyr::macroblock_size) {
        KYR_ASSERT_FAILED(source);
        return -1;
    }
    kyr::ThreadPool::instance(); // started with the first handle, never by a frame
    if (!decinfo->pred_ad_derived_tbl.pub)
        kyr_make_d_predad_huff_tbl(&decinfo->pred_ad_derived_tbl, &decinfo->pred_ad_huff_tbl);

    // Frees what an earlier init left, so a repeated call does not leak.
    release(decinfo);
    // The extra element keeps the request nonzero for an empty geometry; outputbuf_size does not
    // count it.
    decinfo->outputbuf = static_cast<int16_t *>(
        kyr::allocate_large_zeroed((size_t(g.padded_samples) + 1) * sizeof(int16_t)));
    if (!decinfo->outputbuf) {
        KYR_DEBUG("[%s] malloc outputbuf failed\n", __func__);
        return -1;
    }
    decinfo->outputbuf_size = size_t(g.padded_samples);
    decinfo->lenbuf =
        static_cast<int32_t *>(std::calloc(size_t(g.unit_count) + 1, sizeof(int32_t)));
    if (!decinfo->lenbuf) {
        KYR_DEBUG("[%s] malloc lenbuf failed\n", __func__);
        release(decinfo);
        return -1;
    }
    decinfo->lenbuf_size = size_t(g.unit_count);
    decinfo->target.posinfo_len = int32_t(g.posinfo_len);
    return 0;
}

int jpeg_cpu_cavlc_decode_frame(dec_info *decinfo, const uint8_t *data, int32_t data_len,
                                const uint8_t *posinfo, int32_t posinfo_len)
{
    if (!decinfo) {
        kyr::report_null_handle(__func__);
        return -1;
    }
    // Null data is accepted when data_len is 0. The coefficients are not cleared on this path,
    // since outputbuf itself may be absent.
    if (!buffers_ready(decinfo) || !posinfo || (!data && data_len > 0)) {
        KYR_ASSERT_FAILED(source);
        return -1;
    }
    // plane_offsets() reads posinfo by the geometry alone, so the length has to be checked before
    // it runs.
    if (posinfo_len != decinfo->target.posinfo_len
        || posinfo_len != decinfo->geometry.posinfo_len) {
        clear_coefficients(decinfo);
        KYR_ASSERT_FAILED(source);
        return -1;
    }

    int64_t totals[3] = {0, 0, 0};
    {
        kyr::StageTimer timer("dec:copyoffset");
        plane_offsets(decinfo, posinfo, totals);
    }
    // Offsets may be used only once the lengths add up to the data: totals 900, 200 and 150 need a
    // data_len of 1250, and the planes then start at 0, 900 and 1100.
    if (totals[0] + totals[1] + totals[2] != data_len) {
        clear_coefficients(decinfo);
        KYR_ASSERT_FAILED(source);
        return -1;
    }

    kyr::StageTimer timer("dec:huff");
    const uint8_t *plane_data[3] = {data, data + totals[0], data + totals[0] + totals[1]};
    const kyr::PictureGeometry &g = decinfo->geometry;
    kyr::parallel_plane_rows(g, 0, g.plane_count < 3 ? g.plane_count : 3,
                             [&](int p, int32_t first_row, int32_t end_row) {
                                 decode_rows(decinfo, p, plane_data[p], posinfo, first_row,
                                             end_row);
                             });
    return 0;
}

int jpeg_cpu_cavlc_decode_uninit(dec_info *decinfo)
{
    if (!decinfo) {
        kyr::report_null_handle(__func__);
        return -1;
    }
    // The cbp and prediction buffers and the derived table stay with the handle.
    release(decinfo);
    return 0;
}

} // extern "C"
