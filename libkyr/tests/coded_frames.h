// Frames with real entropy data, for the decoder tests and the fuzz seeds: version 1.x blocks
// coded with the standard tables the way the format's encoder codes them, and simple 2.1
// macroblocks.
#ifndef KYR_TESTS_CODED_FRAMES_H
#define KYR_TESTS_CODED_FRAMES_H

#include "bit_writer.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace kyr_test {

// One block: its DC value and the non-zero AC values by zig-zag position (1..63).
struct Block {
    int dc = 0;
    std::vector<std::pair<int, int>> ac;
};

// The block's bit string with table 0 (luminance) or 1: stuffed, padded with 1-bits.
std::vector<uint8_t> code_block(const Block &block, int table);
// Appends the code of one symbol of the standard DC or AC table.
void put_symbol(BitWriter &bits, bool dc, int table, int symbol);

struct HuffmanPicture {
    int version = 0x10;
    int width = 16;
    int height = 16;
    int format = 0;
    int dctmode = 0;
    uint16_t quant[2] = {8, 8}; // every entry of the luminance and chrominance tables
};

// A frame whose unit i (planes in order, raster order) is units(plane, column, row).
using UnitBytes = std::function<std::vector<uint8_t>(int plane, int column, int row)>;
std::vector<uint8_t> huffman_frame(const HuffmanPicture &picture, const UnitBytes &units);

// With quant 8 and the accurate transform a DC-only block of value d decodes to 128 + d.
std::vector<uint8_t> flat_frame(const HuffmanPicture &picture,
                                const std::function<int(int plane, int column, int row)> &dc);

// A 2.1 frame of w x h, format 0, macroblock(plane, index) giving each macroblock's bits (the
// stop bit and the byte padding are added).
std::vector<uint8_t> cavlc_frame(int w, int h, int qp, bool predskip,
                                 const std::function<BitWriter(int, int)> &macroblock);

// A 2.1 frame of w x h, format 0, every macroblock prediction-skip coded without residuals:
// eight zero cbp bytes, level(plane, macroblock, block) for each block, the stop bit.
std::vector<uint8_t> predskip_frame(int w, int h, int qp,
                                    const std::function<int(int, int, int)> &level);

} // namespace kyr_test

#endif
