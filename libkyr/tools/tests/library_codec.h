// The library's own encode and decode through its public interface: what the tool's output is
// compared with.
#ifndef KYR_TOOLS_TESTS_LIBRARY_CODEC_H
#define KYR_TOOLS_TESTS_LIBRARY_CODEC_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kyr_tool_test {

using Bytes = std::vector<uint8_t>;

struct Coding {
    int version;
    int width;
    int height;
    int format;
    int quality;
    bool fast_dct = false;
};

// Bytes of one picture of that size and format in the library's layout.
size_t picture_bytes(int width, int height, int format);
// Every picture coded with one handle, frames in order.
std::vector<Bytes> library_encode(const Coding &coding, const std::vector<Bytes> &pictures);
// One frame decoded with a fresh handle of the frame's kind.
Bytes library_decode(const Coding &coding, const Bytes &frame);
// The embedded thumbnail of a 1.1 frame; its size goes to width and height.
Bytes library_decode_thumbnail(const Coding &coding, const Bytes &frame, int &width, int &height);
// Cuts bytes into pieces of a size.
std::vector<Bytes> split(const Bytes &bytes, size_t piece);

} // namespace kyr_tool_test

#endif
