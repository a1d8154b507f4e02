// The Huffman block syntax of versions 1.x, from hand-built bit strings.
#include "bit_writer.h"
#include "coded_frames.h"
#include "message_sink.h"

#include "entropy_decode/huff_decode.h"
#include "kyr/kyr.h"
#include "kyr/tables.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using kyr_test::BitWriter;
using kyr_test::Block;
using kyr_test::code_block;

using Coefficients = std::array<int16_t, 64>; // natural order

// Decodes bytes as one luminance block of an 8x8 plane.
Coefficients decode(const std::vector<uint8_t> &bytes, int table = 0)
{
    std::array<int16_t, 64> coef{};
    EXPECT_EQ(jdhuff_cpu_decode_one_blcok(coef.data(), 8, 0, 0, 63, bytes.data(),
                                          bytes.data() + bytes.size(), table),
              1);
    return coef;
}

// Natural-order coefficients with the given values at zig-zag positions.
Coefficients zigzag(const std::map<int, int> &values)
{
    Coefficients c{};
    for (const auto &[k, v] : values)
        c[kyr::jpeg_natural_order[k]] = int16_t(v);
    return c;
}

struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
    Coefficients expected;
    int table = 0;
};

// A bit string as block bytes: padded with 1-bits, 0xFF bytes stuffed.
std::vector<uint8_t> bits(const std::string &b)
{
    return BitWriter::stuffed(BitWriter().put(b).bytes(1));
}

TEST(HuffmanBlock, DecodesTheBlockSyntax)
{
    Coefficients minus_ones{}; // zero bits decode as AC (0, 1) with value -1, up to position 63
    for (int k = 1; k < 64; ++k)
        minus_ones[kyr::jpeg_natural_order[k]] = -1;
    Coefficients dc2047_then_minus_ones = minus_ones;
    dc2047_then_minus_ones[0] = 2047;

    // DC 2047: size-11 code 111111110 then 11111111111 -> bytes FF 7F F..: the FF is stuffed.
    const std::string dc2047 = "111111110 11111111111";
    const std::string eob = "1010";
    const Case cases[] = {
        {"the all-zero block 0x2B", {0x2B}, Coefficients{}},
        {"DC +2047", code_block({2047, {}}, 0), zigzag({{0, 2047}})},
        {"DC -2047", code_block({-2047, {}}, 0), zigzag({{0, -2047}})},
        {"DC -1 and +1", code_block({-1, {{1, 1}}}, 0), zigzag({{0, -1}, {1, 1}})},
        {"AC +-1023 first and last", code_block({0, {{1, 1023}, {63, -1023}}}, 0),
         zigzag({{1, 1023}, {63, -1023}})},
        {"zig-zag positions 62 and 63", code_block({5, {{62, 7}, {63, -3}}}, 0),
         zigzag({{0, 5}, {62, 7}, {63, -3}})},
        {"a run of 16 zeros (ZRL) then a value", code_block({0, {{40, 2}}}, 0), zigzag({{40, 2}})},
        {"chrominance tables", code_block({-300, {{2, 9}, {63, 1}}}, 1),
         zigzag({{0, -300}, {2, 9}, {63, 1}}), 1},
        {"stuffed FF 00 is one FF data byte",
         BitWriter::stuffed(BitWriter().put(dc2047 + eob).bytes(1)), zigzag({{0, 2047}})},
        {"a marker ends the data: zero bits follow",
         {0xFF, 0xD9, 0x2B, 0x2B},
         [] {
             Coefficients c{}; // DC code 00 (size 0), then AC (0, 1) with value bit 0
             for (int k = 1; k < 64; ++k)
                 c[kyr::jpeg_natural_order[k]] = -1;
             return c;
         }()},
        {"the marker after the DC bits",
         [&] {
             std::vector<uint8_t> b = BitWriter::stuffed(BitWriter().put(dc2047).bytes(0));
             // 20 bits: FF 00 7F F0; drop the last byte, end with a marker
             b.pop_back();
             b.push_back(0xFF);
             b.push_back(0xD0);
             b.push_back(0x2B);
             return b;
         }(),
         [&] {
             Coefficients c = minus_ones;
             c[0] = 2032; // value bits: the seven ones before the marker, then zeros
             return c;
         }()},
        {"bytes used up: zero bits follow", BitWriter::stuffed(BitWriter().put(dc2047).bytes(0)),
         dc2047_then_minus_ones},
        {"an invalid AC code decodes as end of block", bits("00 1111111111111111 1010 0000"),
         Coefficients{}},
        // 17 bits are tried before a code counts as invalid, as in the IJG decoder
        {"an invalid DC code decodes as size 0", bits("111111111 11111111 00 1 1010"),
         zigzag({{1, 1}})},
        {"a run past position 63 stays in the block",
         [] {
             BitWriter w;
             kyr_test::put_symbol(w, true, 0, 0);
             for (int i = 0; i < 3; ++i)
                 kyr_test::put_symbol(w, false, 0, 0xF0); // k = 49
             kyr_test::put_symbol(w, false, 0, 0xA1);     // run 10: position 59
             w.put(1, 1);
             kyr_test::put_symbol(w, false, 0, 0xF1); // run 15 from 60: past the block
             w.put(1, 1);
             return BitWriter::stuffed(w.bytes(1));
         }(),
         zigzag({{59, 1}, {63, 1}})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decode(c.bytes, c.table), c.expected) << c.what;
}

// Random bytes with the ones that matter to the reader (stuffing, markers, all-ones codes)
// made frequent.
std::vector<uint8_t> hostile_bytes(std::mt19937 &random, size_t length)
{
    static const uint8_t frequent[] = {0x00, 0xFF, 0xFF, 0xD9, 0xFE, 0x7F, 0x80, 0x01};
    std::vector<uint8_t> bytes(length);
    for (uint8_t &b : bytes)
        b = random() % 2 ? frequent[random() % sizeof frequent] : uint8_t(random());
    return bytes;
}

// A block of random coefficients up to the largest sizes of the standard tables.
Block random_block(std::mt19937 &random)
{
    Block b;
    b.dc = int(random() % 4095) - 2047;
    for (int k = 1 + int(random() % 8); k < 64; k += 1 + int(random() % 12)) {
        const int magnitude = 1 + int(random() % (random() % 4 ? 15 : 1023));
        b.ac.emplace_back(k, random() % 2 ? magnitude : -magnitude);
    }
    return b;
}

TEST(HuffmanBlock, FastPathEqualsThePlainDecoder)
{
    std::mt19937 random(6);
    std::vector<std::vector<uint8_t>> streams;
    streams.reserve(3000);
    for (int i = 0; i < 3000; ++i)
        streams.push_back(hostile_bytes(random, random() % 48));
    for (int table = 0; table < 2; ++table) {
        for (int i = 0; i < 300; ++i) {
            const std::vector<uint8_t> coded = code_block(random_block(random), table);
            streams.push_back(coded);
            // Cut short: the reader runs into the end inside a code or a value.
            streams.emplace_back(coded.begin(), coded.begin() + random() % coded.size());
        }
    }
    for (int table = 0; table < 2; ++table) {
        const kyr::BlockTables tables = kyr::standard_block_tables(table);
        for (const std::vector<uint8_t> &s : streams) {
            for (int Se : {63, 0, 20}) {
                // A block inside a 16 x 16 plane: the stride and position count too.
                std::array<int16_t, 256> fast{}, plain{};
                const uint8_t *end = s.data() + s.size();
                kyr::decode_block(fast.data(), 16, 8, 8, Se, s.data(), end, tables);
                kyr::decode_block_plain(plain.data(), 16, 8, 8, Se, s.data(), end, tables);
                ASSERT_EQ(fast, plain)
                    << "table " << table << ", Se " << Se << ", " << s.size() << " bytes";
            }
        }
    }
}

TEST(HuffmanBlock, StaysInsideItsOwnArea)
{
    // Two blocks side by side; the second is decoded from garbage and must not touch the first.
    std::vector<int16_t> plane(16 * 8, 77);
    const std::vector<uint8_t> garbage(40, 0xF7);
    jdhuff_cpu_decode_one_blcok(plane.data(), 16, 8, 0, 63, garbage.data(),
                                garbage.data() + garbage.size(), 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(plane[size_t(y * 16 + x)], 77) << x << "," << y;
}

TEST(HuffmanBlock, FillsTheBitBufferThroughStuffing)
{
    const uint8_t bytes[] = {0x12, 0xFF, 0x00, 0x34, 0xFF, 0xFF, 0xD9, 0x56};
    bitread_working_state s = {bytes, bytes + sizeof bytes, 0, 0, 0};
    jdhuff_cpu_jpeg_fill_bit_buffer(&s, 25);
    ASSERT_GE(s.bits_left, 25);
    EXPECT_EQ(s.data_ended, 1); // the marker FF D9 was reached: the fill padded with zeros
    EXPECT_EQ((s.get_buffer >> (s.bits_left - 32)) & 0xFFFFFFFFu, 0x12FF3400u);
}

class HuffmanFrame : public kyr_test::MessageTest
{
};

TEST_F(HuffmanFrame, RejectsPositionInfoThatDoesNotAddUp)
{
    kyr_dec_param param = {16, 16, 0, 1};
    dec_info *handle = kyr_dec_create(&param);
    ASSERT_NE(handle, nullptr);
    const std::vector<uint8_t> posinfo = {1, 1, 1, 1, 1, 1};
    const std::vector<uint8_t> data(6, 0x2B);
    kyr_test::clear_messages();
    EXPECT_EQ(jpeg_cpu_huff_decode_frame(handle, data.data(), 5, posinfo.data(), 6), -1);
    EXPECT_EQ(kyr_test::only_message().substr(0, 7), "jdhuff:");
    kyr_test::clear_messages();
    EXPECT_EQ(jpeg_cpu_huff_decode_frame(handle, data.data(), 6, posinfo.data(), 5), -1);
    EXPECT_NE(kyr_test::only_message().find("kyr assert failed"), std::string::npos);
    EXPECT_EQ(jpeg_cpu_huff_decode_frame(handle, data.data(), 6, posinfo.data(), 6), 0);
    kyr_dec_destroy(handle);
}

} // namespace
