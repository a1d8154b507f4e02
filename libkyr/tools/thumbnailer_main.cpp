// kyr-thumbnailer -s SIZE INPUT OUTPUT.png: the freedesktop thumbnailer of .kyr streams. It
// decodes the thumbnail the first frame embeds (or the frame when it has none), scales it to fit
// SIZE x SIZE and writes it as PNG; file managers run it through kyr.thumbnailer.
#include "colour_conversion.h"
#include "frame_decoder.h"
#include "frame_stream.h"
#include "image_io.h"
#include "library_messages.h"
#include "options.h"
#include "output_file.h"
#include "thumbnail_frame.h"
#include "tool_error.h"

#include <kyr/kyr.h>
#include <libyuv/scale_argb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace kyr_tool;

// Upper bound for -s. No picture that leaves fitted() is larger than this on either side, so its
// four-channel buffer stays within 4096 * 4096 * 4 = 67108864 bytes.
constexpr int max_thumbnail_size = 4096;

const char usage[] = "Usage: kyr-thumbnailer -s SIZE INPUT OUTPUT.png\n"
                     "Writes the first frame's thumbnail of the .kyr stream INPUT (or its picture\n"
                     "when it has none), scaled to fit SIZE x SIZE pixels, as the PNG OUTPUT.\n";

struct Arguments {
    int size = 0;
    std::string input, output;
};

// Accepts one fixed order of arguments; argc is 5 because it counts the program name. Failures are
// thrown as UsageError, which main turns into the usage text and status 2.
Arguments parse_arguments(int argc, char **argv)
{
    Arguments a;
    if (argc != 5 || std::strcmp(argv[1], "-s") != 0)
        throw UsageError("expected -s SIZE INPUT OUTPUT.png");
    char *end = nullptr;
    const long size = std::strtol(argv[2], &end, 10);
    // A suffix as in "12px" leaves end at the 'p' and is refused. Numbers too big for long come
    // back from strtol clamped, so the range test catches them and int(size) below loses nothing.
    if (*argv[2] == '\0' || *end != '\0' || size < 1 || size > max_thumbnail_size)
        throw UsageError(std::string("invalid size '") + argv[2] + "' (1.."
                         + std::to_string(max_thumbnail_size) + ")");
    a.size = int(size);
    a.input = argv[3];
    a.output = argv[4];
    return a;
}

// The picture the first frame shows in the smallest form it carries.
Picture first_thumbnail(const std::string &input)
{
    FrameStreamReader stream(input);
    Frame frame;
    if (!stream.next(frame))
        throw ToolError(input + " holds no frames");
    FrameDecoder decoder;
    const int version = frame.fields.version;
    // These versions go to the decoder's own thumbnail call, without a look at fields.thumbnail.
    if (version == KYR_VERSION_1_0 || version == KYR_VERSION_1_1)
        return decoder.decode_thumbnail(frame);
    // thumbnail_frame() requires an embedded thumbnail, so this test has to come before the call.
    if (frame.fields.thumbnail)
        return decoder.decode(thumbnail_frame(frame));
    return decoder.decode(frame);
}

// 4:2:2 to 4:2:0 by averaging the chroma of each pair of rows.
Picture as_420(const Picture &yuv)
{
    Picture out;
    out.width = yuv.width;
    out.height = yuv.height;
    out.format = KYR_FORMAT_YUV420;
    out.bytes.resize(picture_size(out.width, out.height, out.format));
    const size_t luma = size_t(yuv.width) * size_t(yuv.height);
    std::memcpy(out.bytes.data(), yuv.bytes.data(), luma);
    // 4:2:2 halves chroma in width only, 4:2:0 in both directions. For 8x4 the input planes are
    // 4x4 and start at bytes 32 and 48; the output planes are 4x2 and start at 32 and 40.
    const int cw = yuv.width / 2, ch = yuv.height, out_ch = yuv.height / 2;
    for (int plane = 0; plane < 2; ++plane) {
        const uint8_t *in = yuv.bytes.data() + luma + size_t(plane) * size_t(cw) * size_t(ch);
        uint8_t *to = out.bytes.data() + luma + size_t(plane) * size_t(cw) * size_t(out_ch);
        // Output row y averages input rows 2y and 2y + 1. The sum is computed as int, so it can't
        // wrap, and the + 1 rounds halves up: 100 and 101 give 101.
        for (int y = 0; y < out_ch; ++y)
            for (int x = 0; x < cw; ++x)
                to[size_t(y) * cw + x] =
                    uint8_t((in[size_t(2 * y) * cw + x] + in[size_t(2 * y + 1) * cw + x] + 1) / 2);
    }
    return out;
}

// Packed RGB or RGBA, as the library's pictures or converted from YUV.
Picture as_rgba(const Picture &picture)
{
    Picture rgb = picture;
    // 4:2:2 takes a detour through 4:2:0 before the RGB conversion; other YUV formats are
    // converted directly.
    if (picture.format == KYR_FORMAT_YUV422)
        rgb = yuv_to_rgb(as_420(picture));
    else if (!is_rgb_format(picture.format))
        rgb = yuv_to_rgb(picture);
    Picture rgba;
    rgba.width = rgb.width;
    rgba.height = rgb.height;
    rgba.format = KYR_FORMAT_RGB32;
    // Filling with 0xff makes three-channel pictures opaque, since the loop below leaves their
    // fourth byte alone. Four-channel pictures overwrite it with their own alpha.
    rgba.bytes.assign(size_t(rgb.width) * size_t(rgb.height) * 4, 0xff);
    const int channels = channels_of(rgb.format);
    for (size_t pixel = 0; pixel < size_t(rgb.width) * size_t(rgb.height); ++pixel)
        for (int c = 0; c < channels; ++c)
            rgba.bytes[pixel * 4 + size_t(c)] = rgb.bytes[pixel * size_t(channels) + size_t(c)];
    return rgba;
}

// Fits the picture into size x size keeping its shape; smaller pictures keep their size.
Picture fitted(const Picture &rgba, int size)
{
    const int longest = rgba.width > rgba.height ? rgba.width : rgba.height;
    if (longest <= size)
        return rgba;
    Picture out;
    out.format = rgba.format;
    // The longest side becomes exactly size and the other is rounded to nearest: 1920x1080 at 256
    // gives 256x144. The 64-bit product keeps large widths from overflowing.
    out.width = int((int64_t(rgba.width) * size + longest / 2) / longest);
    out.height = int((int64_t(rgba.height) * size + longest / 2) / longest);
    // A very thin picture can round to zero: 1000x1 at 128 gives (128 + 500) / 1000 = 0, raised to
    // 1 here.
    out.width = out.width < 1 ? 1 : out.width;
    out.height = out.height < 1 ? 1 : out.height;
    out.bytes.resize(size_t(out.width) * size_t(out.height) * 4);
    // Scaling treats the four channels alike, so RGBA order passes through unchanged despite the
    // ARGB in the name.
    libyuv::ARGBScale(rgba.bytes.data(), rgba.width * 4, rgba.width, rgba.height, out.bytes.data(),
                      out.width * 4, out.width, out.height, libyuv::kFilterBox);
    return out;
}

void run(const Arguments &a)
{
    // Decoding and scaling finish before the OutputFile exists, so an unreadable input fails
    // without involving the output.
    const Picture picture = fitted(as_rgba(first_thumbnail(a.input)), a.size);
    OutputFile output(a.output);
    try {
        write_image(output.write_path(), FileKind::Png, picture);
    } catch (const ToolError &error) {
        throw output.named(error);
    }
    // Reached only when write_image() succeeded; an exception skips the commit.
    output.commit();
}

} // namespace

int main(int argc, char **argv)
{
    install_library_messages();
    try {
        if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
            std::fputs(usage, stdout);
            return 0;
        }
        run(parse_arguments(argc, argv));
        return 0;
    } catch (const UsageError &error) {
        // This handler stands before the std::exception one so that bad arguments get the usage
        // text and status 2, while other failures print only their message and return 1.
        std::fprintf(stderr, "kyr-thumbnailer: %s\n%s", error.what(), usage);
        return 2;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "kyr-thumbnailer: %s\n", error.what());
        return 1;
    }
}
