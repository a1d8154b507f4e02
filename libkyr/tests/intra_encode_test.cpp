// Mode decisions, corrections, ties and coded-block counts of the version 2.1 transform stage,
// on single macroblocks; and the frame-wide switch to prediction skip.
#include "encoder_test_util.h"
#include "message_sink.h"

#include "kyr/kyr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Sample = std::function<int(int x, int y)>;

struct Coded {
    std::vector<int16_t> coefficients = std::vector<int16_t>(4096, 0);
    uint8_t pred_mod[64] = {};
    uint8_t cbp[8] = {};
    uint8_t pred_ad[64] = {};
    int32_t counter = 0;
};

std::vector<uint8_t> macroblock(const Sample &sample)
{
    std::vector<uint8_t> mb(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            mb[64 * y + x] = uint8_t(sample(x, y));
    return mb;
}

Coded intra(const Sample &sample, int qp)
{
    Coded out;
    const std::vector<uint8_t> mb = macroblock(sample);
    jfdctint_cpu_intra_encode_mb(mb.data(), 64, out.coefficients.data(), out.pred_mod, out.cbp,
                                 out.pred_ad, qp, &out.counter);
    return out;
}

bool on_cross(int b)
{
    return b / 8 == 3 || b % 8 == 3;
}

TEST(IntraEncode, FlatMacroblockPredictsExactly)
{
    const Coded c = intra([](int, int) { return 77; }, 20);
    EXPECT_EQ(c.counter, 0);
    for (int r = 0; r < 8; ++r)
        EXPECT_EQ(c.cbp[r], 0);
    EXPECT_EQ(c.pred_ad[27], 77);
    EXPECT_EQ(c.pred_mod[27], 0);
    for (int b = 0; b < 64; ++b) {
        if (b == 27)
            continue;
        // Every candidate ties: the first of each list wins.
        EXPECT_EQ(c.pred_mod[b], on_cross(b) ? 0x10 : 0x20) << b;
        EXPECT_EQ(c.pred_ad[b], 123) << b;
    }
}

struct ModeCase {
    const char *name;
    Sample sample;
    int row3_mode;    // pred_mod of blocks (3, c), -1 when not asserted
    int column3_mode; // pred_mod of blocks (r, 3)
    int other_mode;   // pred_mod of the blocks off the cross
};

TEST(IntraEncode, ModesFollowTheStructureOfTheMacroblock)
{
    const ModeCase cases[] = {
        // Rows of one value: the horizontal predictors copy the reference column.
        {"rows", [](int, int y) { return 40 + 3 * y; }, 0x11, -1, 0x21},
        // Columns of one value: the vertical predictors copy the reference row.
        {"columns", [](int x, int) { return 30 + 2 * x; }, -1, 0x11, 0x23},
    };
    for (const ModeCase &m : cases) {
        const Coded c = intra(m.sample, 0);
        for (int i = 0; i < 8; ++i) {
            if (i == 3)
                continue;
            if (m.row3_mode >= 0) {
                EXPECT_EQ(c.pred_mod[8 * 3 + i], m.row3_mode) << m.name << " (3, " << i << ")";
            }
            if (m.column3_mode >= 0) {
                EXPECT_EQ(c.pred_mod[8 * i + 3], m.column3_mode) << m.name << " (" << i << ", 3)";
            }
        }
        for (int b = 0; b < 64; ++b) {
            if (!on_cross(b)) {
                EXPECT_EQ(c.pred_mod[b], m.other_mode) << m.name << " block " << b;
            }
        }
    }
}

TEST(IntraEncode, CorrectionsClampAndTheResidualCarriesTheRest)
{
    // A bright centre block in a dark macroblock, and the reverse.
    const struct {
        int centre, rest, pred_ad;
    } cases[] = {{255, 0, 0}, {0, 255, 246}, {128, 200, 123 + 72}};
    for (const auto &t : cases) {
        const Coded c =
            intra([&](int x, int y) { return x / 8 == 3 && y / 8 == 3 ? t.centre : t.rest; }, 30);
        EXPECT_EQ(c.pred_ad[27], t.centre);
        EXPECT_EQ(c.pred_ad[8 * 3 + 0], t.pred_ad) << t.centre << " " << t.rest;
        EXPECT_EQ(c.pred_ad[8 * 0 + 3], t.pred_ad);
        const bool clamped = t.pred_ad == 0 || t.pred_ad == 246;
        EXPECT_EQ((c.cbp[3] & 1) != 0, clamped);
        EXPECT_EQ(c.counter, clamped ? 14 : 0); // the cross carries the rest, the others do not
    }
}

TEST(IntraEncode, CodedBlocksAreCountedAndScanned)
{
    // One textured block at (5, 6) in a flat macroblock.
    const Coded c = intra(
        [](int x, int y) { return x / 8 == 6 && y / 8 == 5 ? ((x + y) % 2) * 200 : 100; }, 10);
    EXPECT_EQ(c.counter, 1);
    for (int r = 0; r < 8; ++r)
        EXPECT_EQ(c.cbp[r], r == 5 ? 1 << 6 : 0);
    const int16_t *block = c.coefficients.data() + 512 * 5 + 64 * 6;
    // A checkerboard is all highest frequency: the last scan position.
    EXPECT_NE(block[63], 0);
    EXPECT_EQ(block[1], 0);
}

TEST(IntraEncode, PredictionSkipSendsEveryBlockMean)
{
    std::vector<uint8_t> mb = macroblock([](int x, int y) {
        return x / 8 == 2 && y / 8 == 1 ? (x % 2) * 250 : 10 * (x / 8) + 3 * (y / 8);
    });
    Coded c;
    jfdctint_cpu_predskip_encode_mb(mb.data(), 64, c.coefficients.data(), c.cbp, c.pred_ad, 20,
                                    &c.counter);
    EXPECT_EQ(c.counter, 1);
    for (int b = 0; b < 64; ++b) {
        const int r = b / 8, col = b % 8;
        EXPECT_EQ(c.pred_ad[b], r == 1 && col == 2 ? 125 : 10 * col + 3 * r) << b;
        EXPECT_EQ((c.cbp[r] >> col) & 1, r == 1 && col == 2 ? 1 : 0) << b;
    }
}

// A frame of flat grey whose first `textured` luma blocks (raster order of the padded plane)
// are checkerboards: each of them, and nothing else, keeps a residual.
std::vector<uint8_t> frame_with_textured_blocks(int width, int height, int textured)
{
    std::vector<uint8_t> src(size_t(width) * height * 3 / 2, 128);
    const int columns = width / 8;
    for (int b = 0; b < textured; ++b) {
        const int bx = 8 * (b % columns), by = 8 * (b / columns);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                src[size_t(by + y) * width + bx + x] = uint8_t((x + y) % 2 ? 228 : 28);
    }
    return src;
}

class PredictionSkipSwitch : public kyr_test::MessageTest
{
};

TEST_F(PredictionSkipSwitch, MoreThan209999CodedLumaBlocksSwitchTheFrame)
{
    const int width = 4096, height = 3328; // 212992 luma blocks
    const kyr_enc_param_ext p{width, height, 0, 30, 1, 0, 0};
    const intptr_t created = kyr_enc_create_v2(&p);
    ASSERT_GT(created, 0);
    kyr_test::Encoder enc(reinterpret_cast<enc_info_t *>(created));
    std::vector<uint8_t> frame(64 << 20);
    for (const int textured : {209999, 210000}) {
        const std::vector<uint8_t> src = frame_with_textured_blocks(width, height, textured);
        int length = 0;
        ASSERT_EQ(kyr_enc_encode(enc.get(), src.data(), int(src.size()), frame.data(), &length,
                                 int(frame.size())),
                  0);
        EXPECT_EQ(frame[11], textured > 209999 ? 1 : 0) << textured;
        // Either way the frame decodes: flat blocks exactly, the textured ones closely.
        const kyr_dec_param_v2 d{width, height, 0, 1, 0, KYR_VERSION_2_1};
        dec_info *dec = kyr_dec_create_v2(&d);
        ASSERT_NE(dec, nullptr);
        std::vector<uint8_t> out(src.size());
        int out_size = 0;
        EXPECT_EQ(kyr_dec_decode(dec, frame.data(), length, out.data(), &out_size, int(out.size())),
                  0);
        kyr_dec_destroy(dec);
        const size_t last_row = size_t(height - 1) * width;
        EXPECT_EQ(out[last_row], 128);
        EXPECT_EQ(out.back(), 128);
        int worst = 0;
        for (size_t i = 0; i < size_t(width) * height; ++i)
            worst = std::max(worst, std::abs(out[i] - src[i]));
        EXPECT_LE(worst, 12) << textured;
    }
}

} // namespace
