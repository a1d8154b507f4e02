// The frame path's coder of one 8x8 block: the same bytes as jchuff_cpu_encode_one_block, made
// with fewer steps. Each code word carries its length in one table entry, an AC symbol's code and
// its value bits leave in one put, pending bits gather in a 64-bit word that goes out eight bytes
// at a time unless one of them needs stuffing, and zero runs are skipped with a mask.
#ifndef KYR_ENTROPY_ENCODE_BLOCK_CODER_H
#define KYR_ENTROPY_ENCODE_BLOCK_CODER_H

#include "kyr/enc_info.h"
#include "kyr/kyr.h"
#include "kyr/shared_tables.h"
#include "kyr/tables.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kyr {

// (code << 8) | length of every symbol, 0 for a symbol without a code.
struct PackedCodeTable {
    uint32_t word[256];
};

// The AC codes by run (0..15) and size (0..31): (code << size) << 6 | (length + size), so that an
// AC symbol's code and its value bits are one OR apart. 0 where the symbol has no code, and for
// every size above 10 (a magnitude past 1023, which baseline coding cannot carry).
struct RunSizeCodeTable {
    uint32_t word[16 * 32];
};

struct PackedCodeTables {
    PackedCodeTable dc[2];
    PackedCodeTable ac[2];
    RunSizeCodeTable run_size[2];
};

inline RunSizeCodeTable run_size_table(const PackedCodeTable &ac)
{
    RunSizeCodeTable t{};
    for (int run = 0; run < 16; ++run)
        for (int size = 1; size <= 10; ++size) {
            const uint32_t word = ac.word[16 * run + size];
            if (word != 0)
                t.word[32 * run + size] = (((word >> 8) << size) << 6) | ((word & 0xFF) + size);
        }
    return t;
}

inline PackedCodeTable pack_code_table(const c_derived_tbl &table)
{
    PackedCodeTable packed{};
    for (int s = 0; s < 256; ++s) {
        const int size = table.enc_size[s];
        if (size > 0 && size <= 16)
            packed.word[s] = ((table.enc_code[s] & ((1u << size) - 1u)) << 8) | uint32_t(size);
    }
    return packed;
}

inline const PackedCodeTables &packed_code_tables()
{
    static const PackedCodeTables tables = [] {
        const EncoderHuffmanTables &t = encoder_huffman_tables();
        PackedCodeTables p;
        for (int i = 0; i < 2; ++i) {
            p.dc[i] = pack_code_table(t.dc[i]);
            p.ac[i] = pack_code_table(t.ac[i]);
            p.run_size[i] = run_size_table(p.ac[i]);
        }
        return p;
    }();
    return tables;
}

// Bit writer of one block into at most max_block_bytes bytes at out. A block that needs more
// marks itself overflowed and writes nothing further.
class FastBlockWriter
{
public:
    explicit FastBlockWriter(uint8_t *out) : out_(out) {}

    // bits < 2^size, 1 <= size <= 32. The bits that do not fit go on after a word is out; the
    // bits above them in pending_ are shifted out before the next word leaves.
    void put(uint32_t bits, int size)
    {
        // The tables bound every size (a code of at most 16 bits and at most 11 value bits), so
        // a word leaves with free_ <= size <= 32 and no shift below reaches 64. Stated for the
        // optimiser and the analyzer; the undefined-behaviour sanitizer traps a breach.
        if (size > 32)
            __builtin_unreachable();
        if (size < free_) {
            pending_ = (pending_ << size) | bits;
            free_ -= size;
            return;
        }
        const int rest = size - free_;
        put_word((pending_ << free_) | (bits >> rest));
        pending_ = bits;
        free_ = 64 - rest;
    }

    // The whole bytes so far; with pad, the last partial byte is completed with 1-bits first.
    void finish(bool pad)
    {
        const int count = 64 - free_;
        if (count == 0)
            return;
        const uint64_t word = (pending_ << free_) | (pad ? ~uint64_t(0) >> count : 0);
        const int bytes = pad ? (count + 7) / 8 : count / 8;
        free_ = 64;
        if (bytes == 0)
            return;
        // Whole words go out at once; the bytes behind the block's last are the next block's.
        const uint64_t kept = word & (~uint64_t(0) << (64 - 8 * bytes));
        if (count_ <= max_block_bytes - 16 && !has_ff_byte(kept)) {
            const uint64_t big_endian = __builtin_bswap64(kept);
            std::memcpy(out_ + count_, &big_endian, 8);
            count_ += bytes;
            return;
        }
        put_bytes(word, bytes);
    }

    bool overflowed() const { return overflowed_; }
    int byte_count() const { return count_; }

private:
    static bool has_ff_byte(uint64_t word)
    {
        const uint64_t inverted = ~word;
        return ((inverted - 0x0101010101010101ull) & ~inverted & 0x8080808080808080ull) != 0;
    }

    void put_word(uint64_t word)
    {
        if (count_ <= max_block_bytes - 16 && !has_ff_byte(word)) {
            const uint64_t big_endian = __builtin_bswap64(word);
            std::memcpy(out_ + count_, &big_endian, 8);
            count_ += 8;
            return;
        }
        put_bytes(word, 8);
    }

    // The top n bytes of word, each 0xFF followed by a stuffed 0x00.
    void put_bytes(uint64_t word, int n)
    {
        for (int i = 0; i < n; ++i, word <<= 8) {
            const uint8_t byte = uint8_t(word >> 56);
            if (!put_byte(byte) || (byte == 0xFF && !put_byte(0x00)))
                return;
        }
    }

    bool put_byte(uint8_t byte)
    {
        if (count_ >= max_block_bytes) {
            overflowed_ = true;
            return false;
        }
        out_[count_++] = byte;
        return true;
    }

    uint64_t pending_ = 0;
    int free_ = 64;
    uint8_t *out_;
    int count_ = 0;
    bool overflowed_ = false;
};

enum class BlockCoding { overflow = -1, stopped = 0, complete = 1 };

inline int magnitude_bits(uint32_t magnitude)
{
    return magnitude == 0 ? 0 : 32 - __builtin_clz(magnitude);
}

// The low `bits` bits of the value, v - 1 for a negative v.
inline uint32_t value_bits(int32_t v, int bits)
{
    return uint32_t(v + (v >> 31)) & ((1u << bits) - 1u);
}

// Where zig-zag position k of a block lies in a plane of the given stride.
struct ZigzagOffsets {
    int32_t at[64];
    explicit ZigzagOffsets(std::ptrdiff_t stride)
    {
        for (int k = 0; k < 64; ++k)
            at[k] = int32_t((jpeg_natural_order[k] >> 3) * stride + (jpeg_natural_order[k] & 7));
    }
};

// Codes the block at `block` (rows zigzag.at apart). ac_mask has bit k set for every non-zero AC
// coefficient at zig-zag position k <= last_position (bit 0 clear). A stopped block keeps the
// whole bytes it made, as the plain coder does.
inline BlockCoding code_block(const PackedCodeTable &dc, const PackedCodeTable &ac,
                              const RunSizeCodeTable &run_size, const int16_t *block,
                              const ZigzagOffsets &zigzag, uint64_t ac_mask, int last_position,
                              FastBlockWriter &w)
{
    bool stopped = false;
    const int32_t dc_value = block[0];
    const uint32_t dc_magnitude = uint32_t(dc_value < 0 ? -dc_value : dc_value);
    const int dc_bits = magnitude_bits(dc_magnitude);
    const uint32_t dc_word = dc.word[dc_bits];
    if (dc_magnitude > 2047 || dc_word == 0) {
        stopped = true;
    } else {
        w.put(((dc_word >> 8) << dc_bits) | value_bits(dc_value, dc_bits),
              int(dc_word & 0xFF) + dc_bits);
        const uint32_t zrl = ac.word[0xF0];
        int last = 0;
        for (; ac_mask != 0; ac_mask &= ac_mask - 1) {
            const int k = __builtin_ctzll(ac_mask);
            const int32_t a = block[zigzag.at[k]];
            int run = k - last - 1;
            last = k;
            if (__builtin_expect(run >= 16, 0)) {
                if (zrl == 0) {
                    stopped = true;
                    break;
                }
                for (; run >= 16; run -= 16)
                    w.put(zrl >> 8, int(zrl & 0xFF));
            }
            // a is not zero, and a 16-bit magnitude has at most 16 bits: one lookup tells both
            // a missing code and a magnitude past 1023.
            const uint32_t magnitude = uint32_t(a < 0 ? -a : a);
            const int bits = 32 - __builtin_clz(magnitude);
            const uint32_t word = run_size.word[32 * run + bits];
            if (word == 0) {
                stopped = true;
                break;
            }
            w.put((word >> 6) | value_bits(a, bits), int(word & 63));
        }
        if (!stopped && last < last_position) {
            const uint32_t eob = ac.word[0x00];
            if (eob == 0)
                stopped = true;
            else
                w.put(eob >> 8, int(eob & 0xFF));
        }
    }
    w.finish(!stopped);
    if (w.overflowed())
        return BlockCoding::overflow;
    return stopped ? BlockCoding::stopped : BlockCoding::complete;
}

} // namespace kyr

#endif
