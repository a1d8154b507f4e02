// Huffman stage of versions 1.x: every 8x8 block is coded on its own as a baseline block (DC
// predictor 0, fresh bit writer, byte aligned) into its own slot, so a decoder can start at any
// block from the position info. The slots are then merged plane by plane. The frame path packs the
// blocks of a row of blocks from the row's first slot (block_coder.h codes them), so that a row
// merges with one copy.
#include "entropy_encode/huff_encode.h"
#include "entropy_encode/block_coder.h"
#include "kyr/dec_info.h"
#include "kyr/enc_info.h"
#include "kyr/kyr.h"
#include "kyr/messages.h"
#include "kyr/shared_tables.h"
#include "kyr/tables.h"
#include "kyr/thread_pool.h"
#include "simd/simd.h"

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// Bit writer of one block, bounded by the largest block a length byte can describe. The state
// lives in locals while the block is coded (stores to out could alias it) and goes back to the
// caller's variables in finish().
struct BlockWriter {
    uint32_t bit_buffer;
    int bit_count;
    uint8_t *out;
    int byte_count;

    bool put_byte(uint8_t byte)
    {
        if (byte_count >= kyr::max_block_bytes)
            return false;
        out[byte_count++] = byte;
        return true;
    }

    // Pending bits stay left-aligned in a 24-bit window; whole bytes leave from its top.
    bool emit(uint32_t code, int size)
    {
        bit_count += size;
        bit_buffer |= (code & ((1u << size) - 1u)) << (24 - bit_count);
        while (bit_count >= 8) {
            const uint8_t byte = static_cast<uint8_t>(bit_buffer >> 16);
            if (!put_byte(byte) || (byte == 0xFF && !put_byte(0x00)))
                return false;
            bit_buffer <<= 8;
            bit_count -= 8;
        }
        return true;
    }

    // Pads the last byte with 1-bits; the rest of the pending state is dropped.
    bool flush()
    {
        if (bit_count > 0 && !emit(0x7F, 7))
            return false;
        bit_buffer = 0;
        bit_count = 0;
        return true;
    }

    void finish(uint32_t *buffer_out, int *count_out, int *bytes_out) const
    {
        *buffer_out = bit_buffer;
        *count_out = bit_count;
        *bytes_out = byte_count;
    }
};

int bit_length(int32_t magnitude)
{
    return magnitude == 0 ? 0 : 32 - __builtin_clz(static_cast<uint32_t>(magnitude));
}

// For each row of a block and each pattern of its non-zero columns, the zigzag positions set.
struct ZigzagMasks {
    uint64_t row[8][256];
    ZigzagMasks()
    {
        int zigzag_of[64];
        for (int k = 0; k < 64; ++k)
            zigzag_of[kyr::jpeg_natural_order[k]] = k;
        for (int r = 0; r < 8; ++r) {
            for (int pattern = 0; pattern < 256; ++pattern) {
                row[r][pattern] = 0;
                for (int c = 0; c < 8; ++c)
                    if (pattern & (1 << c))
                        row[r][pattern] |= uint64_t(1) << zigzag_of[8 * r + c];
            }
        }
    }
};

const ZigzagMasks &zigzag_masks()
{
    static const ZigzagMasks masks;
    return masks;
}

// Bit k set when the coefficient at zigzag position k is not zero, from the kernel's map in
// natural order.
inline uint64_t zigzag_nonzero(const ZigzagMasks &masks, uint64_t natural_map)
{
    uint64_t nonzero = 0;
    for (int r = 0; r < 8; ++r)
        nonzero |= masks.row[r][(natural_map >> (8 * r)) & 0xFF];
    return nonzero;
}

enum BlockResult { block_overflow = -1, block_stopped = 0, block_complete = 1 };

// Symbol's code then the value bits (value - 1 when negative), or the reason it could not be.
BlockResult emit_coded(BlockWriter &w, const c_derived_tbl &table, int symbol, int32_t value,
                       int bits)
{
    if (table.enc_size[symbol] == 0)
        return block_stopped;
    if (!w.emit(table.enc_code[symbol], table.enc_size[symbol]))
        return block_overflow;
    if (bits > 0 && !w.emit(static_cast<uint32_t>(value < 0 ? value - 1 : value), bits))
        return block_overflow;
    return block_complete;
}

BlockResult encode_block(const c_derived_tbl &dc, const c_derived_tbl &ac, const int16_t *block,
                         int stride, int Se, BlockWriter &w)
{
    const int32_t dc_value = block[0];
    if (std::abs(dc_value) > 2047)
        return block_stopped;
    BlockResult r =
        emit_coded(w, dc, bit_length(std::abs(dc_value)), dc_value, bit_length(std::abs(dc_value)));
    if (r != block_complete)
        return r;

    // A block has 63 AC coefficients; a larger Se would code the last one again.
    Se = Se > 63 ? 63 : Se;
    // Bit k marks a non-zero coefficient k (zigzag order): runs of zeros cost no branches.
    uint64_t natural_map = 0;
    kyr::simd_kernels().nonzero_maps_8x8(block, stride, 1, &natural_map);
    uint64_t nonzero = zigzag_nonzero(zigzag_masks(), natural_map) & ~uint64_t(1);
    if (Se < 63)
        nonzero &= (uint64_t(2) << (Se < 0 ? 0 : Se)) - 1;
    int last = 0;
    for (; nonzero != 0; nonzero &= nonzero - 1) {
        const int k = __builtin_ctzll(nonzero);
        const int natural = kyr::jpeg_natural_order[k];
        const int32_t a = block[(natural >> 3) * stride + (natural & 7)];
        int run = k - last - 1;
        last = k;
        for (; run >= 16; run -= 16) {
            if ((r = emit_coded(w, ac, 0xF0, 0, 0)) != block_complete)
                return r;
        }
        if (std::abs(a) > 1023)
            return block_stopped;
        const int bits = bit_length(std::abs(a));
        if ((r = emit_coded(w, ac, 16 * run + bits, a, bits)) != block_complete)
            return r;
    }
    if (last < Se && (r = emit_coded(w, ac, 0x00, 0, 0)) != block_complete)
        return r;
    return w.flush() ? block_complete : block_overflow;
}

// Codes block rows [first_row, end_row) of a plane into their slots: the index of the first block
// that needs more than a length byte can describe, or -1.
int64_t code_block_rows(const int16_t *coefficients, uint8_t *slots, uint8_t *lengths, int Se,
                        int width, int first_row, int end_row, int component)
{
    const int columns = width / 8;
    for (int r = first_row; r < end_row; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int64_t b = int64_t(r) * columns + c;
            uint32_t bit_buffer = 0;
            int bit_count = 0;
            int byte_count = 0;
            if (jchuff_cpu_encode_one_block(coefficients, width, 8 * c, 8 * r, Se, &bit_buffer,
                                            &bit_count, slots + b * kyr::block_slot_size,
                                            &byte_count, component)
                < 0)
                return b;
            lengths[b] = static_cast<uint8_t>(byte_count);
        }
    }
    return -1;
}

// Blocks whose non-zero maps one kernel call finds: a 4K row in two calls.
constexpr int map_run = 256;

// The frame path's form of code_block_rows: the blocks of a row follow each other without gaps
// from the start of the row's slots, so that a row merges with one copy. Each block still has
// at most max_block_bytes, which keeps a row inside its slots.
int64_t code_block_rows_packed(const int16_t *coefficients, uint8_t *slots, uint8_t *lengths,
                               int Se, int width, int first_row, int end_row, int component)
{
    const kyr::PackedCodeTables &tables = kyr::packed_code_tables();
    const ZigzagMasks &masks = zigzag_masks();
    const auto nonzero_maps = kyr::simd_kernels().nonzero_maps_8x8;
    uint64_t maps[map_run];
    const kyr::PackedCodeTable &dc = tables.dc[component == 0 ? 0 : 1];
    const kyr::PackedCodeTable &ac = tables.ac[component == 0 ? 0 : 1];
    const kyr::RunSizeCodeTable &run_size = tables.run_size[component == 0 ? 0 : 1];
    const kyr::ZigzagOffsets zigzag(width);
    const int last_position = Se > 63 ? 63 : Se;
    uint64_t position_mask = ~uint64_t(1);
    if (last_position < 63)
        position_mask &= (uint64_t(2) << (last_position < 0 ? 0 : last_position)) - 1;
    const int columns = width / 8;
    for (int r = first_row; r < end_row; ++r) {
        uint8_t *out = slots + int64_t(r) * columns * kyr::block_slot_size;
        const int16_t *row = coefficients + ptrdiff_t(8) * r * width;
        for (int c = 0; c < columns; ++c) {
            const int16_t *block = row + 8 * c;
            if (c % map_run == 0)
                nonzero_maps(block, width, columns - c < map_run ? columns - c : map_run, maps);
            kyr::FastBlockWriter w(out);
            const kyr::BlockCoding result = kyr::code_block(
                dc, ac, run_size, block, zigzag,
                zigzag_nonzero(masks, maps[c % map_run]) & position_mask, last_position, w);
            const int64_t b = int64_t(r) * columns + c;
            if (result == kyr::BlockCoding::overflow)
                return b;
            lengths[b] = static_cast<uint8_t>(w.byte_count());
            out += w.byte_count();
        }
    }
    return -1;
}

void report_long_block(int64_t block, int width)
{
    const int columns = width / 8;
    KYR_DEBUG("[%s] block x:%d, y:%d needs more than %d bytes\n", "jchuff_cpu_encode_run",
              int(8 * (block % columns)), int(8 * (block / columns)), kyr::max_block_bytes);
}

// Every plane's blocks, rows of blocks on the pool.
int64_t code_planes(const enc_info_t *h)
{
    kyr::StageTimer timer("enc:huff");
    kyr::FirstLongBlock first_failure;
    kyr::parallel_plane_rows(h->geometry, 0, h->geometry.plane_count,
                             [&](int i, int32_t first_row, int32_t end_row) {
                                 first_failure.note(kyr::huff_code_rows(h, i, first_row, end_row));
                             });
    return first_failure.block();
}

int encode_planes(enc_info_t *h, const char *func, int *data_len, uint8_t **posinfo,
                  int *posinfo_len)
{
    if (h == nullptr || h->slotbuf == nullptr) {
        kyr::report_null_handle(func);
        return -1;
    }
    return kyr::huff_finish_frame(h, func, code_planes(h), data_len, posinfo, posinfo_len);
}

int encode_frame(enc_info_t *h, const char *func, uint8_t *dst, int dst_capacity, int *data_len,
                 uint8_t **posinfo, int *posinfo_len)
{
    if (data_len == nullptr || posinfo == nullptr || posinfo_len == nullptr) {
        KYR_DEBUG("[%s] output invalid\n", func);
        return -1;
    }
    if (encode_planes(h, func, data_len, posinfo, posinfo_len) != 0)
        return -1;
    if (dst != nullptr) {
        if (*data_len > dst_capacity) {
            KYR_ASSERT_FAILED("kyr");
            return -1;
        }
        kyr::huff_merge_frame(h, dst);
    }
    return 0;
}

} // namespace

namespace kyr {

void FirstLongBlock::note(int64_t block)
{
    if (block < 0)
        return;
    int64_t seen = first_.load();
    while (block < seen && !first_.compare_exchange_weak(seen, block))
        ;
}

int64_t FirstLongBlock::block() const
{
    const int64_t b = first_.load();
    return b == INT64_MAX ? -1 : b;
}

void nonzero_maps_8x8_reference(const int16_t *blocks, int stride, int count, uint64_t *maps)
{
    for (int b = 0; b < count; ++b) {
        const int16_t *block = blocks + 8 * b;
        uint64_t map = 0;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                map |= uint64_t(block[static_cast<ptrdiff_t>(r) * stride + c] != 0) << (8 * r + c);
        maps[b] = map;
    }
}

int64_t huff_code_rows(const enc_info_t *h, int plane, int32_t first_row, int32_t end_row)
{
    const PlaneGeometry &p = h->geometry.planes[plane];
    const int component = (h->is_rgb || plane == 0) ? 0 : 1;
    const int64_t b = code_block_rows_packed(h->huff_coefficients[plane], h->plane_slots[plane],
                                             h->plane_lengths[plane], h->Se, p.padded_width,
                                             first_row, end_row, component);
    return b < 0 ? -1 : int64_t(plane_unit_offset(h->geometry, plane)) + b;
}

int huff_finish_frame(enc_info_t *h, const char *func, int64_t long_block, int *data_len,
                      uint8_t **posinfo, int *posinfo_len, bool row_starts_only)
{
    const PictureGeometry &g = h->geometry;
    if (long_block >= 0) {
        int i = 0;
        while (int64_t(plane_unit_offset(g, i + 1)) <= long_block)
            ++i;
        report_long_block(long_block - int64_t(plane_unit_offset(g, i)), g.planes[i].padded_width);
        return -1;
    }
    int64_t total = 0;
    {
        StageTimer timer("enc:copyoffset");
        for (int i = 0; i < g.plane_count; ++i) {
            const int32_t columns = g.planes[i].padded_width / 8;
            if (row_starts_only && columns > 0) {
                int64_t offset = 0;
                for (int32_t b = 0; b < g.planes[i].units; b += columns) {
                    h->plane_offsets[i][b] = int32_t(offset);
                    offset += simd_kernels().sum_of_bytes(h->plane_lengths[i] + b, size_t(columns));
                }
                h->plane_data_len[i] = offset;
                total += offset;
                continue;
            }
            int32_t offset = 0;
            for (int b = 0; b < g.planes[i].units; ++b) {
                h->plane_offsets[i][b] = offset;
                offset += h->plane_lengths[i][b];
            }
            h->plane_data_len[i] = offset;
            total += offset;
        }
    }
    if (total > INT_MAX) {
        KYR_DEBUG("[%s] coded data of %lld bytes is too long for a frame\n", func,
                  static_cast<long long>(total));
        return -1;
    }
    *data_len = static_cast<int>(total);
    *posinfo = h->lenbuf;
    *posinfo_len = static_cast<int>(h->lenbuf_size);
    return 0;
}

void huff_merge_frame(const enc_info_t *h, uint8_t *dst)
{
    kyr::StageTimer timer("enc:mergedata");
    const PictureGeometry &g = h->geometry;
    uint8_t *plane_dst[4] = {};
    for (int i = 0; i < g.plane_count && i < 4; ++i) {
        plane_dst[i] = dst;
        dst += h->plane_data_len[i];
    }
    // Rows of blocks lie packed at the start of their slots (code_block_rows_packed).
    parallel_plane_rows(g, 0, g.plane_count, [&](int i, int32_t first_row, int32_t end_row) {
        const int64_t columns = g.planes[i].padded_width / 8;
        const int64_t rows = g.planes[i].padded_height / 8;
        // A plane narrower than a block (the chroma of a picture 1 pixel wide) has rows of
        // blocks but no blocks: nothing was coded, nothing is copied.
        if (columns == 0)
            return;
        for (int64_t r = first_row; r < end_row; ++r) {
            const int32_t begin = h->plane_offsets[i][r * columns];
            const int64_t end =
                r + 1 < rows ? h->plane_offsets[i][(r + 1) * columns] : h->plane_data_len[i];
            std::memcpy(plane_dst[i] + begin, h->plane_slots[i] + r * columns * block_slot_size,
                        size_t(end - begin));
        }
    });
}

} // namespace kyr

extern "C" {

int jchuff_cpu_encode_one_block(const int16_t *coefficients, int width, int x, int y, int Se,
                                uint32_t *bit_buffer, int *bit_count, uint8_t *out, int *byte_count,
                                int component)
{
    const kyr::EncoderHuffmanTables &tables = kyr::encoder_huffman_tables();
    BlockWriter w{*bit_buffer, *bit_count, out, *byte_count};
    const int16_t *block = coefficients + static_cast<ptrdiff_t>(y) * width + x;
    const int table = component == 0 ? 0 : 1;
    const int result = encode_block(tables.dc[table], tables.ac[table], block, width, Se, w);
    w.finish(bit_buffer, bit_count, byte_count);
    return result;
}

int jchuff_cpu_encode_run(const int16_t *coefficients, uint8_t *slots, uint8_t *lengths, int Se,
                          int width, int height, int component)
{
    kyr::StageTimer timer("enc:huff");
    if (width < 8)
        return 0;
    const int64_t b =
        code_block_rows(coefficients, slots, lengths, Se, width, 0, height / 8, component);
    if (b < 0)
        return 0;
    report_long_block(b, width);
    return -1;
}

void jchuff_cpu_merge_data(const uint8_t *slots, uint8_t *dst, const uint8_t *lengths,
                           const int32_t *offsets, int width, int height)
{
    const int blocks = (width / 8) * (height / 8);
    for (int b = 0; b < blocks; ++b)
        std::memcpy(dst + offsets[b], slots + static_cast<ptrdiff_t>(b) * kyr::block_slot_size,
                    lengths[b]);
}

int jpeg_cpu_huff_encode_frame(enc_info_t *h, uint8_t *dst, int dst_capacity, int *data_len,
                               uint8_t **posinfo, int *posinfo_len)
{
    return encode_frame(h, "jpeg_cpu_huff_encode_frame", dst, dst_capacity, data_len, posinfo,
                        posinfo_len);
}

int jpeg_cpu_huff_encode_frame_rgb(enc_info_t *h, uint8_t *dst, int dst_capacity, int *data_len,
                                   uint8_t **posinfo, int *posinfo_len)
{
    return encode_frame(h, "jpeg_cpu_huff_encode_frame_rgb", dst, dst_capacity, data_len, posinfo,
                        posinfo_len);
}

} // extern "C"
