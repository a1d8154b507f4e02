/*
 * Makes test input by running the library's encoder on a generated picture, and expected output by
 * decoding whole frames and cutting rectangles out of their planes. Two helpers splice one frame's
 * payload onto another as a thumbnail and rebuild a standalone frame from such a section, working
 * purely on header lengths and offsets. Failed codec calls are recorded as non-fatal expectations,
 * so a helper still returns a buffer afterwards.
 */
#include "region_frames.h"

#include "encoder_test_util.h"

#include "kyr/frame_format.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kyr_test {

Decoder make_decoder(int width, int height, int format, int use_cpu)
{
    const kyr_dec_param_ext p{width, height, format, use_cpu, 0};
    return Decoder(kyr_dec_create_ext(&p));
}

Bytes encode_frame(int width, int height, int format, bool version10, int noise, uint32_t dctmode)
{
    const Bytes source = natural_picture(width, height, format, false, noise);
    Encoder encoder;
    // The parameters used for version10 have no dctmode, so that argument is ignored on this path.
    if (version10) {
        const kyr_enc_param p{width, height, format, 80, 1};
        encoder.reset(kyr_enc_create(&p));
    } else {
        const kyr_enc_param_ext2 p{width, height, format, 80, 1, dctmode, 1, 0};
        encoder.reset(kyr_enc_create_ext2(&p));
    }
    EXPECT_NE(encoder, nullptr);
    if (!encoder)
        return {};
    int length = 0;
    Bytes frame(source.size() * 5 + 100000);
    EXPECT_EQ(kyr_enc_encode(encoder.get(), source.data(), int(source.size()), frame.data(),
                             &length, int(frame.size())),
              0);
    // Trims the oversized buffer to the length the encoder reported; if that stayed 0, the result
    // is an empty frame.
    frame.resize(size_t(length));
    return frame;
}

Bytes decode_whole(const Bytes &frame, int width, int height, int format)
{
    Decoder decoder = make_decoder(width, height, format);
    Bytes picture(size_t(kyr::picture_bytes(width, height, format, false)));
    int size = 0;
    EXPECT_EQ(kyr_dec_decode(decoder.get(), frame.data(), int(frame.size()), picture.data(), &size,
                             int(picture.size())),
              0);
    return picture;
}

Bytes cut_region(const Bytes &picture, int width, int height, int format, int x, int y, int w,
                 int h)
{
    const int d = kyr::chroma_height_divisor(format);
    Bytes out;
    auto cut = [&](size_t plane_at, int stride, int cx, int cy, int cw, int ch) {
        for (int r = 0; r < ch; ++r) {
            const uint8_t *row = picture.data() + plane_at + size_t(cy + r) * stride + cx;
            out.insert(out.end(), row, row + cw);
        }
    };
    // With a 16x8 picture and d = 2, each chroma plane holds 8 * 4 = 32 bytes, so the planes start
    // at 0, 128 and 160. The halved coordinates round down, so x and w should be even, and y and h
    // multiples of d.
    const size_t chroma = size_t(width / 2) * (height / d);
    cut(0, width, x, y, w, h);
    cut(size_t(width) * height, width / 2, x / 2, y / d, w / 2, h / d);
    cut(size_t(width) * height + chroma, width / 2, x / 2, y / d, w / 2, h / d);
    return out;
}

Bytes attach_thumbnail(const Bytes &main, const Bytes &thumbnail)
{
    kyr::FrameHeader header = kyr::read_frame_header(main.data());
    const kyr::FrameHeader t = kyr::read_frame_header(thumbnail.data());
    header.thumbnail = 1;
    header.thumbnail_width = t.width;
    header.thumbnail_height = t.height;
    header.thumbnail_posinfo_len = t.posinfo_len;
    header.thumbnail_data_len = t.data_len;
    Bytes frame = main;
    kyr::write_frame_header(header, frame.data());
    // Bytes before the position info are left out, since the thumbnail shares the main frame's
    // quantisation tables.
    const size_t at = size_t(kyr::posinfo_offset(t));
    frame.insert(frame.end(), thumbnail.begin() + ptrdiff_t(at), thumbnail.end());
    return frame;
}

Bytes detach_thumbnail(const Bytes &frame)
{
    const kyr::FrameHeader main = kyr::read_frame_header(frame.data());
    kyr::FrameHeader header = main;
    header.width = main.thumbnail_width;
    header.height = main.thumbnail_height;
    header.posinfo_len = main.thumbnail_posinfo_len;
    header.data_len = main.thumbnail_data_len;
    header.dctmode = 0;
    header.thumbnail = 0;
    header.thumbnail_width = header.thumbnail_height = 0;
    header.thumbnail_posinfo_len = header.thumbnail_data_len = 0;
    // The section's place follows from main's own lengths, which is why main stays unmodified
    // beside the rewritten header. The section is taken to run to the end of the frame.
    const size_t section = size_t(kyr::thumbnail_offset(main, main.posinfo_len));
    Bytes out(size_t(kyr::posinfo_offset(header)));
    kyr::write_frame_header(header, out.data());
    std::memcpy(out.data() + kyr::qtbl_offset(header), frame.data() + kyr::qtbl_offset(main),
                size_t(kyr::qtbl_block_size));
    out.insert(out.end(), frame.begin() + ptrdiff_t(section), frame.end());
    return out;
}

} // namespace kyr_test
