// Colour conversion entry points: their refusals, and RGB -> YUV 4:2:0 -> RGB round trips of a
// smooth picture in every channel order.
#include "encoder_test_util.h"
#include "message_sink.h"

#include "kyr/kyr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Both sizes are even, so 4:2:0 chroma is exactly 24 x 16 and a quarter of the luma size: 1536
// bytes of luma, 384 for each chroma plane.
constexpr int picture_width = 48, picture_height = 32;

struct Planes {
    Bytes y = Bytes(picture_width * picture_height);
    Bytes u = Bytes(picture_width * picture_height / 4);
    Bytes v = Bytes(picture_width * picture_height / 4);
};

// Calls the plain or the _ext entry point and returns its result; type is dropped when ext is
// false, as the plain one has no such parameter. Strides always come from picture_width, so a test
// can pass a bad width while the buffers stay correctly described.
int to_yuv(const Bytes &rgb, Planes *p, int use_cpu, int format, int type, bool ext,
           int width = picture_width)
{
    if (!ext)
        return kyr_rgb2yuv(rgb.data(), picture_width * 4, p->y.data(), picture_width, p->u.data(),
                           picture_width / 2, p->v.data(), picture_width / 2, width, picture_height,
                           use_cpu, format);
    return kyr_rgb2yuv_ext(rgb.data(), picture_width * 4, p->y.data(), picture_width, p->u.data(),
                           picture_width / 2, p->v.data(), picture_width / 2, width, picture_height,
                           use_cpu, format, type);
}

// The inverse of to_yuv, with the same rules. The caller must have sized rgb to picture_width *
// picture_height * 4 bytes already, since only its data pointer is handed on.
int to_rgb(const Planes &p, Bytes *rgb, int use_cpu, int format, int type, bool ext,
           int width = picture_width)
{
    if (!ext)
        return kyr_yuv2rgb(p.y.data(), picture_width, p.u.data(), picture_width / 2, p.v.data(),
                           picture_width / 2, rgb->data(), picture_width * 4, width, picture_height,
                           use_cpu, format);
    return kyr_yuv2rgb_ext(p.y.data(), picture_width, p.u.data(), picture_width / 2, p.v.data(),
                           picture_width / 2, rgb->data(), picture_width * 4, width, picture_height,
                           use_cpu, format, type);
}

// Colours of moderate saturation changing slowly, so that 4:2:0 loses little. The opaque alpha
// is the first byte in memory for types 1 and 3 (BGRA, RGBA), the last for 0 and 2.
Bytes smooth_rgb(int type = 0)
{
    const int alpha = (type == 1 || type == 3) ? 0 : 3;
    Bytes rgb(picture_width * picture_height * 4);
    for (int y = 0; y < picture_height; ++y) {
        for (int x = 0; x < picture_width; ++x) {
            uint8_t *px = &rgb[size_t(y * picture_width + x) * 4];
            // The three colour bytes follow a leading alpha or start the pixel. They are filled by
            // memory position, so which channel gets which ramp depends on the type.
            uint8_t *colour = px + (alpha == 0 ? 1 : 0);
            // The ramps stay inside a byte over the whole picture: 60 to 154, 80 to 173 and 62 to
            // 140, so there is no wrap that would put a sharp edge into the chroma.
            colour[0] = uint8_t(60 + 2 * x);
            colour[1] = uint8_t(80 + 3 * y);
            colour[2] = uint8_t(140 - x - y);
            px[alpha] = 255;
        }
    }
    return rgb;
}

class ColourConvert : public kyr_test::MessageTest
{
};

// Each case spoils one argument and leaves the others valid, so the single expected message shows
// which check refused the call.
TEST_F(ColourConvert, RefusesWhatItCannotDo)
{
    struct Case {
        bool to_rgb, ext;
        int use_cpu, format, type, width;
        std::string message;
    };
    // The bracketed name is the entry point called, but the text behind it may name the plain
    // function even for an _ext call. These strings pin the exact wording, so they cannot be
    // generated from one pattern. Width 0 is the case that reaches the "failed,ret" messages.
    const Case cases[] = {
        {true, false, 0, 0, 0, picture_width, "[kyr:#:kyr_yuv2rgb] Don't support gpu mode\n"},
        {false, true, 0, 0, 0, picture_width, "[kyr:#:kyr_rgb2yuv_ext] Don't support gpu mode\n"},
        {true, true, 1, 4, 0, picture_width, "[kyr:#:kyr_yuv2rgb_ext] Don't support format:4\n"},
        {false, false, 1, 4, 0, picture_width, "[kyr:#:kyr_rgb2yuv] Don't support format:4\n"},
        {true, true, 1, 0, 4, picture_width,
         "[kyr:#:kyr_yuv2rgb_ext] kyr_yuv2rgb_ext invalid type,type:4\n"},
        {false, true, 1, 0, 4, picture_width,
         "[kyr:#:kyr_rgb2yuv_ext] kyr_rgb2yuv invalid type,type:4\n"},
        {false, true, 1, 0, -1, picture_width,
         "[kyr:#:kyr_rgb2yuv_ext] kyr_rgb2yuv invalid type,type:-1\n"},
        {true, false, 1, 0, 0, 0, "[kyr:#:kyr_yuv2rgb] kyr_yuv2rgb failed,ret:-1\n"},
        {true, true, 1, 0, 2, 0, "[kyr:#:kyr_yuv2rgb_ext] kyr_yuv2rgb failed,ret:-1\n"},
        {false, false, 1, 0, 0, 0, "[kyr:#:kyr_rgb2yuv] kyr_rgb2yuv failed,ret:-1\n"},
        {false, true, 1, 0, 3, 0, "[kyr:#:kyr_rgb2yuv_ext] kyr_rgb2yuv failed,ret:-1\n"},
    };
    for (const Case &c : cases) {
        kyr_test::clear_messages();
        Planes planes;
        // The fill gives a refused YUV to RGB call something to disturb: a single converted pixel
        // would show against the copy.
        Bytes rgb(picture_width * picture_height * 4, 0x5A);
        const Bytes before = rgb;
        const Bytes y_before = planes.y;
        const int rc = c.to_rgb ? to_rgb(planes, &rgb, c.use_cpu, c.format, c.type, c.ext, c.width)
                                : to_yuv(rgb, &planes, c.use_cpu, c.format, c.type, c.ext, c.width);
        EXPECT_EQ(rc, -1) << c.message;
        EXPECT_TRUE(kyr_test::matches_pattern(kyr_test::only_message(), c.message))
            << kyr_test::only_message();
        EXPECT_EQ(rgb, before) << "nothing converted";
        EXPECT_EQ(planes.y, y_before);
    }
}

// Runs five round trips: type 0 through both entry points, types 1 to 3 through the _ext ones
// only.
TEST_F(ColourConvert, RoundTripsWithinSixLevels)
{
    // Studio-range 8-bit YUV and 4:2:0 chroma cost up to 5 levels on this picture.
    for (int type = 0; type <= 3; ++type) {
        const Bytes source = smooth_rgb(type);
        for (bool ext : {false, true}) {
            if (!ext && type != 0)
                continue;
            Planes planes;
            ASSERT_EQ(to_yuv(source, &planes, 1, 0, type, ext), 0);
            Bytes back(source.size());
            ASSERT_EQ(to_rgb(planes, &back, 1, 0, type, ext), 0);
            int worst = 0;
            // Alpha bytes are compared too. The planes carry no alpha, so the way back has to
            // supply a value within 6 of 255.
            for (size_t i = 0; i < source.size(); ++i)
                worst = std::max(worst, std::abs(int(source[i]) - int(back[i])));
            EXPECT_LE(worst, 6) << "type " << type;
        }
    }
    // Successful conversions must not report anything.
    EXPECT_TRUE(kyr_test::messages().empty());
}

// The four outputs are compared with each other and not with the source, so conversion loss plays
// no part and the match can be exact.
TEST_F(ColourConvert, ChannelOrdersFollowTheirNames)
{
    // The same planes give the same colours in each type's byte order.
    Planes planes;
    ASSERT_EQ(to_yuv(smooth_rgb(), &planes, 1, 0, 0, false), 0);
    Bytes argb(picture_width * picture_height * 4), bgra(argb.size()), abgr(argb.size()),
        rgba(argb.size());
    ASSERT_EQ(to_rgb(planes, &argb, 1, 0, 0, true), 0);
    ASSERT_EQ(to_rgb(planes, &bgra, 1, 0, 1, true), 0);
    ASSERT_EQ(to_rgb(planes, &abgr, 1, 0, 2, true), 0);
    ASSERT_EQ(to_rgb(planes, &rgba, 1, 0, 3, true), 0);
    for (size_t i = 0; i < argb.size(); i += 4) {
        // Little-endian ARGB is B, G, R, A in memory.
        const uint8_t b = argb[i], g = argb[i + 1], r = argb[i + 2], a = argb[i + 3];
        // The names read from the high byte of a little-endian pixel, so memory holds them
        // reversed: type 1 (BGRA) is A, R, G, B, type 2 (ABGR) is R, G, B, A and type 3 (RGBA) is
        // A, B, G, R.
        ASSERT_EQ(Bytes(bgra.begin() + ptrdiff_t(i), bgra.begin() + ptrdiff_t(i) + 4),
                  (Bytes{a, r, g, b}));
        ASSERT_EQ(Bytes(abgr.begin() + ptrdiff_t(i), abgr.begin() + ptrdiff_t(i) + 4),
                  (Bytes{r, g, b, a}));
        ASSERT_EQ(Bytes(rgba.begin() + ptrdiff_t(i), rgba.begin() + ptrdiff_t(i) + 4),
                  (Bytes{a, b, g, r}));
    }
}

} // namespace
