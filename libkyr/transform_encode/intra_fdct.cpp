// Transform stage of version 2.1: every 64x64 macroblock is predicted from nothing outside
// itself (the centre block from its own mean, the cross through the centre from the centre's
// edges, every other block from the near edge of the cross), the prediction of each block is
// chosen by the smallest sum of absolute differences, and the residual is transformed, quantised
// and scanned. A frame whose luma keeps too many coded blocks is coded with flat per-block
// predictions instead (prediction skip).
#include "transform_encode/intra_fdct.h"

#include "intra_kernels/intra_tables.h" // fused pass: predict, transform, quantise
#include "kyr/buffers.h"
#include "kyr/dec_info.h"
#include "kyr/enc_info.h"
#include "kyr/kyr.h"
#include "kyr/large_buffer.h"
#include "kyr/messages.h"
#include "kyr/thread_pool.h"
#include "simd/simd.h" // the block kernels, vector or reference as dispatched

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

const char source_name[] = "jfdctint";

constexpr int macroblock_size = 64;
constexpr int macroblock_coefficients = 64 * 64;
constexpr int centre = 3; // block row and column of the centre block
constexpr int max_correction = 123;
constexpr int32_t predskip_threshold = 209999; // coded luma blocks above which a frame skips
constexpr int no_sad = 1 << 28;                // above any 8x8 SAD

// (sum of the 64 samples + 32) >> 6, the sum being the SAD against black.
int mean64(const uint8_t *block, int stride)
{
    static const uint8_t black[8] = {};
    return (kyr_pixel_sad_8x8(block, stride, black, 0) + 32) >> 6;
}

// One qp's quantiser rows and the coded-block counter of the frame.
struct Quantiser {
    const uint16_t *mf;
    const uint16_t *bias;
    int qp;
    int32_t *counter;
};

Quantiser quantiser(int qp, int32_t *counter)
{
    qp = kyr::clamp_qp(qp);
    return {kyr::quant8_mf[qp], kyr::quant8_bias[qp], qp, counter};
}

// Quantises the transformed residual of block (r, c); a block that keeps a nonzero coefficient
// gets its cbp bit, its scanned coefficients and a count.
bool code_residual(int16_t dct[64], int r, int c, int16_t *coefficients, uint8_t *cbp,
                   const Quantiser &q)
{
    if (!kyr::simd_kernels().quant_8x8(dct, q.mf, q.bias))
        return false;
    cbp[r] = uint8_t(cbp[r] | (1u << c));
    kyr::scan_zigzag_8x8(coefficients + 512 * r + 64 * c, dct);
    ++*q.counter;
    return true;
}

// A reference edge, its 8 samples side by side.
struct Edge {
    uint8_t samples[8];
};

// The edge of step-apart samples at first.
Edge edge_at(const uint8_t *first, int step)
{
    Edge edge;
    for (int i = 0; i < 8; ++i)
        edge.samples[i] = first[i * step];
    return edge;
}

struct Choice {
    int mode;
    int correction; // of the chosen mode's edge
};

// The best of a candidate list for the source block, the first smallest SAD winning; modes 0
// and 1 predict from the column edge, 2 and 3 from the row edge, each with the DC correction
// that brings the edge's mean to the block's. The SADs come without the predictions, so only
// the chosen one is written out, into pred.
Choice choose_mode(const int8_t *modes, const Edge &column, const Edge &row, const uint8_t *src,
                   int stride, uint8_t *pred, int pred_stride)
{
    int corrections[2], sads[4];
    kyr::simd_kernels().intra_sads_8x8(src, stride, column.samples, row.samples, corrections, sads);
    int mode = 0, best = no_sad;
    for (; *modes >= 0; ++modes) {
        if (sads[*modes] < best) {
            best = sads[*modes];
            mode = *modes;
        }
    }
    const Choice choice{mode, corrections[mode / 2]};
    kyr::predict_8x8[mode](mode < 2 ? column.samples : row.samples, 1, choice.correction, pred,
                           pred_stride);
    return choice;
}

// A reference block: its residual, once coded, is added back as the decoder will see it.
void code_reference(const uint8_t *src, int stride, uint8_t *recon, int r, int c,
                    int16_t *coefficients, uint8_t *cbp, const Quantiser &q)
{
    int16_t dct[64];
    const kyr::KernelTable &kernels = kyr::simd_kernels();
    kernels.sub8x8_dct8(dct, src, stride, recon, macroblock_size);
    if (code_residual(dct, r, c, coefficients, cbp, q)) {
        kernels.dequant_8x8(dct, kyr::dequant8_mf, q.qp);
        kernels.add8x8_idct8(recon, macroblock_size, dct);
    }
}

int block_offset(int r, int c, int stride)
{
    return 8 * r * stride + 8 * c;
}

// A block of the cross (row 3 or column 3): predicted from one edge of the centre block, coded,
// and reconstructed in the work area as the reference of the blocks beside it.
void code_cross_block(const uint8_t *src, int stride, uint8_t *recon, int r, int c,
                      const Edge &edge, int16_t *coefficients, uint8_t *pred_mod, uint8_t *cbp,
                      uint8_t *pred_ad, const Quantiser &q)
{
    const uint8_t *block = src + block_offset(r, c, stride);
    uint8_t *block_recon = recon + block_offset(r, c, macroblock_size);
    const bool on_row = r == centre;
    const int first = on_row ? kyr::row_modes_first : kyr::column_modes_first;
    const Choice best = choose_mode(kyr::i8x8_mode_available + first, edge, edge, block, stride,
                                    block_recon, macroblock_size);
    // One bit of mode: 0 or 1 on row 3, 2 or 3 (sent as 0 or 1) on column 3.
    pred_mod[8 * r + c] = uint8_t(0x10 | (on_row ? best.mode : best.mode - 2));
    pred_ad[8 * r + c] = uint8_t(best.correction + max_correction);
    code_reference(block, stride, block_recon, r, c, coefficients, cbp, q);
}

// Centre and cross blocks, reconstructed in the work area recon (64 x 64, stride 64).
void code_cross(const uint8_t *src, int stride, uint8_t *recon, int16_t *coefficients,
                uint8_t *pred_mod, uint8_t *cbp, uint8_t *pred_ad, const Quantiser &q)
{
    const uint8_t *centre_src = src + block_offset(centre, centre, stride);
    uint8_t *centre_recon = recon + block_offset(centre, centre, macroblock_size);
    const int level = mean64(centre_src, stride);
    pred_mod[8 * centre + centre] = 0;
    pred_ad[8 * centre + centre] = uint8_t(level);
    kyr_predict_8x8_dc_average(centre_recon, macroblock_size, level);
    code_reference(centre_src, stride, centre_recon, centre, centre, coefficients, cbp, q);

    // Each cross block takes the centre's edge nearest to it, whatever the distance.
    const uint8_t *centre_top = recon + 24 * macroblock_size + 24;
    const Edge columns[2] = {edge_at(centre_top, macroblock_size),
                             edge_at(centre_top + 7, macroblock_size)};
    const Edge rows[2] = {edge_at(centre_top, 1), edge_at(centre_top + 7 * macroblock_size, 1)};
    for (int c = 0; c < 8; ++c) {
        if (c != centre)
            code_cross_block(src, stride, recon, centre, c, columns[c > centre], coefficients,
                             pred_mod, cbp, pred_ad, q);
    }
    for (int r = 0; r < 8; ++r) {
        if (r != centre)
            code_cross_block(src, stride, recon, r, centre, rows[r > centre], coefficients,
                             pred_mod, cbp, pred_ad, q);
    }
}

// Every block off the cross: from the near edge column of cross block (r, 3) or the near edge
// row of cross block (3, c). These blocks are never references, so they are not reconstructed.
void code_others(const uint8_t *src, int stride, const uint8_t *recon, int16_t *coefficients,
                 uint8_t *pred_mod, uint8_t *cbp, uint8_t *pred_ad, const Quantiser &q)
{
    // Every block of a row shares the column edges of its cross block, every block of a column
    // the row edges of its one: [i][0] the edge towards block 0, [i][1] the one towards 7.
    Edge columns[8][2], rows[8][2];
    for (int i = 0; i < 8; ++i) {
        const uint8_t *cross_column = recon + 8 * i * macroblock_size + 24;
        const uint8_t *cross_row = recon + 24 * macroblock_size + 8 * i;
        columns[i][0] = edge_at(cross_column, macroblock_size);
        columns[i][1] = edge_at(cross_column + 7, macroblock_size);
        rows[i][0] = edge_at(cross_row, 1);
        rows[i][1] = edge_at(cross_row + 7 * macroblock_size, 1);
    }
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            if (r == centre || c == centre)
                continue;
            const uint8_t *block = src + block_offset(r, c, stride);
            uint8_t pred[64];
            const Choice best =
                choose_mode(kyr::i8x8_mode_available + kyr::other_modes_first,
                            columns[r][c > centre], rows[c][r > centre], block, stride, pred, 8);
            pred_mod[8 * r + c] = uint8_t(0x20 | best.mode);
            pred_ad[8 * r + c] = uint8_t(best.correction + max_correction);
            int16_t dct[64];
            kyr::simd_kernels().sub8x8_dct8(dct, block, stride, pred, 8);
            code_residual(dct, r, c, coefficients, cbp, q);
        }
    }
}

int check_source(const enc_info_t *h, const uint8_t *src, int src_len)
{
    if (h == nullptr || h->inputbuf == nullptr || h->outputbuf == nullptr
        || h->pred_mod_buf == nullptr || h->cbp_buf == nullptr || h->pred_ad_buf == nullptr) {
        kyr::report_null_handle("jpeg_cpu_intra_fdct_int_frame");
        return -1;
    }
    if (src_len < 0 || size_t(src_len) > h->inputbuf_size) {
        KYR_ASSERT_FAILED(source_name);
        return -1;
    }
    const int64_t needed = kyr::picture_bytes(h->width, h->height, h->format, false);
    if (src != nullptr && src_len < needed) {
        KYR_DEBUG("[%s] source too short, need:%lld, src_len:%d\n", "jpeg_cpu_intra_fdct_int_frame",
                  static_cast<long long>(needed), src_len);
        return -1;
    }
    return 0;
}

// Samples of plane p, rows [first, end) of the picture, from the planar source.
void copy_source_rows(enc_info_t *h, const uint8_t *src, int p, int first, int end)
{
    for (int i = 0; i < p; ++i)
        src += static_cast<ptrdiff_t>(h->geometry.planes[i].width) * h->geometry.planes[i].height;
    const kyr::PlaneGeometry &g = h->geometry.planes[p];
    for (int y = first; y < end; ++y)
        std::memcpy(h->plane_samples[p] + static_cast<ptrdiff_t>(y) * g.padded_width,
                    src + static_cast<ptrdiff_t>(y) * g.width, size_t(g.width));
}

// Places and pads macroblock rows [first_row, end_row) of plane p. The bottom padding lies in the
// plane's last macroblock row, together with the row it repeats.
void prepare_rows(enc_info_t *h, const uint8_t *src, int p, int32_t first_row, int32_t end_row)
{
    const kyr::PlaneGeometry &g = h->geometry.planes[p];
    const int first = macroblock_size * first_row, end = macroblock_size * end_row;
    const int visible = (end < g.height ? end : g.height) - first;
    if (visible <= 0)
        return;
    if (src != nullptr)
        copy_source_rows(h, src, p, first, first + visible);
    jfdctint_cpu_expand_edge(h->plane_samples[p] + static_cast<ptrdiff_t>(first) * g.padded_width,
                             g.width, visible, g.padded_width, end - first);
}

// Macroblock rows [first_row, end_row) of plane p; counter counts their coded blocks.
void code_rows(enc_info_t *h, int p, bool predskip, int32_t first_row, int32_t end_row,
               int32_t *counter)
{
    const kyr::PictureGeometry &g = h->geometry;
    const kyr::PlaneGeometry &plane = g.planes[p];
    const size_t unit =
        kyr::plane_unit_offset(g, p) + size_t(first_row) * (plane.padded_width / macroblock_size);
    const ptrdiff_t sample = ptrdiff_t(first_row) * macroblock_size * plane.padded_width;
    const int height = macroblock_size * (end_row - first_row);
    uint8_t *cbp = h->cbp_buf + 8 * unit;
    uint8_t *pred_ad = h->pred_ad_buf + 64 * unit;
    if (predskip)
        jfdctint_cpu_predskip_encode_run(h->plane_samples[p] + sample,
                                         h->plane_coefficients[p] + sample, cbp, pred_ad,
                                         plane.padded_width, height, h->quality, counter);
    else
        jfdctint_cpu_intra_encode_run(h->plane_samples[p] + sample,
                                      h->plane_coefficients[p] + sample,
                                      h->pred_mod_buf + 64 * unit, cbp, pred_ad, plane.padded_width,
                                      height, h->quality, counter);
}

// Planes [first, end) on the pool: the coded blocks of plane 0 among them. With prepare, each
// macroblock row is first placed (src may be null: the planes hold the picture already) and
// padded, just before it is coded, while its samples are still in the cache; sink, if any,
// hears of every coded row.
int32_t code_planes(enc_info_t *h, int first, int end, bool predskip, bool prepare,
                    const uint8_t *src, const kyr::IntraRowSink *sink)
{
    std::atomic<int32_t> luma_blocks{0};
    kyr::parallel_plane_rows(h->geometry, first, end,
                             [&](int p, int32_t first_row, int32_t end_row) {
                                 int32_t counter = 0;
                                 for (int32_t row = first_row; row < end_row; ++row) {
                                     if (prepare)
                                         prepare_rows(h, src, p, row, row + 1);
                                     code_rows(h, p, predskip, row, row + 1, &counter);
                                     if (sink != nullptr)
                                         sink->row_done(sink->context, p, row);
                                 }
                                 if (p == 0)
                                     luma_blocks += counter;
                             });
    return luma_blocks.load();
}

} // namespace

extern "C" {

void jfdctint_cpu_intra_encode_mb(const uint8_t *src, int stride, int16_t *coefficients,
                                  uint8_t *pred_mod, uint8_t *cbp, uint8_t *pred_ad, int qp,
                                  int32_t *counter)
{
    const Quantiser q = quantiser(qp, counter);
    uint8_t recon[macroblock_size * macroblock_size];
    std::memset(cbp, 0, 8);
    code_cross(src, stride, recon, coefficients, pred_mod, cbp, pred_ad, q);
    code_others(src, stride, recon, coefficients, pred_mod, cbp, pred_ad, q);
}

void jfdctint_cpu_predskip_encode_mb(const uint8_t *src, int stride, int16_t *coefficients,
                                     uint8_t *cbp, uint8_t *pred_ad, int qp, int32_t *counter)
{
    const Quantiser q = quantiser(qp, counter);
    std::memset(cbp, 0, 8);
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            const uint8_t *block = src + 8 * r * stride + 8 * c;
            const int level = mean64(block, stride);
            pred_ad[8 * r + c] = uint8_t(level);
            int16_t dct[64];
            sub8x8_dct8_average(dct, block, stride, level);
            code_residual(dct, r, c, coefficients, cbp, q);
        }
    }
}

void jfdctint_cpu_intra_encode_run(const uint8_t *plane, int16_t *coefficients, uint8_t *pred_mod,
                                   uint8_t *cbp, uint8_t *pred_ad, int width, int height, int qp,
                                   int32_t *counter)
{
    const int columns = width / macroblock_size;
    const int count = columns * (height / macroblock_size);
    for (int m = 0; m < count; ++m) {
        const uint8_t *src = plane + static_cast<ptrdiff_t>(m / columns) * macroblock_size * width
                             + (m % columns) * macroblock_size;
        jfdctint_cpu_intra_encode_mb(src, width, coefficients + size_t(m) * macroblock_coefficients,
                                     pred_mod + 64 * m, cbp + 8 * m, pred_ad + 64 * m, qp, counter);
    }
}

void jfdctint_cpu_predskip_encode_run(const uint8_t *plane, int16_t *coefficients, uint8_t *cbp,
                                      uint8_t *pred_ad, int width, int height, int qp,
                                      int32_t *counter)
{
    const int columns = width / macroblock_size;
    const int count = columns * (height / macroblock_size);
    for (int m = 0; m < count; ++m) {
        const uint8_t *src = plane + static_cast<ptrdiff_t>(m / columns) * macroblock_size * width
                             + (m % columns) * macroblock_size;
        jfdctint_cpu_predskip_encode_mb(src, width,
                                        coefficients + size_t(m) * macroblock_coefficients,
                                        cbp + 8 * m, pred_ad + 64 * m, qp, counter);
    }
}

int jpeg_cpu_intra_fdct_int_init(enc_info_t *h)
{
    if (h == nullptr) {
        kyr::report_null_handle(__func__);
        return -1;
    }
    const size_t samples = size_t(h->geometry.padded_samples);
    const size_t units = size_t(h->geometry.unit_count);
    h->inputbuf = static_cast<uint8_t *>(kyr::allocate_large_zeroed(samples));
    if (h->inputbuf == nullptr) {
        KYR_DEBUG("[%s] malloc inputbuf failed\n", __func__);
        return -1;
    }
    h->inputbuf_size = samples;
    h->outputbuf = static_cast<int16_t *>(kyr::allocate_large_zeroed(samples * sizeof(int16_t)));
    if (h->outputbuf == nullptr) {
        KYR_DEBUG("[%s] malloc outputbuf failed\n", __func__);
        return -1;
    }
    h->outputbuf_size = samples;
    h->pred_mod_buf = kyr::allocate_zeroed<uint8_t>(64 * units);
    if (h->pred_mod_buf == nullptr) {
        KYR_DEBUG("[%s] malloc pred mod buffer failed\n", __func__);
        return -1;
    }
    h->pred_mod_buf_size = 64 * units;
    h->cbp_buf = kyr::allocate_zeroed<uint8_t>(8 * units);
    if (h->cbp_buf == nullptr) {
        KYR_DEBUG("[%s] malloc cbp buffer failed\n", __func__);
        return -1;
    }
    h->cbp_buf_size = 8 * units;
    h->pred_ad_buf = kyr::allocate_zeroed<uint8_t>(64 * units);
    if (h->pred_ad_buf == nullptr) {
        KYR_DEBUG("[%s] malloc pred_ad buffer failed\n", __func__);
        return -1;
    }
    h->pred_ad_buf_size = 64 * units;
    size_t offset = 0;
    for (int p = 0; p < h->geometry.plane_count; ++p) {
        const kyr::PlaneGeometry &g = h->geometry.planes[p];
        h->plane_samples[p] = h->inputbuf + offset;
        h->plane_coefficients[p] = h->outputbuf + offset;
        offset += size_t(g.padded_width) * size_t(g.padded_height);
    }
    return 0;
}

int jpeg_cpu_intra_fdct_int_frame(enc_info_t *h, const uint8_t *src, int src_len)
{
    return kyr::intra_fdct_frame(h, src, src_len, nullptr);
}

} // extern "C"

namespace kyr {

int intra_fdct_frame(enc_info_t *h, const uint8_t *src, int src_len, const IntraRowSink *sink)
{
    if (check_source(h, src, src_len) != 0)
        return -1;
    StageTimer timer("enc:fdct");
    // The chroma planes are coded with prediction at once with the luma plane: their result is
    // only replaced when the luma plane's count chooses prediction skip for the whole frame.
    const int planes = h->geometry.plane_count;
    h->predskip = code_planes(h, 0, planes, false, true, src, sink) > predskip_threshold ? 1 : 0;
    if (h->predskip) {
        std::memset(h->outputbuf, 0, h->outputbuf_size * sizeof(int16_t));
        code_planes(h, 0, planes, true, false, nullptr, nullptr);
    }
    return 0;
}

} // namespace kyr
