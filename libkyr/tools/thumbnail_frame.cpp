#include "thumbnail_frame.h"

#include <kyr/kyr.h>
#include <kyr/kyr_frame_header.h>

#include <cstring>

namespace kyr_tool {
namespace {

constexpr int thumbnail_header_size = KYR_FRAME_HEADER_SIZE_V11; // of every version with thumbnails
constexpr int qtbl_size = KYR_QTBL_BLOCK_SIZE;

void store16(uint8_t *p, int value)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}

void store32(uint8_t *p, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(uint32_t(value) >> (8 * i));
}

} // namespace

Frame thumbnail_frame(const Frame &frame)
{
    const FrameFields &f = frame.fields;
    const bool cavlc = f.version == KYR_VERSION_2_1;
    const int64_t tables = cavlc ? 0 : qtbl_size;
    const uint8_t *in = frame.bytes.data();

    Frame t;
    t.index = frame.index;
    t.offset = frame.offset;
    t.bytes.assign(in, in + thumbnail_header_size + tables);
    uint8_t *header = t.bytes.data();
    // Picture size and lengths become the thumbnail's; the thumbnail fields are cleared.
    store16(header + (cavlc ? 12 : 6), f.thumbnail_width);
    store16(header + (cavlc ? 14 : 8), f.thumbnail_height);
    store32(header + (cavlc ? 16 : 14), f.thumbnail_posinfo_len);
    store32(header + (cavlc ? 20 : 18), f.thumbnail_data_len);
    header[cavlc ? 10 : 23] = 0;
    // A thumbnail is always coded with intra prediction, whatever the main picture chose.
    if (cavlc)
        header[11] = 0;
    std::memset(header + 24, 0, thumbnail_header_size - 24);
    const uint8_t *section = in + thumbnail_header_size + tables + f.posinfo_len + f.data_len;
    t.bytes.insert(t.bytes.end(), section,
                   section + int64_t(f.thumbnail_posinfo_len) + f.thumbnail_data_len);
    t.fields = parse_frame_header(t.bytes.data());
    return t;
}

} // namespace kyr_tool
