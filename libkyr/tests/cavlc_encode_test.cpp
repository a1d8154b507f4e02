// The CAVLC writer against the decoder that defines the syntax: its code tables, single sets
// (exact bits for the format's edge cases, then parsed back), and whole macroblocks parsed by
// the decoder's macroblock reader.
#include "bit_writer.h"

#include "entropy_decode/cavlc_bit_reader.h"
#include "entropy_decode/cavlc_macroblock.h"
#include "entropy_decode/cavlc_residual.h"
#include "entropy_decode/cavlc_tables.h"
#include "entropy_encode/cavlc_encode.h"
#include "intra_kernels/intra_tables.h"
#include "kyr/kyr.h"
#include "kyr/tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using kyr_test::BitWriter;
using Bytes = std::vector<uint8_t>;

// Codes known data with the CAVLC writer and reads it back with the decoder's own functions, so
// that both sides must agree on tables, code lengths and contexts. The tests go from the code
// tables through single sets of 16 levels and the bit writer up to 64x64 macroblocks. The fixture
// runs x264_cavlc_init before the tests of a suite, and CavlcSet inherits that step. For
// macroblocks, random_macroblock or a test fills a Macroblock, code_and_parse turns it into a
// Parsed, and expect_same compares the two.
class CavlcEncode : public testing::Test
{
protected:
    static void SetUpTestSuite() { x264_cavlc_init(); }
};

// What a bit writer stored, as a string of '0' and '1'.
std::string bits_of(bs_s *s)
{
    // Taken before the padding below, which adds to i_bits, so the pad bits stay out of the
    // returned string.
    const int64_t count = s->i_bits;
    // The outer remainder keeps whole bytes unpadded: 13 bits need (8 - 5) % 8 = 3 more, 16 bits
    // need 8 % 8 = 0.
    const int pad = int((8 - count % 8) % 8);
    kyr::bs_write(s, pad, 0);
    kyr::bs_flush(s);
    std::string out;
    for (int64_t i = 0; i < count; ++i)
        out += ((s->p_start[i / 8] >> (7 - i % 8)) & 1) ? '1' : '0';
    return out;
}

// Lets expected codes keep spaces between their syntax elements and still compare equal to the
// output of bits_of.
std::string strip(const std::string &bits)
{
    std::string out;
    for (char c : bits)
        if (c == '0' || c == '1')
            out += c;
    return out;
}

TEST_F(CavlcEncode, CodeTablesEqualTheDecoders)
{
    // The decoder's coeff_token tables are flat, indexed 4 * total + t1, while the encoder keeps
    // total 0 apart and starts its rows at total 1. Total 3 with two trailing ones is entry 14
    // there and [2][2] here.
    for (int cls = 0; cls < 4; ++cls) {
        EXPECT_EQ(kyr::kyr_coeff0_token[cls].i_size, kyr::coeff_token_len[cls][0]);
        EXPECT_EQ(kyr::kyr_coeff0_token[cls].i_bits, kyr::coeff_token_bits[cls][0]);
        for (int total = 1; total <= 16; ++total) {
            // Pairs that cannot occur, such as total 1 with three trailing ones, are compared too,
            // so both tables must hold the same filler there.
            for (int t1 = 0; t1 < 4; ++t1) {
                const vlc_s &code = kyr::kyr_coeff_token[cls][total - 1][t1];
                EXPECT_EQ(code.i_size, kyr::coeff_token_len[cls][4 * total + t1]);
                EXPECT_EQ(code.i_bits, kyr::coeff_token_bits[cls][4 * total + t1]);
            }
        }
    }
    // Row t stands for t + 1 non-zero levels. Fifteen rows are enough, because a set of 16
    // non-zero levels has no zeros to count.
    for (int t = 0; t < 15; ++t) {
        for (int z = 0; z < 16; ++z) {
            EXPECT_EQ(kyr::kyr_total_zeros[t][z].i_size, kyr::total_zeros_len[t][z]);
            EXPECT_EQ(kyr::kyr_total_zeros[t][z].i_bits, kyr::total_zeros_bits[t][z]);
        }
    }
    for (int z = 0; z < 7; ++z) {
        for (int r = 0; r < 16; ++r) {
            EXPECT_EQ(kyr::kyr_run_before_code[z][r].i_size, kyr::run_len[z][r]);
            EXPECT_EQ(kyr::kyr_run_before_code[z][r].i_bits, kyr::run_bits[z][r]);
        }
    }
}

TEST_F(CavlcEncode, PredAdCodesAreTheCanonicalCode)
{
    const struct {
        int value;
        const char *bits;
    } cases[] = {{123, "00"}, {124, "011"}, {122, "010"}, {121, "1000"}, {125, "1001"}};
    for (const auto &c : cases) {
        const vlc_s &code = kyr::kyr_pred_ad[c.value];
        // Supplies the code length as a count of characters; the numeric value alone would lose
        // leading zeros, as "011" and "11" are both 3.
        BitWriter expected;
        expected.put(c.bits);
        EXPECT_EQ(code.i_size, expected.bit_count()) << c.value;
        EXPECT_EQ(code.i_bits, std::stoul(c.bits, nullptr, 2)) << c.value;
    }
    int longest = 0;
    for (const vlc_s &code : kyr::kyr_pred_ad)
        longest = std::max<int>(longest, code.i_size);
    // Equality, not just a bound: 16 bits is the longest code a JPEG Huffman table can describe,
    // and this table has to reach it.
    EXPECT_EQ(longest, 16);
}

TEST_F(CavlcEncode, RunBeforeCodesFitTheirField)
{
    int longest = 0;
    // The low five bits of an entry are the total size of the run codes, and the code bits start
    // at bit 5.
    for (uint32_t entry : kyr::x264_run_before)
        longest = std::max<int>(longest, int(entry & 0x1f));
    EXPECT_LE(longest, 27); // the code bits sit above 5 bits of size in 32
    // The index is the mask of non-zero positions. An empty set, or a single level at position 0,
    // has no zeros below its last level, so no runs are sent and the entry is empty.
    EXPECT_EQ(kyr::x264_run_before[0], 0u);
    EXPECT_EQ(kyr::x264_run_before[1], 0u);
    // Values at 3 and 0: total_zeros 2, one run of 2 with 2 zeros left ("00").
    EXPECT_EQ(kyr::x264_run_before[0x9], (0u << 5) + 2);
}

// A set of levels and the code expected for it. The name also becomes part of the test's name, so
// it must stay distinct once punctuation is replaced.
struct SetCase {
    const char *name;
    std::vector<int> values; // set order, the rest 0
    int nc_class;
    const char *bits; // the expected code, or "" to check only the round trip
};

// Pads with zeros to the 16 levels the coder reads. Takes at most 16 values, each within int16.
std::vector<int16_t> set_of(const std::vector<int> &values)
{
    std::vector<int16_t> set(16, 0);
    for (size_t i = 0; i < values.size(); ++i)
        set[i] = int16_t(values[i]);
    return set;
}

// The bits follow the syntax order: coeff_token, trailing-one signs, remaining levels,
// total_zeros, runs. A positive level v has levelCode 2v - 2, a negative one 2|v| - 1, and the
// first level after fewer than three trailing ones is lowered by 2, as it cannot be a one. So 9
// gives 16 - 2 = 14 and 2 gives 0.
const SetCase set_cases[] = {
    // coeff_token (1, 1) "01", sign "0", total_zeros (1, 0) "1", no runs.
    {"one at position 0", {1}, 0, "01 0 1"},
    {"minus one at position 0, class 1", {-1}, 1, "10 1 1"},
    // (1, 0) "000101"; level 2 reduced to 1: levelCode 0 "1"; total_zeros (1, 0) "1".
    {"a single two", {2}, 0, "000101 1 1"},
    // levelCode 2 x 2063 - 2 - 30 = 4094: level_prefix 15 and 12 suffix bits.
    {"prefix 15", {2064}, 0, "000101 0000000000000001 111111111110 1"},
    // levelCode 4096 after the prefix-15 offset: level_prefix 16 and 13 suffix bits.
    {"prefix 16", {2065}, 0, "000101 00000000000000001 0000000000000 1"},
    // levelCode 14 with suffix length 0: level_prefix 14 and a 4-bit suffix.
    {"prefix 14", {9}, 0, "000101 000000000000001 0000 1"},
    {"escape 64", {64, 0, 0, 5}, 0, ""},
    {"escape -64", {-64, 3, -1, 1}, 2, ""},
    {"largest levels", {32767, -32768, 1, -1, 1, 0, 7}, 0, ""},
    {"sixteen values", {3, -1, 4, 1, -5, 9, -2, 6, 5, 3, -5, 8, 9, -7, 9, 3}, 3, ""},
    {"eleven values, suffix 1", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 1, ""},
    {"three trailing ones", {0, 5, 0, 1, -1, 1}, 2, ""},
    {"last position only", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1}, 0, ""},
    {"runs of many zeros", {7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 3, ""},
    {"growing levels", {1, -3, 7, -13, 25, -49, 97, -200, 400, -1000}, 0, ""},
};

// Uses WithParamInterface instead of TestWithParam because CavlcEncode already brings in
// testing::Test, which must be a base only once.
class CavlcSet : public CavlcEncode, public testing::WithParamInterface<SetCase>
{
};

// The decoder's context for a class: left + above neighbours chosen to give that class.
void set_context(uint8_t *cell, int nc_class)
{
    // The lowest count of each class. Both neighbours get the same count, so their rounded mean is
    // that count: 4 and 4 give (4 + 4 + 1) >> 1 = 4, class 2.
    const int nc[4] = {0, 2, 4, 8};
    cell[-1] = uint8_t(nc[nc_class]);
    cell[-kyr::nnz_cache_stride] = uint8_t(nc[nc_class]);
}

TEST_P(CavlcSet, WritesTheCodeTheDecoderReads)
{
    const SetCase &c = GetParam();
    const std::vector<int16_t> set = set_of(c.values);
    uint8_t buffer[512] = {};
    bs_s s;
    kyr::bs_init(&s, buffer, sizeof buffer);
    int nonzero = 0;
    for (int16_t v : set)
        nonzero += v != 0;
    // The coder returns the number of non-zero levels, the same count the decoder later stores in
    // its context cell.
    EXPECT_EQ(x264_cavlc_block_residual_internal(&s, 2, set.data(), c.nc_class), nonzero);
    // Saved now because bits_of pads the writer to a whole byte and so changes i_bits.
    const int64_t bits = s.i_bits;
    const std::string written = bits_of(&s);
    if (*c.bits != '\0') {
        EXPECT_EQ(written, strip(c.bits));
    }

    uint8_t cells[17 * 17];
    std::memset(cells, kyr::nnz_unavailable, sizeof cells);
    // Row 1, column 1 of the 17 x 17 grid, so that the cells to the left and above, which
    // set_context fills, lie inside the array.
    uint8_t *cell = cells + 17 * 1 + 1;
    set_context(cell, c.nc_class);
    GetBitContext gb;
    kyr::init_get_bits(&gb, buffer, int32_t(sizeof buffer * 8));
    int16_t block[64] = {};
    ASSERT_EQ(decode_residual(&gb, block, cell, 0), 0);
    // Comparing the position as well as the levels catches a code that parses correctly but leaves
    // bits behind or reads into the padding.
    EXPECT_EQ(gb.index, bits);
    EXPECT_EQ(cell[0], nonzero);
    // The decoder scatters the set over its 8x8 block, so the scan of set 0 leads back from set
    // order to block position.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(block[kyr::cavlc_set_scan[0][i]], set[i]) << "index " << i;
}

INSTANTIATE_TEST_SUITE_P(Sets, CavlcSet, testing::ValuesIn(set_cases),
                         [](const testing::TestParamInfo<SetCase> &info) {
                             // Test names may hold only letters, digits and underscores. "escape
                             // 64" becomes escape_64 and "escape -64" becomes escape__64, which
                             // are still different.
                             std::string name;
                             for (char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

TEST_F(CavlcEncode, EscapeTakesExtendedPrefixesAndGrowsTheSuffix)
{
    uint8_t buffer[64] = {};
    bs_s s;
    kyr::bs_init(&s, buffer, sizeof buffer);
    // Suffix length 6 never grows; 0 becomes 1 and then 2 for a magnitude above 3.
    EXPECT_EQ(x264_cavlc_block_residual_escape(&s, 6, 5000), 6);
    // An escape at length 0 first moves to 1, and as 100 is above 3 it moves on to 2 in the same
    // call.
    EXPECT_EQ(x264_cavlc_block_residual_escape(&s, 0, 100), 2);
    // Length 3 grows for magnitudes above 3 << 2 = 12: -13 moves it to 4, while 12 in the next
    // line leaves it at 3.
    EXPECT_EQ(x264_cavlc_block_residual_escape(&s, 3, -13), 4);
    EXPECT_EQ(x264_cavlc_block_residual_escape(&s, 3, 12), 3);
}

TEST_F(CavlcEncode, LevelHelpersFindTheLastValueAndTheRun)
{
    const std::vector<int16_t> set = set_of({0, 4, 0, 0, -2, 0, 1});
    EXPECT_EQ(x264_coeff_last16(set.data()), 6);
    // An empty set has no last position and reports -1.
    EXPECT_EQ(x264_coeff_last16(set_of({}).data()), -1);
    x264_run_level_s r;
    EXPECT_EQ(x264_coeff_level_run16(set.data(), &r), 3);
    EXPECT_EQ(r.last, 6);
    // Bit k of the mask stands for position k, whereas level[] runs the other way, from the last
    // non-zero level down to the first.
    EXPECT_EQ(r.mask, (1u << 1) | (1u << 4) | (1u << 6));
    EXPECT_EQ(r.level[0], 1);
    EXPECT_EQ(r.level[1], -2);
    EXPECT_EQ(r.level[2], 4);

    // Both ends of the set, every position, the extreme values, and random sparse sets: the
    // levels from the last non-zero one down, as the syntax sends them.
    std::vector<std::vector<int16_t>> sets = {
        set_of({7}),
        set_of({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -32768}),
        set_of({32767, -32768, 1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6, 7, -7}),
        set_of({0, 0, 0, 0, 0, 0, 0, 0, 9}),
    };
    // The fixed seed makes a failing set come back on every run.
    std::mt19937 random(25);
    for (int i = 0; i < 200; ++i) {
        std::vector<int16_t> l(16);
        for (int16_t &v : l)
            v = random() % 3 == 0 ? int16_t(int(random() % 65536) - 32768) : 0;
        sets.push_back(l);
    }
    for (const std::vector<int16_t> &l : sets) {
        int last = -1, total = 0;
        uint32_t mask = 0;
        std::vector<int32_t> levels;
        // A plain scalar walk from the top position: the first non-zero level met fixes last, and
        // the levels are gathered in the order the syntax sends them.
        for (int k = 15; k >= 0; --k)
            if (l[k] != 0) {
                last = last < 0 ? k : last;
                mask |= 1u << k;
                levels.push_back(l[k]);
                ++total;
            }
        x264_run_level_s got;
        ASSERT_EQ(x264_coeff_level_run16(l.data(), &got), total);
        EXPECT_EQ(got.last, last);
        EXPECT_EQ(got.mask, mask);
        // Only the first total entries are compared; what the helper leaves behind them is not
        // part of its result.
        EXPECT_EQ(std::vector<int32_t>(got.level, got.level + total), levels);
        EXPECT_EQ(x264_coeff_last16(l.data()), last);
    }
}

TEST_F(CavlcEncode, BitWriterNeverStoresBeyondItsEnd)
{
    uint8_t buffer[12];
    // A guard pattern that does not occur among the written bytes 0x12, 0x34 and 0x56, so a store
    // past byte 8 would show.
    std::memset(buffer, 0xAB, sizeof buffer);
    bs_s s;
    // The writer is told of 8 of the 12 bytes, and the loop below sends it 5 x 24 = 120 bits, or
    // 15 bytes.
    kyr::bs_init(&s, buffer, 8);
    for (int i = 0; i < 5; ++i)
        kyr::bs_write(&s, 24, 0x123456);
    kyr::bs_flush(&s);
    EXPECT_TRUE(kyr::bs_overflowed(&s));
    // i_bits counts the bits requested, including those that found no room, so it still tells how
    // much space was needed.
    EXPECT_EQ(s.i_bits, 120);
    for (int i = 8; i < 12; ++i)
        EXPECT_EQ(buffer[i], 0xAB);
}

// One macroblock's side information and coefficients, as the transform stage leaves them.
struct Macroblock {
    // Bit c of cbp[r] is set when block (r, c) has a residual.
    uint8_t cbp[8] = {};
    // The low four bits are the mode; expect_same masks off the rest before comparing.
    uint8_t pred_mod[64] = {};
    uint8_t pred_ad[64] = {};
    // 64 blocks of 64 levels, each block in scan order and starting at 64 * b.
    std::vector<int16_t> coefficients = std::vector<int16_t>(4096, 0);
};

Macroblock random_macroblock(std::mt19937 &rng, bool predskip, int max_level)
{
    Macroblock mb;
    for (int b = 0; b < 64; ++b) {
        const int r = b / 8, c = b % 8;
        // Row 3 and column 3 form a cross whose blocks choose between two modes; blocks off it
        // have four, and the centre, block 27, has none.
        const bool cross = r == 3 || c == 3;
        // These values are sent as plain bytes, so the full range is allowed. The others go
        // through the pred_ad code, which gets only 0 to 246, one value for each correction from
        // -123 to 123.
        if (predskip || (r == 3 && c == 3))
            mb.pred_ad[b] = uint8_t(rng());
        else
            mb.pred_ad[b] = uint8_t(rng() % 247);
        mb.pred_mod[b] = r == 3 && c == 3 ? 0
                         : cross          ? uint8_t(0x10 | (rng() % 2))
                                          : uint8_t(0x20 | (rng() % 4));
        if (rng() % 3 == 0)
            continue; // no residual
        int16_t *block = mb.coefficients.data() + 512 * r + 64 * c;
        const int density = 1 + int(rng() % 8);
        bool any = false;
        for (int k = 0; k < 64; ++k) {
            if (int(rng() % 8) < density) {
                // Three levels in four are ones, which gives the sets trailing ones to code. The
                // remaining magnitudes may come out as 0, hence the check of what was really
                // stored.
                const int magnitude = rng() % 4 == 0 ? int(rng() % (max_level + 1)) : 1;
                block[k] = int16_t(rng() % 2 ? magnitude : -magnitude);
                any |= block[k] != 0;
            }
        }
        // The flag must follow the stored levels: a block that drew only zeros has to stay
        // unflagged.
        if (any)
            mb.cbp[r] = uint8_t(mb.cbp[r] | (1u << c));
    }
    return mb;
}

// Starts out as zeros, the value expect_same wants for the coefficients of a block without
// residual.
struct Parsed {
    uint8_t cbp[8] = {};
    uint8_t pred_mod[64] = {};
    uint8_t pred_ad[64] = {};
    std::vector<int16_t> coefficients = std::vector<int16_t>(4096, 0);
};

const d_derived_tbl &pred_ad_decoding_table()
{
    static huff_tbl record;
    static d_derived_tbl table;
    // The comma expression builds the table inside a static initialiser, so the work is done once,
    // on the first call.
    static const bool built = (kyr_make_d_predad_huff_tbl(&table, &record), true);
    (void)built;
    return table;
}

// Codes one macroblock with the run (one 64x64 plane) and parses it back with the decoder.
Parsed code_and_parse(const Macroblock &mb, bool predskip, uint16_t *length)
{
    std::vector<uint8_t> slot(size_t{kyr::macroblock_slot_size});
    if (predskip)
        EXPECT_EQ(jchuff_cpu_cavlc_predskip_encode_run(mb.coefficients.data(), slot.data(), length,
                                                       mb.cbp, mb.pred_ad, 64, 64),
                  0);
    else
        EXPECT_EQ(jchuff_cpu_cavlc_encode_run(mb.coefficients.data(), slot.data(), length, mb.cbp,
                                              mb.pred_mod, mb.pred_ad, 64, 64),
                  0);
    Parsed out;
    GetBitContext gb;
    // The reader gets the reported length instead of the whole slot, so the length is tested
    // together with the bits.
    kyr::init_get_bits(&gb, slot.data(), 8 * int32_t(*length));
    if (predskip)
        jdhuff_cpu_cavlc_predskip_decode_mb(out.coefficients.data(), &gb, out.cbp, out.pred_ad);
    else
        EXPECT_EQ(jdhuff_cpu_cavlc_decode_mb(out.coefficients.data(), &gb, out.cbp, out.pred_mod,
                                             out.pred_ad, &pred_ad_decoding_table()),
                  1);
    // What follows the syntax is the stop bit and zero bits to the byte boundary.
    EXPECT_EQ((gb.index + 8) / 8, int(*length));
    // This read moves the position past the stop bit, so the length comparison has to come before
    // it.
    EXPECT_EQ(kyr::get_bits(&gb, 1), 1u);
    return out;
}

void expect_same(const Macroblock &mb, const Parsed &p, bool predskip)
{
    for (int r = 0; r < 8; ++r)
        EXPECT_EQ(p.cbp[r], mb.cbp[r]);
    for (int b = 0; b < 64; ++b) {
        EXPECT_EQ(p.pred_ad[b], mb.pred_ad[b]) << "block " << b;
        // Block 27 is the centre, for which the syntax carries no mode.
        if (!predskip && b != 27) {
            EXPECT_EQ(p.pred_mod[b], mb.pred_mod[b] & 15) << "block " << b;
        }
        // The cbp bit decides, not the levels: an unflagged block must come back as zeros.
        const bool coded = (mb.cbp[b / 8] >> (b % 8)) & 1;
        for (int k = 0; k < 64; ++k) {
            // The decoder places the levels in the transform layout.
            const int16_t expected = coded ? mb.coefficients[64 * b + k] : 0;
            ASSERT_EQ(p.coefficients[64 * b + kyr::zigzag_8x8[k]], expected)
                << "block " << b << " scan " << k;
        }
    }
}

TEST_F(CavlcEncode, MacroblocksParseBackThroughTheDecoder)
{
    std::mt19937 rng(2024);
    for (int trial = 0; trial < 60; ++trial) {
        // Odd trials use the predskip form. The level range changes at trial 40, so both forms
        // meet small levels and the full magnitudes that need long escapes.
        const bool predskip = trial % 2 == 1;
        const int max_level = trial < 40 ? 20 : 32767;
        const Macroblock mb = random_macroblock(rng, predskip, max_level);
        uint16_t length = 0;
        const Parsed parsed = code_and_parse(mb, predskip, &length);
        expect_same(mb, parsed, predskip);
        // An ASSERT inside expect_same leaves only that helper, so the test itself has to look for
        // failures to stop at the first bad trial and name it.
        if (HasFailure())
            FAIL() << "trial " << trial;
    }
}

TEST_F(CavlcEncode, MacroblocksWithoutResidualHaveTheirFixedSizes)
{
    Macroblock mb;
    for (int b = 0; b < 64; ++b) {
        // This value has a two-bit code in the full syntax but takes a whole byte in the predskip
        // one, hence the different sums below.
        mb.pred_ad[b] = kyr::pred_ad_zero;
        mb.pred_mod[b] = (b / 8 == 3 || b % 8 == 3) ? 0x10 : 0x20;
    }
    mb.pred_mod[27] = 0;
    uint16_t length = 0;
    std::vector<uint8_t> slot(size_t{kyr::macroblock_slot_size});
    // 64 + 64 x 8 bits, then the stop byte.
    ASSERT_EQ(jchuff_cpu_cavlc_predskip_encode_run(mb.coefficients.data(), slot.data(), &length,
                                                   mb.cbp, mb.pred_ad, 64, 64),
              0);
    EXPECT_EQ(length, 73);
    // The 576 syntax bits fill 72 bytes exactly, so the stop bit opens a byte of its own: 0x80.
    EXPECT_EQ(slot[72], 0x80);
    for (int i = 8; i < 72; ++i)
        EXPECT_EQ(slot[i], kyr::pred_ad_zero);
    // 64 cbp bits, 8 of centre level, 14 x (1 + 2) and 49 x (2 + 2) bits: 310, then the stop bit.
    ASSERT_EQ(jchuff_cpu_cavlc_encode_run(mb.coefficients.data(), slot.data(), &length, mb.cbp,
                                          mb.pred_mod, mb.pred_ad, 64, 64),
              0);
    // 310 bits and the stop bit make 311, which round up to 39 bytes.
    EXPECT_EQ(length, (310 + 1 + 7) / 8);
}

TEST_F(CavlcEncode, FirstSetOfAMacroblockHasNoNeighbours)
{
    // Two macroblocks side by side, the left one full of coefficients: the right one's first
    // set is coded with class 0 all the same, exactly as a lone macroblock.
    Macroblock full, lone;
    for (int b = 0; b < 64; ++b) {
        full.cbp[b / 8] = 0xFF;
        for (int k = 0; k < 64; ++k)
            full.coefficients[64 * b + k] = 1;
    }
    lone.cbp[0] = 1;
    lone.coefficients[0] = 1;
    // Coefficients lie macroblock by macroblock, 4096 levels each, not in rows of the 128-wide
    // plane; the copies count bytes, hence the factor 2.
    std::vector<int16_t> plane(2 * 4096);
    std::memcpy(plane.data(), full.coefficients.data(), 4096 * 2);
    std::memcpy(plane.data() + 4096, lone.coefficients.data(), 4096 * 2);
    uint8_t cbp[16], pred_ad[128] = {};
    std::memcpy(cbp, full.cbp, 8);
    std::memcpy(cbp + 8, lone.cbp, 8);
    std::vector<uint8_t> slots(size_t(2 * kyr::macroblock_slot_size));
    uint16_t lengths[2] = {};
    ASSERT_EQ(jchuff_cpu_cavlc_predskip_encode_run(plane.data(), slots.data(), lengths, cbp,
                                                   pred_ad, 128, 64),
              0);
    std::vector<uint8_t> single(size_t{kyr::macroblock_slot_size});
    uint16_t single_length = 0;
    // Only the first 64 corrections are read here; they are zero like those of the right
    // macroblock, so the two outputs can match byte for byte.
    ASSERT_EQ(jchuff_cpu_cavlc_predskip_encode_run(lone.coefficients.data(), single.data(),
                                                   &single_length, lone.cbp, pred_ad, 64, 64),
              0);
    // Checked with ASSERT because the length also bounds the comparison that follows.
    ASSERT_EQ(lengths[1], single_length);
    EXPECT_EQ(0,
              std::memcmp(slots.data() + kyr::macroblock_slot_size, single.data(), single_length));
    // Block (0, 0), set 0: coeff_token (1, 1) of class 0 is "01", right after the level byte.
    const uint8_t *mb = slots.data() + kyr::macroblock_slot_size;
    // Bytes 0 to 7 are the cbp and byte 8 the level, so the set starts at byte 9. Had the left
    // neighbour's 16 levels counted, class 3 would apply and its six-bit code would start with 00.
    EXPECT_EQ(mb[9] >> 6, 0x1);
}

TEST_F(CavlcEncode, LargestMacroblockFitsItsSlot)
{
    Macroblock mb;
    for (int b = 0; b < 64; ++b) {
        mb.cbp[b / 8] = 0xFF;
        mb.pred_ad[b] = 0; // among the longest pred_ad codes
        mb.pred_mod[b] = (b / 8 == 3 || b % 8 == 3) ? 0x11 : 0x23;
        // No level is zero or one, so each set holds 16 levels and no trailing ones, and each
        // level needs a long escape.
        for (int k = 0; k < 64; ++k)
            mb.coefficients[64 * b + k] = int16_t(k % 2 ? -32768 : 32767);
    }
    uint16_t length = 0;
    const Parsed parsed = code_and_parse(mb, false, &length);
    expect_same(mb, parsed, false);
    // Guards the test itself: 18000 bytes are about 35 bits for each of the 4096 levels, so input
    // that stopped being extreme would fail here.
    EXPECT_GT(length, 18000);
    EXPECT_LE(length, kyr::macroblock_slot_size);
}

} // namespace
