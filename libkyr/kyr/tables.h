// Constant tables of the codec.
#ifndef KYR_TABLES_H
#define KYR_TABLES_H

#include <cstdint>

namespace kyr {

extern const uint32_t std_luminance_quant_tbl[64];   // ITU T.81 Table K.1, natural order
extern const uint32_t std_chrominance_quant_tbl[64]; // Table K.2, natural order
extern const int16_t aanscales[64];                  // AAN scale factors, 14 fractional bits

// Zig-zag index to natural index; 16 extra entries of 63 keep an overlong index inside a block.
extern const int32_t jpeg_natural_order[80];

struct StandardHuffmanTable {
    uint8_t counts[17];
    uint8_t symbols[256];
};
extern const StandardHuffmanTable std_dc_luminance;   // Table K.3
extern const StandardHuffmanTable std_dc_chrominance; // Table K.4
extern const StandardHuffmanTable std_ac_luminance;   // Table K.5
extern const StandardHuffmanTable std_ac_chrominance; // Table K.6
extern const StandardHuffmanTable pred_ad_table;      // prediction offsets of version 2.1

// A pred_ad symbol v codes the prediction offset v - pred_ad_zero.
constexpr int pred_ad_zero = 123;

} // namespace kyr

#endif
