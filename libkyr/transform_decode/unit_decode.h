// Versions 1.x decoded in one pass over memory: each block is Huffman-decoded into a small
// buffer and transformed at once into its place in the destination, instead of going through
// the handle's coefficient and sample planes. Gives the same bytes as the stage functions.
#ifndef KYR_TRANSFORM_DECODE_UNIT_DECODE_H
#define KYR_TRANSFORM_DECODE_UNIT_DECODE_H

#include "entropy_decode/huff_decode.h" // fused pass: each block decoded and transformed at once
#include "kyr/dec_info.h"

#include <cstddef>
#include <cstdint>

namespace kyr {

// One plane's blocks: their bytes, tables and multipliers.
struct UnitPlane {
    const uint8_t *data;     // the plane's entropy data
    const uint8_t *position; // bytes of each block
    const int32_t *offsets;  // of each block in data
    int32_t columns;         // blocks per row
    BlockTables tables;
    const int32_t *multipliers;
};

// Where a plane's samples go: the rectangle [x, x + width) x [y, y + height) of the plane, its
// first sample at out, rows stride apart. A block only partly inside is transformed aside and
// cut to the rectangle.
struct SampleRect {
    uint8_t *out;
    std::ptrdiff_t stride;
    int32_t x, y, width, height;
};

// Blocks of rows [first_row, end_row) and columns [first_col, end_col) of one plane.
void decode_unit_rows(const UnitPlane &plane, const SampleRect &rect, bool fast_dct, int Se,
                      int first_row, int end_row, int first_col, int end_col);

// A whole frame after check_units (the ranges on the thread pool fill the offsets of their
// units first): into dst as planar YUV (tightly packed planes) or, for rgb, through the handle's
// sample planes as interleaved pixels. 0, or -1 after the assert message when the handle's
// buffers do not fit out_size (dst untouched).
int decode_frame_units(dec_info *handle, const uint8_t *data, const uint8_t *posinfo, uint8_t *dst,
                       int32_t out_size, bool rgb);

// The rectangle of the handle's region state after locate_units, into dst packed as Y, Cb, Cr.
// 0, or -1 after the assert message (dst untouched).
int decode_region_units(dec_info *handle, const uint8_t *data, const uint8_t *posinfo, uint8_t *dst,
                        int32_t out_size);

// The checks of the reconstruction stages (idct_frame.cpp, idct_pos.cpp); both install the
// frame's multipliers while the quant-loaded flag is clear.
bool frame_reconstruction_ready(dec_info *handle, int32_t out_size);
bool region_reconstruction_ready(dec_info *handle, const uint8_t *dst, int32_t out_size);

} // namespace kyr

#endif
