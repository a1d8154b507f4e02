/*
 * Converts pictures between packed RGB and planar 4:2:0 with library calls that work on 32-bit
 * pixels and separate planes. Both directions go through a temporary RGBA buffer and a
 * RoundedUpPlanes. A Picture halves its chroma size downwards while those planes round up, so
 * copy_plane is given both sizes to get from one layout to the other. Library messages are cleared
 * right before each conversion, so that what has gathered by the time of a failure belongs to that
 * call.
 */
#include "colour_conversion.h"

#include "library_messages.h"
#include "tool_error.h"

#include <kyr/kyr.h>

#include <vector>

namespace kyr_tool {
namespace {

// The library's 32-bit order whose bytes in memory are R, G, B, A.
constexpr int rgba_byte_order = 2;

// The converters produce and take chroma planes rounded up in size.
struct RoundedUpPlanes {
    // A 5x3 picture gets chroma planes of 3x2. The two chroma sizes must stay declared ahead of
    // the vectors: members are initialised in declaration order, and u is sized from them, then v
    // from u.
    explicit RoundedUpPlanes(int width, int height)
        : chroma_width((width + 1) / 2),
          chroma_height((height + 1) / 2),
          y(size_t(width) * size_t(height)),
          u(size_t(chroma_width) * size_t(chroma_height)),
          v(u.size())
    {}
    int chroma_width;
    int chroma_height;
    std::vector<uint8_t> y, u, v;
};

} // namespace

Picture rgb_to_yuv420(const Picture &rgb)
{
    const int width = rgb.width;
    const int height = rgb.height;
    // The fill value ends up in the alpha bytes, as the loop below writes only the first three of
    // every four. Widening to size_t before multiplying keeps large sizes from overflowing int.
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4, 0xff);
    const int channels = channels_of(rgb.format);
    // The source advances by its own channel count, so a four-channel input has its alpha skipped
    // and the result stays at 0xff.
    for (size_t pixel = 0; pixel < size_t(width) * size_t(height); ++pixel)
        for (int c = 0; c < 3; ++c)
            rgba[pixel * 4 + size_t(c)] = rgb.bytes[pixel * size_t(channels) + size_t(c)];

    RoundedUpPlanes planes(width, height);
    clear_library_messages();
    // Strides are in bytes: four per pixel for the packed buffer, one per sample for the planes.
    const int result = kyr_rgb2yuv_ext(
        rgba.data(), width * 4, planes.y.data(), width, planes.u.data(), planes.chroma_width,
        planes.v.data(), planes.chroma_width, width, height, 1, KYR_FORMAT_YUV420, rgba_byte_order);
    if (result != 0)
        library_failure("kyr_rgb2yuv_ext", result);

    Picture yuv;
    yuv.width = width;
    yuv.height = height;
    yuv.format = KYR_FORMAT_YUV420;
    yuv.bytes.resize(picture_size(width, height, yuv.format));
    // Rounded down here, unlike in planes: a 5x3 picture keeps 2x1 chroma samples of the converted
    // 3x2.
    const int cw = width / 2;
    const int ch = height / 2;
    uint8_t *out = yuv.bytes.data();
    copy_plane(planes.y.data(), width, height, out, width, height);
    out += planes.y.size();
    copy_plane(planes.u.data(), planes.chroma_width, planes.chroma_height, out, cw, ch);
    out += size_t(cw) * size_t(ch);
    copy_plane(planes.v.data(), planes.chroma_width, planes.chroma_height, out, cw, ch);
    return yuv;
}

Picture yuv_to_rgb(const Picture &yuv)
{
    // The plane offsets computed below hold only for chroma halved in both directions.
    if (yuv.format != KYR_FORMAT_YUV420)
        throw ToolError("only 4:2:0 pictures convert to RGB, this one is "
                        + format_name(yuv.format));
    const int width = yuv.width;
    const int height = yuv.height;
    const int cw = width / 2;
    const int ch = height / 2;
    RoundedUpPlanes planes(width, height);
    const uint8_t *in = yuv.bytes.data();
    copy_plane(in, width, height, planes.y.data(), width, height);
    in += planes.y.size();
    // For odd sizes the destination is now the larger side: in a 5x3 picture 2x1 stored samples go
    // into a 3x2 plane.
    copy_plane(in, cw, ch, planes.u.data(), planes.chroma_width, planes.chroma_height);
    in += size_t(cw) * size_t(ch);
    copy_plane(in, cw, ch, planes.v.data(), planes.chroma_width, planes.chroma_height);

    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    clear_library_messages();
    const int result = kyr_yuv2rgb_ext(planes.y.data(), width, planes.u.data(), planes.chroma_width,
                                       planes.v.data(), planes.chroma_width, rgba.data(), width * 4,
                                       width, height, 1, KYR_FORMAT_YUV420, rgba_byte_order);
    if (result != 0)
        library_failure("kyr_yuv2rgb_ext", result);

    Picture rgb;
    rgb.width = width;
    rgb.height = height;
    rgb.format = KYR_FORMAT_RGB24;
    rgb.bytes.resize(picture_size(width, height, rgb.format));
    // Leaves out each fourth byte, so pixel 1 moves from offset 4 to offset 3.
    for (size_t pixel = 0; pixel < size_t(width) * size_t(height); ++pixel)
        for (int c = 0; c < 3; ++c)
            rgb.bytes[pixel * 3 + size_t(c)] = rgba[pixel * 4 + size_t(c)];
    return rgb;
}

} // namespace kyr_tool
