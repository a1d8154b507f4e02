// The frame layout: headers of the four stream versions, plane geometry and position info.
#ifndef KYR_FRAME_FORMAT_H
#define KYR_FRAME_FORMAT_H

#include "kyr/kyr_frame_header.h"

#include <cstdint>

namespace kyr {

constexpr int32_t qtbl_block_size = KYR_QTBL_BLOCK_SIZE;
constexpr int32_t header_size_v10 = KYR_FRAME_HEADER_SIZE_V10;
constexpr int32_t header_size_v11 = KYR_FRAME_HEADER_SIZE_V11; // also 1.2 and 2.1
constexpr int32_t smallest_header_size = header_size_v10;

// The header record of kyr_frame_header.h, every field 0 until it is read or set.
struct FrameHeader : kyr_frame_header {
    FrameHeader() : kyr_frame_header{} {}
};

constexpr uint32_t frame_label = KYR_FRAME_LABEL;

bool is_huffman_version(int version); // 1.0, 1.1, 1.2
bool is_stream_version(int version);  // 1.0, 1.1, 1.2, 2.1
int32_t header_size(int version);     // bytes of the version's header, 0 for unknown versions

// Sets of stream versions, as entry points state what they serve.
enum VersionSet : uint32_t {
    accepts_v10 = 1u << 0,
    accepts_v11 = 1u << 1,
    accepts_v12 = 1u << 2,
    accepts_v21 = 1u << 3,
};
uint32_t version_bit(int version); // the VersionSet bit of a version, 0 for unknown versions

// Reads the header of a known version (kyr_read_frame_header); frame holds at least
// header_size(frame[4]) bytes, as the entry points have checked.
FrameHeader read_frame_header(const uint8_t *frame);
// Writes header_size(header.version) bytes, the label and the layout's header size included.
void write_frame_header(const FrameHeader &header, uint8_t *frame);

// Offsets inside a frame. posinfo_len is the length the reader uses: the header's field for the
// Huffman versions, the length derived from the picture size for 2.1.
int64_t qtbl_offset(const FrameHeader &header);
int64_t posinfo_offset(const FrameHeader &header);
int64_t data_offset(const FrameHeader &header, int64_t posinfo_len);
int64_t thumbnail_offset(const FrameHeader &header, int64_t posinfo_len);

enum class Coding {
    HuffmanYuv, // versions 1.x, planar: 8x8 blocks, one position byte per block
    HuffmanRgb, // version 1.2, 3 or 4 full-size channels: 8x8 blocks, one byte per block
    Cavlc       // version 2.1: 64x64 macroblocks, two position bytes per macroblock
};

struct PlaneGeometry {
    int32_t width = 0; // samples of the picture
    int32_t height = 0;
    int32_t padded_width = 0; // multiples of the unit size
    int32_t padded_height = 0;
    int32_t units = 0; // coding units of the padded plane
};

struct PictureGeometry {
    int plane_count = 0;
    PlaneGeometry planes[4];
    int32_t unit_size = 0;          // 8 or 64
    int32_t posinfo_entry_size = 0; // 1 or 2 bytes
    int64_t unit_count = 0;
    int64_t posinfo_len = 0;
    int64_t padded_samples = 0; // of all planes
};

int32_t chroma_height_divisor(int32_t format); // 2 for 4:2:0, 1 for every other code
int32_t rgb_channels(int32_t format);          // 4 for format 6, else 3

// Geometry of a picture of width x height (both at least 1) in format, for a coding family.
PictureGeometry picture_geometry(int32_t width, int32_t height, int32_t format, Coding coding);

// Bytes of a decoded picture: interleaved channels for RGB, else planar Y, Cb, Cr.
int64_t picture_bytes(int32_t width, int32_t height, int32_t format, bool rgb);

} // namespace kyr

#endif
