// Huffman stage of versions 1.x: every 8x8 block is coded on its own as a baseline block (DC
// predictor 0, fresh bit writer, byte aligned) into its own slot, so a decoder can start at any
// block from the position info. The slots are then merged plane by plane.
#include "entropy_encode/jchuff.h"
#include "kyr/enc_info.h"
#include "kyr/kyr.h"
#include "kyr/messages.h"
#include "kyr/shared_tables.h"
#include "kyr/tables.h"

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// Bit writer of one block, bounded by the largest block a length byte can describe.
struct BlockWriter {
    // The counters belong to the caller, so pending bits and the byte count outlive the writer.
    uint32_t *bit_buffer;
    int *bit_count;
    uint8_t *out;
    int *byte_count;

    bool put_byte(uint8_t byte)
    {
        // Checked before the store, so a block that is too long never writes past the limit.
        if (*byte_count >= kyr::max_block_bytes)
            return false;
        out[(*byte_count)++] = byte;
        return true;
    }

    // Pending bits stay left-aligned in a 24-bit window; whole bytes leave from its top.
    bool emit(uint32_t code, int size)
    {
        *bit_count += size;
        *bit_buffer |= (code & ((1u << size) - 1u)) << (24 - *bit_count);
        // With 3 bits pending, a 7-bit code makes 10: one byte leaves and 2 bits stay. At most 7
        // bits are left after the loop, which leaves room for a 16-bit code in the window.
        while (*bit_count >= 8) {
            const uint8_t byte = static_cast<uint8_t>(*bit_buffer >> 16);
            // A 0xFF data byte is followed by 0x00 so that a JPEG decoder doesn't take it for a
            // marker. The extra byte counts towards the limit too.
            if (!put_byte(byte) || (byte == 0xFF && !put_byte(0x00)))
                return false;
            *bit_buffer <<= 8;
            *bit_count -= 8;
        }
        return true;
    }

    // Pads the last byte with 1-bits; the rest of the pending state is dropped.
    bool flush()
    {
        // Seven 1-bits complete a byte even when only one bit is pending. With 3 pending, 5 of
        // them are used and the other 2 are dropped below.
        if (*bit_count > 0 && !emit(0x7F, 7))
            return false;
        *bit_buffer = 0;
        *bit_count = 0;
        return true;
    }
};

// Gives 0 for 0 and 3 for 5. The argument must not be negative: shifting -1 right keeps giving -1
// and the loop would not end.
int bit_length(int32_t magnitude)
{
    int bits = 0;
    for (; magnitude != 0; magnitude >>= 1)
        ++bits;
    return bits;
}

// The values leave through jchuff_cpu_encode_one_block as plain ints. jchuff_cpu_encode_run gives
// up only on results below 0, so overflow has to be the negative one.
enum BlockResult { block_overflow = -1, block_stopped = 0, block_complete = 1 };

// Symbol's code then the value bits (value - 1 when negative), or the reason it could not be.
BlockResult emit_coded(BlockWriter &w, const c_derived_tbl &table, int symbol, int32_t value,
                       int bits)
{
    // A size of 0 marks a symbol the table has no code for.
    if (table.enc_size[symbol] == 0)
        return block_stopped;
    if (!w.emit(table.enc_code[symbol], table.enc_size[symbol]))
        return block_overflow;
    // For 5 the three bits are 101. For -5 the value becomes -6, whose low three bits are 010;
    // emit masks off the rest.
    if (bits > 0 && !w.emit(static_cast<uint32_t>(value < 0 ? value - 1 : value), bits))
        return block_overflow;
    return block_complete;
}

BlockResult encode_block(const c_derived_tbl &dc, const c_derived_tbl &ac, const int16_t *block,
                         int stride, int Se, BlockWriter &w)
{
    const int32_t dc_value = block[0];
    // 2047 is the largest magnitude of 11 bits, the top DC size of baseline JPEG.
    if (std::abs(dc_value) > 2047)
        return block_stopped;
    BlockResult r =
        emit_coded(w, dc, bit_length(std::abs(dc_value)), dc_value, bit_length(std::abs(dc_value)));
    if (r != block_complete)
        return r;

    int run = 0;
    for (int k = 1; k <= Se; ++k) {
        const int natural = kyr::jpeg_natural_order[k];
        // The block lies inside its plane, so stride is the plane's width: natural index 10 is row
        // 1, column 2, at block[stride + 2].
        const int32_t a = block[(natural >> 3) * stride + (natural & 7)];
        if (a == 0) {
            ++run;
            continue;
        }
        // A symbol has only four bits for the run, so 0xF0 stands for 16 zeros: a run of 35 emits
        // it twice and leaves 3. Doing this only at a non-zero coefficient keeps trailing zeros
        // out of it.
        for (; run >= 16; run -= 16) {
            if ((r = emit_coded(w, ac, 0xF0, 0, 0)) != block_complete)
                return r;
        }
        // Up to 1023 the size is at most 10 bits, which fits the low half of the symbol.
        if (std::abs(a) > 1023)
            return block_stopped;
        const int bits = bit_length(std::abs(a));
        // Three zeros before -5 give 16 * 3 + 3 = 51, followed by three value bits.
        if ((r = emit_coded(w, ac, 16 * run + bits, a, bits)) != block_complete)
            return r;
        run = 0;
    }
    // One end-of-block code covers all trailing zeros. When the coefficient at Se is not zero, run
    // is 0 and no code is written.
    if (run > 0 && (r = emit_coded(w, ac, 0x00, 0, 0)) != block_complete)
        return r;
    return w.flush() ? block_complete : block_overflow;
}

// Codes all planes before setting offsets, as these are sums of the finished lengths. The position
// info returned is the handle's own lenbuf, not a copy: the next frame overwrites it and uninit
// releases it.
int encode_planes(enc_info_t *h, const char *func, int *data_len, uint8_t **posinfo,
                  int *posinfo_len)
{
    if (h == nullptr || h->slotbuf == nullptr) {
        KYR_DEBUG("[%s] handle is null\n", func);
        return -1;
    }
    const kyr::PictureGeometry &g = h->geometry;
    for (int i = 0; i < g.plane_count; ++i) {
        const kyr::PlaneGeometry &p = g.planes[i];
        // Planes of an RGB picture all use table set 0; otherwise the planes after the first use
        // set 1.
        const int component = (h->is_rgb || i == 0) ? 0 : 1;
        if (jchuff_cpu_encode_run(h->huff_coefficients[i], h->plane_slots[i], h->plane_lengths[i],
                                  h->Se, p.padded_width, p.padded_height, component)
            != 0)
            return -1;
    }

    int64_t total = 0;
    {
        kyr::StageTimer timer("enc:copyoffset");
        for (int i = 0; i < g.plane_count; ++i) {
            // Offsets restart at 0 in each plane. Lengths 5, 3 and 7 give offsets 0, 5 and 8 and a
            // plane length of 15.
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

int encode_frame(enc_info_t *h, const char *func, uint8_t *dst, int dst_capacity, int *data_len,
                 uint8_t **posinfo, int *posinfo_len)
{
    if (data_len == nullptr || posinfo == nullptr || posinfo_len == nullptr) {
        KYR_DEBUG("[%s] output invalid\n", func);
        return -1;
    }
    if (encode_planes(h, func, data_len, posinfo, posinfo_len) != 0)
        return -1;
    // Without dst the call only codes and reports the length; the blocks stay in their slots for a
    // later huff_merge_frame.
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

// Relies on the lengths, offsets and plane lengths the last encode_planes left in the handle. As
// offsets count from the plane's start, dst moves on by each plane's length.
void huff_merge_frame(const enc_info_t *h, uint8_t *dst)
{
    kyr::StageTimer timer("enc:mergedata");
    for (int i = 0; i < h->geometry.plane_count; ++i) {
        const kyr::PlaneGeometry &p = h->geometry.planes[i];
        jchuff_cpu_merge_data(h->plane_slots[i], dst, h->plane_lengths[i], h->plane_offsets[i],
                              p.padded_width, p.padded_height);
        dst += h->plane_data_len[i];
    }
}

} // namespace kyr

extern "C" {

// The caller zeroes the bit state and byte count for a fresh block, and reads the coded size from
// byte_count afterwards.
int jchuff_cpu_encode_one_block(const int16_t *coefficients, int width, int x, int y, int Se,
                                uint32_t *bit_buffer, int *bit_count, uint8_t *out, int *byte_count,
                                int component)
{
    const kyr::EncoderHuffmanTables &tables = kyr::encoder_huffman_tables();
    BlockWriter w{bit_buffer, bit_count, out, byte_count};
    const int16_t *block = coefficients + static_cast<ptrdiff_t>(y) * width + x;
    const int table = component == 0 ? 0 : 1;
    return encode_block(tables.dc[table], tables.ac[table], block, width, Se, w);
}

int jchuff_cpu_encode_run(const int16_t *coefficients, uint8_t *slots, uint8_t *lengths, int Se,
                          int width, int height, int component)
{
    kyr::StageTimer timer("enc:huff");
    int b = 0;
    // Only whole blocks are coded. b counts them row by row, the order in which
    // jchuff_cpu_merge_data reads slots and lengths.
    for (int y = 0; y + 8 <= height; y += 8) {
        for (int x = 0; x + 8 <= width; x += 8, ++b) {
            uint32_t bit_buffer = 0;
            int bit_count = 0;
            int byte_count = 0;
            uint8_t *slot = slots + static_cast<ptrdiff_t>(b) * kyr::block_slot_size;
            if (jchuff_cpu_encode_one_block(coefficients, width, x, y, Se, &bit_buffer, &bit_count,
                                            slot, &byte_count, component)
                < 0) {
                KYR_DEBUG("[%s] block x:%d, y:%d needs more than %d bytes\n",
                          "jchuff_cpu_encode_run", x, y, kyr::max_block_bytes);
                return -1;
            }
            // The cast loses nothing, since put_byte holds the count to what a length byte can
            // describe.
            lengths[b] = static_cast<uint8_t>(byte_count);
        }
    }
    return 0;
}

// Closes the gaps between slots: with offsets 0 and 5, block 1 goes from the second slot to dst +
// 5. dst must have room for the sum of the lengths.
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

// Differs from jpeg_cpu_huff_encode_frame only in the name used in messages; the choice of tables
// follows h->is_rgb.
int jpeg_cpu_huff_encode_frame_rgb(enc_info_t *h, uint8_t *dst, int dst_capacity, int *data_len,
                                   uint8_t **posinfo, int *posinfo_len)
{
    return encode_frame(h, "jpeg_cpu_huff_encode_frame_rgb", dst, dst_capacity, data_len, posinfo,
                        posinfo_len);
}

} // extern "C"
