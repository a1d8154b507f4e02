// Decodes the frames of a stream with a handle of the kind each frame needs, made anew only when
// the kind, size or format changes.
#ifndef KYR_TOOLS_FRAME_DECODER_H
#define KYR_TOOLS_FRAME_DECODER_H

#include "frame_stream.h"
#include "options.h"
#include "picture.h"

#include <optional>

typedef struct dec_info dec_info;

namespace kyr_tool {

class FrameDecoder
{
public:
    FrameDecoder() = default;
    ~FrameDecoder();
    FrameDecoder(const FrameDecoder &) = delete;
    FrameDecoder &operator=(const FrameDecoder &) = delete;

    // The whole picture.
    Picture decode(const Frame &frame);
    // Only the rectangle (versions 1.0 and 1.1).
    Picture decode_region(const Frame &frame, const Region &region);
    // The frame's thumbnail, or its picture when it has none (versions 1.0 and 1.1).
    Picture decode_thumbnail(const Frame &frame);

private:
    enum class Kind { HuffmanYuv, Rgb, Intra };
    void prepare(const Frame &frame, Kind kind);
    static Kind kind_of(const Frame &frame);
    std::string what(const Frame &frame) const;

    dec_info *handle_ = nullptr;
    Kind kind_ = Kind::HuffmanYuv;
    int width_ = 0, height_ = 0, format_ = 0;
};

} // namespace kyr_tool

#endif
