/*
 * Builds whole frames in memory from small callbacks. For 1.x, huffman_frame collects the units
 * plane by plane, usually coded by code_block, notes each length in one byte and joins header,
 * quantisation tables, lengths and data. For 2.1, cavlc_frame does likewise with two-byte lengths
 * and no tables. Units are gathered before the header is written because it carries both totals.
 * flat_frame and predskip_frame only supply the callbacks.
 */
#include "coded_frames.h"

#include "kyr/byte_io.h"
#include "kyr/frame_format.h"
#include "kyr/kyr.h"
#include "kyr/shared_tables.h"

#include <cstdlib>
#include <stdexcept>

namespace kyr_test {

namespace {

// The size is 0 for 0, 3 for -5 and 4 for 10.
int magnitude_bits(int v)
{
    int n = 0;
    for (int a = std::abs(v); a; a >>= 1)
        ++n;
    return n;
}

// The low bits of a coefficient as JPEG codes them: negative values as v - 1.
uint32_t value_bits(int v, int size)
{
    // For v = -5 and size 3, -6 masked with 7 leaves 2 (binary 010); size 0 masks everything away.
    return uint32_t(v < 0 ? v - 1 : v) & ((1u << size) - 1);
}

kyr::Coding coding(const HuffmanPicture &p)
{
    const bool rgb = p.format == KYR_FORMAT_RGB24 || p.format == KYR_FORMAT_RGB32;
    // A 1.2 picture in a planar format still takes the YUV layout.
    return p.version == KYR_VERSION_1_2 && rgb ? kyr::Coding::HuffmanRgb : kyr::Coding::HuffmanYuv;
}

} // namespace

void put_symbol(BitWriter &bits, bool dc, int table, int symbol)
{
    const kyr::EncoderHuffmanTables &t = kyr::encoder_huffman_tables();
    const c_derived_tbl &d = dc ? t.dc[table] : t.ac[table];
    // Size 0 marks a symbol the table cannot code, so a value too large for it throws instead of
    // spoiling the bit string.
    if (d.enc_size[symbol] == 0)
        throw std::invalid_argument("symbol without a code");
    bits.put(d.enc_code[symbol], d.enc_size[symbol]);
}

// DC is coded as it stands, not as a difference from the previous block, so units can be built
// independently. AC positions must ascend, because each run is counted from the position before.
std::vector<uint8_t> code_block(const Block &block, int table)
{
    BitWriter bits;
    const int dc_size = magnitude_bits(block.dc);
    put_symbol(bits, true, table, dc_size);
    bits.put(value_bits(block.dc, dc_size), dc_size);
    int k = 1;
    for (const auto &[position, value] : block.ac) {
        int run = position - k;
        // From k = 2 to position 20 the run is 18: one 0xF0 covers 16 zeros and the remaining 2
        // fit the upper four bits of the next symbol.
        for (; run > 15; run -= 16)
            put_symbol(bits, false, table, 0xF0);
        const int size = magnitude_bits(value);
        put_symbol(bits, false, table, (run << 4) | size);
        bits.put(value_bits(value, size), size);
        k = position + 1;
    }
    // A coefficient at position 63 leaves k at 64, and the block then ends without an end-of-block
    // code.
    if (k <= 63)
        put_symbol(bits, false, table, 0x00);
    return BitWriter::stuffed(bits.bytes(1));
}

std::vector<uint8_t> huffman_frame(const HuffmanPicture &p, const UnitBytes &units)
{
    const kyr::PictureGeometry g = kyr::picture_geometry(p.width, p.height, p.format, coding(p));
    std::vector<uint8_t> posinfo, data;
    for (int plane = 0; plane < g.plane_count; ++plane) {
        const int columns = g.planes[plane].padded_width / 8;
        for (int i = 0; i < g.planes[plane].units; ++i) {
            const std::vector<uint8_t> unit = units(plane, i % columns, i / columns);
            if (unit.size() > 255)
                throw std::invalid_argument("unit longer than a position byte");
            posinfo.push_back(uint8_t(unit.size()));
            data.insert(data.end(), unit.begin(), unit.end());
        }
    }
    kyr::FrameHeader h;
    h.version = uint8_t(p.version);
    h.width = int16_t(p.width);
    h.height = int16_t(p.height);
    h.format = uint8_t(p.format);
    h.depth = 8;
    h.qtbl_len = kyr::qtbl_block_size;
    h.posinfo_len = uint32_t(posinfo.size());
    h.data_len = uint32_t(data.size());
    h.dctmode = uint8_t(p.dctmode);
    std::vector<uint8_t> frame(size_t(kyr::data_offset(h, h.posinfo_len)));
    kyr::write_frame_header(h, frame.data());
    uint8_t *qtbl = frame.data() + kyr::qtbl_offset(h);
    // The tables start 130 bytes apart; the 64 little-endian entries take 128 of those bytes.
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < 64; ++i)
            kyr::store_le16(qtbl + 130 * t + 2 * i, p.quant[t]);
    std::copy(posinfo.begin(), posinfo.end(), frame.begin() + kyr::posinfo_offset(h));
    frame.insert(frame.end(), data.begin(), data.end());
    return frame;
}

std::vector<uint8_t> flat_frame(const HuffmanPicture &picture,
                                const std::function<int(int, int, int)> &dc)
{
    return huffman_frame(picture, [&](int plane, int column, int row) {
        // Only chroma planes use table 1; the planes of an RGB picture share table 0.
        return code_block({dc(plane, column, row), {}},
                          plane > 0 && coding(picture) == kyr::Coding::HuffmanYuv ? 1 : 0);
    });
}

std::vector<uint8_t> cavlc_frame(int w, int h, int qp, bool predskip,
                                 const std::function<BitWriter(int, int)> &macroblock)
{
    const kyr::PictureGeometry g = kyr::picture_geometry(w, h, 0, kyr::Coding::Cavlc);
    std::vector<uint8_t> posinfo, data;
    for (int p = 0; p < g.plane_count; ++p) {
        for (int m = 0; m < g.planes[p].units; ++m) {
            BitWriter mb = macroblock(p, m);
            mb.put(1, 1); // stop bit
            const std::vector<uint8_t> bytes = mb.bytes(0);
            // The low byte comes first: a length of 300 is stored as 0x2C, 0x01.
            posinfo.push_back(uint8_t(bytes.size()));
            posinfo.push_back(uint8_t(bytes.size() >> 8));
            data.insert(data.end(), bytes.begin(), bytes.end());
        }
    }
    kyr::FrameHeader hd;
    hd.version = 0x21;
    hd.width = int16_t(w);
    hd.height = int16_t(h);
    hd.depth = 8;
    hd.qp = uint8_t(qp);
    hd.predskip = predskip ? 1 : 0;
    hd.posinfo_len = uint32_t(posinfo.size());
    hd.data_len = uint32_t(data.size());
    std::vector<uint8_t> frame(36);
    kyr::write_frame_header(hd, frame.data());
    frame.insert(frame.end(), posinfo.begin(), posinfo.end());
    frame.insert(frame.end(), data.begin(), data.end());
    return frame;
}

std::vector<uint8_t> predskip_frame(int w, int h, int qp,
                                    const std::function<int(int, int, int)> &level)
{
    return cavlc_frame(w, h, qp, true, [&](int plane, int m) {
        BitWriter mb;
        // With the 64 level bytes and the stop bit, padded to a byte, a macroblock comes to 8 + 64
        // + 1 = 73 bytes.
        mb.put(0, 32).put(0, 32); // no coded blocks
        for (int b = 0; b < 64; ++b)
            mb.put(uint32_t(level(plane, m, b)), 8);
        return mb;
    });
}

} // namespace kyr_test
