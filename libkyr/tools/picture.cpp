/*
 * Works out the sizes and names of picture formats and copies planes between sizes. picture_size()
 * gives the byte count of a whole picture, built on the channel and chroma helpers.
 */
#include "picture.h"

#include <kyr/kyr.h>

#include <algorithm>
#include <cstring>

namespace kyr_tool {

bool is_rgb_format(int format)
{
    return format == KYR_FORMAT_RGB24 || format == KYR_FORMAT_RGB32;
}

int channels_of(int format)
{
    return format == KYR_FORMAT_RGB32 ? 4 : 3;
}

int chroma_height(int height, int format)
{
    return format == KYR_FORMAT_YUV420 ? height / 2 : height;
}

size_t picture_size(int width, int height, int format)
{
    // Widened before multiplying: 32767x32767 RGBA needs 4294705156 bytes, more than a 32-bit int
    // holds.
    const size_t luma = size_t(width) * size_t(height);
    if (is_rgb_format(format))
        return luma * size_t(channels_of(format));
    // Odd sizes round down: a 5x5 4:2:0 picture takes 25 + 2 * 2 * 2 = 33 bytes.
    return luma + 2 * size_t(width / 2) * size_t(chroma_height(height, format));
}

std::string format_name(int format)
{
    switch (format) {
    case KYR_FORMAT_YUV420:
        return "4:2:0";
    case KYR_FORMAT_YUV422:
        return "4:2:2";
    case KYR_FORMAT_RGB24:
        return "RGB";
    case KYR_FORMAT_RGB32:
        return "RGBA";
    default:
        return "unknown";
    }
}

void copy_plane(const uint8_t *src, int src_width, int src_height, uint8_t *dst, int dst_width,
                int dst_height)
{
    // An empty source has no last pixel to repeat, so the plane is filled with mid-level 0x80.
    if (src_width <= 0 || src_height <= 0) {
        std::memset(dst, 0x80, size_t(dst_width) * size_t(dst_height));
        return;
    }
    for (int y = 0; y < dst_height; ++y) {
        const uint8_t *row = src + size_t(std::min(y, src_height - 1)) * size_t(src_width);
        uint8_t *out = dst + size_t(y) * size_t(dst_width);
        const int common = std::min(src_width, dst_width);
        std::memcpy(out, row, size_t(common));
        // The row 7, 9 copied to width 4 becomes 7, 9, 9, 9.
        std::fill(out + common, out + dst_width, row[src_width - 1]);
    }
}

} // namespace kyr_tool
