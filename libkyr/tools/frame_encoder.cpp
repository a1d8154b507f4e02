/*
 * Codes pictures with a library handle bound to one version, size and format. The handle is made
 * on the first encode call, because only then are size and format known; create records them and
 * sizes the output buffer, and later pictures are compared with them. When the library reports
 * that a frame needs more room, encode enlarges the buffer and tries once more. check_settings is
 * not called by the class, so callers run it beforehand.
 */
#include "frame_encoder.h"

#include "frame_stream.h"
#include "library_messages.h"
#include "options.h"
#include "tool_error.h"

#include <kyr/kyr.h>

namespace kyr_tool {
namespace {

// Room for a frame: far above what the coders produce; the library reports the real need when
// it does not fit, and encode() then retries once with that.
size_t first_capacity(const Picture &picture)
{
    // Adding 63 and clearing the low six bits rounds up to a multiple of 64: 100 becomes 128,
    // while 64 stays 64. A 100x50 picture in 4:2:0 thus counts as 128x64, or 12288 bytes, and gets
    // 4096 + 36864 = 40960.
    const size_t padded =
        picture_size((picture.width + 63) & ~63, (picture.height + 63) & ~63, picture.format);
    return 4096 + padded * 3;
}

} // namespace

int default_quality(int version)
{
    // The two scales are not interchangeable: 75 would be refused by check_settings as a quantiser
    // for 2.1.
    return version == KYR_VERSION_2_1 ? 24 : 75;
}

void check_settings(const EncoderSettings &settings)
{
    const bool v21 = settings.version == KYR_VERSION_2_1;
    // Zero is a valid quantiser but not a valid quality, so each scale has its own range test.
    if (v21 && (settings.quality < 0 || settings.quality > 51))
        throw UsageError("-q for version 2.1 is a quantiser of 0..51, got "
                         + std::to_string(settings.quality));
    if (!v21 && (settings.quality < 1 || settings.quality > 100))
        throw UsageError("-q for version 1.x is a quality of 1..100, got "
                         + std::to_string(settings.quality));
    if (settings.fast_dct
        && (settings.version == KYR_VERSION_1_0 || settings.version == KYR_VERSION_2_1))
        throw UsageError("--fast-dct needs version 1.1 or 1.2");
    if (settings.thumbnail && settings.version == KYR_VERSION_1_0)
        throw UsageError("--thumbnail needs version 1.1, 1.2 or 2.1");
}

// There is no handle if encode was never called or the creation failed.
FrameEncoder::~FrameEncoder()
{
    if (handle_)
        kyr_enc_destroy(handle_);
}

void FrameEncoder::create(const Picture &picture)
{
    const int rgb_format = is_rgb_format(picture.format);
    // Both sides must agree: RGB pictures go with version 1.2 and no other, everything else with
    // the remaining versions.
    if ((settings_.version == KYR_VERSION_1_2) != bool(rgb_format))
        throw ToolError(settings_.version == KYR_VERSION_1_2
                            ? "version 1.2 codes RGB pictures (.png or .ppm input)"
                            : "version " + version_name(settings_.version)
                                  + " codes 4:2:0 and 4:2:2 pictures");
    const uint32_t dctmode = settings_.fast_dct ? 1 : 0;
    const int32_t thumbnail = settings_.thumbnail ? 1 : 0;
    clear_library_messages();
    // Each case stores the name of its library call here for the shared failure report after the
    // switch.
    const char *call = "";
    switch (settings_.version) {
    case KYR_VERSION_1_0: {
        kyr_enc_param param{picture.width, picture.height, picture.format, settings_.quality, 1};
        call = "kyr_enc_create";
        handle_ = kyr_enc_create(&param);
        break;
    }
    case KYR_VERSION_1_1:
    case KYR_VERSION_1_2: {
        kyr_enc_param_ext2 param{picture.width,
                                 picture.height,
                                 picture.format,
                                 settings_.quality,
                                 1,
                                 dctmode,
                                 thumbnail,
                                 0};
        // Both versions take the same parameters; only the creating function differs.
        const bool v12 = settings_.version == KYR_VERSION_1_2;
        call = v12 ? "kyr_enc_create_rgb" : "kyr_enc_create_ext2";
        handle_ = v12 ? kyr_enc_create_rgb(&param) : kyr_enc_create_ext2(&param);
        break;
    }
    case KYR_VERSION_2_1: {
        kyr_enc_param_ext param{
            picture.width, picture.height, picture.format, settings_.quality, 1, 0, thumbnail};
        call = "kyr_enc_create_v2";
        // This call returns either a negative error code or the handle in one integer, so the sign
        // is tested before the cast. A zero becomes a null pointer and is caught after the switch.
        const intptr_t result = kyr_enc_create_v2(&param);
        if (result < 0)
            library_failure(call, long(result));
        handle_ = reinterpret_cast<enc_info_t *>(result);
        break;
    }
    default:
        throw ToolError("unknown stream version");
    }
    if (!handle_)
        library_failure(call);
    width_ = picture.width;
    height_ = picture.height;
    format_ = picture.format;
    buffer_.resize(first_capacity(picture));
}

const std::vector<uint8_t> &FrameEncoder::encode(const Picture &picture)
{
    if (!handle_)
        create(picture);
    else if (picture.width != width_ || picture.height != height_ || picture.format != format_)
        throw ToolError("every picture of a clip must have the first one's size and format");
    const bool rgb = settings_.version == KYR_VERSION_1_2;
    int out_len = 0;
    int result = -1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        clear_library_messages();
        const int src_len = int(picture.bytes.size());
        const int capacity = int(buffer_.size());
        result = rgb ? kyr_enc_encode_rgb(handle_, picture.bytes.data(), src_len, buffer_.data(),
                                          &out_len, capacity)
                     : kyr_enc_encode(handle_, picture.bytes.data(), src_len, buffer_.data(),
                                      &out_len, capacity);
        // Stops on success, and also on a failure that has nothing to do with room. Only an
        // out_len above the capacity leads to a retry: with 40960 bytes and a reported 50000, the
        // buffer grows to 50000. If the second attempt fails too, result is still nonzero and is
        // reported below.
        if (result == 0 || out_len <= capacity)
            break;
        buffer_.resize(size_t(out_len));
    }
    if (result != 0)
        library_failure(rgb ? "kyr_enc_encode_rgb" : "kyr_enc_encode", result);
    // buffer_ keeps its full size as capacity for the next picture, so the used part is copied
    // out. The returned reference shows this frame until the next call, and dies with the encoder.
    frame_.assign(buffer_.begin(), buffer_.begin() + out_len);
    return frame_;
}

} // namespace kyr_tool
