// Huffman block coding: the codes of the format's own example blocks, byte stuffing, the stops,
// the 255-byte bound of a block, and the lengths, offsets and merge of whole planes.
#include "bit_writer.h"
#include "encoder_test_util.h"
#include "message_sink.h"

#include "kyr/enc_info.h"
#include "kyr/kyr.h"
#include "kyr/shared_tables.h"
#include "kyr/tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// One 8x8 block in a plane of one block; coefficients given by zig-zag position.
struct TestBlock {
    std::vector<int16_t> plane = std::vector<int16_t>(64, 0);
    // Maps a scan position to its row-by-row index, so k = 2 lands at index 8, the start of the
    // second row. k must lie in 0 to 63. Returning the block lets calls be chained in the tables.
    TestBlock &at_zigzag(int k, int16_t value)
    {
        plane[size_t(kyr::jpeg_natural_order[k])] = value;
        return *this;
    }
};

// The result is 1 for a finished block, 0 for a stop at a value that has no code, and -1 when the
// block needs more than 255 bytes. The bytes hold what was put out up to that point.
struct Coded {
    int result = 0;
    Bytes bytes;
};

// Codes the block into a 256-byte slot followed by a guard area that must stay untouched.
Coded code(const TestBlock &block, int component)
{
    std::vector<uint8_t> slot(256 + 64, 0xA5);
    uint32_t bit_buffer = 0;
    int bit_count = 0, byte_count = 0;
    Coded out;
    out.result = jchuff_cpu_encode_one_block(block.plane.data(), 8, 0, 0, 63, &bit_buffer,
                                             &bit_count, slot.data(), &byte_count, component);
    EXPECT_LE(byte_count, 255);
    // Starts at the reported count and not at the end of the slot, so bytes written past the count
    // fail even where they still lie inside the 256-byte slot.
    for (size_t i = size_t(byte_count); i < slot.size(); ++i)
        EXPECT_EQ(slot[i], 0xA5) << "written beyond the block's bytes at " << i;
    out.bytes.assign(slot.begin(), slot.begin() + byte_count);
    return out;
}

// The expected code, built from the standard tables' words.
class Expected
{
public:
    // Component 0 picks the luminance tables and 1 the chrominance tables.
    explicit Expected(int component)
        : dc_(kyr::encoder_huffman_tables().dc[component]),
          ac_(kyr::encoder_huffman_tables().ac[component])
    {}
    // Puts the code for the bit length, then that many raw bits of the value. Size 0 has no raw
    // bits, which is why the second argument can be left out.
    Expected &dc(int size, uint32_t bits = 0)
    {
        bits_.put(dc_.enc_code[size], dc_.enc_size[size]).put(bits, size);
        return *this;
    }
    // The high four bits of the symbol count the zeros skipped and the low four give the value's
    // bit length. 0xF0 stands for sixteen zeros and 0x00 ends the block; both have a low half of 0
    // and so no raw bits.
    Expected &ac(int symbol, uint32_t bits = 0)
    {
        bits_.put(ac_.enc_code[symbol], ac_.enc_size[symbol]).put(bits, symbol & 15);
        return *this;
    }
    // The last byte is filled up with 1-bits: an all-zero luminance block is 00 for the DC and
    // 1010 for the end, and 11 completes 0x2B. Stuffing comes last, because it works on whole
    // bytes and puts a 0x00 after each 0xFF.
    Bytes bytes() const { return kyr_test::BitWriter::stuffed(bits_.bytes(1)); }

private:
    const c_derived_tbl &dc_;
    const c_derived_tbl &ac_;
    kyr_test::BitWriter bits_;
};

// A lone value at position 63 follows 62 zeros: three times 0xF0 for 48 of them, then a run of 14,
// hence 0xE1. No end code follows, as the block is already full. Negative values send value - 1
// cut to their bit length: -3 has length 2, and -4 & 3 is 0.
TEST(HuffmanBlock, CodesTheFormatsExampleBlocks)
{
    const struct {
        const char *name;
        TestBlock block;
        int component;
        Bytes expected;
    } cases[] = {
        {"all zero, luminance", TestBlock(), 0, {0x2B}},
        {"all zero, chrominance", TestBlock(), 1, {0x0F}},
        {"only zig-zag 63", TestBlock().at_zigzag(63, 1), 0,
         Expected(0).dc(0).ac(0xF0).ac(0xF0).ac(0xF0).ac(0xE1, 1).bytes()},
        {"only zig-zag 63, negative", TestBlock().at_zigzag(63, -3), 1,
         Expected(1).dc(0).ac(0xF0).ac(0xF0).ac(0xF0).ac(0xE2, 0).bytes()},
        {"dc and a run", TestBlock().at_zigzag(0, -1016).at_zigzag(1, 5).at_zigzag(20, -1), 0,
         Expected(0)
             .dc(10, uint32_t(-1016 - 1) & 1023)
             .ac(0x03, 5)
             .ac(0xF0)
             .ac(0x21, 0)
             .ac(0x00)
             .bytes()},
        {"runs of exactly 16", TestBlock().at_zigzag(17, 2).at_zigzag(34, 1), 0,
         Expected(0).dc(0).ac(0xF0).ac(0x02, 2).ac(0xF0).ac(0x01, 1).ac(0x00).bytes()},
        // the DC size-11 code 111111110 and eleven 1-bits: a 0xFF byte, stuffed
        {"stuffing", TestBlock().at_zigzag(0, 2047), 0, Bytes{0xFF, 0x00, 0x7F, 0xFA}},
    };
    for (const auto &c : cases) {
        const Coded coded = code(c.block, c.component);
        EXPECT_EQ(coded.result, 1) << c.name;
        EXPECT_EQ(coded.bytes, c.expected) << c.name;
    }
}

// The largest magnitudes with a code are 2047 for the DC and 1023 for the others, so 2048 and 1024
// are the first to fail.
TEST(HuffmanBlock, StopsAtValuesTheTablesCannotCode)
{
    const struct {
        const char *name;
        TestBlock block;
        // In the last row the DC takes an 8-bit code and 10 raw bits. Of these 18 bits, two whole
        // bytes are out when the stop comes, and the other 2 bits are not flushed.
        size_t bytes; // output before the stop
    } cases[] = {
        {"dc 2048", TestBlock().at_zigzag(0, 2048), 0},
        {"dc -2048", TestBlock().at_zigzag(0, -2048), 0},
        {"ac 1024 after a long code", TestBlock().at_zigzag(0, 1000).at_zigzag(5, 1024), 2},
    };
    for (const auto &c : cases) {
        const Coded coded = code(c.block, 0);
        EXPECT_EQ(coded.result, 0) << c.name;
        EXPECT_EQ(coded.bytes.size(), c.bytes) << c.name;
    }
}

// Each of the 63 AC values takes a 16-bit code and 10 raw bits, and the DC takes 20 bits: 1658
// bits, or 208 bytes. Only the stuffed zeros carry the block past 255, so the limit has to be
// checked on the stuffed output.
TEST(HuffmanBlock, NeverWritesMoreThanALengthByteDescribes)
{
    TestBlock block;
    for (int k = 0; k < 64; ++k)
        block.at_zigzag(k, k == 0 ? 2047 : 1023); // about 300 bytes with stuffing
    const Coded coded = code(block, 0);
    EXPECT_EQ(coded.result, -1);
    EXPECT_EQ(coded.bytes.size(), 255u);
}

class HuffmanPlane : public kyr_test::MessageTest
{
};

TEST_F(HuffmanPlane, CodesBlocksInRasterOrderIntoSlotsAndMergesByOffsets)
{
    // 24x16: six blocks; block b has DC b - 2 (block 2 codes as 0x2B).
    const int width = 24, height = 16;
    std::vector<int16_t> plane(size_t(width) * height, 0);
    // Sets the top-left value of each block. Block 4 is in block row 1 and column 1, so its DC
    // sits at 1 * 8 * 24 + 8 = 200.
    for (int b = 0; b < 6; ++b)
        plane[size_t(b / 3) * 8 * width + size_t(b % 3) * 8] = int16_t(b - 2);
    std::vector<uint8_t> slots(6 * 256, 0xEE);
    uint8_t lengths[6] = {};
    ASSERT_EQ(jchuff_cpu_encode_run(plane.data(), slots.data(), lengths, 63, width, height, 0), 0);

    Bytes expected_merge;
    int32_t offsets[6];
    // Each slot must equal the block coded on its own, so no DC is predicted from its neighbour
    // and no bits carry over between blocks. The offsets are running sums of the lengths, as the
    // merge needs them.
    for (int b = 0; b < 6; ++b) {
        TestBlock one;
        one.at_zigzag(0, int16_t(b - 2));
        const Bytes alone = code(one, 0).bytes;
        ASSERT_EQ(lengths[b], alone.size()) << b;
        EXPECT_EQ(Bytes(slots.begin() + b * 256, slots.begin() + b * 256 + lengths[b]), alone);
        offsets[b] = int32_t(expected_merge.size());
        expected_merge.insert(expected_merge.end(), alone.begin(), alone.end());
    }
    EXPECT_EQ(lengths[2], 1);
    EXPECT_EQ(slots[2 * 256], 0x2B);

    // Four spare bytes at the end catch a merge that copies whole slots or rounds its copies up
    // instead of stopping at each block's length.
    Bytes merged(expected_merge.size() + 4, 0x11);
    jchuff_cpu_merge_data(slots.data(), merged.data(), lengths, offsets, width, height);
    EXPECT_EQ(Bytes(merged.begin(), merged.end() - 4), expected_merge);
    EXPECT_EQ(Bytes(merged.end() - 4, merged.end()), Bytes(4, 0x11));
}

TEST_F(HuffmanPlane, FailsTheFrameForABlockBeyondTwoHundredFiftyFiveBytes)
{
    // Starts with 1023 in both blocks; the loop below clears columns 8 to 15, which are the second
    // block.
    std::vector<int16_t> plane(16 * 8, 1023);
    // the first block is far too long, the second an ordinary one
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u)
            plane[size_t(v) * 16 + 8 + u] = 0;
    std::vector<uint8_t> slots(2 * 256, 0);
    uint8_t lengths[2] = {};
    // One block that cannot be described by a length byte fails the whole run, although the block
    // after it is fine.
    EXPECT_EQ(jchuff_cpu_encode_run(plane.data(), slots.data(), lengths, 63, 16, 8, 0), -1);
    EXPECT_EQ(kyr_test::only_message(),
              "[jchuff_cpu_encode_run] block x:0, y:0 needs more than 255 bytes\n");
}

// An empty plane is a success, not an error. The marker values 0x77 and 0x99 show that neither the
// slot nor the length is touched, for zero height as well as zero width.
TEST_F(HuffmanPlane, PlanesWithoutBlockRowsCodeNothing)
{
    std::vector<int16_t> plane(8 * 8, 0);
    uint8_t slot[256] = {0x77};
    uint8_t length = 0x99;
    EXPECT_EQ(jchuff_cpu_encode_run(plane.data(), slot, &length, 63, 8, 0, 0), 0);
    EXPECT_EQ(jchuff_cpu_encode_run(plane.data(), slot, &length, 63, 0, 8, 1), 0);
    EXPECT_EQ(length, 0x99);
    EXPECT_EQ(slot[0], 0x77);
}

// The frame stage codes with its own block coder (packed rows, one put per symbol, eight bytes at
// a time) and must give what the plain per-plane coder and merge give, byte for byte: on natural
// and dense blocks, on values the tables cannot code (stops), on blocks full of 0xFF bytes, on
// blocks too long for a length byte, and with every last position.
TEST_F(HuffmanPlane, FrameStageCodesLikeThePlainCoderAndMerge)
{
    const int width = 40, height = 24; // 4:2:0: Y 5x3 blocks, chroma 3x2 blocks
    const kyr_enc_param_ext2 param{width, height, KYR_FORMAT_YUV420, 75, 1, 0, 0, 0};
    kyr_test::Encoder encoder(kyr_enc_create_ext2(&param));
    ASSERT_TRUE(encoder);
    enc_info_t *h = encoder.get();
    // A fixed seed keeps the sequence the same from run to run, so a failing combination named in
    // the output can be repeated.
    std::mt19937 rng(7);
    auto uniform = [&rng](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(rng);
    };
    const struct {
        const char *name;
        // Chance, out of 100, that a coefficient is 0; otherwise it is drawn evenly from low to
        // high, both included.
        int zero_percent;
        int low, high;
    } kinds[] = {
        {"natural", 85, -30, 30},
        {"dense", 0, -1023, 1023},
        {"beyond the tables", 90, -32768, 32767},
        {"0xFF bytes", 40, -1, -1},
        {"dense dc and ones", 30, -1, 1},
    };
    // 63 codes the whole block and 0 is the lowest valid position. -1 and 100 lie outside the
    // block, and there too both coders have to agree.
    const int last_positions[] = {63, 62, 5, 0, -1, 100};
    for (const auto &kind : kinds) {
        for (int Se : last_positions) {
            for (int round = 0; round < 6; ++round) {
                const std::string what = std::string(kind.name) + ", Se " + std::to_string(Se)
                                         + ", round " + std::to_string(round);
                for (int i = 0; i < h->geometry.plane_count; ++i) {
                    const kyr::PlaneGeometry &p = h->geometry.planes[i];
                    // Covers the padded size, not just the 40x24 picture, because blocks in the
                    // padding are coded too.
                    for (int k = 0; k < p.padded_width * p.padded_height; ++k)
                        h->plane_coefficients[i][k] = int16_t(
                            uniform(0, 99) < kind.zero_percent ? 0 : uniform(kind.low, kind.high));
                    // Keeps the very first DC within what the tables can code, even for the kind
                    // that goes beyond them.
                    h->plane_coefficients[i][0] = int16_t(uniform(-2047, 2047));
                }
                // The frame coder takes the last position from the handle while the plain coder
                // gets it as an argument, so both must be given the same value.
                h->Se = Se;

                // The plain coder, plane by plane.
                Bytes expected, expected_lengths;
                std::string expected_failure;
                // Stops at the first plane that fails, since the frame coder is expected to report
                // that plane's message and no other.
                for (int i = 0; i < h->geometry.plane_count && expected_failure.empty(); ++i) {
                    const kyr::PlaneGeometry &p = h->geometry.planes[i];
                    const size_t blocks = size_t(p.units);
                    Bytes slots(blocks * 256), lengths(blocks);
                    // Cleared for each plane, so a message picked up below belongs to this plane.
                    kyr_test::clear_messages();
                    if (jchuff_cpu_encode_run(h->plane_coefficients[i], slots.data(),
                                              lengths.data(), Se, p.padded_width, p.padded_height,
                                              i == 0 ? 0 : 1)
                        != 0) {
                        expected_failure = kyr_test::only_message();
                        break;
                    }
                    std::vector<int32_t> offsets(blocks);
                    // Running total of the lengths: each block starts where the one before ended,
                    // and the final value is the size of the merged plane.
                    int32_t total = 0;
                    for (size_t b = 0; b < blocks; ++b) {
                        offsets[b] = total;
                        total += lengths[b];
                    }
                    Bytes merged(static_cast<size_t>(total));
                    jchuff_cpu_merge_data(slots.data(), merged.data(), lengths.data(),
                                          offsets.data(), p.padded_width, p.padded_height);
                    expected.insert(expected.end(), merged.begin(), merged.end());
                    expected_lengths.insert(expected_lengths.end(), lengths.begin(), lengths.end());
                }

                kyr_test::clear_messages();
                // Prefilled with 0xEE so that a write just past the reported length can be seen at
                // the end of the round.
                Bytes frame(h->lenbuf_size * 256, 0xEE);
                int data_len = -1, posinfo_len = 0;
                uint8_t *posinfo = nullptr;
                const int result = jpeg_cpu_huff_encode_frame(h, frame.data(), int(frame.size()),
                                                              &data_len, &posinfo, &posinfo_len);
                if (!expected_failure.empty()) {
                    // After a failure only the code and the message are compared; the output
                    // buffer may hold anything.
                    EXPECT_EQ(result, -1) << what;
                    EXPECT_EQ(kyr_test::only_message(), expected_failure) << what;
                    continue;
                }
                ASSERT_EQ(result, 0) << what;
                // The position info is the block lengths of all planes, one after the other in
                // plane order.
                EXPECT_EQ(Bytes(posinfo, posinfo + posinfo_len), expected_lengths) << what;
                // An assertion and not an expectation: the next lines use data_len to index the
                // buffer, so a wrong value has to end the test first.
                ASSERT_EQ(data_len, int(expected.size())) << what;
                EXPECT_EQ(Bytes(frame.begin(), frame.begin() + data_len), expected) << what;
                EXPECT_EQ(frame[size_t(data_len)], 0xEE) << what;
            }
        }
    }
}

} // namespace
