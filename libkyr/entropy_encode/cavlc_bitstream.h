// Bit writer of one version 2.1 macroblock: fields most significant bit first, stored as whole
// big-endian 32-bit words. It never stores beyond its end; a macroblock that outgrows its slot
// keeps counting bits and is reported by bs_overflowed.
#ifndef KYR_CAVLC_BITSTREAM_H
#define KYR_CAVLC_BITSTREAM_H

#include <cstdint>
#include <cstring>

struct bs_s {
    uint8_t *p_start = nullptr;
    uint8_t *p = nullptr; // next 32-bit word
    uint8_t *p_end = nullptr;
    uint64_t cur_bits = 0; // pending bits, the most recent in the low end
    int32_t i_left = 64;   // free bits of cur_bits
    int64_t i_bits = 0;    // bits written so far
    bool overflow = false;
};

namespace kyr {

inline void bs_init(bs_s *s, uint8_t *start, int64_t size)
{
    s->p_start = s->p = start;
    s->p_end = start + size;
    s->cur_bits = 0;
    s->i_left = 64;
    s->i_bits = 0;
    s->overflow = false;
}

inline void bs_store_word(bs_s *s, uint32_t word)
{
    if (s->p_end - s->p < 4) {
        s->overflow = true;
        return;
    }
    const uint32_t big_endian = __builtin_bswap32(word);
    std::memcpy(s->p, &big_endian, sizeof big_endian); // one store: the bytes alias nothing
    s->p += 4;
}

// Appends the low n bits of value, n = 0..32.
inline void bs_write(bs_s *s, int n, uint32_t value)
{
    if (n <= 0)
        return;
    const uint64_t mask = (uint64_t(1) << n) - 1;
    s->cur_bits = (s->cur_bits << n) | (value & mask);
    s->i_left -= n;
    s->i_bits += n;
    if (s->i_left <= 32) {
        bs_store_word(s, uint32_t(s->cur_bits >> (32 - s->i_left)));
        s->i_left += 32;
    }
}

inline void bs_write1(bs_s *s, uint32_t bit)
{
    bs_write(s, 1, bit);
}

// Zero bits up to the next byte boundary.
inline void bs_align_0(bs_s *s)
{
    bs_write(s, (8 - ((64 - s->i_left) & 7)) & 7, 0);
}

// Stores the pending whole bytes; call after bs_align_0.
inline void bs_flush(bs_s *s)
{
    const int pending = 64 - s->i_left;
    for (int shift = pending - 8; shift >= 0; shift -= 8) {
        if (s->p >= s->p_end) {
            s->overflow = true;
            break;
        }
        *s->p++ = uint8_t(s->cur_bits >> shift);
    }
    s->cur_bits = 0;
    s->i_left = 64;
}

inline bool bs_overflowed(const bs_s *s)
{
    return s->overflow;
}

} // namespace kyr

#endif
