// Residual syntax of ITU-T H.264 clause 9.2 with maxNumCoeff 16, including the extended
// level_prefix values 16 and above.
#include "jdhuff/cavlc_residual.h"

#include "jdhuff/cavlc_tables.h"

#include <cstdio>

namespace kyr {

// The 8x8 zig-zag order split into four interleaved sets: entry (n, i) is scan position 4i + n.
const uint8_t cavlc_set_scan[4][16] = {
    {0, 9, 10, 18, 33, 5, 27, 56, 28, 15, 43, 51, 23, 52, 46, 61},
    {8, 16, 3, 25, 26, 6, 34, 49, 21, 22, 50, 44, 31, 59, 39, 62},
    {1, 24, 4, 32, 19, 13, 41, 42, 14, 29, 57, 37, 38, 60, 47, 55},
    {2, 17, 11, 40, 12, 20, 48, 35, 7, 36, 58, 30, 45, 53, 54, 63}};

namespace {

constexpr int max_level_prefix = 28;
constexpr int invalid_level_code = -1;

// levelCode of the next level (before the first-level adjustment), or invalid_level_code.
int32_t read_level_code(GetBitContext *gb, const CavlcDecodeTables &tables, int suffix_length)
{
    const LevelEntry fast = tables.level[suffix_length][show_bits(gb, level_tab_bits)];
    if (fast.len > 0) {
        skip_bits(gb, fast.len);
        return fast.level_code;
    }
    int prefix = 0;
    while (prefix <= max_level_prefix && get_bits1(gb) == 0)
        ++prefix;
    if (prefix > max_level_prefix) {
        std::printf("Invalid level prefix\n");
        return invalid_level_code;
    }
    int suffix_size = suffix_length;
    if (prefix == 14 && suffix_length == 0)
        suffix_size = 4;
    else if (prefix >= 15)
        suffix_size = prefix - 3;
    const int32_t suffix = int32_t(get_bits(gb, suffix_size));
    int32_t level_code = ((prefix < 15 ? prefix : 15) << suffix_length) + suffix;
    if (prefix >= 15 && suffix_length == 0)
        level_code += 15;
    if (prefix >= 16)
        level_code += (1 << (prefix - 3)) - 4096;
    return level_code;
}

// Reads the TotalCoeff levels, highest frequency first. false on an invalid level prefix.
bool read_levels(GetBitContext *gb, const CavlcDecodeTables &tables, int total_coeff,
                 int trailing_ones, int32_t level[16])
{
    for (int i = 0; i < trailing_ones; ++i)
        level[i] = get_bits1(gb) ? -1 : 1;
    int suffix_length = total_coeff > 10 && trailing_ones < 3 ? 1 : 0;
    for (int i = trailing_ones; i < total_coeff; ++i) {
        int32_t level_code = read_level_code(gb, tables, suffix_length);
        if (level_code == invalid_level_code)
            return false;
        if (i == trailing_ones && trailing_ones < 3)
            level_code += 2; // a first level of magnitude 1 would have been a trailing one
        level[i] = level_code % 2 == 0 ? (level_code + 2) >> 1 : (-level_code - 1) >> 1;
        if (suffix_length == 0)
            suffix_length = 1;
        const int32_t magnitude = level[i] < 0 ? -level[i] : level[i];
        if (magnitude > (3 << (suffix_length - 1)) && suffix_length < 6)
            ++suffix_length;
    }
    return true;
}

// Reads total_zeros and the runs; false when a code is invalid or a run exceeds the zeros left.
bool read_runs(GetBitContext *gb, const CavlcDecodeTables &tables, int total_coeff,
               int *total_zeros, int run[16])
{
    *total_zeros = 0;
    if (total_coeff < 16) {
        *total_zeros = read_vlc(gb, tables.total_zeros[total_coeff - 1]);
        if (*total_zeros < 0)
            return false;
    }
    int zeros_left = *total_zeros;
    for (int i = 0; i < total_coeff; ++i) {
        run[i] = 0;
        if (i == total_coeff - 1 || zeros_left == 0)
            continue;
        run[i] = read_vlc(gb, zeros_left > 6 ? tables.run7 : tables.run[zeros_left - 1]);
        if (run[i] < 0 || run[i] > zeros_left)
            return false;
        zeros_left -= run[i];
    }
    return true;
}

} // namespace
} // namespace kyr

extern "C" int decode_residual(GetBitContext *gb, int16_t *block, uint8_t *cell, int n)
{
    using namespace kyr;
    const CavlcDecodeTables &tables = cavlc_decode_tables();

    // An unavailable neighbour (128) adds nothing; two of them leave 0.
    int nc = cell[-1] + cell[-nnz_cache_stride];
    if (nc < nnz_unavailable)
        nc = (nc + 1) >> 1;
    nc &= 127;

    const int token = read_vlc(gb, tables.coeff_token[coeff_token_class(nc)]);
    const int total_coeff = token < 0 ? -1 : token >> 2;
    const int trailing_ones = token & 3;
    cell[n % 2] = static_cast<uint8_t>(total_coeff > 0 ? total_coeff : 0);
    if (total_coeff == 0)
        return 0;
    if (total_coeff < 0 || total_coeff > 16) {
        std::printf("corrupted macroblock %d (total_coeff=%d)\n", n, total_coeff);
        return -1;
    }

    int32_t level[16];
    int run[16];
    int total_zeros = 0;
    if (!read_levels(gb, tables, total_coeff, trailing_ones, level)
        || !read_runs(gb, tables, total_coeff, &total_zeros, run))
        return -1;

    int index = total_coeff + total_zeros - 1;
    for (int i = 0; i < total_coeff; ++i) {
        block[cavlc_set_scan[n][index]] = static_cast<int16_t>(level[i]);
        index -= 1 + run[i];
    }
    return 0;
}
