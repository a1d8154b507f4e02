// The residual codes of ITU-T H.264 clause 9.2 and their process-wide decoding tables.
#ifndef KYR_CAVLC_TABLES_H
#define KYR_CAVLC_TABLES_H

#include "entropy_decode/cavlc_vlc.h"
#include "kyr/kyr.h"

#include <cstdint>

namespace kyr {

// coeff_token (Table 9-5) per nC class (0..1, 2..3, 4..7, 8 and above), indexed by
// 4 x TotalCoeff + TrailingOnes; length 0 marks combinations without a code.
extern const uint8_t coeff_token_len[4][4 * 17];
extern const uint8_t coeff_token_bits[4][4 * 17];
// total_zeros of 4x4 blocks (Tables 9-7, 9-8), indexed by TotalCoeff - 1 and total_zeros.
extern const uint8_t total_zeros_len[15][16];
extern const uint8_t total_zeros_bits[15][16];
// run_before (Table 9-10), indexed by min(zerosLeft, 7) - 1 and run_before.
extern const uint8_t run_len[7][16];
extern const uint8_t run_bits[7][16];

constexpr int coeff_token_vlc_bits = 8;
constexpr int total_zeros_vlc_bits = 9;
constexpr int run_vlc_bits = 3;
constexpr int run7_vlc_bits = 6;
constexpr int level_tab_bits = 8;

// A whole level code within the lookahead: levelCode and the bits it takes; len 0 when the code
// is longer than the lookahead or needs the escape rules.
struct LevelEntry {
    int16_t level_code;
    int8_t len;
};

struct CavlcDecodeTables {
    VLC coeff_token[4]; // symbol 4 x TotalCoeff + TrailingOnes
    VLC total_zeros[15];
    VLC run[6];
    VLC run7;
    LevelEntry level[7][1 << level_tab_bits]; // by suffixLength
    bool valid = false;                       // every table built
};

// Builds the tables on the first call (under cavlc_tbl_init_mutex) and returns them.
const CavlcDecodeTables &cavlc_decode_tables();

// nC class of a context value: the coeff_token column.
inline int coeff_token_class(int nc)
{
    return nc < 2 ? 0 : nc < 4 ? 1 : nc < 8 ? 2 : 3;
}

} // namespace kyr

extern "C" {
// Builds the process-wide residual decoding tables once.
KYR_API void ff_kyr_decode_init_vlc(void);
}

#endif
