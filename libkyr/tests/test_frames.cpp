/*
 * Builds synthetic frames from a version, a size and a format: make_frame takes the position-info
 * length from the picture geometry, fills header and target with matching values, and update then
 * sizes the byte buffer and writes the header into it. Whoever changes header or posinfo_len
 * afterwards must call update again, or bytes keeps the old fields.
 */
#include "test_frames.h"

#include "kyr/kyr.h"

#include <cstddef>

namespace kyr_test {

namespace {

kyr::Coding coding_of(int version, int format)
{
    if (version == KYR_VERSION_2_1)
        return kyr::Coding::Cavlc;
    if (version == KYR_VERSION_1_2 && (format == KYR_FORMAT_RGB24 || format == KYR_FORMAT_RGB32))
        return kyr::Coding::HuffmanRgb;
    // A 1.2 header with a YUV format also ends here.
    return kyr::Coding::HuffmanYuv;
}

} // namespace

void TestFrame::update()
{
    // The cast makes the sum 64 bits wide; with make_frame's thumbnail it is 3 + 5 = 8.
    const int64_t thumbnail_bytes =
        header.thumbnail ? int64_t(header.thumbnail_posinfo_len) + header.thumbnail_data_len : 0;
    // assign zeroes everything, so edits made directly in bytes are lost.
    bytes.assign(std::size_t(kyr::thumbnail_offset(header, posinfo_len) + thumbnail_bytes), 0);
    kyr::write_frame_header(header, bytes.data());
}

TestFrame make_frame(int version, int width, int height, int format, uint32_t data_len,
                     bool thumbnail)
{
    const kyr::PictureGeometry g =
        kyr::picture_geometry(width, height, format, coding_of(version, format));
    TestFrame f;
    f.header.version = uint8_t(version);
    f.header.width = int16_t(width);
    f.header.height = int16_t(height);
    f.header.format = uint8_t(format);
    f.header.depth = 8;
    f.header.qtbl_len = version == KYR_VERSION_2_1 ? 0 : kyr::qtbl_block_size;
    f.header.posinfo_len = uint32_t(g.posinfo_len);
    f.header.data_len = data_len;
    if (thumbnail) {
        f.header.thumbnail = 1;
        f.header.thumbnail_width = 8;
        f.header.thumbnail_height = 8;
        f.header.thumbnail_posinfo_len = 3;
        f.header.thumbnail_data_len = 5;
    }
    f.posinfo_len = g.posinfo_len;
    f.target.width = width;
    f.target.height = height;
    f.target.format = format;
    f.target.use_cpu = 1;
    f.target.posinfo_len = int32_t(g.posinfo_len);
    f.update();
    return f;
}

} // namespace kyr_test
