// Huffman decoding of the 8x8 blocks of stream versions 1.x: the handle-level init, frame and
// uninit (declared with C linkage in kyr.h) and the kernels they share with region decoding.
#ifndef KYR_JDHUFF_HUFF_DECODE_H
#define KYR_JDHUFF_HUFF_DECODE_H

#include "jdhuff/bit_reader.h" // decode_symbol, read_bits
#include "kyr/kyr.h"

#include <cstdint>

namespace kyr {

// The DC and AC decoding tables of one plane.
struct BlockTables {
    const d_derived_tbl *dc;
    const d_derived_tbl *ac;
};

// Tables of table index 0 (luminance, every RGB channel) or 1 (chrominance).
BlockTables standard_block_tables(int table);

// Decodes the block whose bits are [cursor, end) into the 8x8 area at (x, y) of a coefficient
// plane with the given stride. Damaged bits never leave the block: see the bit reader.
int decode_block(int16_t *coef, int stride, int x, int y, int Se, const uint8_t *cursor,
                 const uint8_t *end, const BlockTables &tables);

// One plane: blocks of rows [first_row, end_row) and columns [first_col, end_col), unit i at
// data + offsets[i] for position[i] bytes.
struct PlaneUnits {
    const uint8_t *data;
    int16_t *coef;
    const uint8_t *position;
    const int32_t *offsets;
    int width; // padded
    int height;
};
void decode_blocks(const PlaneUnits &plane, int Se, const BlockTables &tables, int first_row,
                   int end_row, int first_col, int end_col);

// Checks the position info against the handle's geometry, fills the handle's offset of every
// unit and checks the sum of all lengths against data_len: 0, or -1 after the assert message.
int locate_units(dec_info *handle, int32_t data_len, const uint8_t *posinfo, int32_t posinfo_len);

} // namespace kyr

#endif
