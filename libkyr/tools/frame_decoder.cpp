/*
 * Decodes single frames into pictures through one library handle kept between calls. Each decoding
 * method settles which kind of handle the frame needs, lets prepare keep or replace the current
 * one, allocates a picture of the size it expects and passes that size on as the output capacity.
 * The remembered kind, size and format describe the live handle and mean nothing while handle_ is
 * null.
 */
#include "frame_decoder.h"

#include "library_messages.h"
#include "tool_error.h"

#include <kyr/kyr.h>

namespace kyr_tool {
namespace {

// The bytes are sized here because callers pass bytes.size() to the library as the room it may
// fill.
Picture blank_picture(int width, int height, int format)
{
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.format = format;
    picture.bytes.resize(picture_size(width, height, format));
    return picture;
}

} // namespace

FrameDecoder::~FrameDecoder()
{
    if (handle_)
        kyr_dec_destroy(handle_);
}

std::string FrameDecoder::what(const Frame &frame) const
{
    return "frame " + std::to_string(frame.index) + ": ";
}

// Versions 1.0 and 1.1 both end at HuffmanYuv, so frames of either can share a handle. The refusal
// of 1.2 frames with YUV formats happens before prepare, which leaves the current handle
// untouched.
FrameDecoder::Kind FrameDecoder::kind_of(const Frame &frame)
{
    const FrameFields &f = frame.fields;
    if (f.version == KYR_VERSION_2_1)
        return Kind::Intra;
    if (f.version == KYR_VERSION_1_2) {
        if (!is_rgb_format(f.format))
            throw ToolError("frame " + std::to_string(frame.index)
                            + ": version 1.2 frames of YUV pictures cannot be decoded");
        return Kind::Rgb;
    }
    return Kind::HuffmanYuv;
}

void FrameDecoder::prepare(const Frame &frame, Kind kind)
{
    const FrameFields &f = frame.fields;
    // The null test is needed because after a failed creation the other members still describe the
    // handle that was destroyed.
    if (handle_ && kind == kind_ && f.width == width_ && f.height == height_ && f.format == format_)
        return;
    if (handle_)
        kyr_dec_destroy(handle_);
    // From here until a creation succeeds there is no handle, so a failure leaves nothing that the
    // destructor or a later prepare could destroy a second time.
    handle_ = nullptr;
    clear_library_messages();
    const char *call = "";
    if (kind == Kind::Intra) {
        kyr_dec_param_v2 param{f.width, f.height, f.format, 1, 0, uint8_t(f.version)};
        call = "kyr_dec_create_v2";
        handle_ = kyr_dec_create_v2(&param);
    } else {
        kyr_dec_param_ext param{f.width, f.height, f.format, 1, 0};
        call = kind == Kind::Rgb ? "kyr_dec_create_rgb" : "kyr_dec_create_ext";
        handle_ = kind == Kind::Rgb ? kyr_dec_create_rgb(&param) : kyr_dec_create_ext(&param);
    }
    if (!handle_)
        library_failure(what(frame) + call);
    // Recorded only after success, so the comparison at the top never matches a handle that was
    // not made.
    kind_ = kind;
    width_ = f.width;
    height_ = f.height;
    format_ = f.format;
}

Picture FrameDecoder::decode(const Frame &frame)
{
    const Kind kind = kind_of(frame);
    prepare(frame, kind);
    const FrameFields &f = frame.fields;
    Picture picture = blank_picture(f.width, f.height, f.format);
    clear_library_messages();
    int out_size = 0;
    const int capacity = int(picture.bytes.size());
    const int size = int(frame.bytes.size());
    // Only RGB frames have their own decode call; the handles for 1.0, 1.1 and 2.1 all go through
    // kyr_dec_decode.
    const int result = kind == Kind::Rgb
                           ? kyr_dec_decode_rgb(handle_, frame.bytes.data(), size,
                                                picture.bytes.data(), &out_size, capacity)
                           : kyr_dec_decode(handle_, frame.bytes.data(), size, picture.bytes.data(),
                                            &out_size, capacity);
    if (result != 0)
        library_failure(what(frame) + (kind == Kind::Rgb ? "kyr_dec_decode_rgb" : "kyr_dec_decode"),
                        result);
    return picture;
}

namespace {

// flag is the option named in the message. Both callers run this before prepare, so a refused
// frame does not cost the existing handle.
void require_huffman_yuv(const Frame &frame, const char *flag)
{
    const int version = frame.fields.version;
    if (version != KYR_VERSION_1_0 && version != KYR_VERSION_1_1)
        throw ToolError("frame " + std::to_string(frame.index) + ": " + flag
                        + " needs version 1.0 or 1.1 frames, this one is " + version_name(version));
}

} // namespace

Picture FrameDecoder::decode_region(const Frame &frame, const Region &region)
{
    require_huffman_yuv(frame, "--region");
    const FrameFields &f = frame.fields;
    // The sums are made in 64 bits because two large ints could overflow. A region may touch the
    // border: x 600 with width 40 fits a picture 640 wide, x 601 does not.
    if (region.x + int64_t(region.width) > f.width || region.y + int64_t(region.height) > f.height)
        throw ToolError(what(frame) + "region " + std::to_string(region.x) + ","
                        + std::to_string(region.y) + "," + std::to_string(region.width) + ","
                        + std::to_string(region.height) + " lies outside the "
                        + std::to_string(f.width) + "x" + std::to_string(f.height) + " picture");
    // The handle is made for the whole frame's size; only the output picture has the size of the
    // region.
    prepare(frame, Kind::HuffmanYuv);
    Picture picture = blank_picture(region.width, region.height, f.format);
    clear_library_messages();
    int out_size = 0;
    const int result = kyr_dec_decode_pos(
        handle_, frame.bytes.data(), int(frame.bytes.size()), picture.bytes.data(), &out_size,
        int(picture.bytes.size()), region.x, region.y, region.width, region.height);
    if (result != 0)
        library_failure(what(frame) + "kyr_dec_decode_pos", result);
    return picture;
}

Picture FrameDecoder::decode_thumbnail(const Frame &frame)
{
    require_huffman_yuv(frame, "--thumbnail");
    const FrameFields &f = frame.fields;
    prepare(frame, Kind::HuffmanYuv);
    // Without a thumbnail the buffer takes the full picture size, since the library is then
    // expected to deliver the whole picture.
    const bool has_thumbnail = f.version == KYR_VERSION_1_1 && f.thumbnail;
    Picture picture = has_thumbnail ? blank_picture(f.thumbnail_width, f.thumbnail_height, f.format)
                                    : blank_picture(f.width, f.height, f.format);
    clear_library_messages();
    int out_size = 0, width = 0, height = 0;
    const int result = kyr_dec_decode_thumbnail(
        handle_, frame.bytes.data(), int(frame.bytes.size()), picture.bytes.data(), &out_size,
        int(picture.bytes.size()), 1, &width, &height);
    if (result != 0)
        library_failure(what(frame) + "kyr_dec_decode_thumbnail", result);
    // The buffer and the picture's dimensions came from the header, so a delivery of another size
    // would be read with the wrong row length and is turned into an error.
    if (width != picture.width || height != picture.height)
        throw ToolError(what(frame) + "the library delivered a " + std::to_string(width) + "x"
                        + std::to_string(height) + " picture where the header promised "
                        + std::to_string(picture.width) + "x" + std::to_string(picture.height));
    return picture;
}

} // namespace kyr_tool
