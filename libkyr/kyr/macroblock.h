// The macroblock layout of version 2.1, shared by the syntax reader (entropy_decode/), the writer
// (entropy_encode/) and the intra stages between them.
#ifndef KYR_MACROBLOCK_H
#define KYR_MACROBLOCK_H

namespace kyr {

constexpr int macroblock_size = 64;
constexpr int macroblock_coefficients = 64 * 64;
constexpr int cbp_bytes = 8;    // per macroblock: byte j, bit k for block (j, k)
constexpr int side_bytes = 64;  // pred mod and pred_ad per macroblock: one per block
constexpr int centre_block = 3; // block row and column of the centre block

} // namespace kyr

#endif
