// Region decoding against whole-frame decodes of frames from the real encoder: rectangles at
// every alignment, both chroma layouts, odd sizes, the rectangle checks, and a region after a
// whole frame of another picture.
#include "message_sink.h"
#include "region_frames.h"

#include "kyr/dec_info.h"
#include "kyr/frame_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kyr_test::Bytes;
using kyr_test::Decoder;

struct Picture {
    int width, height, format;
    // Chooses a 1.0 frame when true and a 1.1 frame when false.
    bool version10;
    uint32_t dctmode;
};

struct RegionCase {
    Picture picture;
    int x, y, w, h;
};

// GoogleTest prints a parameter through this operator, so a failing case shows its picture and
// rectangle instead of raw bytes.
std::ostream &operator<<(std::ostream &os, const RegionCase &c)
{
    return os << c.picture.width << "x" << c.picture.height << " f" << c.picture.format
              << (c.picture.version10 ? " 1.0" : " 1.1") << " dct" << c.picture.dctmode << " ("
              << c.x << "," << c.y << " " << c.w << "x" << c.h << ")";
}

class RegionEquality : public testing::TestWithParam<RegionCase>
{
};

// The capacity passed on is the size of dst, so a test sets the limit simply by sizing the vector.
int region_call(dec_info *handle, const Bytes &frame, Bytes *dst, int *out_size, int x, int y,
                int w, int h)
{
    return kyr_dec_decode_pos(handle, frame.data(), int(frame.size()), dst->data(), out_size,
                              int(dst->size()), x, y, w, h);
}

// The reference is the same rectangle cut from a whole decode of the same frame, so coding loss
// cancels out and the match can be exact.
TEST_P(RegionEquality, EqualsTheCutOfAWholeDecode)
{
    const RegionCase &c = GetParam();
    const Picture &p = c.picture;
    const Bytes frame =
        kyr_test::encode_frame(p.width, p.height, p.format, p.version10, 6, p.dctmode);
    const Bytes whole = kyr_test::decode_whole(frame, p.width, p.height, p.format);
    const Bytes expected =
        kyr_test::cut_region(whole, p.width, p.height, p.format, c.x, c.y, c.w, c.h);

    Decoder decoder = kyr_test::make_decoder(p.width, p.height, p.format);
    // The 16 extra bytes act as a guard. They are part of the capacity the call is given, so it
    // has to stop at the region's own size and not at the buffer's end.
    Bytes region(expected.size() + 16, 0xA5);
    int size = -1;
    ASSERT_EQ(region_call(decoder.get(), frame, &region, &size, c.x, c.y, c.w, c.h), 0);
    ASSERT_EQ(size, int(expected.size()));
    EXPECT_EQ(Bytes(region.begin(), region.begin() + size), expected);
    EXPECT_EQ(Bytes(region.begin() + size, region.end()), Bytes(16, 0xA5)) << "wrote past";
}

const Picture k420{96, 64, KYR_FORMAT_YUV420, false, 0};
const Picture k422{96, 64, KYR_FORMAT_YUV422, false, 0};
// Both sides are odd and neither is a multiple of 8, so the last blocks are only partly picture
// and the chroma sizes do not halve evenly.
const Picture odd_picture{101, 51, KYR_FORMAT_YUV420, false, 0};
const Picture odd_422_picture{37, 29, KYR_FORMAT_YUV422, false, 1};
const Picture fast_picture{96, 64, KYR_FORMAT_YUV420, false, 1};
const Picture v10_picture{96, 64, KYR_FORMAT_YUV420, true, 0};

// The edges matter most here: (7,7 2x2) touches four Y blocks, (88,56 8x8) and (95,63 1x1) end
// exactly at the far corner, and (3,5 0x0) shows that an empty rectangle is valid and not an
// error.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, RegionEquality,
    testing::Values(RegionCase{k420, 13, 9, 1, 1},  // one Y block, chroma 0 x 0
                    RegionCase{k420, 0, 0, 96, 64}, // the whole picture
                    RegionCase{k420, 0, 0, 8, 8}, RegionCase{k420, 88, 56, 8, 8},
                    RegionCase{k420, 95, 63, 1, 1}, RegionCase{k420, 7, 7, 2, 2},
                    RegionCase{k420, 15, 17, 33, 21}, RegionCase{k420, 3, 5, 0, 0},
                    RegionCase{k420, 40, 0, 56, 64}, RegionCase{k422, 13, 9, 1, 1},
                    RegionCase{k422, 0, 0, 96, 64}, RegionCase{k422, 17, 3, 31, 45},
                    RegionCase{k422, 81, 61, 15, 3}, RegionCase{odd_picture, 0, 0, 101, 51},
                    RegionCase{odd_picture, 99, 49, 2, 2}, RegionCase{odd_picture, 50, 25, 51, 26},
                    RegionCase{odd_picture, 1, 1, 99, 49},
                    RegionCase{odd_422_picture, 0, 0, 37, 29},
                    RegionCase{odd_422_picture, 5, 11, 31, 17},
                    RegionCase{fast_picture, 9, 18, 70, 40}, RegionCase{v10_picture, 0, 0, 96, 64},
                    RegionCase{v10_picture, 21, 14, 50, 33}));

// GoogleTest builds a new fixture object for each test, so every test gets its own frame and a
// decoder that no other test has used.
class RegionDecode : public kyr_test::MessageTest
{
protected:
    static constexpr int picture_width = 64, picture_height = 48;
    Bytes frame_ = kyr_test::encode_frame(picture_width, picture_height, KYR_FORMAT_YUV420);
    Decoder decoder_ = kyr_test::make_decoder(picture_width, picture_height, KYR_FORMAT_YUV420);
};

TEST_F(RegionDecode, RefusesRectanglesOutsideThePicture)
{
    struct Rect {
        int x, y, w, h;
    };
    // Most entries miss by little: 57 + 8 is 65 against a width of 64, and 41 + 8 is 49 against a
    // height of 48. In the last one x + w is 2^31, which does not fit an int, so a check that adds
    // the two could wrap round and let it through.
    const Rect rects[] = {{-1, 0, 8, 8},
                          {0, -1, 8, 8},
                          {0, 0, -1, 8},
                          {0, 0, 8, -1},
                          {57, 0, 8, 8},
                          {0, 41, 8, 8},
                          {0, 0, picture_width + 1, 1},
                          {63, 47, 2, 1},
                          {1, 0, picture_width, 1},
                          {0, 0, 0x7fffffff, 1},
                          {0x7fffffff, 0, 1, 1}};
    for (const Rect &r : rects) {
        kyr_test::clear_messages();
        // 6144 bytes, more than the 4608 of the whole 4:2:0 picture, so a small buffer cannot be
        // the reason for the refusal.
        Bytes dst(picture_width * picture_height * 2);
        int size = -7;
        EXPECT_EQ(region_call(decoder_.get(), frame_, &dst, &size, r.x, r.y, r.w, r.h), -1);
        EXPECT_EQ(kyr_test::only_message(),
                  "[kyr_dec_decode_pos] rect windows invalid, rect_x:" + std::to_string(r.x)
                      + ",rect_y:" + std::to_string(r.y) + ",rect_w:" + std::to_string(r.w)
                      + ",rect_h:" + std::to_string(r.h) + "\n");
        EXPECT_EQ(size, -7) << "the size is stored only after the rectangle passed";
    }
}

TEST_F(RegionDecode, StoresTheSizeBeforeRefusingASmallDestination)
{
    // A 10 x 6 region needs 60 Y bytes and two chroma blocks of 5 x 3, 90 in all, so this buffer
    // is one byte short. The size is still reported, which tells the caller how much to provide.
    Bytes dst(10 * 6 + 2 * 5 * 3 - 1);
    int size = 0;
    EXPECT_EQ(region_call(decoder_.get(), frame_, &dst, &size, 3, 4, 10, 6), -1);
    EXPECT_EQ(size, 90);
    EXPECT_EQ(kyr_test::only_message(), "[kyr_dec_decode_pos] dst data lenght invalid\n");
}

TEST_F(RegionDecode, ValidatesTheHeaderLikeAWholeDecode)
{
    Bytes dst(picture_width * picture_height * 2);
    int size = 0;
    Bytes longer = frame_;
    // One surplus byte is enough for a refusal, even though the coded data before it is intact.
    longer.push_back(0);
    EXPECT_EQ(region_call(decoder_.get(), longer, &dst, &size, 0, 0, 8, 8), -1);
    Bytes v12 = frame_;
    // Byte 4 holds the version. 1.2 is a version the region call does not support, hence -2 and
    // the decimal 18 (0x12) in the message; 0 below is an invalid header, hence -1.
    v12[4] = KYR_VERSION_1_2;
    EXPECT_EQ(region_call(decoder_.get(), v12, &dst, &size, 0, 0, 8, 8), -2);
    EXPECT_EQ(kyr_test::messages().back(), "[kyr_dec_decode_pos] Don't support version:18\n");
    Bytes v0 = frame_;
    v0[4] = 0;
    EXPECT_EQ(region_call(decoder_.get(), v0, &dst, &size, 0, 0, 8, 8), -1);
    EXPECT_EQ(kyr_test::messages().back(),
              "[kyr_dec_decode_pos] dec header version invalid,ver:0x0\n");
    // Version 2.1 handles decode no region.
    const kyr_dec_param_v2 v2{picture_width,  picture_height, KYR_FORMAT_YUV420, 1, 0,
                              KYR_VERSION_2_1};
    // The frame is the unchanged valid one, so the -2 can only come from the kind of handle.
    Decoder cavlc(kyr_dec_create_v2(&v2));
    EXPECT_EQ(region_call(cavlc.get(), frame_, &dst, &size, 0, 0, 8, 8), -2);
    EXPECT_EQ(region_call(nullptr, frame_, &dst, &size, 0, 0, 8, 8), -1);
    EXPECT_EQ(kyr_test::messages().back(), "[kyr_dec_decode_pos] dec handle invalid\n");
}

TEST_F(RegionDecode, AfterAnotherPictureShowsNothingOfIt)
{
    // A busy picture decoded whole first leaves its coefficients in every block.
    const Bytes busy =
        kyr_test::encode_frame(picture_width, picture_height, KYR_FORMAT_YUV420, false, 60);
    Bytes whole(
        size_t(kyr::picture_bytes(picture_width, picture_height, KYR_FORMAT_YUV420, false)));
    int size = 0;
    ASSERT_EQ(kyr_dec_decode(decoder_.get(), busy.data(), int(busy.size()), whole.data(), &size,
                             int(whole.size())),
              0);
    // A snapshot of the coefficients the busy picture left behind; a block that still equals it
    // after the region decode was not overwritten with other values.
    const std::vector<int16_t> before(decoder_->outputbuf,
                                      decoder_->outputbuf + decoder_->outputbuf_size);

    const int x = 19, y = 11, w = 21, h = 14;
    const Bytes expected = kyr_test::cut_region(
        kyr_test::decode_whole(frame_, picture_width, picture_height, KYR_FORMAT_YUV420),
        picture_width, picture_height, KYR_FORMAT_YUV420, x, y, w, h);
    Bytes region(expected.size());
    ASSERT_EQ(region_call(decoder_.get(), frame_, &region, &size, x, y, w, h), 0);
    EXPECT_EQ(region, expected);

    // Only the windows' blocks were touched: Y samples 16..40 x 8..32, chroma 8..24 x 0..16.
    const kyr::PictureGeometry &g = decoder_->geometry;
    // The rectangle grows outwards to whole 8 x 8 blocks: x 19 to 39 needs samples 16 to 39, so
    // the window starts at 16 and is 24 wide. For chroma, x 9 to 18 needs 8 to 23, so it starts at
    // 8 and is 16 wide.
    const kyr::PlaneWindow windows[3] = {{16, 8, 24, 24}, {8, 0, 16, 16}, {8, 0, 16, 16}};
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(decoder_->region.windows[p].x, windows[p].x);
        EXPECT_EQ(decoder_->region.windows[p].width, windows[p].width);
        // The three planes share one coefficient buffer, so a sample's index is its plane's offset
        // plus its place in rows of the padded width.
        const size_t at = kyr::plane_sample_offset(g, p);
        const int stride = g.planes[p].padded_width;
        for (int yy = 0; yy < g.planes[p].padded_height; ++yy) {
            for (int xx = 0; xx < stride; ++xx) {
                const kyr::PlaneWindow &win = windows[p];
                const bool inside =
                    xx >= win.x && xx < win.x + win.width && yy >= win.y && yy < win.y + win.height;
                const size_t i = at + size_t(yy) * stride + xx;
                // Samples inside a window may change or happen to stay equal, so only those
                // outside can be checked.
                if (!inside) {
                    ASSERT_EQ(decoder_->outputbuf[i], before[i]) << p << " " << xx << "," << yy;
                }
            }
        }
    }
}

TEST_F(RegionDecode, PassVariantValidatesWithoutDecoding)
{
    // The final 0 creates a handle with CPU use off, which the pass variant requires; the
    // fixture's default decoder is refused for that at the end of the test.
    Decoder accelerator =
        kyr_test::make_decoder(picture_width, picture_height, KYR_FORMAT_YUV420, 0);
    Bytes dst(64, 0x11);
    int size = 0;
    EXPECT_EQ(kyr_dec_decode_pos_pass(accelerator.get(), frame_.data(), int(frame_.size()),
                                      dst.data(), &size, int(dst.size()), 13, 9, 1, 1),
              0);
    // One Y sample and no chroma: a 1 x 1 region halves to 0 x 0 in 4:2:0. The size is reported
    // although dst keeps its fill.
    EXPECT_EQ(size, 1);
    EXPECT_EQ(dst, Bytes(64, 0x11));
    kyr_test::clear_messages();
    // 60 + 8 is 68, past the width of 64. The rectangle rule is the same as for the decoding call,
    // but the message carries this entry point's name.
    EXPECT_EQ(kyr_dec_decode_pos_pass(accelerator.get(), frame_.data(), int(frame_.size()),
                                      dst.data(), &size, int(dst.size()), 60, 0, 8, 1),
              -1);
    EXPECT_EQ(kyr_test::only_message(), "[kyr_dec_decode_pos_pass] rect windows invalid, "
                                        "rect_x:60,rect_y:0,rect_w:8,rect_h:1\n");
    kyr_test::clear_messages();
    EXPECT_EQ(kyr_dec_decode_pos_pass(decoder_.get(), frame_.data(), int(frame_.size()), dst.data(),
                                      &size, int(dst.size()), 0, 0, 1, 1),
              -1);
    EXPECT_EQ(kyr_test::only_message(), "[kyr_dec_decode_pos_pass] config use_cpu invalid\n");
}

} // namespace
