// Residual syntax of ITU-T H.264 clause 9.2 with maxNumCoeff 16, including the extended
// level_prefix values 16 and above.
#include "entropy_decode/cavlc_residual.h"

#include "entropy_decode/cavlc_tables.h"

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

int level_suffix_size(int prefix, int suffix_length)
{
    if (prefix == 14 && suffix_length == 0)
        return 4;
    return prefix >= 15 ? prefix - 3 : suffix_length;
}

int32_t level_code_of(int prefix, int suffix_length, int32_t suffix)
{
    int32_t level_code = ((prefix < 15 ? prefix : 15) << suffix_length) + suffix;
    if (prefix >= 15 && suffix_length == 0)
        level_code += 15;
    if (prefix >= 16)
        level_code += (1 << (prefix - 3)) - 4096;
    return level_code;
}

int32_t invalid_level_prefix()
{
    std::printf("Invalid level prefix\n");
    return invalid_level_code;
}

// Turns level i's levelCode into its level; returns the suffixLength of the next level.
int store_level(int32_t level_code, int i, int trailing_ones, int suffix_length, int32_t level[16])
{
    if (i == trailing_ones && trailing_ones < 3)
        level_code += 2; // a first level of magnitude 1 would have been a trailing one
    level[i] = level_code % 2 == 0 ? (level_code + 2) >> 1 : (-level_code - 1) >> 1;
    if (suffix_length == 0)
        suffix_length = 1;
    const int32_t magnitude = level[i] < 0 ? -level[i] : level[i];
    if (magnitude > (3 << (suffix_length - 1)) && suffix_length < 6)
        ++suffix_length;
    return suffix_length;
}

int first_suffix_length(int total_coeff, int trailing_ones)
{
    return total_coeff > 10 && trailing_ones < 3 ? 1 : 0;
}

// The coeff_token code of a set from its left and above counts.
const VLC &coeff_token_vlc(const CavlcDecodeTables &tables, const uint8_t *cell)
{
    // An unavailable neighbour (128) adds nothing; two of them leave 0.
    int nc = cell[-1] + cell[-nnz_cache_stride];
    if (nc < nnz_unavailable)
        nc = (nc + 1) >> 1;
    nc &= 127;
    return tables.coeff_token[coeff_token_class(nc)];
}

// Stores the set's count and checks it; false (after the message) on a corrupt token.
bool accept_token(int token, uint8_t *cell, int n, int *total_coeff)
{
    *total_coeff = token < 0 ? -1 : token >> 2;
    cell[n % 2] = static_cast<uint8_t>(*total_coeff > 0 ? *total_coeff : 0);
    if (*total_coeff >= 0 && *total_coeff <= 16)
        return true;
    std::printf("corrupted macroblock %d (total_coeff=%d)\n", n, *total_coeff);
    return false;
}

void place_levels(int16_t *block, int n, int total_coeff, int total_zeros, const int32_t level[16],
                  const int run[16])
{
    int index = total_coeff + total_zeros - 1;
    for (int i = 0; i < total_coeff; ++i) {
        block[cavlc_set_scan[n][index]] = static_cast<int16_t>(level[i]);
        index -= 1 + run[i];
    }
}

// ---- The reference path: one bit reader call per symbol --------------------------------------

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
    if (prefix > max_level_prefix)
        return invalid_level_prefix();
    const int32_t suffix = int32_t(get_bits(gb, level_suffix_size(prefix, suffix_length)));
    return level_code_of(prefix, suffix_length, suffix);
}

// Reads the TotalCoeff levels, highest frequency first. false on an invalid level prefix.
bool read_levels(GetBitContext *gb, const CavlcDecodeTables &tables, int total_coeff,
                 int trailing_ones, int32_t level[16])
{
    for (int i = 0; i < trailing_ones; ++i)
        level[i] = get_bits1(gb) ? -1 : 1;
    int suffix_length = first_suffix_length(total_coeff, trailing_ones);
    for (int i = trailing_ones; i < total_coeff; ++i) {
        const int32_t level_code = read_level_code(gb, tables, suffix_length);
        if (level_code == invalid_level_code)
            return false;
        suffix_length = store_level(level_code, i, trailing_ones, suffix_length, level);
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

// ---- The fast path: the same reads from a cached window, level prefixes by clz ---------------

int32_t read_level_code(BitWindow &bits, int suffix_length)
{
    bits.ensure32();
    const uint32_t peek = bits.peek(32);
    const int prefix = peek ? __builtin_clz(peek) : 32;
    if (prefix > max_level_prefix) {
        bits.skip(max_level_prefix + 1); // the zeros the prefix loop reads before it gives up
        return invalid_level_prefix();
    }
    bits.skip(prefix + 1);
    const int suffix_size = level_suffix_size(prefix, suffix_length);
    if (prefix + 1 + suffix_size > 32)
        bits.ensure32();
    return level_code_of(prefix, suffix_length, int32_t(bits.get(suffix_size)));
}

bool read_levels(BitWindow &bits, int total_coeff, int trailing_ones, int32_t level[16])
{
    bits.ensure32();
    const uint32_t signs = bits.get(trailing_ones);
    for (int i = 0; i < trailing_ones; ++i)
        level[i] = (signs >> (trailing_ones - 1 - i)) & 1 ? -1 : 1;
    int suffix_length = first_suffix_length(total_coeff, trailing_ones);
    for (int i = trailing_ones; i < total_coeff; ++i) {
        const int32_t level_code = read_level_code(bits, suffix_length);
        if (level_code == invalid_level_code)
            return false;
        suffix_length = store_level(level_code, i, trailing_ones, suffix_length, level);
    }
    return true;
}

bool read_runs(BitWindow &bits, const CavlcDecodeTables &tables, int total_coeff, int *total_zeros,
               int run[16])
{
    *total_zeros = 0;
    if (total_coeff < 16) {
        bits.ensure32();
        *total_zeros = read_vlc(bits, tables.total_zeros[total_coeff - 1]);
        if (*total_zeros < 0)
            return false;
    }
    int zeros_left = *total_zeros;
    for (int i = 0; i < total_coeff; ++i) {
        run[i] = 0;
        if (i == total_coeff - 1 || zeros_left == 0)
            continue;
        bits.ensure32();
        run[i] = read_vlc(bits, zeros_left > 6 ? tables.run7 : tables.run[zeros_left - 1]);
        if (run[i] < 0 || run[i] > zeros_left)
            return false;
        zeros_left -= run[i];
    }
    return true;
}

int decode_set(BitWindow &bits, const CavlcDecodeTables &tables, int16_t *block, uint8_t *cell,
               int n)
{
    bits.ensure32();
    const int token = read_vlc(bits, coeff_token_vlc(tables, cell));
    int total_coeff = 0;
    if (!accept_token(token, cell, n, &total_coeff))
        return -1;
    if (total_coeff == 0)
        return 0;
    int32_t level[16];
    int run[16];
    int total_zeros = 0;
    if (!read_levels(bits, total_coeff, token & 3, level)
        || !read_runs(bits, tables, total_coeff, &total_zeros, run))
        return -1;
    place_levels(block, n, total_coeff, total_zeros, level, run);
    return 0;
}

} // namespace

int read_residual_set(GetBitContext *gb, int16_t *block, uint8_t *cell, int n)
{
    BitWindow bits(gb);
    const int result = decode_set(bits, cavlc_decode_tables(), block, cell, n);
    bits.commit();
    return result;
}

} // namespace kyr

extern "C" int decode_residual(GetBitContext *gb, int16_t *block, uint8_t *cell, int n)
{
    return kyr::read_residual_set(gb, block, cell, n);
}

extern "C" int decode_residual_plain(GetBitContext *gb, int16_t *block, uint8_t *cell, int n)
{
    using namespace kyr;
    const CavlcDecodeTables &tables = cavlc_decode_tables();
    const int token = read_vlc(gb, coeff_token_vlc(tables, cell));
    int total_coeff = 0;
    if (!accept_token(token, cell, n, &total_coeff))
        return -1;
    if (total_coeff == 0)
        return 0;
    int32_t level[16];
    int run[16];
    int total_zeros = 0;
    if (!read_levels(gb, tables, total_coeff, token & 3, level)
        || !read_runs(gb, tables, total_coeff, &total_zeros, run))
        return -1;
    place_levels(block, n, total_coeff, total_zeros, level, run);
    return 0;
}
