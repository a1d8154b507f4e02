// The Huffman bit reader's eight-byte refill against the byte-wise refill it stands in for, on
// bytes full of stuffing, markers and early ends. Each input sits in a buffer of exactly its
// size, so a read past the end shows under the address sanitizer.
#include "entropy_decode/bit_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

struct Reading {
    std::vector<int32_t> values;
    std::ptrdiff_t consumed;
    int data_ended;
    bool operator==(const Reading &o) const
    {
        return values == o.values && consumed == o.consumed && data_ended == o.data_ended;
    }
};

// Reads the widths in order, with the wide refill or with the byte-wise one only.
Reading read_all(const uint8_t *data, size_t size, const std::vector<int> &widths, bool wide)
{
    bitread_working_state state = {data, data + size, 0, 0, 0};
    Reading r;
    for (int s : widths) {
        if (wide) {
            r.values.push_back(kyr::read_bits(&state, s));
        } else {
            if (state.bits_left < s)
                jdhuff_cpu_jpeg_fill_bit_buffer(&state, s);
            state.bits_left -= s;
            r.values.push_back(int32_t((state.get_buffer >> state.bits_left) & ((1u << s) - 1)));
        }
    }
    r.consumed = state.next_input_byte - data;
    r.data_ended = state.data_ended;
    return r;
}

TEST(BitReader, WideRefillReadsWhatTheByteWiseRefillReads)
{
    std::mt19937 rng(7);
    // Mostly ordinary bytes; 0xFF followed by 0x00 (stuffing), by 0xFF (fill) or by a marker.
    const uint8_t special[] = {0xFF, 0x00, 0xD9, 0xFF, 0xFE};
    for (int round = 0; round < 3000; ++round) {
        const size_t size = rng() % 48;
        std::unique_ptr<uint8_t[]> data(new uint8_t[size > 0 ? size : 1]);
        const unsigned density = 2 + rng() % 30;
        for (size_t i = 0; i < size; ++i)
            data[i] = rng() % density == 0 ? special[rng() % 5] : uint8_t(rng());
        std::vector<int> widths(40 + rng() % 40);
        for (int &w : widths)
            w = 1 + int(rng() % 16);
        ASSERT_EQ(read_all(data.get(), size, widths, true),
                  read_all(data.get(), size, widths, false))
            << "round " << round;
    }
}

} // namespace
