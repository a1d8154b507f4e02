/*
 * Checks how a quality setting becomes quantisation tables, and how those become encoder divisors,
 * decoder multipliers and a stored byte block. quality_tables supplies the base values from which
 * later tests compute their expectations. The block written by the make calls is fed to the resume
 * and query calls, so writer and readers must agree on its layout. The last tests rebuild the
 * constant tables from their mathematical definitions.
 */
#include "message_sink.h"

#include "kyr/byte_io.h"
#include "kyr/kyr.h"
#include "kyr/tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using kyr_test::MessageTest;
using kyr_test::only_message;

struct QuantPair {
    uint16_t lum[64];
    uint16_t chrom[64];
};

QuantPair quality_tables(int quality, int force_baseline)
{
    QuantPair q;
    kyr_set_quality(q.lum, q.chrom, quality, force_baseline);
    return q;
}

// Below 50 the scale is 5000 / quality with the fraction dropped, so 49 gives 102; from 50 on it
// is 200 - 2 * quality, so 75 gives 50. Settings outside 1 to 100 behave like the nearer end.
TEST(QualityScaling, FollowsTheTwoRegimesAndClamps)
{
    const struct {
        int quality, scale;
    } cases[] = {{-7, 5000}, {0, 5000}, {1, 5000}, {2, 2500}, {49, 102},
                 {50, 100},  {75, 50},  {95, 10},  {100, 0},  {101, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(kyr_quality_scaling(c.quality), c.scale) << "quality " << c.quality;
}

TEST(QualityTables, ScaleTheAnnexKTables)
{
    const QuantPair q75 = quality_tables(75, 1);
    EXPECT_EQ(q75.lum[0], 8);     // 16 at scale 50
    EXPECT_EQ(q75.lum[63], 50);   // 99 -> (4950 + 50) / 100
    EXPECT_EQ(q75.chrom[63], 50); // the 99 entries
    EXPECT_EQ(q75.chrom[0], 9);   // 17 -> (850 + 50) / 100

    EXPECT_EQ(quality_tables(1, 1).lum[0], 255);   // 800 clamped by force-baseline
    EXPECT_EQ(quality_tables(1, 0).lum[0], 800);   // no baseline clamp
    EXPECT_EQ(quality_tables(1, 0).lum[63], 4950); // 99 x 50

    const QuantPair q100 = quality_tables(100, 1); // scale 0: every value clamps to 1
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(q100.lum[i], 1);
        EXPECT_EQ(q100.chrom[i], 1);
    }
}

TEST(QualityTables, ClampAtTheSixteenBitLimitWithoutBaseline)
{
    uint16_t table[64];
    // Only slot 2 has a table, so a write through another slot would hit a null pointer.
    uint16_t *tables[4] = {nullptr, nullptr, table, nullptr};
    // The entries not listed are zero, which supplies the basic value 0 checked below. Quality
    // argument 100 is used here as a percentage, so 3 stays 3.
    const uint32_t basic[64] = {100000, 3};
    kyr_add_quant_table(tables, 2, basic, 100, 0);
    EXPECT_EQ(table[0], 32767);
    EXPECT_EQ(table[1], 3);
    EXPECT_EQ(table[2], 1); // a basic value of 0 still gives 1
}

class QuantTableIndex : public MessageTest
{
};

TEST_F(QuantTableIndex, OutsideZeroToThreeWritesNothing)
{
    for (int index : {4, -1}) {
        kyr_test::clear_messages();
        uint16_t table[64] = {};
        // The array has a single slot, so the index has to be refused before it is used to fetch a
        // table pointer.
        uint16_t *tables[1] = {table};
        kyr_add_quant_table(tables, index, kyr::std_luminance_quant_tbl, 100, 1);
        EXPECT_EQ(only_message(), "kyr_add_quant_table JERR_DQT_INDEX\n");
        for (uint16_t v : table)
            EXPECT_EQ(v, 0);
    }
}

TEST(QuantBlock, HoldsBothTablesLittleEndianWithZeroPads)
{
    int32_t lum[64], chrom[64];
    uint8_t block[KYR_QTBL_BLOCK_SIZE];
    // A non-zero fill proves that the zero pads were written and not just left over.
    std::fill(std::begin(block), std::end(block), 0xAB);
    kyr_make_c_qual_tbl(lum, chrom, 75, block);
    const QuantPair q = quality_tables(75, 1);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(kyr::load_le16u(block + 2 * i), q.lum[i]);
        // Luminance takes bytes 0 to 127 and two pads follow, so chrominance starts at 130; its
        // last entry ends at byte 257, just before the other two pads.
        EXPECT_EQ(kyr::load_le16u(block + 130 + 2 * i), q.chrom[i]);
    }
    for (int pad : {128, 129, 258, 259})
        EXPECT_EQ(block[pad], 0) << "byte " << pad;
}

// The three builders must store the same block for one quality and differ only in their divisors:
// the table times 8, the table times the AAN scales, or the table itself.
TEST(QuantDivisors, MatchTheirTransforms)
{
    const QuantPair q = quality_tables(50, 1);
    int32_t lum[64], chrom[64];
    uint8_t block[KYR_QTBL_BLOCK_SIZE], reference[KYR_QTBL_BLOCK_SIZE];

    kyr_make_c_qual_tbl(lum, chrom, 50, reference);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(lum[i], q.lum[i] * 8);
        EXPECT_EQ(chrom[i], q.chrom[i] * 8);
    }

    kyr_make_c_qual_tbl_fast(lum, chrom, 50, block);
    EXPECT_EQ(0, std::memcmp(block, reference, sizeof block));
    for (int i = 0; i < 64; ++i) {
        // The AAN scales have 14 fraction bits, so a shift by 11 leaves the same factor of 8 as
        // above; adding 1024 rounds to nearest.
        EXPECT_EQ(lum[i], (q.lum[i] * kyr::aanscales[i] + 1024) >> 11);
        EXPECT_EQ(chrom[i], (q.chrom[i] * kyr::aanscales[i] + 1024) >> 11);
    }
    EXPECT_EQ(lum[0], 128); // 16 x 16384 / 2048

    kyr_make_c_qual_tbl_nv(lum, chrom, 50, block);
    EXPECT_EQ(0, std::memcmp(block, reference, sizeof block));
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(lum[i], q.lum[i]);
}

TEST(QuantMultipliers, FromQualityAndFromBlockAgree)
{
    int32_t divisors[2][64];
    uint8_t block[KYR_QTBL_BLOCK_SIZE];
    kyr_make_c_qual_tbl(divisors[0], divisors[1], 90, block);

    multiplier_table from_quality, from_block;
    kyr_make_d_qual_tbl(from_quality.table[0], from_quality.table[1], 90);
    kyr_resume_d_qual_tbl(&from_block, block);
    // The comparison spans the whole struct, so both tables must match in all 64 entries.
    EXPECT_EQ(0, std::memcmp(&from_quality, &from_block, sizeof from_block));
    EXPECT_EQ(from_block.table[0][0], 3); // 16 at scale 20

    kyr_make_d_qual_tbl_fast(from_quality.table[0], from_quality.table[1], 90);
    kyr_resume_d_qual_tbl_fast(&from_block, block);
    EXPECT_EQ(0, std::memcmp(&from_quality, &from_block, sizeof from_block));
    const QuantPair q = quality_tables(90, 1);
    // A shift by 12 leaves two fraction bits: chrominance entry 0 is 3 at quality 90, and 3 *
    // 16384 gives 12.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(from_block.table[1][i], (q.chrom[i] * kyr::aanscales[i] + 2048) >> 12);
}

TEST(QuantMultipliers, ResumeReadsAnyBlockValues)
{
    uint8_t block[KYR_QTBL_BLOCK_SIZE] = {};
    kyr::store_le16(block + 2 * 5, 0xFFFF); // out of the written range, still read as stored
    kyr::store_le16(block + 130 + 2 * 63, 7);
    multiplier_table table;
    kyr_resume_d_qual_tbl(&table, block);
    // A signed 16-bit load would give -1 here.
    EXPECT_EQ(table.table[0][5], 65535);
    EXPECT_EQ(table.table[1][63], 7);
    EXPECT_EQ(table.table[0][0], 0);
}

class ZigZagQuery : public MessageTest
{
};

TEST_F(ZigZagQuery, ReturnsTablesInZigZagOrder)
{
    int32_t divisors[2][64];
    uint8_t block[KYR_QTBL_BLOCK_SIZE];
    // This builder's divisors equal the plain table, so they can serve as the expected values once
    // reordered.
    kyr_make_c_qual_tbl_nv(divisors[0], divisors[1], 75, block);

    uint16_t lum[64], chrom[64];
    EXPECT_EQ(get_dqt(block, 63, lum, chrom), 0);
    for (int k = 0; k < 64; ++k) {
        EXPECT_EQ(lum[k], divisors[0][kyr::jpeg_natural_order[k]]);
        EXPECT_EQ(chrom[k], divisors[1][kyr::jpeg_natural_order[k]]);
    }
    EXPECT_EQ(lum[2], 6); // natural index 8: K.1 value 12 at scale 50

    uint16_t untouched[2] = {0x1234, 0x5678};
    // The second argument is the last zig-zag index to return, so -1 asks for no entries: the call
    // succeeds, and single variables are large enough as outputs.
    EXPECT_EQ(get_dqt(block, -1, &untouched[0], &untouched[1]), 0);
    EXPECT_EQ(untouched[0], 0x1234);
    EXPECT_EQ(untouched[1], 0x5678);
    EXPECT_TRUE(kyr_test::messages().empty());

    EXPECT_EQ(get_dqt(nullptr, 63, lum, chrom), -1);
    EXPECT_EQ(only_message(), "get_dqt JERR_NO_QUANT_TABLE\n");
}

TEST(ConstantTables, NaturalOrderIsTheZigZagWalk)
{
    // Walk the anti-diagonals, alternating direction, as the zig-zag scan is defined.
    std::vector<int> walk;
    // Diagonal d holds the positions with row + col = d. Even ones run upwards from the left edge
    // and odd ones downwards from the top: d = 1 gives 1, 8 and d = 2 gives 16, 9, 2.
    for (int d = 0; d < 15; ++d) {
        for (int i = 0; i <= d; ++i) {
            const int row = d % 2 ? i : d - i;
            const int col = d - row;
            // From d = 8 on, the ends of a diagonal lie outside the 8 x 8 block and are dropped.
            if (row < 8 && col < 8)
                walk.push_back(row * 8 + col);
        }
    }
    ASSERT_EQ(walk.size(), 64u);
    for (int k = 0; k < 64; ++k)
        EXPECT_EQ(kyr::jpeg_natural_order[k], walk[k]) << "index " << k;
    // Sixteen further entries repeat the last position, so an index that overshoots, up to 79,
    // still maps inside the block.
    for (int k = 64; k < 80; ++k)
        EXPECT_EQ(kyr::jpeg_natural_order[k], 63);
}

TEST(ConstantTables, AanScalesAreTheRoundedCosineProducts)
{
    const double pi = std::acos(-1.0);
    // The factor for one dimension; a table entry is the row factor times the column factor in
    // 14-bit fixed point. Row 0, column 1 gives 16384 * 1.38704, rounded to 22725.
    auto s = [&](int k) { return k == 0 ? 1.0 : std::sqrt(2.0) * std::cos(k * pi / 16); };
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(kyr::aanscales[8 * r + c], std::lround(16384 * s(r) * s(c)))
                << "row " << r << " column " << c;
}

} // namespace
