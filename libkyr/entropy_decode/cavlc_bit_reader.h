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

// The 64 bits from bit index on, left-aligned; at least 57 of them are the stream's (or the
// zeros past its end), the rest are 0.
inline uint64_t load_window(const GetBitContext *gb, int32_t index)
{
    const int64_t size = gb->size_in_bits >> 3;
    const int64_t byte = index >> 3;
    uint64_t window = 0;
    if (byte + 8 <= size) {
        std::memcpy(&window, gb->buffer + byte, sizeof window); // one load, most significant first
        window = __builtin_bswap64(window);
    } else {
        for (int i = 0; i < 8; ++i)
            window = (window << 8) | (byte + i < size ? gb->buffer[byte + i] : 0u);
    }
    return window << (index & 7);
}

// The next n bits (0..32) without consuming them.
inline uint32_t show_bits(const GetBitContext *gb, int n)
{
    if (n <= 0)
        return 0;
    return static_cast<uint32_t>(load_window(gb, gb->index) >> (64 - n));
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

// A cached window over a GetBitContext for a run of reads, so one load serves several codes.
// Reads exactly the bits show_bits and skip_bits would; commit() hands the position back.
class BitWindow
{
public:
    explicit BitWindow(GetBitContext *gb) : gb_(gb), index_(gb->index) { refill(); }

    // Makes the next 32 bits visible: 57 loaded minus at most 25 consumed.
    void ensure32()
    {
        if (consumed_ > 25)
            refill();
    }

    // The next n bits (0..32) after ensure32(), without consuming them.
    uint32_t peek(int n) const { return n > 0 ? static_cast<uint32_t>(cache_ >> (64 - n)) : 0; }

    void skip(int n)
    {
        cache_ <<= n;
        consumed_ += n;
    }

    uint32_t get(int n)
    {
        const uint32_t value = peek(n);
        skip(n);
        return value;
    }

    void commit() const { gb_->index = index_ + consumed_; }

private:
    void refill()
    {
        index_ += consumed_;
        consumed_ = 0;
        cache_ = load_window(gb_, index_);
    }

    GetBitContext *gb_;
    int32_t index_;        // bit index of the cache's first bit
    int32_t consumed_ = 0; // bits consumed since the last refill
    uint64_t cache_ = 0;   // the unconsumed bits, left-aligned
};

} // namespace kyr

#endif
