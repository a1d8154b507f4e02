// A picture in the library's own layout: planar Y, Cb, Cr with (width/2)-wide chroma planes, or
// rows of packed RGB pixels.
#ifndef KYR_TOOLS_PICTURE_H
#define KYR_TOOLS_PICTURE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kyr_tool {

struct Picture {
    int width = 0;
    int height = 0;
    int format = 0; // KYR_FORMAT_*
    std::vector<uint8_t> bytes;
};

bool is_rgb_format(int format);
int channels_of(int format);               // 3 or 4 for RGB formats
int chroma_height(int height, int format); // height/2 for 4:2:0, else height
size_t picture_size(int width, int height, int format);
std::string format_name(int format); // "4:2:0", "4:2:2", "RGB", "RGBA"

// Copies a plane to one of another size, cropping or repeating the last column and row.
void copy_plane(const uint8_t *src, int src_width, int src_height, uint8_t *dst, int dst_width,
                int dst_height);

} // namespace kyr_tool

#endif
