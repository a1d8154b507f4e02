// The inline part of the Huffman block bit reader (bit_reader.cpp has the rest): symbol and
// value reads with an eight-byte refill that skips the byte-wise path when no 0xFF is near.
#ifndef KYR_ENTROPY_DECODE_BIT_READER_H
#define KYR_ENTROPY_DECODE_BIT_READER_H

#include "kyr/kyr.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kyr {

// Bits the buffer holds after a refill: enough for the longest code plus its value bits.
constexpr int refill_bits = 57;
constexpr int lookahead_bits = 8;

// Puts bytes (1..8) more bytes' worth of bits below the buffered ones.
inline void append_bytes(bitread_working_state *state, int bytes, uint64_t value)
{
    state->get_buffer = bytes == 8 ? value : (state->get_buffer << (8 * bytes)) | value;
    state->bits_left += 8 * bytes;
}

// Fills the buffer as jdhuff_cpu_jpeg_fill_bit_buffer does, without its byte-by-byte checks
// when the bytes it would take hold no 0xFF (no stuffing, no marker): eight at once when eight
// remain, else the block's last bytes and then the zero bits after its end. No byte at or past
// the end is ever read; a 0xFF goes the byte-wise way.
inline void refill(bitread_working_state *state)
{
    if (state->bits_left >= refill_bits)
        return;
    const int bytes = (64 - state->bits_left) / 8; // 1..8, what the byte-wise loop would take
    if (state->data_ended) {
        append_bytes(state, bytes, 0);
        return;
    }
    const std::ptrdiff_t available = state->end - state->next_input_byte;
    if (available >= 8) {
        uint64_t word;
        std::memcpy(&word, state->next_input_byte, sizeof word);
        word = __builtin_bswap64(word);
        const uint64_t inverse = ~word; // a 0xFF byte becomes a zero byte, always flagged
        const uint64_t zero_bytes =
            (inverse - 0x0101010101010101u) & ~inverse & 0x8080808080808080u;
        const uint64_t taken = bytes == 8 ? ~uint64_t(0) : ~(~uint64_t(0) >> (8 * bytes));
        if ((zero_bytes & taken) == 0) {
            append_bytes(state, bytes, word >> (64 - 8 * bytes));
            state->next_input_byte += bytes;
            return;
        }
    } else {
        const int real = available < bytes ? int(available) : bytes;
        uint64_t value = 0;
        bool plain = true;
        for (int i = 0; i < real; ++i) {
            const uint8_t byte = state->next_input_byte[i];
            plain &= byte != 0xFF;
            value = (value << 8) | byte;
        }
        if (plain) {
            append_bytes(state, bytes, real == 0 ? 0 : value << (8 * (bytes - real)));
            state->next_input_byte += real;
            state->data_ended = real < bytes; // the end was reached: zero bits follow
            return;
        }
    }
    jdhuff_cpu_jpeg_fill_bit_buffer(state, refill_bits);
}

// Symbol decoding with the 8-bit lookahead of the derived table.
inline int decode_symbol(bitread_working_state *state, const d_derived_tbl *table)
{
    if (state->bits_left < lookahead_bits)
        refill(state);
    const uint32_t look = uint32_t(state->get_buffer >> (state->bits_left - lookahead_bits)) & 0xFF;
    const int length = table->peek_len[look];
    if (length > 0) {
        state->bits_left -= length;
        return table->peek_symbol[look];
    }
    return jdhuff_cpu_huff_decode(state, lookahead_bits + 1, table);
}

// The next s bits (s = 0..16) as an unsigned number.
inline int32_t read_bits(bitread_working_state *state, int s)
{
    if (s == 0)
        return 0;
    if (state->bits_left < s)
        refill(state);
    state->bits_left -= s;
    return int32_t((state->get_buffer >> state->bits_left) & ((1u << s) - 1));
}

} // namespace kyr

#endif
