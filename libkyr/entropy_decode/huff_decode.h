// Huffman decoding of the 8x8 blocks of stream versions 1.x: the handle-level init, frame and
// uninit (declared with C linkage in kyr.h) and the kernels they share with region decoding
// and the one-pass decode (transform_decode/unit_decode.h).
#ifndef KYR_ENTROPY_DECODE_HUFF_DECODE_H
#define KYR_ENTROPY_DECODE_HUFF_DECODE_H

#include "entropy_decode/bit_reader.h" // decode_symbol, read_bits
#include "entropy_decode/block_bits.h"
#include "kyr/kyr.h"
#include "kyr/tables.h" // jpeg_natural_order

#include <cstddef>
#include <cstdint>

namespace kyr {

// What the next fast_bits bits of a block decode to, found in one lookup: the symbol and,
// when its value bits lie inside those bits too, the coefficient. length 0: the code is longer
// than fast_bits (BlockBits::long_code takes over); value 0 with a non-zero size: the value
// bits are still to be read.
constexpr int fast_bits = 12;
struct FastEntry {
    int16_t value;
    uint8_t length; // bits the entry consumes
    uint8_t symbol;
};
struct FastTable {
    FastEntry entries[1 << fast_bits];
};

// The DC and AC decoding tables of one plane and their one-lookup forms.
struct BlockTables {
    const d_derived_tbl *dc;
    const d_derived_tbl *ac;
    const FastTable *fast_dc;
    const FastTable *fast_ac;
};

// Tables of table index 0 (luminance, every RGB channel) or 1 (chrominance).
BlockTables standard_block_tables(int table);

// The one-lookup form of a derived table, built by running the symbol decoder on every
// fast_bits-bit pattern; ac says whether a symbol's size is its low four bits or all of it.
void build_fast_table(const d_derived_tbl *table, bool ac, FastTable *fast);

// extend(r, s) of T.81 F.2.2.1: the s-bit value r as a signed coefficient.
inline int32_t extend(int32_t r, int s)
{
    return r < (1 << (s - 1)) ? r - ((1 << s) - 1) : r;
}

// One symbol and its value through the fast table (the size is symbol & size_mask).
inline int decode_fast(BlockBits &bits, const d_derived_tbl *table, const FastTable *fast,
                       int size_mask, int32_t *value)
{
    bits.ensure(); // every symbol and its value bits fit in 32
    const FastEntry e = fast->entries[bits.peek(fast_bits)];
    int symbol;
    if (e.length) {
        bits.skip(e.length);
        symbol = e.symbol;
        *value = e.value;
    } else {
        symbol = bits.long_code(table); // codes of up to fast_bits are all in the table
        *value = 0;
    }
    const int size = symbol & size_mask;
    if (size && *value == 0)
        *value = extend(int32_t(bits.take(size)), size);
    return symbol;
}

// Decodes the block whose bits are [cursor, end) into an 8x8 area of coefficients, rows stride
// apart, that holds zeros. Damaged bits never leave the block: see the bit reader. Returns
// whether any AC coefficient was stored (a stored coefficient is never 0).
inline bool decode_block_coefficients(int16_t *block, std::ptrdiff_t stride, int Se,
                                      const uint8_t *cursor, const uint8_t *end,
                                      const BlockTables &tables)
{
    BlockBits bits(cursor, end);
    int32_t value;
    decode_fast(bits, tables.dc, tables.fast_dc, 0xFF, &value);
    block[0] = int16_t(value); // |value| < 2^15
    bool ac = false;
    const int last = Se < 0 ? 0 : (Se > 63 ? 63 : Se);
    for (int k = 1; k <= last;) {
        const int symbol = decode_fast(bits, tables.ac, tables.fast_ac, 15, &value);
        const int run = symbol >> 4;
        if (symbol & 15) {
            k += run;
            const int natural = jpeg_natural_order[k]; // k <= 63 + 15: inside the table
            block[stride == 8 ? natural : (natural >> 3) * stride + (natural & 7)] = int16_t(value);
            ac = true;
            ++k;
        } else if (run == 15) {
            k += 16;
        } else {
            break; // end of block
        }
    }
    return ac;
}

// Decodes the block whose bits are [cursor, end) into the 8x8 area at (x, y) of a coefficient
// plane with the given stride.
int decode_block(int16_t *coef, int stride, int x, int y, int Se, const uint8_t *cursor,
                 const uint8_t *end, const BlockTables &tables);

// The same one symbol at a time, without the fast tables: what the fast path must equal.
int decode_block_plain(int16_t *coef, int stride, int x, int y, int Se, const uint8_t *cursor,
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

// locate_units in two parts, so that the offsets can be filled by the ranges that use them:
// the checks alone (the same result and message), then the offsets of rows [first_row, end_row)
// of one plane, from the sum of the plane's lengths before them.
int check_units(const dec_info *handle, int32_t data_len, const uint8_t *posinfo,
                int32_t posinfo_len);
void locate_unit_rows(dec_info *handle, const uint8_t *posinfo, int plane, int32_t first_row,
                      int32_t end_row);

// After locate_units: where each plane's entropy data starts.
void plane_data_starts(const dec_info *handle, const uint8_t *data, const uint8_t *posinfo,
                       const uint8_t *starts[4]);

} // namespace kyr

#endif
