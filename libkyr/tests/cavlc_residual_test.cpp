#include "bit_writer.h"

#include "entropy_decode/cavlc_bit_reader.h"
#include "entropy_decode/cavlc_residual.h"
#include "entropy_decode/cavlc_tables.h"
#include "entropy_encode/cavlc_encode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using kyr::cavlc_set_scan;
using kyr_test::BitWriter;

// ---- Code tables -----------------------------------------------------------------------------

// Sum of 2^-length over a table's codes: 1 for a complete code, at most 1 for a prefix code.
double kraft_sum(const uint8_t *lengths, int count)
{
    double sum = 0;
    for (int i = 0; i < count; ++i)
        if (lengths[i])
            sum += 1.0 / double(1u << lengths[i]);
    return sum;
}

// Every code of a table, read back through the lookup table, gives its symbol and length.
void expect_every_code_decodes(const VLC &vlc, const uint8_t *lengths, const uint8_t *codes,
                               int count, const char *name)
{
    for (int symbol = 0; symbol < count; ++symbol) {
        if (!lengths[symbol])
            continue;
        BitWriter w;
        w.put(codes[symbol], lengths[symbol]).put(0xA5A5, 16);
        const std::vector<uint8_t> bytes = w.bytes();
        GetBitContext gb;
        kyr::init_get_bits(&gb, bytes.data(), int32_t(8 * bytes.size()));
        EXPECT_EQ(kyr::read_vlc(&gb, vlc), symbol) << name << " symbol " << symbol;
        EXPECT_EQ(gb.index, lengths[symbol]) << name << " symbol " << symbol;
    }
}

TEST(CavlcTablesTest, EveryCodeOfEveryTableDecodes)
{
    ff_kyr_decode_init_vlc(); // builds once; later calls change nothing
    ff_kyr_decode_init_vlc();
    const kyr::CavlcDecodeTables &t = kyr::cavlc_decode_tables();
    ASSERT_TRUE(t.valid);
    for (int i = 0; i < 4; ++i)
        expect_every_code_decodes(t.coeff_token[i], kyr::coeff_token_len[i],
                                  kyr::coeff_token_bits[i], 4 * 17, "coeff_token");
    for (int i = 0; i < 15; ++i)
        expect_every_code_decodes(t.total_zeros[i], kyr::total_zeros_len[i],
                                  kyr::total_zeros_bits[i], 16 - i, "total_zeros");
    for (int i = 0; i < 6; ++i)
        expect_every_code_decodes(t.run[i], kyr::run_len[i], kyr::run_bits[i], i + 2, "run");
    expect_every_code_decodes(t.run7, kyr::run_len[6], kyr::run_bits[6], 15, "run7");
}

TEST(CavlcTablesTest, CodeSpacesHaveTheStandardsShape)
{
    // total_zeros and run_before are complete codes except where the standard leaves the
    // all-zero word unused (total_zeros for one coefficient, run_before beyond six zeros).
    EXPECT_NEAR(kraft_sum(kyr::total_zeros_len[0], 16), 1.0 - 1.0 / 512, 1e-12);
    for (int i = 1; i < 15; ++i)
        EXPECT_DOUBLE_EQ(kraft_sum(kyr::total_zeros_len[i], 16 - i), 1.0) << i + 1;
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(kraft_sum(kyr::run_len[i], i + 2), 1.0) << i + 1;
    EXPECT_NEAR(kraft_sum(kyr::run_len[6], 15), 1.0 - 1.0 / 2048, 1e-12);
    // 62 coeff_token codes per column; the fixed-length column has 6-bit codes only.
    for (int i = 0; i < 4; ++i) {
        int count = 0;
        for (int s = 0; s < 4 * 17; ++s)
            count += kyr::coeff_token_len[i][s] != 0;
        EXPECT_EQ(count, 62) << i;
        EXPECT_LE(kraft_sum(kyr::coeff_token_len[i], 4 * 17), 1.0) << i;
    }
}

TEST(CavlcTablesTest, BuilderRefusesCodesThatAreNotPrefixFreeOrDoNotFit)
{
    VLCElem storage[64];
    VLC vlc;
    vlc.table = storage;
    vlc.table_allocated = 64;
    const uint8_t lengths[] = {1, 2, 3, 3};
    const uint32_t good[] = {1, 1, 1, 0};  // 1, 01, 001, 000
    const uint32_t clash[] = {1, 3, 1, 0}; // 11 starts with 1
    EXPECT_EQ(ff_init_vlc_sparse(&vlc, 2, 4, lengths, good, nullptr), 0);
    EXPECT_EQ(ff_init_vlc_sparse(&vlc, 2, 4, lengths, clash, nullptr), -3);
    const uint8_t long_lengths[] = {1, 12};
    const uint32_t long_codes[] = {1, 1};
    vlc.table_allocated = 8;
    EXPECT_EQ(ff_init_vlc_sparse(&vlc, 2, 2, long_lengths, long_codes, nullptr), -2);
    const uint32_t too_wide[] = {2, 1}; // 2 does not fit one bit
    vlc.table_allocated = 64;
    EXPECT_EQ(ff_init_vlc_sparse(&vlc, 2, 2, long_lengths, too_wide, nullptr), -1);
}

// ---- One coefficient set ---------------------------------------------------------------------

// The 17-wide non-zero-count grid of a macroblock, all cells unavailable.
struct Grid {
    uint8_t cells[17 * 17];
    Grid() { std::memset(cells, 128, sizeof cells); }
    uint8_t *cell(int row, int column) { return cells + 17 * row + column; }
};

struct SetResult {
    int result = 0;
    int bits_read = 0;
    int16_t block[64] = {};
    std::string out; // standard output
};

SetResult read_set(const BitWriter &w, uint8_t *cell, int n)
{
    const std::vector<uint8_t> bytes = w.bytes();
    GetBitContext gb;
    kyr::init_get_bits(&gb, bytes.data(), int32_t(8 * bytes.size()));
    SetResult r;
    testing::internal::CaptureStdout();
    r.result = decode_residual(&gb, r.block, cell, n);
    r.out = testing::internal::GetCapturedStdout();
    r.bits_read = gb.index;
    return r;
}

struct Level {
    int scan_index;
    int value;
};

struct SetCase {
    const char *name;
    const char *bits;
    int bits_read;
    std::vector<Level> levels; // at scan indices of set 0; everything else stays 0
    int total_coeff;
};

class ResidualSetTest : public testing::TestWithParam<SetCase>
{
};

TEST_P(ResidualSetTest, PlacesLevelsAtTheirScanPositions)
{
    const SetCase &c = GetParam();
    Grid grid;
    BitWriter w;
    w.put(c.bits);
    const SetResult r = read_set(w, grid.cell(1, 1), 0);
    ASSERT_EQ(r.result, 0) << r.out;
    EXPECT_EQ(r.bits_read, c.bits_read);
    int16_t expected[64] = {};
    for (const Level &l : c.levels)
        expected[cavlc_set_scan[0][l.scan_index]] = int16_t(l.value);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(r.block[i], expected[i]) << "coefficient " << i;
    EXPECT_EQ(*grid.cell(1, 1), c.total_coeff);
}

// nC is 0 here (both neighbours unavailable): the first coeff_token column.
INSTANTIATE_TEST_SUITE_P(
    Syntax, ResidualSetTest,
    testing::Values(
        SetCase{"empty", "1", 1, {}, 0},
        // coeff_token (1, 1) 01, sign +, total_zeros(1) = 0: 1
        SetCase{"single_one", "01 0 1", 4, {{0, 1}}, 1},
        // coeff_token (2, 2) 001, signs + -, total_zeros(2) = 4: 011, run 2 of 4 left: 01
        SetCase{"runs", "001 0 1 011 01", 10, {{5, 1}, {2, -1}}, 2},
        // coeff_token (1, 0) 000101; level_prefix 6 (suffix length 0) gives levelCode 6, + 2
        // for a first level after fewer than 3 trailing ones: 5; total_zeros 15: 000000001
        SetCase{"last_position", "000101 0000001 000000001", 22, {{15, 5}}, 1},
        // levelCode 14 + 4-bit suffix (prefix 14, suffix length 0): 14 + 3 + 2 = 19 -> -10
        SetCase{"prefix14", "000101 00000000000000 1 0011 1", 26, {{0, -10}}, 1},
        // prefix 15, 12-bit suffix: 15 + 15 + 100 + 2 = 132 -> 67
        SetCase{"prefix15", "000101 000000000000000 1 000001100100 1", 35, {{0, 67}}, 1},
        // extended prefixes: suffix of prefix - 3 bits, + (1 << (prefix - 3)) - 4096
        // prefix 16: 30 + 0 + 4096 + 2 = 4128 -> 2065
        SetCase{"prefix16", "000101 0000000000000000 1 0000000000000 1", 37, {{0, 2065}}, 1},
        // prefix 17, suffix 5: 30 + 5 + 12288 + 2 = 12325 -> -6163
        SetCase{"prefix17", "000101 00000000000000000 1 00000000000101 1", 39, {{0, -6163}}, 1},
        // prefix 18, suffix 0: 30 + 28672 + 2 = 28704 -> 14353
        SetCase{"prefix18", "000101 000000000000000000 1 000000000000000 1", 41, {{0, 14353}}, 1}),
    [](const testing::TestParamInfo<SetCase> &info) { return std::string(info.param.name); });

TEST(ResidualTest, SixteenCoefficientsReadNoTotalZeros)
{
    // coeff_token (16, 3): 0000 0000 0000 1000; signs - + -; then 13 levels: with three trailing
    // ones there is no adjustment, so 1 (levelCode 0, suffix length 0) codes +1, and the next
    // twelve use suffix length 1: 010 (levelCode 2) codes +2
    Grid grid;
    BitWriter w;
    w.put("0000000000001000 101 1");
    for (int i = 0; i < 12; ++i)
        w.put("010");
    w.put("1"); // the next set: no coefficients
    const SetResult r = read_set(w, grid.cell(1, 1), 0);
    ASSERT_EQ(r.result, 0) << r.out;
    EXPECT_EQ(r.bits_read, 16 + 3 + 1 + 36);
    EXPECT_EQ(*grid.cell(1, 1), 16);
    EXPECT_EQ(r.block[cavlc_set_scan[0][15]], -1);
    EXPECT_EQ(r.block[cavlc_set_scan[0][14]], 1);
    EXPECT_EQ(r.block[cavlc_set_scan[0][13]], -1);
    EXPECT_EQ(r.block[cavlc_set_scan[0][12]], 1);
    for (int i = 0; i <= 11; ++i)
        EXPECT_EQ(r.block[cavlc_set_scan[0][i]], 2) << i;
}

struct ContextCase {
    int left, above;
    const char *empty_code; // coeff_token of no coefficients in the column nC selects
};

TEST(ResidualTest, ContextComesFromTheLeftAndAboveCells)
{
    const ContextCase cases[] = {
        {128, 128, "1"},    // nothing available: nC 0
        {128, 3, "11"},     // 131 & 127 = 3: column 2..3
        {1, 2, "11"},       // (1 + 2 + 1) >> 1 = 2
        {4, 6, "1111"},     // (10 + 1) >> 1 = 5: column 4..7
        {16, 16, "000011"}, // 16: fixed-length column
        {0, 128, "1"},      // 128 & 127 = 0
    };
    for (const ContextCase &c : cases) {
        Grid grid;
        *grid.cell(3, 4) = uint8_t(c.left);
        *grid.cell(2, 5) = uint8_t(c.above);
        BitWriter w;
        w.put(c.empty_code).put("0101010101");
        const SetResult r = read_set(w, grid.cell(3, 5), 2);
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.bits_read, int(std::string(c.empty_code).size())) << c.left << "/" << c.above;
        EXPECT_EQ(*grid.cell(3, 5), 0);
    }
}

TEST(ResidualTest, SetsOneAndThreeStoreTheirCountRightOfTheContextCell)
{
    Grid grid;
    BitWriter w;
    w.put("01 1 1"); // one coefficient, -1, total_zeros 0
    const SetResult r = read_set(w, grid.cell(1, 1), 1);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(*grid.cell(1, 1), 128);
    EXPECT_EQ(*grid.cell(1, 2), 1);
    EXPECT_EQ(r.block[cavlc_set_scan[1][0]], -1);
}

struct CorruptCase {
    const char *name;
    const char *bits;
    std::string message;
    int bits_read;
};

TEST(ResidualTest, CorruptSetsEndWithMinusOneAndPlaceNothing)
{
    const CorruptCase cases[] = {
        // sixteen zero bits match no coeff_token of the first column
        {"no_coeff_token", "0000000000000000", "corrupted macroblock 0 (total_coeff=-1)\n", 0},
        // level_prefix 29: the set ends after the 29 zero bits
        {"level_prefix_29", "000101 00000000000000000000000000000 1", "Invalid level prefix\n",
         6 + 29},
        // total_zeros of one coefficient: 000000000 is no code
        {"no_total_zeros", "01 0 000000000", "", 3},
        // total_zeros 7 (0011), then run_before 00000000001 (14) exceeds the zeros left
        {"run_too_long", "001 0 0 0011 00000000001", "", 3 + 2 + 4 + 11},
    };
    for (const CorruptCase &c : cases) {
        Grid grid;
        BitWriter w;
        w.put(c.bits);
        const SetResult r = read_set(w, grid.cell(1, 1), 0);
        EXPECT_EQ(r.result, -1) << c.name;
        EXPECT_EQ(r.out, c.message) << c.name;
        if (c.bits_read) {
            EXPECT_EQ(r.bits_read, c.bits_read) << c.name;
        }
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(r.block[i], 0) << c.name << " coefficient " << i;
    }
}

TEST(ResidualTest, ParsingGoesOnAfterAnInvalidLevelPrefix)
{
    // The 1 bit that would end a 29-long prefix starts the next set: no coefficients.
    Grid grid;
    BitWriter w;
    w.put("000101 00000000000000000000000000000 1");
    const std::vector<uint8_t> bytes = w.bytes();
    GetBitContext gb;
    kyr::init_get_bits(&gb, bytes.data(), int32_t(8 * bytes.size()));
    int16_t block[64] = {};
    testing::internal::CaptureStdout();
    EXPECT_EQ(decode_residual(&gb, block, grid.cell(1, 1), 0), -1);
    EXPECT_EQ(decode_residual(&gb, block, grid.cell(1, 1), 1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid level prefix\n");
    EXPECT_EQ(gb.index, 6 + 29 + 1);
}

TEST(ResidualTest, ReadsPastTheEndAsZeroBits)
{
    // An empty buffer reads zeros: no coeff_token matches and nothing outside is touched.
    Grid grid;
    GetBitContext gb;
    const uint8_t none[1] = {0xFF};
    kyr::init_get_bits(&gb, none, 0);
    int16_t block[64] = {};
    testing::internal::CaptureStdout();
    EXPECT_EQ(decode_residual(&gb, block, grid.cell(1, 1), 2), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "corrupted macroblock 2 (total_coeff=-1)\n");
}

// ---- The fast path against the reference path ------------------------------------------------

using ResidualDecoder = int (*)(GetBitContext *, int16_t *, uint8_t *, int);

// Everything one set leaves behind.
struct SetTrace {
    int result;
    int32_t index;
    int16_t block[64];
    uint8_t cells[17 * 17];
};

// Decodes sets n = 0, 1, 2, 3, 0, ... from one stream the way the macroblock reader does, going
// on after a corrupt set, on contexts drawn from seed; the trace of every set and the output.
std::vector<SetTrace> decode_stream(ResidualDecoder decode, const std::vector<uint8_t> &bytes,
                                    uint32_t seed, bool fixed_context, std::string *out)
{
    std::mt19937 rng(seed);
    Grid grid;
    if (!fixed_context)
        for (uint8_t &c : grid.cells)
            c = uint8_t(rng() % 18 == 17 ? 128 : rng() % 17);
    GetBitContext gb;
    kyr::init_get_bits(&gb, bytes.data(), int32_t(8 * bytes.size()));
    std::vector<SetTrace> trace;
    testing::internal::CaptureStdout();
    for (int set = 0; set < 256 && gb.index < 8 * int32_t(bytes.size()) + 64; ++set) {
        const int n = fixed_context ? 0 : set % 4;
        uint8_t *cell = fixed_context ? grid.cell(1, 1) : grid.cell(1 + rng() % 16, 1 + rng() % 15);
        SetTrace t{};
        t.result = decode(&gb, t.block, cell, n);
        t.index = gb.index;
        std::memcpy(t.cells, grid.cells, sizeof grid.cells);
        trace.push_back(t);
    }
    *out = testing::internal::GetCapturedStdout();
    return trace;
}

void expect_paths_agree(const char *name, const std::vector<uint8_t> &bytes, uint32_t seed,
                        bool fixed_context = false)
{
    std::string fast_out, plain_out;
    const std::vector<SetTrace> fast =
        decode_stream(decode_residual, bytes, seed, fixed_context, &fast_out);
    const std::vector<SetTrace> plain =
        decode_stream(decode_residual_plain, bytes, seed, fixed_context, &plain_out);
    ASSERT_EQ(fast.size(), plain.size()) << name;
    for (size_t i = 0; i < fast.size(); ++i) {
        ASSERT_EQ(fast[i].result, plain[i].result) << name << " set " << i;
        ASSERT_EQ(fast[i].index, plain[i].index) << name << " set " << i;
        ASSERT_EQ(std::memcmp(fast[i].block, plain[i].block, sizeof fast[i].block), 0)
            << name << " set " << i;
        ASSERT_EQ(std::memcmp(fast[i].cells, plain[i].cells, sizeof fast[i].cells), 0)
            << name << " set " << i;
    }
    EXPECT_EQ(fast_out, plain_out) << name;
}

// Bytes of rng, each the AND of `sparsity` draws: more zero bits, so longer codes and escapes.
std::vector<uint8_t> random_bytes(std::mt19937 &rng, size_t size, int sparsity)
{
    std::vector<uint8_t> bytes(size);
    for (uint8_t &b : bytes) {
        b = 0xFF;
        for (int i = 0; i < sparsity; ++i)
            b &= uint8_t(rng());
    }
    return bytes;
}

TEST(ResidualFastPathTest, AgreesWithThePlainPathOnRandomAndHostileStreams)
{
    struct StreamCase {
        const char *name;
        size_t size;
        int sparsity; // 0: every byte 0xFF
    };
    const StreamCase cases[] = {
        {"empty", 0, 1},    {"one_byte", 1, 1},      {"tail_bytes", 7, 1},     {"random", 600, 1},
        {"sparse", 600, 2}, {"sparser", 600, 3},     {"escapes", 600, 5},      {"all_zero", 64, 64},
        {"all_one", 64, 0}, {"short_sparse", 13, 3}, {"long_random", 4000, 1},
    };
    std::mt19937 rng(2024);
    for (const StreamCase &c : cases)
        for (uint32_t seed = 1; seed <= 8; ++seed)
            expect_paths_agree(c.name, random_bytes(rng, c.size, c.sparsity), seed);
}

TEST(ResidualFastPathTest, ReadsEncodedSetsBackLikeThePlainPath)
{
    // Sets the encoder writes: mostly small levels, some escapes up to the int16 limits, and
    // every count of coefficients; nC 0 throughout (the set's own cell is no neighbour).
    x264_cavlc_init();
    std::mt19937 rng(7);
    std::vector<std::vector<int16_t>> sets;
    std::vector<uint8_t> buffer(1 << 16);
    bs_s s;
    kyr::bs_init(&s, buffer.data(), int64_t(buffer.size()));
    for (int k = 0; k < 200; ++k) {
        std::vector<int16_t> set(16, 0);
        const int density = 1 + k % 16;
        for (int16_t &v : set) {
            if (int(rng() % 16) >= density)
                continue;
            const uint32_t kind = rng() % 16;
            const int magnitude = kind < 10   ? 1 + rng() % 3
                                  : kind < 15 ? 1 + rng() % 200
                                              : 1 + rng() % 32767;
            v = int16_t(rng() % 2 ? magnitude : -magnitude);
        }
        if (k % 25 == 0)
            set[0] = -32768;
        bool any = false;
        for (int16_t v : set)
            any |= v != 0;
        if (!any)
            set[15] = 1;
        x264_cavlc_block_residual_internal(&s, 2, set.data(), 0);
        sets.push_back(set);
    }
    const int64_t coded_bits = s.i_bits;
    kyr::bs_align_0(&s);
    kyr::bs_flush(&s);
    ASSERT_FALSE(kyr::bs_overflowed(&s));
    buffer.resize(size_t(s.i_bits / 8));

    std::string out;
    const std::vector<SetTrace> trace = decode_stream(decode_residual, buffer, 0, true, &out);
    ASSERT_GE(trace.size(), sets.size());
    for (size_t k = 0; k < sets.size(); ++k) {
        ASSERT_EQ(trace[k].result, 0) << "set " << k;
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(trace[k].block[cavlc_set_scan[0][i]], sets[k][size_t(i)])
                << "set " << k << " index " << i;
    }
    EXPECT_EQ(trace[sets.size() - 1].index, coded_bits);
    expect_paths_agree("encoded", buffer, 0, true);
}

} // namespace
