/*
 * Converts frame headers between bytes and fields, and computes where the parts of a frame lie and
 * how its planes divide into coding units. A frame runs header, quant-table block (1.x only),
 * position info, data, then thumbnail, and the offset functions add up the parts in that order.
 * Plane geometry comes from picture size, format and coding family instead of a header; its
 * posinfo_len is the length the offset functions take for 2.1. Nothing here keeps state or checks
 * its input, so version and size must be validated first.
 */
#include "kyr/frame_format.h"

#include "kyr/byte_io.h"
#include "kyr/kyr.h"

namespace kyr {

bool is_huffman_version(int version)
{
    return version == KYR_VERSION_1_0 || version == KYR_VERSION_1_1 || version == KYR_VERSION_1_2;
}

bool is_stream_version(int version)
{
    return is_huffman_version(version) || version == KYR_VERSION_2_1;
}

int32_t header_size(int version)
{
    return kyr_frame_header_size(version);
}

uint32_t version_bit(int version)
{
    switch (version) {
    case KYR_VERSION_1_0:
        return accepts_v10;
    case KYR_VERSION_1_1:
        return accepts_v11;
    case KYR_VERSION_1_2:
        return accepts_v12;
    case KYR_VERSION_2_1:
        return accepts_v21;
    default:
        return 0;
    }
}

namespace {

// Offsets 0..5 are common to every version; kyr_frame_header.h reads what these write.
void write_common(const FrameHeader &h, uint8_t *p)
{
    store_le32(p, frame_label);
    p[4] = h.version;
    p[5] = static_cast<uint8_t>(header_size(h.version));
}

// Offsets 6..21 of the Huffman versions.
void write_huffman_fields(const FrameHeader &h, uint8_t *p)
{
    store_le16(p + 6, static_cast<uint16_t>(h.width));
    store_le16(p + 8, static_cast<uint16_t>(h.height));
    p[10] = h.format;
    p[11] = h.depth;
    store_le16(p + 12, static_cast<uint16_t>(h.qtbl_len));
    store_le32(p + 14, h.posinfo_len);
    store_le32(p + 18, h.data_len);
}

// Offsets 24..35 of the 36-byte headers.
void write_thumbnail_fields(const FrameHeader &h, uint8_t *p)
{
    store_le16(p + 24, static_cast<uint16_t>(h.thumbnail_width));
    store_le16(p + 26, static_cast<uint16_t>(h.thumbnail_height));
    store_le32(p + 28, h.thumbnail_posinfo_len);
    store_le32(p + 32, h.thumbnail_data_len);
}

} // namespace

FrameHeader read_frame_header(const uint8_t *frame)
{
    FrameHeader h;
    kyr_read_frame_header(frame, header_size(frame[4]), &h);
    return h;
}

void write_frame_header(const FrameHeader &h, uint8_t *p)
{
    write_common(h, p);
    // The 2.1 layout has one-byte fields at 6..11 and the picture size at 12, while the Huffman
    // layouts have the size at 6. The branch returns early because the code below would overwrite
    // these bytes.
    if (h.version == KYR_VERSION_2_1) {
        p[6] = h.format;
        p[7] = h.depth;
        p[8] = h.qp;
        p[9] = h.dctmode;
        p[10] = h.thumbnail;
        p[11] = h.predskip;
        store_le16(p + 12, static_cast<uint16_t>(h.width));
        store_le16(p + 14, static_cast<uint16_t>(h.height));
        store_le32(p + 16, h.posinfo_len);
        store_le32(p + 20, h.data_len);
        write_thumbnail_fields(h, p);
        return;
    }
    write_huffman_fields(h, p);
    // The 1.0 fields stop at offset 21; writing on would spill into the quant-table block behind
    // the header.
    if (h.version != KYR_VERSION_1_0) {
        p[22] = h.dctmode;
        p[23] = h.thumbnail;
        write_thumbnail_fields(h, p);
    }
}

int64_t qtbl_offset(const FrameHeader &header)
{
    return header_size(header.version);
}

int64_t posinfo_offset(const FrameHeader &header)
{
    // For 1.1 this gives 36 + 260 = 296. A 2.1 frame has no quant-table block, so its position
    // info starts at 36.
    const int64_t qtbl = is_huffman_version(header.version) ? qtbl_block_size : 0;
    return header_size(header.version) + qtbl;
}

int64_t data_offset(const FrameHeader &header, int64_t posinfo_len)
{
    return posinfo_offset(header) + posinfo_len;
}

int64_t thumbnail_offset(const FrameHeader &header, int64_t posinfo_len)
{
    return data_offset(header, posinfo_len) + header.data_len;
}

int32_t chroma_height_divisor(int32_t format)
{
    return format == KYR_FORMAT_YUV420 ? 2 : 1;
}

int32_t rgb_channels(int32_t format)
{
    return format == KYR_FORMAT_RGB32 ? 4 : 3;
}

namespace {

int32_t round_up(int32_t value, int32_t unit)
{
    // unit must be a power of two, as the mask clears the low bits: 1080 with unit 64 gives 1143 &
    // ~63 = 1088.
    return (value + unit - 1) & ~(unit - 1);
}

PlaneGeometry plane(int32_t width, int32_t height, int32_t unit)
{
    PlaneGeometry g;
    g.width = width;
    g.height = height;
    g.padded_width = round_up(width, unit);
    g.padded_height = round_up(height, unit);
    g.units = (g.padded_width / unit) * (g.padded_height / unit);
    return g;
}

} // namespace

PictureGeometry picture_geometry(int32_t width, int32_t height, int32_t format, Coding coding)
{
    PictureGeometry g;
    g.unit_size = coding == Coding::Cavlc ? 64 : 8;
    g.posinfo_entry_size = coding == Coding::Cavlc ? 2 : 1;
    if (coding == Coding::HuffmanRgb) {
        g.plane_count = rgb_channels(format);
        for (int i = 0; i < g.plane_count; ++i)
            g.planes[i] = plane(width, height, g.unit_size);
    } else {
        g.plane_count = 3;
        g.planes[0] = plane(width, height, g.unit_size);
        // Halving rounds down: a picture 101 samples wide has 50 chroma samples per row, and a
        // width of 1 leaves the chroma planes without units.
        g.planes[1] = plane(width / 2, height / chroma_height_divisor(format), g.unit_size);
        g.planes[2] = g.planes[1];
    }
    for (int i = 0; i < g.plane_count; ++i) {
        const PlaneGeometry &p = g.planes[i];
        g.unit_count += p.units;
        g.padded_samples += static_cast<int64_t>(p.padded_width) * p.padded_height;
    }
    // Example for 2.1, 1920 x 1080 in 4:2:0: luma pads to 1920 x 1088, which is 30 x 17 = 510
    // macroblocks; a chroma plane of 960 x 540 pads to 960 x 576, 135 more. Together 780 units and
    // 1560 bytes.
    g.posinfo_len = g.unit_count * g.posinfo_entry_size;
    return g;
}

int64_t picture_bytes(int32_t width, int32_t height, int32_t format, bool rgb)
{
    // Widened before multiplying: 32767 x 32767 samples fit an int32_t, but four channels of them,
    // 4294705156 bytes, do not.
    const int64_t samples = static_cast<int64_t>(width) * height;
    if (rgb)
        return samples * rgb_channels(format);
    return samples + 2 * static_cast<int64_t>(width / 2) * (height / chroma_height_divisor(format));
}

} // namespace kyr
