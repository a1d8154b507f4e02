// The bit reader of the one-pass block decoder: the same bits as bit_reader.h (MSB first,
// 0xFF 0x00 unstuffing, a marker or the end of the block's bytes ends its data and zero bits
// follow), held from the top of a 64-bit word so that peeking is one constant shift and taking
// bits one shift of the word: the symbol loop's chain of dependent steps stays short.
#ifndef KYR_ENTROPY_DECODE_BLOCK_BITS_H
#define KYR_ENTROPY_DECODE_BLOCK_BITS_H

#include "kyr/kyr.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kyr {

class BlockBits
{
public:
    BlockBits(const uint8_t *cursor, const uint8_t *end) : next_(cursor), end_(end) { fill(); }

    // After ensure(), at least 32 bits can be peeked and taken.
    void ensure()
    {
        if (count_ < 32)
            fill();
    }
    // The next n bits (1..32) as a number, without taking them.
    uint32_t peek(int n) const { return uint32_t(word_ >> (64 - n)); }
    void skip(int n)
    {
        word_ <<= n;
        count_ -= n;
    }
    uint32_t take(int n)
    {
        const uint32_t bits = peek(n);
        skip(n);
        return bits;
    }

    // A code longer than the 8-bit lookahead, as jdhuff_cpu_huff_decode finds it from length 9;
    // after ensure() every length up to 17 is present.
    int long_code(const d_derived_tbl *table)
    {
        constexpr int max_code_length = 16;
        int l = 9;
        int64_t code = peek(l);
        while (l <= max_code_length && code > table->max_code[l]) {
            ++l;
            code = peek(l);
        }
        skip(l);
        if (l > max_code_length)
            return 0; // no code of up to 16 bits matches: decoded as symbol 0
        const int64_t index = code + table->value_offset[l];
        if (index < 0 || index > 255 || !table->pub)
            return 0;
        return table->pub->symbols[index];
    }

private:
    // Eight bytes at once when the bytes to take hold no 0xFF, else byte by byte; no byte at
    // or past the end is read. Once the data has ended the word's low bits are the zeros that
    // follow, so the count simply stays full.
    void fill()
    {
        if (ended_) {
            count_ = 64;
            return;
        }
        const int bytes = (64 - count_) / 8; // 1..8
        if (end_ - next_ >= 8) {
            uint64_t w;
            std::memcpy(&w, next_, sizeof w);
            w = __builtin_bswap64(w);
            const uint64_t inverse = ~w; // a 0xFF byte becomes a zero byte, always flagged
            const uint64_t zero_bytes =
                (inverse - 0x0101010101010101u) & ~inverse & 0x8080808080808080u;
            const uint64_t taken = bytes == 8 ? ~uint64_t(0) : ~(~uint64_t(0) >> (8 * bytes));
            if ((zero_bytes & taken) == 0) {
                word_ |= (w & taken) >> count_;
                count_ += 8 * bytes;
                next_ += bytes;
                return;
            }
        }
        while (count_ <= 56) {
            uint32_t byte;
            if (!take_byte(&byte)) {
                ended_ = true;
                count_ = 64;
                return;
            }
            word_ |= uint64_t(byte) << (56 - count_);
            count_ += 8;
        }
    }

    bool take_byte(uint32_t *byte)
    {
        if (next_ >= end_)
            return false;
        const uint32_t c = *next_++;
        if (c != 0xFF) {
            *byte = c;
            return true;
        }
        while (next_ < end_ && *next_ == 0xFF)
            ++next_;
        if (next_ < end_ && *next_ == 0x00) {
            ++next_;
            *byte = 0xFF;
            return true;
        }
        return false; // a marker (or a lone 0xFF at the end): the block's data stops here
    }

    uint64_t word_ = 0; // the next bit at bit 63, zeros below the valid ones
    int count_ = 0;     // valid bits in word_
    const uint8_t *next_;
    const uint8_t *end_;
    bool ended_ = false;
};

} // namespace kyr

#endif
