// Code tables of the CAVLC writer: the residual codes of ITU-T H.264 clause 9.2 as constants,
// and the level, run_before and pred_ad lookups built from them once per process.
#include "entropy_encode/cavlc_encode.h"

#include "kyr/shared_tables.h"

#include <atomic>
#include <cstring>

namespace kyr {

// clang-format off
const vlc_s kyr_coeff_token[4][16][4] = {
    {
        {{5, 6}, {1, 2}, {0, 0}, {0, 0}},
        {{7, 8}, {4, 6}, {1, 3}, {0, 0}},
        {{7, 9}, {6, 8}, {5, 7}, {3, 5}},
        {{7, 10}, {6, 9}, {5, 8}, {3, 6}},
        {{7, 11}, {6, 10}, {5, 9}, {4, 7}},
        {{15, 13}, {6, 11}, {5, 10}, {4, 8}},
        {{11, 13}, {14, 13}, {5, 11}, {4, 9}},
        {{8, 13}, {10, 13}, {13, 13}, {4, 10}},
        {{15, 14}, {14, 14}, {9, 13}, {4, 11}},
        {{11, 14}, {10, 14}, {13, 14}, {12, 13}},
        {{15, 15}, {14, 15}, {9, 14}, {12, 14}},
        {{11, 15}, {10, 15}, {13, 15}, {8, 14}},
        {{15, 16}, {1, 15}, {9, 15}, {12, 15}},
        {{11, 16}, {14, 16}, {13, 16}, {8, 15}},
        {{7, 16}, {10, 16}, {9, 16}, {12, 16}},
        {{4, 16}, {6, 16}, {5, 16}, {8, 16}},
    },
    {
        {{11, 6}, {2, 2}, {0, 0}, {0, 0}},
        {{7, 6}, {7, 5}, {3, 3}, {0, 0}},
        {{7, 7}, {10, 6}, {9, 6}, {5, 4}},
        {{7, 8}, {6, 6}, {5, 6}, {4, 4}},
        {{4, 8}, {6, 7}, {5, 7}, {6, 5}},
        {{7, 9}, {6, 8}, {5, 8}, {8, 6}},
        {{15, 11}, {6, 9}, {5, 9}, {4, 6}},
        {{11, 11}, {14, 11}, {13, 11}, {4, 7}},
        {{15, 12}, {10, 11}, {9, 11}, {4, 9}},
        {{11, 12}, {14, 12}, {13, 12}, {12, 11}},
        {{8, 12}, {10, 12}, {9, 12}, {8, 11}},
        {{15, 13}, {14, 13}, {13, 13}, {12, 12}},
        {{11, 13}, {10, 13}, {9, 13}, {12, 13}},
        {{7, 13}, {11, 14}, {6, 13}, {8, 13}},
        {{9, 14}, {8, 14}, {10, 14}, {1, 13}},
        {{7, 14}, {6, 14}, {5, 14}, {4, 14}},
    },
    {
        {{15, 6}, {14, 4}, {0, 0}, {0, 0}},
        {{11, 6}, {15, 5}, {13, 4}, {0, 0}},
        {{8, 6}, {12, 5}, {14, 5}, {12, 4}},
        {{15, 7}, {10, 5}, {11, 5}, {11, 4}},
        {{11, 7}, {8, 5}, {9, 5}, {10, 4}},
        {{9, 7}, {14, 6}, {13, 6}, {9, 4}},
        {{8, 7}, {10, 6}, {9, 6}, {8, 4}},
        {{15, 8}, {14, 7}, {13, 7}, {13, 5}},
        {{11, 8}, {14, 8}, {10, 7}, {12, 6}},
        {{15, 9}, {10, 8}, {13, 8}, {12, 7}},
        {{11, 9}, {14, 9}, {9, 8}, {12, 8}},
        {{8, 9}, {10, 9}, {13, 9}, {8, 8}},
        {{13, 10}, {7, 9}, {9, 9}, {12, 9}},
        {{9, 10}, {12, 10}, {11, 10}, {10, 10}},
        {{5, 10}, {8, 10}, {7, 10}, {6, 10}},
        {{1, 10}, {4, 10}, {3, 10}, {2, 10}},
    },
    {
        {{0, 6}, {1, 6}, {0, 0}, {0, 0}},
        {{4, 6}, {5, 6}, {6, 6}, {0, 0}},
        {{8, 6}, {9, 6}, {10, 6}, {11, 6}},
        {{12, 6}, {13, 6}, {14, 6}, {15, 6}},
        {{16, 6}, {17, 6}, {18, 6}, {19, 6}},
        {{20, 6}, {21, 6}, {22, 6}, {23, 6}},
        {{24, 6}, {25, 6}, {26, 6}, {27, 6}},
        {{28, 6}, {29, 6}, {30, 6}, {31, 6}},
        {{32, 6}, {33, 6}, {34, 6}, {35, 6}},
        {{36, 6}, {37, 6}, {38, 6}, {39, 6}},
        {{40, 6}, {41, 6}, {42, 6}, {43, 6}},
        {{44, 6}, {45, 6}, {46, 6}, {47, 6}},
        {{48, 6}, {49, 6}, {50, 6}, {51, 6}},
        {{52, 6}, {53, 6}, {54, 6}, {55, 6}},
        {{56, 6}, {57, 6}, {58, 6}, {59, 6}},
        {{60, 6}, {61, 6}, {62, 6}, {63, 6}},
    },
};
// Kept apart because the rows of kyr_coeff_token start at TotalCoeff 1. Each pair is value, then
// size: {3, 6} is sent as 000011.
const vlc_s kyr_coeff0_token[4] = {{1, 1}, {3, 2}, {15, 4}, {3, 6}};
// Rows shorten because n coefficients leave at most 16 - n zeros; the entries left out have size
// 0. A full set has no row, and cavlc_code_set sends no total_zeros for it. Three coefficients
// with two zeros among them take row 2, entry 2: {6, 3}, sent as 110.
const vlc_s kyr_total_zeros[15][16] = {
    {{1, 1}, {3, 3}, {2, 3}, {3, 4}, {2, 4}, {3, 5}, {2, 5}, {3, 6}, {2, 6}, {3, 7}, {2, 7}, {3, 8}, {2, 8}, {3, 9}, {2, 9}, {1, 9}},
    {{7, 3}, {6, 3}, {5, 3}, {4, 3}, {3, 3}, {5, 4}, {4, 4}, {3, 4}, {2, 4}, {3, 5}, {2, 5}, {3, 6}, {2, 6}, {1, 6}, {0, 6}},
    {{5, 4}, {7, 3}, {6, 3}, {5, 3}, {4, 4}, {3, 4}, {4, 3}, {3, 3}, {2, 4}, {3, 5}, {2, 5}, {1, 6}, {1, 5}, {0, 6}},
    {{3, 5}, {7, 3}, {5, 4}, {4, 4}, {6, 3}, {5, 3}, {4, 3}, {3, 4}, {3, 3}, {2, 4}, {2, 5}, {1, 5}, {0, 5}},
    {{5, 4}, {4, 4}, {3, 4}, {7, 3}, {6, 3}, {5, 3}, {4, 3}, {3, 3}, {2, 4}, {1, 5}, {1, 4}, {0, 5}},
    {{1, 6}, {1, 5}, {7, 3}, {6, 3}, {5, 3}, {4, 3}, {3, 3}, {2, 3}, {1, 4}, {1, 3}, {0, 6}},
    {{1, 6}, {1, 5}, {5, 3}, {4, 3}, {3, 3}, {3, 2}, {2, 3}, {1, 4}, {1, 3}, {0, 6}},
    {{1, 6}, {1, 4}, {1, 5}, {3, 3}, {3, 2}, {2, 2}, {2, 3}, {1, 3}, {0, 6}},
    {{1, 6}, {0, 6}, {1, 4}, {3, 2}, {2, 2}, {1, 3}, {1, 2}, {1, 5}},
    {{1, 5}, {0, 5}, {1, 3}, {3, 2}, {2, 2}, {1, 2}, {1, 4}},
    {{0, 4}, {1, 4}, {1, 3}, {2, 3}, {1, 1}, {3, 3}},
    {{0, 4}, {1, 4}, {1, 2}, {1, 1}, {1, 3}},
    {{0, 3}, {1, 3}, {1, 1}, {1, 2}},
    {{0, 2}, {1, 2}, {1, 1}},
    {{0, 1}, {1, 1}},
};
// With 3 zeros left, a run of 1 takes row 2, entry 1: {2, 2}, sent as 10. The last row serves 7 or
// more zeros left, with runs up to 14.
const vlc_s kyr_run_before_code[7][16] = {
    {{1, 1}, {0, 1}},
    {{1, 1}, {1, 2}, {0, 2}},
    {{3, 2}, {2, 2}, {1, 2}, {0, 2}},
    {{3, 2}, {2, 2}, {1, 2}, {1, 3}, {0, 3}},
    {{3, 2}, {2, 2}, {3, 3}, {2, 3}, {1, 3}, {0, 3}},
    {{3, 2}, {0, 3}, {1, 3}, {3, 3}, {2, 3}, {5, 3}, {4, 3}},
    {{7, 3}, {6, 3}, {5, 3}, {4, 3}, {3, 3}, {2, 3}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}, {1, 9}, {1, 10}, {1, 11}},
};
// clang-format on

// The coeff_token column of nC 0..16 (0..1, 2..3, 4..7, 8 and above).
const uint8_t kyr_ct_index[17] = {0, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3};

// Indexed by suffix length, then level + 64. These three tables are zero until build_tables has
// run, and a zero size makes bs_write write nothing.
vlc_large_s x264_level_token[7][level_table_size];
// One entry for each pattern of non-zero positions in a set, so that all its runs go out in a
// single bs_write.
uint32_t x264_run_before[1 << 16];
vlc_s kyr_pred_ad[247];

namespace {

std::atomic<bool> cavlc_encode_tables_built{false};

// The thresholds are 3, 6, 12, 24 and 48 for lengths 1 to 5, and length 6 is final. Length 0 moves
// to 1 before the test, so a magnitude of 5 after length 0 gives 2. This must agree with
// next_suffix in cavlc_block.cpp, which the escape path uses.
int suffix_length_after(int suffix_length, int magnitude)
{
    if (suffix_length == 0)
        suffix_length = 1;
    if (magnitude > (3 << (suffix_length - 1)) && suffix_length < 6)
        ++suffix_length;
    return suffix_length;
}

// Builds the same bits as x264_cavlc_block_residual_escape, for levels small enough that
// level_prefix 15 suffices.
vlc_large_s level_code(int suffix_length, int level)
{
    const int magnitude = level < 0 ? -level : level;
    // Interleaves the signs: 1, -1, 2, -2 become 0, 1, 2, 3. Level 0 is not a coded value, but its
    // table entry is built too, and the special case keeps its code from being -1.
    int code = level == 0 ? 0 : level > 0 ? 2 * magnitude - 2 : 2 * magnitude - 1;
    vlc_large_s vlc{};
    const int prefix = code >> suffix_length;
    const int suffix_mask = (1 << suffix_length) - 1;
    // The size includes prefix leading zeros, which the value does not show. Level -5 at suffix
    // length 2 has code 9, prefix 2 and suffix 1: value 5 in 5 bits, 00101.
    if (prefix < 14) {
        vlc.i_size = uint8_t(prefix + 1 + suffix_length);
        vlc.i_bits = uint16_t((1 << suffix_length) + (code & suffix_mask));
    } else if (suffix_length == 0 && code < 30) {
        // Codes 14 to 29, that is levels 8 to -15, at suffix length 0. Level 10 has code 18 and
        // suffix 4, so the value is 20.
        vlc.i_size = 19; // level_prefix 14 with a 4-bit suffix
        vlc.i_bits = uint16_t((1 << 4) + (code - 14));
    } else if (suffix_length > 0 && prefix == 14) {
        vlc.i_size = uint8_t(15 + suffix_length);
        vlc.i_bits = uint16_t((1 << suffix_length) + (code & suffix_mask));
    } else {
        // Makes the escape suffix start at 0; suffix length 0 subtracts 30 in all, since its codes
        // up to 29 are handled above. The largest code, 127 for level -64, leaves at most 97, well
        // within 12 bits.
        code -= 15 << suffix_length;
        if (suffix_length == 0)
            code -= 15;
        vlc.i_size = 28; // level_prefix 15 with a 12-bit suffix
        vlc.i_bits = uint16_t((1 << 12) + code);
    }
    // Depends on the level itself, not on the value sent. write_level therefore takes the bits
    // from the reduced level's entry but i_next from the actual level's.
    vlc.i_next = uint8_t(suffix_length_after(suffix_length, magnitude));
    return vlc;
}

// The run_before codes of one mask of nonzero positions, concatenated.
uint32_t run_before_codes(uint32_t mask)
{
    const int total = __builtin_popcount(mask);
    const int last = mask != 0 ? 31 - __builtin_clz(mask) : -1;
    int zeros = last + 1 - total;
    uint32_t bits = 0;
    int size = 0;
    int position = last;
    // Walks from the highest position down. Positions 5, 3 and 0 leave 3 zeros: run 1 gives 10,
    // then run 2 with 2 zeros left gives 00, so the bits are 1000 and the size 4. The lowest value
    // needs no code, as its run is whatever zeros remain, and the loop also stops once none do.
    for (int j = 0; j < total - 1 && zeros > 0; ++j) {
        // A set bit lies below `position` (j < total - 1): the run ends there, never below bit 0.
        int run = 0;
        while (run < position && ((mask >> (position - 1 - run)) & 1) == 0)
            ++run;
        const vlc_s &code = kyr_run_before_code[(zeros < 7 ? zeros : 7) - 1][run];
        bits = (bits << code.i_size) | code.i_bits;
        size += code.i_size;
        zeros -= run;
        position -= run + 1;
    }
    // The size takes the low five bits, where cavlc_code_set reads it with & 0x1f; the example
    // above packs to (8 << 5) + 4 = 260.
    return (bits << 5) + uint32_t(size);
}

// Derives the codes from the shared pred_ad Huffman record. Both table slots point to that one
// record.
void build_pred_ad_codes()
{
    huff_tbl record;
    kyr_predad_huff_table(&record);
    huff_tbl *tables[2] = {&record, &record};
    c_derived_tbl derived;
    kyr_make_c_derived_tbl(tables, 0, 0, &derived);
    for (int v = 0; v < 247; ++v)
        kyr_pred_ad[v] = vlc_s{uint16_t(derived.enc_code[v]), derived.enc_size[v]};
}

void build_tables()
{
    for (int suffix_length = 0; suffix_length < 7; ++suffix_length)
        for (int level = -level_table_size / 2; level < level_table_size / 2; ++level)
            x264_level_token[suffix_length][level + level_table_size / 2] =
                level_code(suffix_length, level);
    // Neither mask has a zero below its last value, so there is nothing to send: size 0 makes
    // bs_write return at once.
    x264_run_before[0] = x264_run_before[1] = 0;
    for (uint32_t mask = 2; mask < (1u << 16); ++mask)
        x264_run_before[mask] = run_before_codes(mask);
    build_pred_ad_codes();
}

} // namespace

// The coders read the tables without a lock, so this has to return before any of them runs;
// jpeg_cpu_cavlc_encode_init calls it for each handle.
void cavlc_encode_tables()
{
    build_once(cavlc_tbl_init_mutex, cavlc_encode_tables_built, build_tables);
}

} // namespace kyr

// For callers that use the set or macroblock coders directly, without a handle: those functions do
// not build the tables themselves.
extern "C" void x264_cavlc_init(void)
{
    kyr::cavlc_encode_tables();
}
