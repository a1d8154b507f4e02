// The inverse transforms of versions 1.x against the IJG methods they implement.
#include "transform_decode/idct.h"

#include "kyr/kyr.h"
#include "kyr/tables.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>

namespace {

using Samples = std::array<uint8_t, 64>;

// The IJG accurate integer IDCT as its description gives it (Loeffler, Ligtenberg and Moschytz
// with 13-bit constants, 2 bits kept between the passes, DESCALE rounding at every output, no
// zero-coefficient shortcuts), with the 8-bit range limiting of the release 9 decoder: a result
// v becomes sample clamp(v + 128) after wrapping v + 512 modulo 1024.
Samples reference_islow(const int16_t *coef, const int32_t *quant)
{
    auto descale = [](int64_t x, int n) { return (x + (int64_t(1) << (n - 1))) >> n; };
    auto idct_1d = [](const int64_t *in, int64_t *out) {
        // even part
        int64_t z2 = in[2], z3 = in[6];
        int64_t z1 = (z2 + z3) * 4433;         // FIX(0.541196100)
        const int64_t tmp2 = z1 + z3 * -15137; // -FIX(1.847759065)
        const int64_t tmp3 = z1 + z2 * 6270;   // FIX(0.765366865)
        const int64_t tmp0 = (in[0] + in[4]) * 8192, tmp1 = (in[0] - in[4]) * 8192;
        const int64_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
        const int64_t tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
        // odd part
        int64_t t0 = in[7], t1 = in[5], t2 = in[3], t3 = in[1];
        z1 = t0 + t3;
        z2 = t1 + t2;
        z3 = t0 + t2;
        int64_t z4 = t1 + t3;
        const int64_t z5 = (z3 + z4) * 9633; // FIX(1.175875602)
        t0 *= 2446;                          // FIX(0.298631336)
        t1 *= 16819;                         // FIX(2.053119869)
        t2 *= 25172;                         // FIX(3.072711026)
        t3 *= 12299;                         // FIX(1.501321110)
        z1 *= -7373;                         // -FIX(0.899976223)
        z2 *= -20995;                        // -FIX(2.562915447)
        z3 = z3 * -16069 + z5;               // -FIX(1.961570560)
        z4 = z4 * -3196 + z5;                // -FIX(0.390180644)
        t0 += z1 + z3;
        t1 += z2 + z4;
        t2 += z2 + z3;
        t3 += z1 + z4;
        const int64_t r[8] = {tmp10 + t3, tmp11 + t2, tmp12 + t1, tmp13 + t0,
                              tmp13 - t0, tmp12 - t1, tmp11 - t2, tmp10 - t3};
        std::memcpy(out, r, sizeof r);
    };
    int64_t ws[64];
    for (int c = 0; c < 8; ++c) {
        int64_t in[8], out[8];
        for (int r = 0; r < 8; ++r)
            in[r] = int64_t(coef[r * 8 + c]) * quant[r * 8 + c];
        idct_1d(in, out);
        for (int r = 0; r < 8; ++r)
            ws[r * 8 + c] = descale(out[r], 13 - 2);
    }
    Samples s;
    for (int r = 0; r < 8; ++r) {
        int64_t out[8];
        idct_1d(ws + r * 8, out);
        for (int c = 0; c < 8; ++c) {
            const int64_t i = (descale(out[c], 13 + 2 + 3) + 512) & 1023;
            s[size_t(r) * 8 + c] = uint8_t(i < 384 ? 0 : (i < 640 ? i - 384 : 255));
        }
    }
    return s;
}

Samples run(kyr::IdctBlock transform, const int16_t *coef, const int32_t *quant)
{
    Samples s{};
    transform(coef, s.data(), 8, quant, kyr::range_limit_table());
    return s;
}

Samples flat(uint8_t v)
{
    Samples s;
    s.fill(v);
    return s;
}

struct DcCase {
    int16_t dc;
    int32_t multiplier;
    uint8_t sample;
};

TEST(InverseDct, DcOnlyBlocksGiveTheDocumentedSamples)
{
    const DcCase cases[] = {
        {10, 16, 148},                // limit(((10 x 16 x 4 + 16400) >> 5) & 1023) = limit(532)
        {-125, 16, 0},                // dequantised -2000 clamps to 0
        {125, 16, 255},               // +2000 clamps to 255
        {0, 16, 128},   {-5, 1, 127}, // (-20 + 16400) >> 5 = 511
    };
    for (const DcCase &c : cases) {
        int16_t coef[64] = {c.dc};
        int32_t quant[64];
        std::fill(std::begin(quant), std::end(quant), c.multiplier);
        EXPECT_EQ(run(kyr::idct_islow_block, coef, quant), flat(c.sample)) << c.dc;
        // The fast method's multipliers carry the AAN scale, 4 at DC: the same samples.
        std::fill(std::begin(quant), std::end(quant), c.multiplier * 4);
        EXPECT_EQ(run(kyr::idct_ifast_block, coef, quant), flat(c.sample)) << c.dc;
    }
}

TEST(InverseDct, AccurateMethodIsBitExactWithTheReference)
{
    std::mt19937 rng(12345);
    auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int n = 0; n < 20000; ++n) {
        int16_t coef[64] = {};
        int32_t quant[64];
        // Ordinary frames, sparse blocks (the shortcuts), and hostile extremes.
        const int kind = n % 4;
        for (int i = 0; i < 64; ++i) {
            quant[i] = kind == 3 ? draw(1, 65535) : draw(1, 255);
            const bool coded = kind == 1 ? (i == 0 || draw(0, 9) == 0) : true;
            if (coded)
                coef[i] = int16_t(kind == 3 ? draw(-32768, 32767)
                                            : draw(-1024 >> (i / 16), 1023 >> (i / 16)));
        }
        ASSERT_EQ(run(kyr::idct_islow_block, coef, quant), reference_islow(coef, quant))
            << "block " << n;
    }
}

TEST(InverseDct, FastMethodStaysCloseToTheExactTransform)
{
    std::mt19937 rng(777);
    for (int n = 0; n < 2000; ++n) {
        int16_t coef[64] = {};
        int32_t plain[64], aan[64];
        for (int i = 0; i < 64; ++i) {
            plain[i] = 16;
            aan[i] = (16 * kyr::aanscales[i] + 2048) >> 12;
            coef[i] = int16_t(std::uniform_int_distribution<int>(-8, 8)(rng) >> (i / 8));
        }
        // With the same quantisers, AAN-scaled for the fast one, both methods approximate the same
        // ideal transform.
        const Samples fast = run(kyr::idct_ifast_block, coef, aan);
        const Samples exact = run(kyr::idct_islow_block, coef, plain);
        for (int i = 0; i < 64; ++i)
            if (exact[size_t(i)] > 0 && exact[size_t(i)] < 255) { // not clamped
                ASSERT_NEAR(fast[size_t(i)], exact[size_t(i)], 3)
                    << "block " << n << " sample " << i;
            }
    }
}

TEST(InverseDct, RangeLimitTableHasItsThreeParts)
{
    const uint8_t *t = kyr::range_limit_table();
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(t[i], 0) << i;
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(t[512 + i], i) << i;
    for (int i = 768; i < 1280; ++i)
        ASSERT_EQ(t[i], 255) << i;
}

TEST(InverseDct, MergeInterleavesThreeOrFourChannels)
{
    // Two rows of three pixels from planes with stride 8.
    uint8_t c[4][16];
    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < 16; ++i)
            c[ch][i] = uint8_t(ch * 100 + i);
    uint8_t rgb[2 * 3 * 3 + 1];
    std::memset(rgb, 0xEE, sizeof rgb);
    jidctint_cpu_merge_rgb(rgb, KYR_FORMAT_RGB24, 3, 2, 8, c[0], c[1], c[2], nullptr);
    const uint8_t expected3[] = {0,   100, 200, 1,   101, 201, 2,   102, 202, 8,
                                 108, 208, 9,   109, 209, 10,  110, 210, 0xEE};
    EXPECT_EQ(0, std::memcmp(rgb, expected3, sizeof rgb));

    uint8_t rgba[2 * 3 * 4];
    jidctint_cpu_merge_rgb(rgba, KYR_FORMAT_RGB32, 3, 2, 8, c[0], c[1], c[2], c[3]);
    EXPECT_EQ(rgba[4 * 4 + 3], 300 - 256 + 9); // pixel (1, 1), fourth channel: 309 as a byte
}

} // namespace
