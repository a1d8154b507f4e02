#include "kyr/kyr.h"
#include "transform_decode/intra_reconstruct.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr int centre = 8 * 3 + 3;

// One macroblock's inputs and its samples, rebuilt inside a wider plane (stride 80) so that
// the stride is honoured and nothing right of the macroblock is written.
struct IntraMacroblock {
    static constexpr int stride = 80;
    std::vector<int16_t> coefficients = std::vector<int16_t>(4096);
    uint8_t cbp[8] = {};
    uint8_t mode[64] = {};
    uint8_t pred_ad[64];
    std::vector<uint8_t> plane = std::vector<uint8_t>(stride * 64, 0xEE);

    IntraMacroblock() { std::memset(pred_ad, 123, sizeof pred_ad); }

    void code(int j, int k, int index, int16_t level)
    {
        cbp[j] |= uint8_t(1u << k);
        coefficients[512 * j + 64 * k + index] = level;
    }
    void rebuild_intra(int qp)
    {
        jidctint_cpu_intra_decode_mb(coefficients.data(), plane.data(), cbp, mode, pred_ad, stride,
                                     qp);
    }
    void rebuild_predskip(int qp)
    {
        jidctint_cpu_predskip_decode_mb(coefficients.data(), plane.data(), cbp, pred_ad, stride,
                                        qp);
    }
    uint8_t at(int x, int y) const { return plane[y * stride + x]; }
    // Every sample of block (j, k) equals value.
    bool block_is(int j, int k, int value) const
    {
        for (int y = 8 * j; y < 8 * j + 8; ++y)
            for (int x = 8 * k; x < 8 * k + 8; ++x)
                if (at(x, y) != value)
                    return false;
        return true;
    }
    bool margin_untouched() const
    {
        for (int y = 0; y < 64; ++y)
            for (int x = 64; x < stride; ++x)
                if (at(x, y) != 0xEE)
                    return false;
        return true;
    }
};

TEST(IntraReconstructTest, FlatCentreSpreadsOverTheWholeMacroblock)
{
    IntraMacroblock mb;
    mb.pred_ad[centre] = 200;
    mb.rebuild_intra(26);
    for (int b = 0; b < 64; ++b)
        EXPECT_TRUE(mb.block_is(b / 8, b % 8, 200)) << "block " << b;
    EXPECT_TRUE(mb.margin_untouched());
}

TEST(IntraReconstructTest, CrossOffsetReachesTheBlocksThatPredictFromIt)
{
    IntraMacroblock mb;
    mb.pred_ad[centre] = 200;
    mb.pred_ad[8 * 3 + 0] = 133; // block (3, 0): offset +10
    mb.mode[8 * 3 + 0] = 1;      // h from the centre's column
    for (int j = 0; j < 8; ++j)
        if (j != 3)
            mb.mode[8 * j + 0] = uint8_t(j < 3 ? 2 : 3); // column 0 predicts from row 3
    mb.mode[8 * 1 + 1] = 2;                              // block (1, 1) from block (3, 1)
    mb.rebuild_intra(26);
    EXPECT_TRUE(mb.block_is(3, 0, 210));
    for (int j = 0; j < 8; ++j)
        if (j != 3) {
            EXPECT_TRUE(mb.block_is(j, 0, 210)) << j;
        }
    EXPECT_TRUE(mb.block_is(1, 1, 200));
    EXPECT_TRUE(mb.block_is(3, 1, 200));
}

TEST(IntraReconstructTest, OffsetsClipToTheSampleRange)
{
    IntraMacroblock mb;
    mb.pred_ad[centre] = 250;
    mb.pred_ad[8 * 3 + 5] = 133; // +10 over 250
    mb.pred_ad[8 * 0 + 3] = 0;   // -123 under 250: 127
    mb.pred_ad[8 * 0 + 0] = 0;   // block (0, 0), mode 0 from block (0, 3): 127 - 123
    mb.pred_ad[8 * 0 + 1] = 0;
    mb.mode[8 * 0 + 1] = 3;      // block (0, 1), v from block (3, 1): 250 - 123
    mb.pred_ad[8 * 7 + 5] = 246; // block (7, 5), mode 0 from block (7, 3): 250 + 123
    mb.rebuild_intra(26);
    EXPECT_TRUE(mb.block_is(3, 5, 255));
    EXPECT_TRUE(mb.block_is(0, 3, 127));
    EXPECT_TRUE(mb.block_is(0, 0, 4));
    EXPECT_TRUE(mb.block_is(0, 1, 127));
    EXPECT_TRUE(mb.block_is(7, 5, 255));

    IntraMacroblock dark;
    dark.pred_ad[centre] = 0;
    dark.pred_ad[8 * 2 + 2] = 0; // 0 - 123 clips to 0
    dark.rebuild_intra(26);
    EXPECT_TRUE(dark.block_is(2, 2, 0));
}

TEST(IntraReconstructTest, CentreResidualIsDequantisedAndPropagated)
{
    // qp 36: the DC level 1 dequantises to 320, (320 + 32) >> 6 = 5.
    IntraMacroblock mb;
    mb.pred_ad[centre] = 200;
    mb.code(3, 3, 0, 1);
    mb.rebuild_intra(36);
    for (int b = 0; b < 64; ++b)
        EXPECT_TRUE(mb.block_is(b / 8, b % 8, 205)) << "block " << b;
    EXPECT_EQ(mb.coefficients[512 * 3 + 64 * 3], 1); // the parsed levels stay as they were
}

TEST(IntraReconstructTest, CrossBlocksUseTheCentresNearEdgeAndBlockColumnFourTheFarOne)
{
    // A horizontal frequency makes the centre's columns differ: column 0 (x = 24) and column 7
    // (x = 31) of the centre hold different values; rows are alike.
    IntraMacroblock mb;
    mb.pred_ad[centre] = 128;
    mb.code(3, 3, 8, 20); // u = 1, v = 0
    for (int i = 0; i < 8; ++i)
        if (i != 3) {
            mb.mode[8 * 3 + i] = 1; // h: copies the reference column
            mb.mode[8 * i + 3] = 1; // v: copies the reference row
        }
    mb.rebuild_intra(30);
    const int left = mb.at(24, 24), right = mb.at(31, 24);
    ASSERT_NE(left, right);
    for (int i : {0, 1, 2})
        EXPECT_TRUE(mb.block_is(3, i, left)) << i;
    for (int i : {4, 5, 6, 7})
        EXPECT_TRUE(mb.block_is(3, i, right)) << i;
    // Column 3 blocks copy the centre's first row (above) or last row (below): the same row
    // values, so every column of block (j, 3) matches the centre's column.
    for (int j : {0, 2, 4, 7})
        for (int x = 24; x < 32; ++x)
            EXPECT_EQ(mb.at(x, 8 * j + 5), mb.at(x, 24)) << j << "," << x;
}

TEST(IntraReconstructTest, PredictionSkipBlocksAreFlatLevelsPlusResidual)
{
    IntraMacroblock mb;
    for (int b = 0; b < 64; ++b)
        mb.pred_ad[b] = uint8_t(3 * b + 7);
    mb.code(6, 2, 0, 1); // qp 36: + 5
    mb.rebuild_predskip(36);
    for (int b = 0; b < 64; ++b) {
        const int expected = 3 * b + 7 + (b == 8 * 6 + 2 ? 5 : 0);
        EXPECT_TRUE(mb.block_is(b / 8, b % 8, expected)) << "block " << b;
    }
    EXPECT_TRUE(mb.margin_untouched());
}

TEST(IntraReconstructTest, RunsWalkTheMacroblocksOfAPlaneInRasterOrder)
{
    // 128 x 128: four macroblocks, each with its own centre level.
    const int width = 128, height = 128, count = 4;
    std::vector<int16_t> coefficients(width * height);
    std::vector<uint8_t> cbp(8 * count), mode(64 * count), pred_ad(64 * count, 123);
    for (int m = 0; m < count; ++m)
        pred_ad[64 * m + centre] = uint8_t(10 + 40 * m);
    std::vector<uint8_t> plane(width * height);
    jidctint_cpu_intra_decode_run(coefficients.data(), plane.data(), cbp.data(), mode.data(),
                                  pred_ad.data(), width, height, 20);
    EXPECT_EQ(plane[0], 10);
    EXPECT_EQ(plane[127], 50);
    EXPECT_EQ(plane[64 * width], 90);
    EXPECT_EQ(plane[width * height - 1], 130);

    for (int m = 0; m < count; ++m)
        for (int b = 0; b < 64; ++b)
            pred_ad[64 * m + b] = uint8_t(m + 1);
    jidctint_cpu_predskip_decode_run(coefficients.data(), plane.data(), cbp.data(), pred_ad.data(),
                                     width, height, 20);
    EXPECT_EQ(plane[63], 1);
    EXPECT_EQ(plane[64], 2);
    EXPECT_EQ(plane[64 * width + 5], 3);
    EXPECT_EQ(plane[width * height - 1], 4);
}

} // namespace
