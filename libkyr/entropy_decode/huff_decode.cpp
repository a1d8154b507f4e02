// Huffman decoding of stream versions 1.x: every 8x8 block is an independent, byte-aligned bit
// string found through the position info, with an absolute DC value and JPEG AC run/size codes.
#include "entropy_decode/huff_decode.h"

#include "kyr/dec_info.h"
#include "kyr/messages.h"
#include "kyr/shared_tables.h"
#include "kyr/tables.h"
#include "kyr/thread_pool.h"
#include "simd/simd.h" // the block kernels, vector or reference as dispatched

#include <atomic>
#include <cstring>
#include <new>

namespace kyr {

namespace {

// Turns the entropy-coded units of a frame into coefficient planes. Init allocates the coefficient
// and offset buffers that live in the handle, and uninit releases them. A frame call first sums
// the position info into one offset per unit, then finds where each plane's data starts, and last
// hands ranges of block rows to workers that clear and decode their own part. The offsets must be
// in place before a plane start or a block is looked up. The Huffman tables are shared by all
// handles and built once.
constexpr const char *source = "jdhuff";

// The fast forms of the four standard tables, built once in place (64 KiB: not on a stack).
struct FastTables {
    FastTable dc[2];
    FastTable ac[2];
};
FastTables standard_fast;
std::atomic<bool> standard_fast_built{false};

const FastTables &standard_fast_tables()
{
    const DecoderHuffmanTables &t = decoder_huffman_tables(); // takes the lock below itself
    build_once(tbl_init_mutex, standard_fast_built, [&t] {
        for (int i = 0; i < 2; ++i) {
            build_fast_table(&t.dc[i], false, &standard_fast.dc[i]);
            build_fast_table(&t.ac[i], true, &standard_fast.ac[i]);
        }
    });
    return standard_fast;
}

} // namespace

// The index is not checked here: it must be 0 or 1, because it selects from two-entry arrays. The
// entry points below test it first.
BlockTables standard_block_tables(int table)
{
    const DecoderHuffmanTables &t = decoder_huffman_tables();
    const FastTables &f = standard_fast_tables();
    return {&t.dc[table], &t.ac[table], &f.dc[table], &f.ac[table]};
}

// Runs the ordinary symbol decoder on each 12-bit pattern and measures the code length by how many
// of the 52 supplied bits it consumed, so the fast path agrees with decode_symbol by construction.
void build_fast_table(const d_derived_tbl *table, bool ac, FastTable *fast)
{
    constexpr int trailing_bits = 40; // zeros after the pattern: room for the longest code
    for (uint32_t look = 0; look < (1u << fast_bits); ++look) {
        bitread_working_state state = {nullptr, nullptr, uint64_t(look) << trailing_bits,
                                       fast_bits + trailing_bits, 1};
        const int symbol = decode_symbol(&state, table);
        const int code_length = fast_bits + trailing_bits - state.bits_left;
        FastEntry &e = fast->entries[look];
        // Length 0 stays in place for codes longer than 12 bits and sends decode_fast to its
        // long-code path.
        e = {0, 0, 0};
        if (code_length > fast_bits)
            continue; // the next bits decide: left to the long-code path
        e.symbol = uint8_t(symbol);
        e.length = uint8_t(code_length);
        const int size = ac ? symbol & 15 : symbol;
        // Value bits are folded in only when they fit too. A 4-bit code with size 3 takes 7 bits,
        // so r is look >> 5 masked to 3 bits; r = 2 extends to 2 - 7 = -5 and the entry consumes
        // 7. With size 9 the total is 13, so value stays 0 and decode_fast reads the bits itself.
        // That 0 is unambiguous, since extend does not yield 0 for a size above 0.
        if (size > 0 && size <= 15 && code_length + size <= fast_bits) {
            const int32_t r = int32_t(look >> (fast_bits - code_length - size)) & ((1 << size) - 1);
            e.value = int16_t(extend(r, size));
            e.length = uint8_t(code_length + size);
        }
    }
}

// The target area must already hold zeros, because zero runs only advance the position and write
// nothing. The result is 1 whether or not an AC coefficient was stored.
int decode_block(int16_t *coef, int stride, int x, int y, int Se, const uint8_t *cursor,
                 const uint8_t *end, const BlockTables &tables)
{
    decode_block_coefficients(coef + ptrdiff_t(y) * stride + x, stride, Se, cursor, end, tables);
    return 1;
}

int decode_block_plain(int16_t *coef, int stride, int x, int y, int Se, const uint8_t *cursor,
                       const uint8_t *end, const BlockTables &tables)
{
    bitread_working_state state = {cursor, end, 0, 0, 0};
    refill(&state);
    int16_t *block = coef + ptrdiff_t(y) * stride + x;
    auto store = [&](int natural, int32_t value) {
        // natural is a row-major index in the 8x8 block: 19 means row 2, column 3, stored at 2 *
        // stride + 3.
        block[(natural >> 3) * stride + (natural & 7)] = int16_t(value); // |value| < 2^15
    };

    const int dc_size = decode_symbol(&state, tables.dc);
    // Size 0 has no value bits and must bypass extend, which would shift by -1.
    store(0, dc_size ? extend(read_bits(&state, dc_size), dc_size) : 0);

    const int last = Se < 0 ? 0 : (Se > 63 ? 63 : Se);
    // The limit is tested only before a symbol is read, so a run may carry k past it: with last 5,
    // a run of 3 read at k = 5 stores at position 8.
    for (int k = 1; k <= last;) {
        const int symbol = decode_symbol(&state, tables.ac);
        const int run = symbol >> 4;
        const int size = symbol & 15;
        if (size) {
            k += run;
            const int32_t r = read_bits(&state, size);
            store(jpeg_natural_order[k], extend(r, size)); // k <= 63 + 15: inside the table
            ++k;
        } else if (run == 15) {
            // Run 15 with size 0 stands for sixteen zeros and no coefficient, so one more position
            // is skipped than the run says.
            k += 16;
        } else {
            // Any other symbol of size 0 ends the block, whatever its run; the remaining positions
            // keep the zeros they had.
            break; // end of block
        }
    }
    return 1;
}

void decode_blocks(const PlaneUnits &plane, int Se, const BlockTables &tables, int first_row,
                   int end_row, int first_col, int end_col)
{
    const int columns = plane.width / 8;
    for (int r = first_row; r < end_row; ++r) {
        for (int c = first_col; c < end_col; ++c) {
            // Units are numbered row by row across the padded width. With width 64, block row 2
            // and column 3 give unit 19, decoded to x = 24, y = 16.
            const int i = r * columns + c;
            const uint8_t *start = plane.data + plane.offsets[i];
            decode_block(plane.coef, plane.width, 8 * c, 8 * r, Se, start,
                         start + plane.position[i], tables);
        }
    }
}

namespace {

// Offsets of one plane's units and the sum of their lengths.
int64_t plane_offsets(const uint8_t *position, int32_t units, int32_t *offsets)
{
    // Offsets restart at 0 for each plane. Lengths 3, 0, 5 give offsets 0, 3, 3 and the sum 8.
    int64_t sum = 0;
    for (int32_t i = 0; i < units; ++i) {
        offsets[i] = int32_t(sum);
        sum += position[i];
    }
    return sum;
}

template <typename T>
T *allocate_cleared(size_t count)
{
    // Allocation failure comes back as null instead of an exception, which init turns into -1. The
    // memory must be released with delete[].
    T *p = new (std::nothrow) T[count];
    if (p)
        std::memset(p, 0, count * sizeof(T));
    return p;
}

// The geometry must be filled in beforehand, since it sets both buffer sizes. If the second
// allocation fails, the first buffer stays in the handle until uninit frees it.
int init(dec_info *handle, const char *func)
{
    if (!handle) {
        kyr::report_null_handle(func);
        return -1;
    }
    standard_fast_tables(); // the first handle builds the shared tables, once
    ThreadPool::instance(); // and the first handle starts the pool
    const PictureGeometry &g = handle->geometry;
    handle->outputbuf_size = size_t(g.padded_samples);
    handle->outputbuf = allocate_cleared<int16_t>(handle->outputbuf_size);
    if (!handle->outputbuf) {
        KYR_DEBUG("[%s] malloc outputbuf failed\n", func);
        return -1;
    }
    handle->lenbuf_size = size_t(g.unit_count);
    handle->lenbuf = allocate_cleared<int32_t>(handle->lenbuf_size);
    if (!handle->lenbuf) {
        KYR_DEBUG("[%s] malloc lenbuf failed\n", func);
        return -1;
    }
    handle->target.posinfo_len = int32_t(g.posinfo_len);
    return 0;
}

} // namespace

int check_units(const dec_info *handle, int32_t data_len, const uint8_t *posinfo,
                int32_t posinfo_len)
{
    const PictureGeometry &g = handle->geometry;
    // The order of the tests matters: the pointer and length are checked before the sum reads the
    // position info. Nothing is written to the handle, so the offsets still have to come from
    // locate_unit_rows.
    if (!handle->outputbuf || !handle->lenbuf || posinfo_len != g.posinfo_len || !posinfo
        || simd_kernels().sum_of_bytes(posinfo, size_t(g.unit_count)) != data_len) {
        KYR_ASSERT_FAILED(source);
        return -1;
    }
    return 0;
}

void locate_unit_rows(dec_info *handle, const uint8_t *posinfo, int plane, int32_t first_row,
                      int32_t end_row)
{
    const PictureGeometry &g = handle->geometry;
    const int32_t columns = g.planes[plane].padded_width / g.unit_size;
    const size_t plane_first = plane_unit_offset(g, plane);
    const size_t first = plane_first + size_t(first_row) * size_t(columns);
    // Summing the lengths of the plane's earlier rows gives this range its starting offset without
    // waiting for other ranges. With 4 columns and first_row 2, the first 8 lengths are summed.
    // Disjoint row ranges write disjoint entries of lenbuf.
    int64_t sum = simd_kernels().sum_of_bytes(posinfo + plane_first, first - plane_first);
    const size_t end = plane_first + size_t(end_row) * size_t(columns);
    for (size_t i = first; i < end; ++i) {
        handle->lenbuf[i] = int32_t(sum);
        sum += posinfo[i];
    }
}

// Position info against the handle, offsets of every unit, and the sum against data_len.
int locate_units(dec_info *handle, int32_t data_len, const uint8_t *posinfo, int32_t posinfo_len)
{
    const PictureGeometry &g = handle->geometry;
    if (!handle->outputbuf || !handle->lenbuf || posinfo_len != g.posinfo_len || !posinfo) {
        KYR_ASSERT_FAILED(source);
        return -1;
    }
    int64_t total = 0;
    for (int p = 0; p < g.plane_count; ++p) {
        const size_t first = plane_unit_offset(g, p);
        total += plane_offsets(posinfo + first, g.planes[p].units, handle->lenbuf + first);
    }
    // The total is known only after the offsets are written, so a mismatch returns -1 with lenbuf
    // already overwritten.
    if (total != data_len) {
        KYR_ASSERT_FAILED(source);
        return -1;
    }
    return 0;
}

void plane_data_starts(const dec_info *handle, const uint8_t *data, const uint8_t *posinfo,
                       const uint8_t *starts[4])
{
    const PictureGeometry &g = handle->geometry;
    const uint8_t *next = data;
    for (int p = 0; p < g.plane_count && p < 4; ++p) {
        starts[p] = next;
        // For an empty first plane this subtraction wraps around, so last may be used only under
        // the units test below. An empty plane gets the same start as the plane after it.
        const size_t last = plane_unit_offset(g, p) + size_t(g.planes[p].units) - 1;
        if (g.planes[p].units > 0)
            next += handle->lenbuf[last] + posinfo[last];
    }
}

namespace {

// Decodes blocks of every plane, plane p with table table_of[p]. Rows of blocks run on the
// pool; each range clears its own coefficients first.
int decode_frame(dec_info *handle, const uint8_t *data, int32_t data_len, const uint8_t *posinfo,
                 int32_t posinfo_len, const int *table_of)
{
    if (!handle) {
        KYR_ASSERT_FAILED(source);
        return -1;
    }
    if (locate_units(handle, data_len, posinfo, posinfo_len) != 0) {
        // A rejected frame leaves zeros instead of the coefficients of an earlier one. The buffer
        // itself may be what was missing, hence the test.
        if (handle->outputbuf)
            std::memset(handle->outputbuf, 0, handle->outputbuf_size * sizeof(int16_t));
        return -1;
    }
    const PictureGeometry &g = handle->geometry;
    const uint8_t *plane_data[4] = {};
    plane_data_starts(handle, data, posinfo, plane_data);
    parallel_plane_rows(g, 0, g.plane_count, [&](int p, int32_t first_row, int32_t end_row) {
        const PlaneGeometry &plane = g.planes[p];
        const size_t first = plane_unit_offset(g, p) + size_t(first_row) * (plane.padded_width / 8);
        const size_t samples = size_t(8) * plane.padded_width;
        int16_t *coef = handle->outputbuf + plane_sample_offset(g, p) + first_row * samples;
        // Clearing is required before decoding, because the block decoder skips zeros without
        // storing them.
        std::memset(coef, 0, (end_row - first_row) * samples * sizeof(int16_t));
        // coef, the lengths and the offsets are advanced to the range's first row, so the callee
        // counts rows from 0. The data pointer stays at the plane's start, because offsets are
        // relative to the plane and not to the range.
        jdhuff_cpu_decode_run(plane_data[p], coef, posinfo + first, handle->lenbuf + first,
                              handle->Se, plane.padded_width, 8 * (end_row - first_row),
                              table_of[p]);
    });
    return 0;
}

// Indexed by plane: planes 1 and 2 use the chrominance tables, and a fourth plane shares table 0
// with the first.
constexpr int yuv_tables[4] = {0, 1, 1, 0};
constexpr int rgb_tables[4] = {0, 0, 0, 0};

} // namespace

} // namespace kyr

extern "C" {

int jpeg_cpu_huff_decode_init(dec_info *handle)
{
    return kyr::init(handle, __func__);
}

// Same setup as the other init: the colour layout matters only when a frame call picks its table
// list.
int jpeg_cpu_huff_decode_init_rgb(dec_info *handle)
{
    return kyr::init(handle, __func__);
}

int jpeg_cpu_huff_decode_frame(dec_info *handle, const uint8_t *data, int data_len,
                               const uint8_t *posinfo, int posinfo_len)
{
    kyr::StageTimer timer("dec:huff");
    return kyr::decode_frame(handle, data, data_len, posinfo, posinfo_len, kyr::yuv_tables);
}

int jpeg_cpu_huff_decode_frame_rgb(dec_info *handle, const uint8_t *data, int data_len,
                                   const uint8_t *posinfo, int posinfo_len)
{
    kyr::StageTimer timer("dec:huff");
    return kyr::decode_frame(handle, data, data_len, posinfo, posinfo_len, kyr::rgb_tables);
}

int jpeg_cpu_huff_decode_uninit(dec_info *handle)
{
    if (!handle) {
        kyr::report_null_handle(__func__);
        return -1;
    }
    // Pointers and sizes are reset after the release, so a second uninit deletes only null, and a
    // later frame call is rejected by locate_units until init runs again.
    delete[] handle->outputbuf;
    handle->outputbuf = nullptr;
    handle->outputbuf_size = 0;
    delete[] handle->lenbuf;
    handle->lenbuf = nullptr;
    handle->lenbuf_size = 0;
    handle->target.posinfo_len = 0;
    return 0;
}

// width is both the stride of coef and the source of the column count, so it must be the padded
// width. Only whole 8x8 blocks are decoded, and the caller must have cleared coef.
void jdhuff_cpu_decode_run(const uint8_t *data, int16_t *coef, const uint8_t *position,
                           const int32_t *offsets, int Se, int width, int height, int table)
{
    if (table != 0 && table != 1) {
        KYR_ASSERT_FAILED(kyr::source);
        return;
    }
    if (height < 8 || width < 8)
        return;
    const kyr::PlaneUnits plane = {data, coef, position, offsets, width, height};
    kyr::decode_blocks(plane, Se, kyr::standard_block_tables(table), 0, height / 8, 0, width / 8);
}

// Returns 0 for a bad table index, with coef untouched, and 1 otherwise. block_x and block_y count
// samples, not blocks.
int jdhuff_cpu_decode_one_blcok(int16_t *coef, int stride, int block_x, int block_y, int Se,
                                const uint8_t *cursor, const uint8_t *end, int table)
{
    if (table != 0 && table != 1) {
        KYR_ASSERT_FAILED(kyr::source);
        return 0;
    }
    return kyr::decode_block(coef, stride, block_x, block_y, Se, cursor, end,
                             kyr::standard_block_tables(table));
}

} // extern "C"
