#include "test_frames.h"

#include "kyr/kyr.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kyr::Coding;

TEST(FrameHeaderLayout, VersionOneZeroFieldsSitAtTheirOffsets)
{
    kyr::FrameHeader h;
    h.version = 0x10;
    h.width = 0x0102;
    h.height = -2;
    h.format = 4;
    h.depth = 8;
    h.qtbl_len = 260;
    h.posinfo_len = 0x0A0B0C0D;
    h.data_len = 0x11223344;
    std::vector<uint8_t> bytes(22, 0xEE);
    kyr::write_frame_header(h, bytes.data());
    const std::vector<uint8_t> expected = {'k',  'y',  'r',  0,    0x10, 22,   0x02, 0x01,
                                           0xFE, 0xFF, 4,    8,    0x04, 0x01, 0x0D, 0x0C,
                                           0x0B, 0x0A, 0x44, 0x33, 0x22, 0x11};
    EXPECT_EQ(bytes, expected);
    const kyr::FrameHeader back = kyr::read_frame_header(bytes.data());
    EXPECT_EQ(back.height, -2);
    EXPECT_EQ(back.posinfo_len, 0x0A0B0C0Du);
    EXPECT_EQ(back.header_size, 22);
}

TEST(FrameHeaderLayout, VersionOneOneAddsTransformAndThumbnailFields)
{
    kyr::FrameHeader h;
    h.version = 0x11;
    h.width = 1920;
    h.height = 1080;
    h.depth = 8;
    h.qtbl_len = 260;
    h.posinfo_len = 48720;
    h.data_len = 5;
    h.dctmode = 1;
    h.thumbnail = 1;
    h.thumbnail_width = 640;
    h.thumbnail_height = 360;
    h.thumbnail_posinfo_len = 0x01020304;
    h.thumbnail_data_len = 0x05060708;
    std::vector<uint8_t> bytes(36);
    kyr::write_frame_header(h, bytes.data());
    const std::vector<uint8_t> expected = {
        'k', 'y', 'r', 0, 0x11, 36, 0x80, 0x07, 0x38, 0x04, 0, 8, 0x04, 0x01, 0x50, 0xBE, 0, 0,
        5,   0,   0,   0, 1,    1,  0x80, 0x02, 0x68, 0x01, 4, 3, 2,    1,    8,    7,    6, 5};
    EXPECT_EQ(bytes, expected);
    const kyr::FrameHeader back = kyr::read_frame_header(bytes.data());
    EXPECT_EQ(back.dctmode, 1);
    EXPECT_EQ(back.thumbnail_data_len, 0x05060708u);
    EXPECT_EQ(kyr::posinfo_offset(back), 296);
    EXPECT_EQ(kyr::data_offset(back, back.posinfo_len), 296 + 48720);
}

TEST(FrameHeaderLayout, VersionTwoOneHasItsOwnOrderAndNoQuantBlock)
{
    kyr::FrameHeader h;
    h.version = 0x21;
    h.format = 4;
    h.depth = 8;
    h.qp = 30;
    h.dctmode = 1;
    h.thumbnail = 0;
    h.predskip = 1;
    h.width = 65;
    h.height = 64;
    h.posinfo_len = 8;
    h.data_len = 0x1234;
    std::vector<uint8_t> bytes(36);
    kyr::write_frame_header(h, bytes.data());
    const std::vector<uint8_t> expected = {'k', 'y', 'r', 0, 0x21, 36, 4, 8, 30,   1,    0, 1,
                                           65,  0,   64,  0, 8,    0,  0, 0, 0x34, 0x12, 0, 0,
                                           0,   0,   0,   0, 0,    0,  0, 0, 0,    0,    0, 0};
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(kyr::posinfo_offset(kyr::read_frame_header(bytes.data())), 36);
}

TEST(FrameHeaderLayout, SixteenBitFieldsAreSigned)
{
    std::vector<uint8_t> bytes(22);
    kyr::FrameHeader h;
    h.version = 0x10;
    kyr::write_frame_header(h, bytes.data());
    bytes[6] = 0x00;
    bytes[7] = 0x80;
    EXPECT_EQ(kyr::read_frame_header(bytes.data()).width, -32768);
}

TEST(PictureGeometry, PadsPlanesAndCountsPositionEntries)
{
    const struct {
        int width, height, format;
        Coding coding;
        int64_t posinfo_len;
        int chroma_padded_width, chroma_padded_height;
    } cases[] = {
        {16, 16, 0, Coding::HuffmanYuv, 6, 8, 8},
        {1920, 1080, 0, Coding::HuffmanYuv, 32400 + 2 * 8160, 960, 544},
        {1920, 1080, 4, Coding::HuffmanYuv, 32400 + 2 * 16200, 960, 1080},
        {101, 51, 0, Coding::HuffmanYuv, 13 * 7 + 2 * 7 * 4, 56, 32},
        {65, 64, 0, Coding::Cavlc, 8, 64, 64},
        {1920, 1080, 0, Coding::Cavlc, 2 * 780, 960, 576},
        {17, 9, 5, Coding::HuffmanRgb, 3 * 3 * 2, 24, 16},
        {17, 9, 6, Coding::HuffmanRgb, 4 * 3 * 2, 24, 16},
    };
    for (const auto &c : cases) {
        const kyr::PictureGeometry g = kyr::picture_geometry(c.width, c.height, c.format, c.coding);
        EXPECT_EQ(g.posinfo_len, c.posinfo_len) << c.width << "x" << c.height;
        EXPECT_EQ(g.planes[1].padded_width, c.chroma_padded_width) << c.width << "x" << c.height;
        EXPECT_EQ(g.planes[1].padded_height, c.chroma_padded_height) << c.width << "x" << c.height;
    }
    const kyr::PictureGeometry hd = kyr::picture_geometry(1920, 1080, 0, Coding::Cavlc);
    EXPECT_EQ(hd.planes[0].padded_height, 1088);
    EXPECT_EQ(hd.planes[0].units, 510);
    EXPECT_EQ(hd.planes[2].units, 135);
}

TEST(PictureBytes, FollowTheChromaDivisorOfTheFormat)
{
    EXPECT_EQ(kyr::picture_bytes(101, 51, 0, false), 101 * 51 + 2 * 50 * 25);
    EXPECT_EQ(kyr::picture_bytes(101, 51, 0, false), 7651);
    EXPECT_EQ(kyr::picture_bytes(101, 51, 4, false), 101 * 51 + 2 * 50 * 51);
    EXPECT_EQ(kyr::picture_bytes(101, 51, 1, false), 101 * 51 + 2 * 50 * 51); // any other code
    EXPECT_EQ(kyr::picture_bytes(101, 51, 5, true), 101 * 51 * 3);
    EXPECT_EQ(kyr::picture_bytes(101, 51, 6, true), 101 * 51 * 4);
    EXPECT_EQ(kyr::picture_bytes(32767, 32767, 6, true), int64_t(32767) * 32767 * 4);
}

TEST(TestFrames, TotalSizeFollowsTheFields)
{
    EXPECT_EQ(kyr_test::make_frame(0x10, 16, 16, 0, 10).size(), 288 + 10);
    EXPECT_EQ(kyr_test::make_frame(0x11, 16, 16, 0, 10, true).size(), 296 + 6 + 10 + 3 + 5);
    EXPECT_EQ(kyr_test::make_frame(0x21, 65, 64, 0, 10).size(), 36 + 8 + 10);
}

} // namespace
