// Bit reader over one macroblock: most significant bit first, every bit past the end reads 0,
// so no input can make it read outside its bytes.
#ifndef KYR_CAVLC_BIT_READER_H
#define KYR_CAVLC_BIT_READER_H

#include <cstdint>
#include <cstring>

struct GetBitContext {
    const uint8_t *buffer = nullptr;
    int32_t size_in_bits = 0; // 8 x the macroblock's position-info entry
    int32_t index = 0;        // next bit to read
};

namespace kyr {

inline void init_get_bits(GetBitContext *gb, const uint8_t *buffer, int32_t size_in_bits)
{
    gb->buffer = buffer;
    gb->size_in_bits = size_in_bits;
    gb->index = 0;
}

// The next n bits (0..32) without consuming them.
inline uint32_t show_bits(const GetBitContext *gb, int n)
{
    if (n <= 0)
        return 0;
    const int64_t size = gb->size_in_bits >> 3;
    const int64_t byte = gb->index >> 3;
    uint64_t window = 0;
    if (byte + 8 <= size) {
        std::memcpy(&window, gb->buffer + byte, sizeof window); // one load, most significant first
        window = __builtin_bswap64(window);
    } else {
        for (int i = 0; i < 8; ++i)
            window = (window << 8) | (byte + i < size ? gb->buffer[byte + i] : 0u);
    }
    window <<= gb->index & 7;
    return static_cast<uint32_t>(window >> (64 - n));
}

inline void skip_bits(GetBitContext *gb, int n)
{
    gb->index += n;
}

inline uint32_t get_bits(GetBitContext *gb, int n)
{
    const uint32_t value = show_bits(gb, n);
    skip_bits(gb, n);
    return value;
}

inline uint32_t get_bits1(GetBitContext *gb)
{
    return get_bits(gb, 1);
}

} // namespace kyr

#endif
