/*
 * Pins the byte layout of the frame header for versions 1.0, 1.1 and 2.1, and the sizes that
 * follow from it. Headers are written from fields, compared with literal bytes, and read back
 * through the library's reader or the header-only one. Further tests cover total frame size, plane
 * padding, position-info length and output picture size. The last test checks make_frame itself,
 * on whose sizes other tests rely.
 */
#include "test_frames.h"

#include "kyr/kyr.h"
#include "kyr/kyr_frame_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using kyr::Coding;

// The test sets no header size, yet byte 5 comes out as 22 here and as 36 for 1.1 and 2.1: the
// writer derives it from the version.
TEST(FrameHeaderLayout, VersionOneZeroFieldsSitAtTheirOffsets)
{
    kyr::FrameHeader h;
    h.version = 0x10;
    // Two different bytes make the order visible: 0x0102 must appear as 02 01. The height of -2
    // below becomes FE FF, and 260, which is 0x0104, becomes 04 01.
    h.width = 0x0102;
    h.height = -2;
    h.format = 4;
    h.depth = 8;
    h.qtbl_len = 260;
    h.posinfo_len = 0x0A0B0C0D;
    h.data_len = 0x11223344;
    // Filled with 0xEE, so a byte the writer skips shows up in the comparison instead of passing
    // as zero.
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

// The first 22 bytes keep the 1.0 order. The transform and thumbnail flags follow at 22 and 23,
// the thumbnail's width and height at 24 and 26, and its two lengths at 28 and 32.
TEST(FrameHeaderLayout, VersionOneOneAddsTransformAndThumbnailFields)
{
    kyr::FrameHeader h;
    h.version = 0x11;
    h.width = 1920;
    h.height = 1080;
    h.depth = 8;
    h.qtbl_len = 260;
    // The position-info length of a 1920x1080 picture in format 0: 32400 + 2 * 8160, or 0xBE50,
    // stored as 50 BE 00 00.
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
    // The 36-byte header and the 260-byte table block come first; the picture data then follows
    // the position info directly.
    EXPECT_EQ(kyr::posinfo_offset(back), 296);
    EXPECT_EQ(kyr::data_offset(back, back.posinfo_len), 296 + 48720);
}

// Here format, depth, qp, transform, thumbnail and predskip flags fill bytes 6 to 11 and the width
// moves to 12, so a reader has to look at the version byte before it takes any of these fields.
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
    // With no table block, the position info begins right after the 36 header bytes.
    EXPECT_EQ(kyr::posinfo_offset(kyr::read_frame_header(bytes.data())), 36);
}

// A valid header is written first and only the width bytes are then replaced: 00 80 is 0x8000,
// read as -32768 and not as 32768.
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

// The header-only reader that the tool and the player share with the library: what it makes of
// whole, cut and damaged headers, and how long it finds each frame.
TEST(FrameHeaderReader, ReadsIntactHeadersAndRefusesCutOrForeignOnes)
{
    const std::vector<uint8_t> v10 = kyr_test::make_frame(0x10, 16, 16, 0, 10).bytes;
    const std::vector<uint8_t> v11 = kyr_test::make_frame(0x11, 16, 16, 4, 10, true).bytes;
    const std::vector<uint8_t> v21 = kyr_test::make_frame(0x21, 65, 64, 0, 10).bytes;
    // Takes the vector by value, so the intact frames shared by several rows stay intact.
    auto changed = [](std::vector<uint8_t> bytes, size_t at, uint8_t value) {
        bytes[at] = value;
        return bytes;
    };
    const struct {
        const char *name;
        std::vector<uint8_t> bytes;
        // Passed separately from the vector, so a row can cut the header short while the bytes
        // beyond the cut still exist. A reader that ignored the length would find good data there
        // and return the wrong status.
        int64_t length; // readable bytes
        kyr_frame_header_status status;
        // Filled in even when the label is wrong, provided at least 5 bytes are readable; with 4
        // bytes the label is complete but the version is not.
        int version;  // as read, 0 when not reached
        int width;    // as read, 0 unless the whole header was there
        // Worked out from the fields alone: the header-only row has 22 readable bytes and still
        // gives 288 + 10 = 298.
        int64_t size; // kyr_frame_size of what was read, for intact headers
    } rows[] = {
        {"1.0 intact", v10, int64_t(v10.size()), KYR_FRAME_HEADER_OK, 0x10, 16, 288 + 10},
        {"1.0 header only", v10, 22, KYR_FRAME_HEADER_OK, 0x10, 16, 288 + 10},
        {"1.1 intact", v11, int64_t(v11.size()), KYR_FRAME_HEADER_OK, 0x11, 16,
         296 + 8 + 10 + 3 + 5},
        {"2.1 intact", v21, int64_t(v21.size()), KYR_FRAME_HEADER_OK, 0x21, 65, 36 + 8 + 10},
        {"nothing", v10, 0, KYR_FRAME_HEADER_TRUNCATED, 0, 0, 0},
        {"label only", v10, 4, KYR_FRAME_HEADER_TRUNCATED, 0, 0, 0},
        {"1.0 cut in the header", v10, 21, KYR_FRAME_HEADER_TRUNCATED, 0x10, 0, 0},
        {"1.1 cut before the thumbnail fields", v11, 24, KYR_FRAME_HEADER_TRUNCATED, 0x11, 0, 0},
        {"2.1 label and version only", v21, 5, KYR_FRAME_HEADER_TRUNCATED, 0x21, 0, 0},
        {"other label", changed(v11, 1, 'Y'), 36, KYR_FRAME_HEADER_BAD_LABEL, 0x11, 0, 0},
        {"label without its NUL", changed(v10, 3, ' '), 22, KYR_FRAME_HEADER_BAD_LABEL, 0x10, 0, 0},
        {"version 0", changed(v11, 4, 0), 36, KYR_FRAME_HEADER_BAD_VERSION, 0, 0, 0},
        {"version 1.3", changed(v11, 4, 0x13), 36, KYR_FRAME_HEADER_BAD_VERSION, 0x13, 0, 0},
        {"version 2.0", changed(v21, 4, 0x20), 36, KYR_FRAME_HEADER_BAD_VERSION, 0x20, 0, 0},
    };
    for (const auto &row : rows) {
        kyr_frame_header h;
        // Fills the result with junk, so the zeros expected for a refused header must have been
        // put there by the reader.
        std::memset(&h, 0xEE, sizeof h);
        EXPECT_EQ(kyr_read_frame_header(row.bytes.data(), row.length, &h), row.status) << row.name;
        EXPECT_EQ(h.version, row.version) << row.name;
        EXPECT_EQ(h.width, row.width) << row.name;
        if (row.status == KYR_FRAME_HEADER_OK)
            EXPECT_EQ(kyr_frame_size(&h), row.size) << row.name;
        else
            EXPECT_EQ(h.data_len, 0u) << row.name; // nothing half-read
        // The label is four bytes including its NUL, so four readable bytes are enough for it,
        // even where the header as a whole is truncated. A bad version does not affect the answer.
        EXPECT_EQ(kyr_frame_has_label(row.bytes.data(), row.length),
                  row.length >= 4 && row.status != KYR_FRAME_HEADER_BAD_LABEL)
            << row.name;
    }
    kyr_frame_header h;
    // A null pointer counts as having no bytes, whatever length comes with it.
    EXPECT_EQ(kyr_read_frame_header(nullptr, 36, &h), KYR_FRAME_HEADER_TRUNCATED);
    EXPECT_FALSE(kyr_frame_has_label(nullptr, 36));
}

// The lengths are far larger than any buffer here, which works because the size is computed from
// the header fields and no payload is touched.
TEST(FrameHeaderReader, FrameSizeCountsEveryLengthUnsignedAndTheThumbnailOnlyWhenThere)
{
    const struct {
        const char *name;
        int version;
        bool thumbnail;
        uint32_t posinfo_len, data_len, thumbnail_posinfo_len, thumbnail_data_len;
        int64_t size;
    } rows[] = {
        {"1.0 ignores thumbnail lengths", 0x10, false, 6, 10, 7, 9, 22 + 260 + 6 + 10},
        {"1.1 without thumbnail", 0x11, false, 6, 10, 7, 9, 36 + 260 + 6 + 10},
        {"1.1 with thumbnail", 0x11, true, 6, 10, 7, 9, 36 + 260 + 6 + 10 + 7 + 9},
        {"2.1 has no quant block", 0x21, true, 8, 10, 2, 3, 36 + 8 + 10 + 2 + 3},
        {"data length of a negative int", 0x11, false, 6, 0xFFFFFFF6u, 0, 0,
         36 + 260 + 6 + int64_t(0xFFFFFFF6u)},
        {"lengths that would wrap in 32 bits", 0x21, true, 0x80000000u, 0x80000000u, 0x80000000u,
         0x80000000u, 36 + 4 * int64_t(0x80000000u)},
    };
    for (const auto &row : rows) {
        kyr::FrameHeader h;
        h.version = uint8_t(row.version);
        // Set for all rows, but the 2.1 layout has no place for it and its expected size leaves
        // the 260 out.
        h.qtbl_len = kyr::qtbl_block_size;
        h.thumbnail = row.thumbnail;
        h.posinfo_len = row.posinfo_len;
        h.data_len = row.data_len;
        h.thumbnail_posinfo_len = row.thumbnail_posinfo_len;
        h.thumbnail_data_len = row.thumbnail_data_len;
        // Long enough for the longest header; a 1.0 header uses the first 22 bytes and leaves the
        // rest zero.
        std::vector<uint8_t> bytes(36);
        kyr::write_frame_header(h, bytes.data());
        kyr_frame_header back;
        ASSERT_EQ(kyr_read_frame_header(bytes.data(), int64_t(bytes.size()), &back),
                  KYR_FRAME_HEADER_OK)
            << row.name;
        // 0xFFFFFFF6 must add 4294967286; taken as the signed -10 it would give 292. Four lengths
        // of 0x80000000 give 2^33 + 36, where a 32-bit sum would wrap to 36.
        EXPECT_EQ(kyr_frame_size(&back), row.size) << row.name;
        EXPECT_GT(kyr_frame_size(&back), 0) << row.name;
    }
}

// The Huffman codings pad planes to multiples of 8 and count one entry per 8x8 block: 101x51 has
// 13 * 7 luma blocks and 7 * 4 in each chroma plane. Cavlc rows count two entries per unit: 65x64
// has 2 luma units and 1 in each chroma plane, so 4 * 2 = 8.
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
        // Plane 1 is a chroma plane in the YUV rows, but a full-size colour plane in the RGB rows,
        // where 17x9 pads to 24x16.
        EXPECT_EQ(g.planes[1].padded_width, c.chroma_padded_width) << c.width << "x" << c.height;
        EXPECT_EQ(g.planes[1].padded_height, c.chroma_padded_height) << c.width << "x" << c.height;
    }
    // Luma has 30 * 17 = 510 units and each chroma plane 15 * 9 = 135, together 780 and so 1560
    // entries. The luma height pads to 1088 and the chroma height to 576, not to half of 1088.
    const kyr::PictureGeometry hd = kyr::picture_geometry(1920, 1080, 0, Coding::Cavlc);
    EXPECT_EQ(hd.planes[0].padded_height, 1088);
    EXPECT_EQ(hd.planes[0].units, 510);
    EXPECT_EQ(hd.planes[2].units, 135);
}

// Output planes are not padded, and odd chroma sizes round down: 101x51 in format 0 gives 5151 + 2
// * 50 * 25 = 7651. Format 4 halves only the width, giving 5151 + 2 * 50 * 51 = 10251.
TEST(PictureBytes, FollowTheChromaDivisorOfTheFormat)
{
    EXPECT_EQ(kyr::picture_bytes(101, 51, 0, false), 101 * 51 + 2 * 50 * 25);
    EXPECT_EQ(kyr::picture_bytes(101, 51, 0, false), 7651);
    EXPECT_EQ(kyr::picture_bytes(101, 51, 4, false), 101 * 51 + 2 * 50 * 51);
    EXPECT_EQ(kyr::picture_bytes(101, 51, 1, false), 101 * 51 + 2 * 50 * 51); // any other code
    EXPECT_EQ(kyr::picture_bytes(101, 51, 5, true), 101 * 51 * 3);
    EXPECT_EQ(kyr::picture_bytes(101, 51, 6, true), 101 * 51 * 4);
    // The result is 4294705156, beyond a signed 32-bit int, so the product must be formed in 64
    // bits.
    EXPECT_EQ(kyr::picture_bytes(32767, 32767, 6, true), int64_t(32767) * 32767 * 4);
}

// Guards the builder: if its sizes drifted, tests that cut or extend a frame by one byte would no
// longer test the edge they mean to.
TEST(TestFrames, TotalSizeFollowsTheFields)
{
    EXPECT_EQ(kyr_test::make_frame(0x10, 16, 16, 0, 10).size(), 288 + 10);
    EXPECT_EQ(kyr_test::make_frame(0x11, 16, 16, 0, 10, true).size(), 296 + 6 + 10 + 3 + 5);
    EXPECT_EQ(kyr_test::make_frame(0x21, 65, 64, 0, 10).size(), 36 + 8 + 10);
}

} // namespace
