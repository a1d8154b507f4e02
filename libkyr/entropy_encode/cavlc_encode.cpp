// CAVLC stage of version 2.1: every 64x64 macroblock coded into its own slot by its own bit
// writer, the 16-bit lengths as position info, the slots merged plane by plane.
#include "entropy_encode/cavlc_encode.h"

#include "kyr/dec_info.h"
#include "kyr/enc_info.h"
#include "kyr/messages.h"
#include "kyr/thread_pool.h"
#include "simd/simd.h" // the block kernels, vector or reference as dispatched

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Codes a frame's macroblocks in parallel and packs the results. jpeg_cpu_cavlc_encode_init sets
// up the code tables and the slot, length and offset buffers. jpeg_cpu_cavlc_encode_frame then
// hands row ranges to the pool, where code_plane starts a new bit writer on each macroblock's slot
// and records its byte length. The lengths are summed into offsets per plane, which let the slots
// be copied in parallel too. The order matters: the offsets need the length of every macroblock,
// and the merge needs the offsets and plane lengths of the same frame.
constexpr int nnz_stride = 17;
// Larger than the sum of two full counts, 16 + 16 = 32, so the sum in nc_class alone shows whether
// a neighbour is unavailable.
constexpr uint8_t nnz_unavailable = 128;
constexpr int centre_block = 3;

// Non-zero counts of the 16 x 16 coefficient sets of one macroblock, with an unavailable border
// row and column so that no macroblock depends on another.
struct NnzCache {
    uint8_t cells[nnz_stride * nnz_stride];
    NnzCache() { std::memset(cells, nnz_unavailable, sizeof cells); }
    // The + 1 terms skip the border: block (0, 0) starts at cell 18, so its left neighbour 17 and
    // upper neighbour 1 are still inside the array.
    uint8_t *top_left(int r, int c) { return cells + (2 * r + 1) * nnz_stride + 2 * c + 1; }
};

// Context of the sets whose counts sit at cell: the neighbours left and above.
int nc_class(const uint8_t *cell)
{
    // Counts 3 and 4 average, rounded up, to 4. One unavailable neighbour gives 128 + 5 = 133, and
    // the mask leaves the other count, 5. Two give 256, which masks to 0. The index thus stays
    // within 0..16.
    int nc = cell[-1] + cell[-nnz_stride];
    nc = nc < nnz_unavailable ? (nc + 1) >> 1 : nc & 127;
    return kyr::kyr_ct_index[nc];
}

// Codes the four sets of block (r, c) and leaves their counts in the cache. Blocks must come in
// raster order, since the context is read from the cells to the left and above.
inline __attribute__((always_inline)) void write_block_residual(bs_s *s,
                                                                const int16_t *coefficients,
                                                                const uint8_t *cbp, NnzCache &cache,
                                                                int r, int c)
{
    uint8_t *cell = cache.top_left(r, c);
    if (!((cbp[r] >> c) & 1)) {
        // An uncoded block still counts as available with no coefficients. Without these zeros its
        // neighbours would read 128 here and choose another class.
        cell[0] = cell[1] = cell[nnz_stride] = cell[nnz_stride + 1] = 0;
        return;
    }
    int16_t sets[64];
    // Bit 16 * g + i marks coefficient i of set g.
    const uint64_t nonzero = kyr::simd_kernels().zigzag_interleave_8x8_cavlc(
        sets, coefficients + 512 * r + 64 * c, cell);
    for (int g = 0; g < 4; ++g) {
        // Sets 0 and 1 share the class taken at the block's top left cell, sets 2 and 3 the one a
        // row below. The latter reads the final count of set 0 as its upper neighbour, so the sets
        // must be coded in order.
        const int cls = nc_class(g < 2 ? cell : cell + nnz_stride);
        uint8_t *own = cell + (g % 2) + nnz_stride * (g / 2);
        // At this point the cell only tells empty from non-empty; a non-empty set replaces it with
        // its TotalCoeff, at most 16, for the contexts that follow.
        if (*own)
            *own = uint8_t(kyr::cavlc_code_set(s, sets + 16 * g,
                                               uint32_t(nonzero >> (16 * g)) & 0xFFFFu, cls));
        else
            kyr::bs_write(s, kyr::kyr_coeff0_token[cls].i_size, kyr::kyr_coeff0_token[cls].i_bits);
    }
}

void write_cbp(bs_s *s, const uint8_t *cbp)
{
    for (int r = 0; r < 8; ++r)
        kyr::bs_write(s, 8, cbp[r]);
}

// The stop bit, then zero bits to the byte boundary.
void finish(bs_s *s)
{
    // The order is fixed: bs_flush stores whole bytes only, so unaligned bits would be lost. 13
    // code bits plus the stop bit make 14, two zeros follow, and the length is 2 bytes; code that
    // already ends on a byte boundary grows by one byte.
    kyr::bs_write1(s, 1);
    kyr::bs_align_0(s);
    kyr::bs_flush(s);
}

// Calls code(&s, m) for each macroblock in raster order and closes its bits. It returns at the
// first failure, so later lengths of the run are then not written.
template <typename Code>
int code_plane(uint8_t *slots, uint16_t *lengths, int width, int height, Code &&code)
{
    const int32_t count = (width / kyr::macroblock_size) * (height / kyr::macroblock_size);
    for (int32_t m = 0; m < count; ++m) {
        bs_s s;
        kyr::bs_init(&s, slots + m * kyr::macroblock_slot_size, kyr::macroblock_slot_size);
        code(&s, m);
        finish(&s);
        const int64_t bytes = s.i_bits / 8;
        // i_bits keeps counting when the slot is full, so the overflow flag has to be tested as
        // well. The byte limit is what makes the 16-bit cast below exact.
        if (kyr::bs_overflowed(&s) || bytes > kyr::max_macroblock_bytes)
            return -1;
        lengths[m] = uint16_t(bytes);
    }
    return 0;
}

// Macroblock rows [first_row, end_row) of plane p into their slots.
int code_frame_rows(enc_info_t *h, int p, int32_t first_row, int32_t end_row, bool predskip)
{
    const kyr::PictureGeometry &g = h->geometry;
    const kyr::PlaneGeometry &plane = g.planes[p];
    // first counts macroblocks within the plane, unit across all planes. The coefficient and slot
    // pointers are per plane and take first; the length, cbp and prediction buffers are shared by
    // the planes and take unit. With 1920 padded columns, row 2 starts at first = 60.
    const size_t first = size_t(first_row) * (plane.padded_width / kyr::macroblock_size);
    const size_t unit = kyr::plane_unit_offset(g, p) + first;
    const int16_t *coefficients = h->huff_coefficients[p] + first * kyr::macroblock_coefficients;
    uint8_t *slots = h->plane_slots[p] + first * kyr::macroblock_slot_size;
    uint16_t *lengths = h->lenbuf16 + unit;
    const uint8_t *cbp = h->cbp_buf + 8 * unit;
    const uint8_t *pred_ad = h->pred_ad_buf + 64 * unit;
    const int height = kyr::macroblock_size * (end_row - first_row);
    if (predskip)
        return jchuff_cpu_cavlc_predskip_encode_run(coefficients, slots, lengths, cbp, pred_ad,
                                                    plane.padded_width, height);
    return jchuff_cpu_cavlc_encode_run(coefficients, slots, lengths, cbp,
                                       h->pred_mod_buf + 64 * unit, pred_ad, plane.padded_width,
                                       height);
}

// Every plane on the pool: the first plane with a macroblock too long for its length, or -1.
int code_frame_planes(enc_info_t *h)
{
    std::atomic<int> failed_plane{INT_MAX};
    kyr::parallel_plane_rows(
        h->geometry, 0, h->geometry.plane_count, [&](int p, int32_t first_row, int32_t end_row) {
            if (code_frame_rows(h, p, first_row, end_row, h->predskip != 0) == 0)
                return;
            // Keeps the lowest failing plane whatever order the threads finish in. A failed
            // exchange reloads seen, so the loop ends once this thread has stored p or a plane no
            // higher is there.
            int seen = failed_plane.load();
            while (p < seen && !failed_plane.compare_exchange_weak(seen, p))
                ;
        });
    return failed_plane.load() == INT_MAX ? -1 : failed_plane.load();
}

// Offsets restart at 0 in each plane: lengths 100, 50 and 70 give offsets 0, 100 and 150 and a
// plane length of 220. The sums are 64-bit so that cavlc_finish_frame can detect a total beyond
// INT_MAX.
int64_t compute_offsets(enc_info_t *h)
{
    kyr::StageTimer timer("enc:copyoffset");
    const kyr::PictureGeometry &g = h->geometry;
    int64_t total = 0;
    for (int p = 0; p < g.plane_count; ++p) {
        const size_t unit = kyr::plane_unit_offset(g, p);
        int64_t sum = 0;
        for (int32_t m = 0; m < g.planes[p].units; ++m) {
            h->offsetbuf[unit + m] = int32_t(sum);
            sum += h->lenbuf16[unit + m];
        }
        h->plane_data_len[p] = sum;
        total += sum;
    }
    return total;
}

} // namespace

namespace kyr {

// pred_mod_buf is required for both syntaxes, although the prediction-skip one does not read it.
bool cavlc_buffers_ready(const enc_info_t *h)
{
    return h != nullptr && h->slotbuf != nullptr && h->lenbuf16 != nullptr && h->cbp_buf != nullptr
           && h->pred_ad_buf != nullptr && h->pred_mod_buf != nullptr;
}

bool cavlc_code_rows(enc_info_t *h, int p, int32_t first_row, int32_t end_row, bool predskip)
{
    return code_frame_rows(h, p, first_row, end_row, predskip) == 0;
}

// On failure data_len and posinfo are left untouched. On success posinfo points at the handle's
// own length buffer, not a copy, so coding another frame with this handle overwrites it.
int cavlc_finish_frame(enc_info_t *h, int failed_plane, int *data_len, uint16_t **posinfo)
{
    if (failed_plane >= 0) {
        KYR_DEBUG("[%s] macroblock code too long, plane:%d\n", "jpeg_cpu_cavlc_encode_frame",
                  failed_plane);
        return -1;
    }
    const int64_t total = compute_offsets(h);
    if (total > INT_MAX) {
        KYR_DEBUG("[%s] frame data beyond %d bytes\n", "jpeg_cpu_cavlc_encode_frame", INT_MAX);
        return -1;
    }
    *data_len = int(total);
    *posinfo = h->lenbuf16;
    return 0;
}

void cavlc_merge_frame(const enc_info_t *h, uint8_t *dst)
{
    StageTimer timer("enc:mergedata");
    const PictureGeometry &g = h->geometry;
    uint8_t *plane_dst[4] = {};
    for (int p = 0; p < g.plane_count && p < 4; ++p) {
        // Plane starts are fixed before the parallel part, so the tasks write to separate ranges:
        // plane lengths 220, 90 and 80 start at 0, 220 and 310.
        plane_dst[p] = dst;
        dst += h->plane_data_len[p];
    }
    parallel_plane_rows(g, 0, g.plane_count, [&](int p, int32_t first_row, int32_t end_row) {
        const int32_t columns = g.planes[p].padded_width / macroblock_size;
        const size_t first = size_t(first_row) * columns;
        const size_t unit = plane_unit_offset(g, p) + first;
        // Offsets count from the start of the plane, so a task that begins at a later row still
        // passes the plane's start as destination.
        jchuff_cpu_merge_cavlc_data(h->plane_slots[p] + first * macroblock_slot_size,
                                    h->lenbuf16 + unit, h->offsetbuf + unit,
                                    (end_row - first_row) * columns, plane_dst[p]);
    });
}

} // namespace kyr

extern "C" {

void jchuff_cpu_cavlc_encode_mb(bs_s *s, const int16_t *coefficients, const uint8_t *cbp,
                                const uint8_t *pred_mod, const uint8_t *pred_ad)
{
    NnzCache cache;
    write_cbp(s, cbp);
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            const int b = 8 * r + c;
            // The centre block has no mode code, and its pred_ad is sent as 8 plain bits instead
            // of a variable-length code.
            if (r == centre_block && c == centre_block) {
                kyr::bs_write(s, 8, pred_ad[b]);
            } else {
                // The mode code's size is in the high four bits, its value in the low four.
                kyr::bs_write(s, pred_mod[b] >> 4, pred_mod[b] & 15u);
                // The table ends at index 246, so larger values share its last code. The mode byte
                // above works without a table: 0x35 writes the value 5 in 3 bits, 101.
                const vlc_s &code = kyr::kyr_pred_ad[pred_ad[b] < 247 ? pred_ad[b] : 246];
                kyr::bs_write(s, code.i_size, code.i_bits);
            }
            write_block_residual(s, coefficients, cbp, cache, r, c);
        }
    }
}

// Here no block has a mode code, and each pred_ad is 8 plain bits, so the centre block needs no
// special case.
void jchuff_cpu_cavlc_predskip_encode_mb(bs_s *s, const int16_t *coefficients, const uint8_t *cbp,
                                         const uint8_t *pred_ad)
{
    NnzCache cache;
    write_cbp(s, cbp);
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            kyr::bs_write(s, 8, pred_ad[8 * r + c]);
            write_block_residual(s, coefficients, cbp, cache, r, c);
        }
    }
}

int jchuff_cpu_cavlc_encode_run(const int16_t *coefficients, uint8_t *slots, uint16_t *lengths,
                                const uint8_t *cbp, const uint8_t *pred_mod, const uint8_t *pred_ad,
                                int width, int height)
{
    return code_plane(slots, lengths, width, height, [&](bs_s *s, int32_t m) {
        // The size_t product keeps the coefficient index from overflowing int on very large
        // planes.
        jchuff_cpu_cavlc_encode_mb(s, coefficients + size_t(m) * kyr::macroblock_coefficients,
                                   cbp + 8 * m, pred_mod + 64 * m, pred_ad + 64 * m);
    });
}

int jchuff_cpu_cavlc_predskip_encode_run(const int16_t *coefficients, uint8_t *slots,
                                         uint16_t *lengths, const uint8_t *cbp,
                                         const uint8_t *pred_ad, int width, int height)
{
    return code_plane(slots, lengths, width, height, [&](bs_s *s, int32_t m) {
        jchuff_cpu_cavlc_predskip_encode_mb(s,
                                            coefficients + size_t(m) * kyr::macroblock_coefficients,
                                            cbp + 8 * m, pred_ad + 64 * m);
    });
}

void jchuff_cpu_merge_cavlc_data(const uint8_t *slots, const uint16_t *lengths,
                                 const int32_t *offsets, int count, uint8_t *dst)
{
    // Copies the coded bytes alone; the rest of a slot may never have been written.
    for (int m = 0; m < count; ++m)
        std::memcpy(dst + offsets[m], slots + m * kyr::macroblock_slot_size, lengths[m]);
}

// Must succeed before a frame is coded. If an allocation fails, the buffers obtained earlier stay
// in the handle and are not freed here.
int jpeg_cpu_cavlc_encode_init(enc_info_t *h)
{
    if (h == nullptr) {
        kyr::report_null_handle(__func__);
        return -1;
    }
    kyr::cavlc_encode_tables();
    kyr::ThreadPool::instance(); // started with the first handle, never by a frame
    const kyr::PictureGeometry &g = h->geometry;
    const size_t units = size_t(g.unit_count);
    // Shares the coefficient planes by pointer, so nothing is copied and the coder reads whatever
    // they hold when the frame is coded.
    for (int p = 0; p < g.plane_count; ++p)
        h->huff_coefficients[p] = h->plane_coefficients[p];
    // Slots are written only as far as a macroblock's code goes: malloc, not calloc.
    h->slotbuf = static_cast<uint8_t *>(std::malloc(units * kyr::macroblock_slot_size));
    if (h->slotbuf == nullptr) {
        KYR_DEBUG("[%s] malloc outputbuf failed\n", __func__);
        return -1;
    }
    // This size is in bytes, while the length and offset buffer sizes below are in elements.
    h->slotbuf_size = units * kyr::macroblock_slot_size;
    h->lenbuf16 = static_cast<uint16_t *>(std::malloc(units * sizeof(uint16_t)));
    if (h->lenbuf16 == nullptr) {
        KYR_DEBUG("[%s] malloc lenbuf failed\n", __func__);
        return -1;
    }
    h->lenbuf16_size = units;
    h->offsetbuf = static_cast<int32_t *>(std::malloc(units * sizeof(int32_t)));
    if (h->offsetbuf == nullptr) {
        KYR_DEBUG("[%s] malloc offsetbuf failed\n", __func__);
        return -1;
    }
    h->offsetbuf_size = units;
    for (int p = 0; p < g.plane_count; ++p) {
        const size_t unit = kyr::plane_unit_offset(g, p);
        h->plane_slots[p] = h->slotbuf + unit * kyr::macroblock_slot_size;
        h->plane_offsets[p] = h->offsetbuf + unit;
    }
    h->posinfo_len = int32_t(g.posinfo_len);
    return 0;
}

// Returns 0 even when dst is null or too small: data_len and posinfo are set, the code stays in
// the slots, and cavlc_merge_frame can copy it once there is room.
int jpeg_cpu_cavlc_encode_frame(enc_info_t *h, uint8_t *dst, int dst_capacity, int *data_len,
                                uint16_t **posinfo)
{
    if (!kyr::cavlc_buffers_ready(h) || data_len == nullptr || posinfo == nullptr) {
        kyr::report_null_handle(__func__);
        return -1;
    }
    int failed_plane = -1;
    {
        kyr::StageTimer timer("enc:huff");
        failed_plane = code_frame_planes(h);
    }
    if (kyr::cavlc_finish_frame(h, failed_plane, data_len, posinfo) != 0)
        return -1;
    if (dst != nullptr && *data_len <= dst_capacity)
        kyr::cavlc_merge_frame(h, dst);
    return 0;
}

} // extern "C"
