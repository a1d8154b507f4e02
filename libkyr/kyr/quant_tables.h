// The quant-table block of a version 1.x frame: two entries of 64 little-endian 16-bit values
// in natural order followed by two zero bytes, luminance first.
#ifndef KYR_QUANT_TABLES_H
#define KYR_QUANT_TABLES_H

#include <cstdint>

namespace kyr {

constexpr int qtbl_entry_size = 130;

inline const uint8_t *qtbl_entry(const uint8_t *block, int table)
{
    return block + table * qtbl_entry_size;
}

// Value i (natural order) of table 0 or 1 of a quant-table block.
uint16_t qtbl_value(const uint8_t *block, int table, int i);

} // namespace kyr

#endif
