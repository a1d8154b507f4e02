/*
 * Checks the 8x8 building blocks of the intra codec one at a time on small inputs whose results
 * can be worked out by hand: prediction, transform, quantisation and scanning. The kernels are
 * called directly on local arrays, without an encoder or decoder handle, and the shared tables are
 * read but not changed. One test chains forward transform, quantiser, dequantiser and inverse
 * transform, the order in which a residual passes through them. The coefficient layout is
 * transposed, with index 8u + v for horizontal frequency u, and the scan and table checks depend
 * on it.
 */
#include "entropy_decode/cavlc_residual.h"
#include "intra_kernels/intra_tables.h"
#include "kyr/kyr.h"
#include "kyr/tables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Samples are stored row by row with stride 8, so s can be handed to a kernel with a stride of 8.
struct Block8x8 {
    uint8_t s[64];
    explicit Block8x8(uint8_t fill = 0) { std::memset(s, fill, sizeof s); }
    uint8_t at(int x, int y) const { return s[8 * y + x]; }
};

// ---- Predictors ------------------------------------------------------------------------------

// A reference column (stride 16) and row share one 8x16 image: column 0 and row 0 hold ref.
struct PredictCase {
    const char *name;
    // Index into kyr::predict_8x8: 0 is the mean of the left column, 1 copies that column along
    // each row, 2 is the mean of the top row, 3 copies that row downwards.
    int mode;
    uint8_t ref[8];
    // Added to the prediction before the result is clipped to 0..255.
    int offset;
    uint8_t expected[8]; // per row for h, per column for v, every sample for the DC forms
};

class PredictTest : public testing::TestWithParam<PredictCase>
{
};

TEST_P(PredictTest, FillsTheBlockFromTheReferenceEdge)
{
    const PredictCase &c = GetParam();
    uint8_t image[8 * 16] = {};
    for (int i = 0; i < 8; ++i) {
        image[16 * i] = c.ref[i]; // the column, 16 apart
        image[i] = c.ref[i];      // the row
    }
    // Starts at 0x55 and not at zero because two of the clipping cases expect 0, which an
    // unwritten sample would otherwise match.
    Block8x8 out(0x55);
    kyr::predict_8x8[c.mode](image, 16, c.offset, out.s, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Mode 1 varies by row and mode 3 by column. The mean modes list eight equal values,
            // so indexing them by x is fine.
            const uint8_t expected = c.mode == 1 ? c.expected[y] : c.expected[x];
            ASSERT_EQ(out.at(x, y), expected) << c.name << " at " << x << "," << y;
        }
    }
}

// In dc_left_offset the mean 4 minus 10 is clipped to 0. In dc_top the sum is 804, (804 + 4) >> 3
// = 101, and the offset 3 gives 104. In v, 251 + 4 just reaches 255 and 252 + 4 is clipped.
INSTANTIATE_TEST_SUITE_P(
    Modes, PredictTest,
    testing::Values(
        // mean8 = (sum + 4) >> 3: (0+1+...+7 + 4) >> 3 = 4
        PredictCase{"dc_left", 0, {0, 1, 2, 3, 4, 5, 6, 7}, 0, {4, 4, 4, 4, 4, 4, 4, 4}},
        PredictCase{"dc_left_offset", 0, {0, 1, 2, 3, 4, 5, 6, 7}, -10, {0, 0, 0, 0, 0, 0, 0, 0}},
        PredictCase{"h", 1, {10, 20, 30, 40, 50, 60, 70, 80}, 5, {15, 25, 35, 45, 55, 65, 75, 85}},
        PredictCase{"h_clips_high",
                    1,
                    {250, 251, 252, 253, 254, 255, 255, 255},
                    10,
                    {255, 255, 255, 255, 255, 255, 255, 255}},
        PredictCase{"h_clips_low", 1, {0, 0, 0, 0, 0, 0, 0, 0}, -123, {0, 0, 0, 0, 0, 0, 0, 0}},
        PredictCase{"dc_top",
                    2,
                    {100, 100, 100, 100, 101, 101, 101, 101},
                    3,
                    {104, 104, 104, 104, 104, 104, 104, 104}},
        PredictCase{"v", 3, {1, 2, 3, 4, 250, 251, 252, 253}, 4, {5, 6, 7, 8, 254, 255, 255, 255}}),
    [](const testing::TestParamInfo<PredictCase> &info) { return std::string(info.param.name); });

TEST(PredictTest, DcAverageFillsOneValueAndSadSumsDifferences)
{
    Block8x8 a, b;
    kyr_predict_8x8_dc_average(a.s, 8, 200);
    kyr_predict_8x8_dc_average(b.s, 8, 190);
    EXPECT_EQ(a.at(7, 7), 200);
    EXPECT_EQ(kyr_pixel_sad_8x8(a.s, 8, b.s, 8), 64 * 10);
    // One difference of 10 becomes |200 - 255| = 55, so the total goes from 640 to 685.
    b.s[9] = 255;
    EXPECT_EQ(kyr_pixel_sad_8x8(a.s, 8, b.s, 8), 63 * 10 + 55);
}

// The lists share one array and a search stops at -1, so each needs its terminator. Streams carry
// the position in the list: 1 means mode 1 for a row block but mode 3 for a column block.
TEST(PredictTest, ModeListsEndWithMinusOne)
{
    const int8_t *m = kyr::i8x8_mode_available;
    EXPECT_EQ(std::vector<int>(m + kyr::row_modes_first, m + kyr::row_modes_first + 3),
              (std::vector<int>{0, 1, -1}));
    EXPECT_EQ(std::vector<int>(m + kyr::column_modes_first, m + kyr::column_modes_first + 3),
              (std::vector<int>{2, 3, -1}));
    EXPECT_EQ(std::vector<int>(m + kyr::other_modes_first, m + kyr::other_modes_first + 5),
              (std::vector<int>{0, 1, 2, 3, -1}));
}

// ---- Transform pair --------------------------------------------------------------------------

TEST(TransformTest, ConstantResidualHasOnlyADcCoefficient)
{
    Block8x8 src(101), pred(100);
    int16_t dct[64];
    sub8x8_dct8(dct, src.s, 8, pred.s, 8);
    // The DC coefficient is the plain sum of the residual, 64 samples of 1, with no scaling.
    EXPECT_EQ(dct[0], 64);
    for (int i = 1; i < 64; ++i)
        ASSERT_EQ(dct[i], 0) << i;

    int16_t flat[64];
    // Subtracting a single level has to give the same 64 coefficients as subtracting a block
    // filled with it.
    sub8x8_dct8_average(flat, src.s, 8, 100);
    EXPECT_EQ(0, std::memcmp(dct, flat, sizeof dct));
}

TEST(TransformTest, LayoutIsTransposed)
{
    // A residual that varies along x only has only horizontal frequencies: indices 8u + 0.
    Block8x8 src, pred;
    // All rows are equal, so every vertical frequency cancels and the step from 120 to 100 shows
    // up along u alone.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            src.s[8 * y + x] = uint8_t(x < 4 ? 120 : 100);
    int16_t dct[64];
    sub8x8_dct8(dct, src.s, 8, pred.s, 8);
    EXPECT_NE(dct[8], 0); // u = 1, v = 0
    for (int i = 0; i < 64; ++i)
        if (i % 8 != 0) {
            ASSERT_EQ(dct[i], 0) << i;
        }
}

TEST(TransformTest, InverseOfZeroCoefficientsKeepsThePrediction)
{
    int16_t zero[64] = {};
    Block8x8 dst(77);
    add8x8_idct8(dst.s, 8, zero);
    EXPECT_EQ(dst.at(3, 5), 77);
    Block8x8 flat(0);
    // This form takes the prediction as its last argument, so the expected 150 comes from there
    // and not from the block.
    add8x8_idct8_average(flat.s, 8, zero, 150); // the added 32 vanishes in the shift
    for (uint8_t s : flat.s)
        ASSERT_EQ(s, 150);
}

TEST(TransformTest, DcCoefficientAddsItsRoundedSixtyFourth)
{
    int16_t dct[64] = {};
    dct[0] = 320; // (320 + 32) >> 6 = 5 on every sample
    Block8x8 dst(100);
    add8x8_idct8(dst.s, 8, dct);
    for (uint8_t s : dst.s)
        ASSERT_EQ(s, 105);
    // Just dct[0] is set again, so the expected values hold only if the call before left the other
    // 63 coefficients at zero.
    dct[0] = 32; // exactly half a step: rounds up
    add8x8_idct8(dst.s, 8, dct);
    EXPECT_EQ(dst.at(4, 4), 106);
    // (-32000 + 32) >> 6 = -500, far below what the level 200 can absorb.
    dct[0] = -32000;
    add8x8_idct8_average(dst.s, 8, dct, 200);
    EXPECT_EQ(dst.at(0, 0), 0); // clips
}

// Quantising at qp 0 and back loses at most a little per sample: the pair is an inverse.
TEST(TransformTest, ForwardQuantDequantInverseReconstructsTheSource)
{
    std::mt19937 random(7);
    for (int trial = 0; trial < 200; ++trial) {
        Block8x8 src, pred;
        for (int i = 0; i < 64; ++i) {
            src.s[i] = uint8_t(random() & 0xFF);
            pred.s[i] = uint8_t(random() & 0xFF);
        }
        int16_t dct[64];
        sub8x8_dct8(dct, src.s, 8, pred.s, 8);
        quant_8x8(dct, kyr::quant8_mf[0], kyr::quant8_bias[0]);
        dequant_8x8(dct, kyr::dequant8_mf, 0);
        // The inverse adds to what the block already holds, so the reconstruction has to start as
        // a copy of the prediction.
        Block8x8 rec = pred;
        add8x8_idct8(rec.s, 8, dct);
        for (int i = 0; i < 64; ++i)
            ASSERT_LE(std::abs(rec.s[i] - src.s[i]), 1) << "trial " << trial << " sample " << i;
    }
}

// ---- Quantisation tables and kernels ---------------------------------------------------------

struct TableCase {
    int qp;
    int index;
    int mf;
    int bias;
};

// Each multiplier comes from the row for qp mod 6, halved qp / 6 times and rounded. The bias is
// 21504 divided by that multiplier, rounded, which adds about a third of a step (21504 / 65536)
// before the shift.
TEST(QuantTest, TablesFollowTheScaleRowsAndTheDeadZone)
{
    const TableCase cases[] = {
        {0, 0, 13107, 2},  // class 0
        {0, 9, 11428, 2},  // class 1 (x = 1, y = 1)
        {0, 18, 20972, 1}, // class 2: round(21504 / 20972) = 1
        {0, 1, 12222, 2},  // class 3 (x = 1, y = 0)
        {0, 2, 16777, 1},  // class 4 (x = 2, y = 0)
        {0, 17, 15481, 1}, // class 5 (x = 1, y = 2)
        {6, 0, 6554, 3},   // 13107 / 2 rounds half up; round(21504 / 6554) = 3
        {51, 0, 37, 581},  // 9362 / 256 = 36.57
        {51, 18, 58, 371}, // 14913 / 256 = 58.25; round(21504 / 58) = 371
        {28, 0, 512, 42},  // 8192 / 16
    };
    for (const TableCase &c : cases) {
        EXPECT_EQ(kyr::quant8_mf[c.qp][c.index], c.mf) << c.qp << "/" << c.index;
        EXPECT_EQ(kyr::quant8_bias[c.qp][c.index], c.bias) << c.qp << "/" << c.index;
    }
    EXPECT_EQ(kyr::dequant8_mf[0][0], 16 * 20);
    EXPECT_EQ(kyr::dequant8_mf[5][18], 16 * 58);
    // Because of this symmetry the transposed coefficient layout needs no transposed table.
    for (int i = 0; i < 64; ++i) // symmetric in the two frequencies
        ASSERT_EQ(kyr::dequant8_mf[3][i], kyr::dequant8_mf[3][8 * (i % 8) + i / 8]);
}

TEST(QuantTest, QuantiseRoundsTowardZeroWithTheBias)
{
    int16_t dct[64] = {};
    dct[0] = 64;  // ((64 + 2) * 13107) >> 16 = 13
    dct[1] = -64; // the same magnitude, negative
    // (1 + 2) * 12222 = 36666 stays below 65536, so the shift leaves 0.
    dct[8] = 1;   // inside the dead zone
    // The result is a flag and not a count: two coefficients survive here and it is still 1.
    EXPECT_EQ(quant_8x8(dct, kyr::quant8_mf[0], kyr::quant8_bias[0]), 1);
    EXPECT_EQ(dct[0], 13);
    EXPECT_EQ(dct[1], -((64 + 2) * 12222 >> 16));
    EXPECT_EQ(dct[8], 0);

    int16_t small[64] = {};
    small[5] = 1;
    EXPECT_EQ(quant_8x8(small, kyr::quant8_mf[0], kyr::quant8_bias[0]), 0);
}

struct DequantCase {
    int qp;
    int index;
    int16_t level;
    int16_t expected;
};

// Below qp 36 the product is shifted right by 6 - qp / 6 with half a unit added first. From 36 on
// it is multiplied by 2^(qp / 6 - 6), which needs no rounding.
TEST(QuantTest, DequantiseShiftsBelowThirtySixAndMultipliesAbove)
{
    const DequantCase cases[] = {
        {0, 0, 1, 5},                  // (320 + 32) >> 6
        {0, 9, 1, 5},                  // class 1: (288 + 32) >> 6, the rounding counts
        {0, 0, -3, -15},               // (-960 + 32) >> 6, shifted arithmetically
        {6, 1, 1, 10},                 // class 3: (304 + 16) >> 5
        {35, 0, 3, 864},               // qp mod 6 = 5: (3 * 576 + 1) >> 1
        {36, 0, 3, 960},               // no shift at all: 3 * 320
        {51, 0, 2, 2 * 16 * 28 * 4},   // qp mod 6 = 3, times 2^(8 - 6)
        {51, 0, -2, -2 * 16 * 28 * 4}, // negative levels multiply the same way
        {60, 0, 2, 2 * 16 * 28 * 4},   // above 51: held to 51
    };
    for (const DequantCase &c : cases) {
        int16_t dct[64] = {};
        dct[c.index] = c.level;
        dequant_8x8(dct, kyr::dequant8_mf, c.qp);
        EXPECT_EQ(dct[c.index], c.expected) << "qp " << c.qp << " level " << c.level;
    }
}

// ---- Scans -----------------------------------------------------------------------------------

TEST(ScanTest, ZigzagIsTheTransposedNaturalOrder)
{
    for (int k = 0; k < 64; ++k) {
        const int natural = kyr::jpeg_natural_order[k]; // 8 x row + column
        // Scan position 1 is natural index 1, row 0 and column 1, and becomes 8 in the transposed
        // layout.
        ASSERT_EQ(kyr::zigzag_8x8[k], 8 * (natural % 8) + natural / 8) << k;
    }
    // Set n takes every fourth scan position from n on, so set 1 holds positions 1, 5, 9 up to 61.
    for (int n = 0; n < 4; ++n)
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(kyr::cavlc_set_scan[n][i], kyr::zigzag_8x8[4 * i + n]) << n << "," << i;

    // Each input holds its own index, so an output value names the place it was read from.
    int16_t in[64], out[64];
    for (int i = 0; i < 64; ++i)
        in[i] = int16_t(i);
    zigzag_scan_8x8(out, in);
    EXPECT_EQ(out[1], 8);
    EXPECT_EQ(out[2], 1);
    EXPECT_EQ(out[63], 63);
}

TEST(ScanTest, InterleaveSplitsFourSetsAndMarksTheNonzeroOnes)
{
    struct Case {
        int position; // the only nonzero scanned coefficient
        int set;
    };
    // Position p belongs to set p % 4 at place p / 4: 62 goes to set 2, place 15, which is
    // out[47].
    for (const Case c : {Case{0, 0}, Case{5, 1}, Case{62, 2}, Case{63, 3}}) {
        int16_t scanned[64] = {}, out[64];
        scanned[c.position] = -7;
        uint8_t nnz[2 * 17];
        std::memset(nnz, 0xAA, sizeof nnz);
        zigzag_interleave_8x8_cavlc(out, scanned, nnz);
        EXPECT_EQ(out[16 * c.set + c.position / 4], -7) << c.position;
        // The four flags form a 2 x 2 square in an array whose rows are 17 apart, so sets 2 and 3
        // lie one row below sets 0 and 1.
        const int cells[4] = {0, 1, 17, 18};
        for (int g = 0; g < 4; ++g)
            EXPECT_EQ(nnz[cells[g]], g == c.set ? 1 : 0) << c.position << " set " << g;
        EXPECT_EQ(nnz[2], 0xAA); // nothing else is touched
    }
}

} // namespace
