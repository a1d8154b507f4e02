/*
 * Holds the residual code tables as length and bit-pattern pairs and expands them once into lookup
 * tables shared by the whole process. The first call of the accessor runs the build, which turns
 * each code set into a VLC over static storage and then fills a direct table for short level
 * codes. Later calls return the same object, which the residual reader uses to decode tokens,
 * levels, total_zeros and runs. A symbol is simply the index of its code in the source row, so the
 * column order of the arrays is part of the decoding contract.
 */
#include "entropy_decode/cavlc_tables.h"

#include "kyr/shared_tables.h"

#include <atomic>

namespace kyr {

// ITU-T H.264 Table 9-5, the four nC columns of coeff_token, by 4 x TotalCoeff + TrailingOnes.
const uint8_t coeff_token_len[4][4 * 17] = {
    {1,  0,  0,  0,  6,  2,  0,  0,  8,  6,  3,  0,  9,  8,  7,  5,  10, 9,  8,  6,  11, 10, 9,
     7,  13, 11, 10, 8,  13, 13, 11, 9,  13, 13, 13, 10, 14, 14, 13, 11, 14, 14, 14, 13, 15, 15,
     14, 14, 15, 15, 15, 14, 16, 15, 15, 15, 16, 16, 16, 15, 16, 16, 16, 16, 16, 16, 16, 16},
    {2,  0,  0,  0,  6,  2,  0,  0,  6,  5,  3,  0,  7,  6,  6,  4,  8,  6,  6,  4,  8,  7,  7,
     5,  9,  8,  8,  6,  11, 9,  9,  6,  11, 11, 11, 7,  12, 11, 11, 9,  12, 12, 12, 11, 12, 12,
     12, 11, 13, 13, 13, 12, 13, 13, 13, 13, 13, 14, 13, 13, 14, 14, 14, 13, 14, 14, 14, 14},
    {4, 0, 0, 0, 6, 4, 0,  0, 6, 5, 4,  0,  6,  5,  5,  4,  7,  5,  5,  4,  7,  5, 5,
     4, 7, 6, 6, 4, 7, 6,  6, 4, 8, 7,  7,  5,  8,  8,  7,  6,  9,  8,  8,  7,  9, 9,
     8, 8, 9, 9, 9, 8, 10, 9, 9, 9, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
    {6, 0, 0, 0, 6, 6, 0, 0, 6, 6, 6, 0, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
     6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
     6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6}};

// Each value is the code right-aligned in the length at the same index. In class 0, one
// coefficient that is a trailing one has index 4 * 1 + 1 = 5, length 2 and bits 1, so its code is
// 01. A 0 here does not mark a missing code: in the last class index 4 is six zero bits. Only a
// length of 0 does.
const uint8_t coeff_token_bits[4][4 * 17] = {
    {1, 0,  0,  0,  5,  1,  0,  0, 7, 4,  1,  0,  7,  6,  5,  3,  7, 6,  5,  3,  7,  6,  5,
     4, 15, 6,  5,  4,  11, 14, 5, 4, 8,  10, 13, 4,  15, 14, 9,  4, 11, 10, 13, 12, 15, 14,
     9, 12, 11, 10, 13, 8,  15, 1, 9, 12, 11, 14, 13, 8,  7,  10, 9, 12, 4,  6,  5,  8},
    {3, 0, 0,  0,  11, 2,  0,  0,  7, 7,  3,  0,  7, 10, 9,  5, 7,  6,  5,  4,  4,  6, 5,
     6, 7, 6,  5,  8,  15, 6,  5,  4, 11, 14, 13, 4, 15, 10, 9, 4,  11, 14, 13, 12, 8, 10,
     9, 8, 15, 14, 13, 12, 11, 10, 9, 12, 7,  11, 6, 8,  9,  8, 10, 1,  7,  6,  5,  4},
    {15, 0,  0,  0,  15, 14, 0,  0, 11, 15, 13, 0,  8,  12, 14, 12, 15, 10, 11, 11, 11, 8,  9,
     10, 9,  14, 13, 9,  8,  10, 9, 8,  15, 14, 13, 13, 11, 14, 10, 12, 15, 10, 13, 12, 11, 14,
     9,  12, 8,  10, 13, 8,  13, 7, 9,  12, 9,  12, 11, 10, 5,  8,  7,  6,  1,  4,  3,  2},
    {3,  0,  0,  0,  0,  1,  0,  0,  4,  5,  6,  0,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
     19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41,
     42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63}};

// ITU-T H.264 Tables 9-7 and 9-8, total_zeros for 4x4 blocks, by TotalCoeff - 1.
const uint8_t total_zeros_len[15][16] = {{1, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 9},
                                         {3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 6, 6, 6, 6},
                                         {4, 3, 3, 3, 4, 4, 3, 3, 4, 5, 5, 6, 5, 6},
                                         {5, 3, 4, 4, 3, 3, 3, 4, 3, 4, 5, 5, 5},
                                         {4, 4, 4, 3, 3, 3, 3, 3, 4, 5, 4, 5},
                                         {6, 5, 3, 3, 3, 3, 3, 3, 4, 3, 6},
                                         {6, 5, 3, 3, 3, 2, 3, 4, 3, 6},
                                         {6, 4, 5, 3, 2, 2, 3, 3, 6},
                                         {6, 6, 4, 2, 2, 3, 2, 5},
                                         {5, 5, 3, 2, 2, 2, 4},
                                         {4, 4, 3, 3, 1, 3},
                                         {4, 4, 2, 1, 3},
                                         {3, 3, 1, 2},
                                         {2, 2, 1},
                                         {1, 1}};

// Row TotalCoeff - 1 has 17 - TotalCoeff codes, since no more zeros than that can occur in 16
// positions; the rest of the row is zero padding. In the first row, 3 zeros have length 4 and bits
// 3, which is code 0011. A full set of 16 coefficients has no row because its total_zeros is
// always 0 and is not coded.
const uint8_t total_zeros_bits[15][16] = {{1, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 1},
                                          {7, 6, 5, 4, 3, 5, 4, 3, 2, 3, 2, 3, 2, 1, 0},
                                          {5, 7, 6, 5, 4, 3, 4, 3, 2, 3, 2, 1, 1, 0},
                                          {3, 7, 5, 4, 6, 5, 4, 3, 3, 2, 2, 1, 0},
                                          {5, 4, 3, 7, 6, 5, 4, 3, 2, 1, 1, 0},
                                          {1, 1, 7, 6, 5, 4, 3, 2, 1, 1, 0},
                                          {1, 1, 5, 4, 3, 3, 2, 1, 1, 0},
                                          {1, 1, 1, 3, 3, 2, 2, 1, 0},
                                          {1, 0, 1, 3, 2, 1, 1, 1},
                                          {1, 0, 1, 3, 2, 1, 1},
                                          {0, 1, 1, 2, 1, 3},
                                          {0, 1, 1, 1, 1},
                                          {0, 1, 1, 1},
                                          {0, 1, 1},
                                          {0, 1}};

// ITU-T H.264 Table 9-10, run_before, by min(zerosLeft, 7) - 1.
const uint8_t run_len[7][16] = {{1, 1},
                                {1, 2, 2},
                                {2, 2, 2, 2},
                                {2, 2, 2, 3, 3},
                                {2, 2, 3, 3, 3, 3},
                                {2, 3, 3, 3, 3, 3, 3},
                                {3, 3, 3, 3, 3, 3, 3, 4, 5, 6, 7, 8, 9, 10, 11}};

// With 3 zeros left, a run of 2 has length 2 and bits 1, so its code is 01. In the last row, runs
// from 7 up are all a single 1 after a growing row of zeros, from 0001 for 7 to eleven bits for
// 14.
const uint8_t run_bits[7][16] = {{1, 0},
                                 {1, 1, 0},
                                 {3, 2, 1, 0},
                                 {3, 2, 1, 1, 0},
                                 {3, 2, 3, 2, 1, 0},
                                 {3, 0, 1, 3, 2, 5, 4},
                                 {7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1}};

namespace {

// Lookup storage, large enough for the subtables of the longest codes.
VLCElem coeff_token_vlc_tables[4][1024];
// The longest total_zeros code has 9 bits, the width of the first lookup, so 512 entries of each
// row are used and no subtable is needed.
VLCElem total_zeros_vlc_tables[15][1024];
// No code in the first six rows is longer than 3 bits, so the 8 entries of the first lookup are
// exactly enough.
VLCElem run_vlc_tables[6][1 << run_vlc_bits];
// The first lookup takes 64 entries. Codes of 7 to 11 bits all begin with six zeros and share one
// 5-bit subtable, which makes 96 entries in use.
VLCElem run7_vlc_table[256];

CavlcDecodeTables cavlc_tables;
std::atomic<bool> cavlc_tables_built{false};

// Deducing N from the array keeps table_allocated equal to the real storage, which is the limit
// the builder checks before it adds a table.
template <int N>
bool build_vlc(VLC *vlc, VLCElem (&storage)[N], int bits, int count, const uint8_t *lengths,
               const uint8_t *codes)
{
    // Sized for coeff_token, the longest list; count must not exceed 68.
    uint32_t wide_codes[4 * 17];
    for (int i = 0; i < count; ++i)
        wide_codes[i] = codes[i];
    // The table pointer and its capacity have to be set before the call, which rejects a null
    // table. The null symbols argument makes the index of each code its symbol.
    vlc->table = storage;
    vlc->table_allocated = N;
    return ff_init_vlc_sparse(vlc, bits, count, lengths, wide_codes, nullptr) == 0;
}

// levelCode of every code that fits the lookahead with a prefix below 14 (no escape rules).
void build_level_tab(LevelEntry (&level)[7][1 << level_tab_bits])
{
    // The escape rules start at a prefix of 14, past any prefix the window can hold.
    static_assert(level_tab_bits <= 14, "the lookahead window must not reach the escapes");
    for (int suffix_length = 0; suffix_length < 7; ++suffix_length) {
        for (int window = 0; window < (1 << level_tab_bits); ++window) {
            int prefix = 0;
            // Counts the leading zeros of the 8-bit window from its top bit down; 0x80 is tied to
            // a level_tab_bits of 8.
            while (prefix < level_tab_bits && !(window & (0x80 >> prefix)))
                ++prefix;
            const int len = prefix + 1 + suffix_length;
            if (prefix >= level_tab_bits || len > level_tab_bits) {
                // A length of 0 sends the reader to its bit-by-bit path, either because the window
                // has no 1 or because the suffix runs past it.
                level[suffix_length][window] = LevelEntry{0, 0};
                continue;
            }
            // With suffix_length 2 the window 00110110 has prefix 2 and length 2 + 1 + 2 = 5.
            // Shifting right by 3 and masking gives suffix 2, so the level code is (2 << 2) + 2 =
            // 10. All 8 windows that begin with 00110 get this same entry.
            const int suffix = (window >> (level_tab_bits - len)) & ((1 << suffix_length) - 1);
            level[suffix_length][window] =
                LevelEntry{int16_t((prefix << suffix_length) + suffix), int8_t(len)};
        }
    }
}

void build_tables()
{
    CavlcDecodeTables &t = cavlc_tables;
    bool ok = true;
    // The &= does not short-circuit, so a failed table clears ok but the remaining tables are
    // still built.
    for (int i = 0; i < 4; ++i)
        ok &= build_vlc(&t.coeff_token[i], coeff_token_vlc_tables[i], coeff_token_vlc_bits, 4 * 17,
                        coeff_token_len[i], coeff_token_bits[i]);
    for (int i = 0; i < 15; ++i)
        ok &= build_vlc(&t.total_zeros[i], total_zeros_vlc_tables[i], total_zeros_vlc_bits, 16 - i,
                        total_zeros_len[i], total_zeros_bits[i]);
    // With i + 1 zeros left the run can be 0 to i + 1, hence i + 2 codes.
    for (int i = 0; i < 6; ++i)
        ok &= build_vlc(&t.run[i], run_vlc_tables[i], run_vlc_bits, i + 2, run_len[i], run_bits[i]);
    // This one table serves every count of zeros left above 6, so it can yield a run longer than
    // what is left; the run readers check for that.
    ok &= build_vlc(&t.run7, run7_vlc_table, run7_vlc_bits, 15, run_len[6], run_bits[6]);
    build_level_tab(t.level);
    t.valid = ok;
}

} // namespace

const CavlcDecodeTables &cavlc_decode_tables()
{
    build_once(cavlc_tbl_init_mutex, cavlc_tables_built, build_tables);
    return cavlc_tables;
}

} // namespace kyr

// Lets a caller pay for the build ahead of time; otherwise it happens inside the first coefficient
// set that is read.
extern "C" void ff_kyr_decode_init_vlc(void)
{
    kyr::cavlc_decode_tables();
}
