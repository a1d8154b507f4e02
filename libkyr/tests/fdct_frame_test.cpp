// The transform stage on whole frames: placing the source, edge replication, the choice of
// transform, the divisors per plane, and the source length checks.
#include "encoder_test_util.h"
#include "message_sink.h"

#include "kyr/enc_info.h"
#include "kyr/kyr.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

using kyr_test::Encoder;

class FdctFrame : public kyr_test::MessageTest
{
};

// dctmode 0 selects the accurate transform and 1 the fast one, as
// TheTransformModeSelectsTheTransform checks.
Encoder planar(int width, int height, int format, int quality = 75, uint32_t dctmode = 0)
{
    const kyr_enc_param_ext p{width, height, format, quality, 1, dctmode, 0};
    return Encoder(kyr_enc_create_ext(&p));
}

Encoder rgb(int width, int height, int format, int quality = 75)
{
    const kyr_enc_param_ext2 p{width, height, format, quality, 1, 0, 0, 0};
    return Encoder(kyr_enc_create_rgb(&p));
}

uint8_t sample(const enc_info_t *h, int plane, int x, int y)
{
    // Rows of a plane lie padded_width apart, not picture width, so x and y may also point into
    // the padding.
    return h->plane_samples[plane][y * h->geometry.planes[plane].padded_width + x];
}

int16_t coefficient(const enc_info_t *h, int plane, int x, int y)
{
    return h->plane_coefficients[plane][y * h->geometry.planes[plane].padded_width + x];
}

TEST_F(FdctFrame, ReplicatesTheLastColumnAndRowIntoThePadding)
{
    Encoder h = planar(17, 9, 0);
    ASSERT_NE(h, nullptr);
    // Y 17x9, U and V 8x4; every sample distinct within its plane.
    std::vector<uint8_t> src(17 * 9 + 2 * 8 * 4);
    // The frame has 153 + 64 = 217 samples, fewer than 256, so the counter does not wrap and the
    // values differ across planes as well. A sample taken from the wrong plane is caught too.
    std::iota(src.begin(), src.end(), uint8_t(0));
    ASSERT_EQ(jpeg_cpu_fdct_int_frame(h.get(), src.data(), int(src.size()), 0), 0);

    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 24; ++x) {
            // Padding here goes to multiples of 8, so 17 x 9 becomes 24 x 16. The sample at (20,
            // 12) must equal src[8 * 17 + 16] = src[152], the last one of Y.
            const int from_x = x < 17 ? x : 16, from_y = y < 9 ? y : 8;
            ASSERT_EQ(sample(h.get(), 0, x, y), src[size_t(from_y * 17 + from_x)]) << x << "," << y;
        }
    }
    for (int plane = 1; plane < 3; ++plane) {
        // U starts at byte 153 and V at 185, 32 samples later.
        const size_t first = 17 * 9 + size_t(plane - 1) * 32;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(sample(h.get(), plane, x, y),
                          src[first + size_t((y < 4 ? y : 3) * 8 + x)]);
    }
}

TEST_F(FdctFrame, FlatFramesGiveOnlyQuantisedDcTerms)
{
    // A flat block has the DC value 64 * (value - 128). For 255 that is 8128, divided by 8 gives
    // 1016; for 0 it is -8192, which gives -1024. A value of 128 gives 0 whatever the divisor, so
    // quality 75 serves as well there.
    const struct {
        uint8_t value;
        int quality;
        uint32_t dctmode;
        int16_t dc; // every block, every plane
    } cases[] = {
        {128, 75, 0, 0},     {128, 75, 1, 0},
        {255, 100, 0, 1016}, {255, 100, 1, 1016}, // quantiser 1: divisor 8
        {0, 100, 0, -1024},  {0, 100, 1, -1024},
    };
    for (const auto &c : cases) {
        Encoder h = planar(20, 12, 4, c.quality, c.dctmode);
        ASSERT_NE(h, nullptr);
        const std::vector<uint8_t> src(20 * 12 + 2 * 10 * 12, c.value);
        ASSERT_EQ(jpeg_cpu_fdct_int_frame(h.get(), src.data(), int(src.size()), 0), 0);
        for (int plane = 0; plane < 3; ++plane) {
            const kyr::PlaneGeometry &g = h->geometry.planes[plane];
            // The loops run over the padded size, so blocks made partly of replicated samples are
            // held to the same values.
            for (int y = 0; y < g.padded_height; ++y)
                for (int x = 0; x < g.padded_width; ++x)
                    ASSERT_EQ(coefficient(h.get(), plane, x, y),
                              (x % 8 == 0 && y % 8 == 0) ? c.dc : 0)
                        << int(c.value) << " mode " << c.dctmode << " plane " << plane;
        }
    }
}

TEST_F(FdctFrame, TransformsEveryChannelWithTheLuminanceDivisors)
{
    for (int format : {5, 6}) {
        Encoder h = rgb(9, 8, format, 30);
        ASSERT_NE(h, nullptr);
        const int channels = format == 6 ? 4 : 3;
        ASSERT_EQ(h->geometry.plane_count, channels);
        // channel c of every pixel is 200 - 30 c: flat planes with DC 64 (value - 128)
        std::vector<uint8_t> src;
        // The source is interleaved by pixel, so the call also has to split the channels into
        // planes.
        for (int i = 0; i < 9 * 8; ++i)
            for (int c = 0; c < channels; ++c)
                src.push_back(uint8_t(200 - 30 * c));
        ASSERT_EQ(jpeg_cpu_fdct_int_frame_rgb(h.get(), src.data(), int(src.size()), 0), 0);
        const int32_t d = h->qual->table[0][0];
        // Were both tables to start with the same divisor, the test could not tell which one a
        // channel had used.
        ASSERT_NE(d, h->qual->table[1][0]);
        for (int c = 0; c < channels; ++c) {
            // The raw DC values are 4608, 2688 and 768, and -1152 for the fourth channel. Format 6
            // thus brings in the negative case, where rounding works on the magnitude and the sign
            // is put back afterwards.
            const int32_t raw = 64 * (200 - 30 * c - 128);
            const int32_t magnitude = (std::abs(raw) + d / 2) / d;
            EXPECT_EQ(sample(h.get(), c, 15, 7), 200 - 30 * c); // padding replicated
            EXPECT_EQ(coefficient(h.get(), c, 0, 0), raw < 0 ? -magnitude : magnitude) << c;
            // The second block holds one picture column and seven replicated ones, and must still
            // give the DC of a flat block.
            EXPECT_EQ(coefficient(h.get(), c, 8, 0), raw < 0 ? -magnitude : magnitude) << c;
            EXPECT_EQ(coefficient(h.get(), c, 1, 0), 0);
        }
    }
}

TEST_F(FdctFrame, TheTransformModeSelectsTheTransform)
{
    const auto src = kyr_test::natural_picture(16, 8, 0, false);
    Encoder accurate = planar(16, 8, 0, 100, 0), fast = planar(16, 8, 0, 100, 1);
    ASSERT_TRUE(accurate && fast);
    ASSERT_EQ(jpeg_cpu_fdct_int_frame(accurate.get(), src.data(), int(src.size()), 0), 0);
    ASSERT_EQ(jpeg_cpu_fdct_int_frame(fast.get(), src.data(), int(src.size()), 0), 0);

    // Unquantised blocks of the Y plane, one per transform.
    std::vector<int16_t> a(16 * 8), f(16 * 8);
    // Each reference starts from the samples the frame call left in its handle and runs one
    // transform block by block. Both are then quantised with the same function but the table of
    // their own handle, so the divisors that belong to the mode are part of the check.
    for (int x : {0, 8}) {
        jfdctint_cpu_encode_one_block(accurate->plane_samples[0], a.data(), x, 0, 16);
        jfdctfast_cpu_encode_one_block(fast->plane_samples[0], f.data(), x, 0, 16);
        jfdctint_cpu_qual_one_block(a.data(), accurate->qual, x, 0, 16, 0);
        jfdctint_cpu_qual_one_block(f.data(), fast->qual, x, 0, 16, 0);
    }
    EXPECT_EQ(std::vector<int16_t>(accurate->plane_coefficients[0],
                                   accurate->plane_coefficients[0] + 16 * 8),
              a);
    EXPECT_EQ(
        std::vector<int16_t>(fast->plane_coefficients[0], fast->plane_coefficients[0] + 16 * 8), f);
}

TEST_F(FdctFrame, ChecksTheSourceLength)
{
    Encoder h = planar(16, 16, 0);
    ASSERT_NE(h, nullptr);
    // That is 384 samples. Since 16 x 16 and 8 x 8 need no padding, the same number is the least
    // and the most the call accepts.
    const int whole = 16 * 16 + 2 * 8 * 8; // equals the padded planes here
    std::vector<uint8_t> src(whole + 1, 100);
    // The rows share one handle and their order counts: the null source rows code the planes that
    // the first row has put in place. Too long and negative lengths end in the assert message, too
    // short ones in a message naming both lengths.
    const struct {
        const uint8_t *source;
        int length;
        int result;
        const char *message; // '#' stands for the line; null: none
    } cases[] = {
        {src.data(), whole, 0, nullptr},
        {src.data(), whole + 1, -1, "jfdctint:# kyr assert failed\n"},
        {src.data(), -1, -1, "jfdctint:# kyr assert failed\n"},
        {nullptr, 0, 0, nullptr}, // codes the planes already in place
        {nullptr, whole, 0, nullptr},
        {src.data(), whole - 1, -1,
         "[jpeg_cpu_fdct_int_frame] source too short, need:384, src_len:383\n"},
        {src.data(), 0, -1, "[jpeg_cpu_fdct_int_frame] source too short, need:384, src_len:0\n"},
    };
    for (const auto &c : cases) {
        kyr_test::clear_messages();
        EXPECT_EQ(jpeg_cpu_fdct_int_frame(h.get(), c.source, c.length, 0), c.result) << c.length;
        if (c.message == nullptr) {
            EXPECT_TRUE(kyr_test::messages().empty());
        } else {
            EXPECT_TRUE(kyr_test::matches_pattern(kyr_test::only_message(), c.message))
                << kyr_test::only_message();
        }
    }
}

} // namespace
