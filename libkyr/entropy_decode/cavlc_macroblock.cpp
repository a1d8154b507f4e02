/*
 * Parses macroblocks of entropy-coded data into coefficients, coded-block patterns and prediction
 * side information. The two run functions walk a plane and open a new bit reader for each
 * macroblock from its own offset and length, so a damaged one does not shift the start of the
 * next. A macroblock begins with its whole cbp and then goes block by block in raster order: side
 * information first, then four coefficient sets if the block's cbp bit is set. A count cache made
 * anew per macroblock carries the non-zero counts that choose the codes of later sets.
 */
#include "entropy_decode/cavlc_macroblock.h"

#include "entropy_decode/cavlc_residual.h"
#include "kyr/byte_io.h"

#include <cstring>

namespace kyr {
namespace {

// 17 x 17 non-zero counts of one macroblock; row 0 and column 0 stay unavailable so that no
// macroblock depends on another.
struct NnzCache {
    // Each of the 8 x 8 blocks has 2 x 2 counts, and the border adds one: 1 + 2 * 8 = 17 cells a
    // side.
    uint8_t cells[nnz_cache_stride * nnz_cache_stride];
    NnzCache() { std::memset(cells, nnz_unavailable, sizeof cells); }
    // Block (1, 2) starts at 3 * 17 + 1 + 4 = 56; its lower pair of counts lies one stride on, at
    // 73.
    uint8_t *top_left(int j, int k) { return cells + (1 + 2 * j) * nnz_cache_stride + 1 + 2 * k; }
};

// The four sets of block (j, k) when its cbp bit is set, else its four counts become 0.
void read_block_residual(GetBitContext *gb, int16_t *coefficients, const uint8_t *cbp,
                         NnzCache &cache, int j, int k)
{
    uint8_t *cell = cache.top_left(j, k);
    if (!((cbp[j] >> k) & 1)) {
        // Zero differs from unavailable here: a neighbouring set averages a 0 into its context,
        // while 128 drops out of it.
        cell[0] = cell[1] = cell[nnz_cache_stride] = cell[nnz_cache_stride + 1] = 0;
        return;
    }
    int16_t *block = coefficients + 512 * j + 64 * k;
    // Only blocks with their cbp bit are ever read, so only they are cleared, here.
    std::memset(block, 0, 64 * sizeof(int16_t));
    // A corrupt set ends only itself: parsing goes on from the current bit.
    for (int n = 0; n < 4; ++n)
        read_residual_set(gb, block, n < 2 ? cell : cell + nnz_cache_stride, n);
}

// An abandoned macroblock's blocks from (j, k) on keep no coefficients.
void clear_rest(int16_t *coefficients, const uint8_t *cbp, int j, int k)
{
    // Starts at (j, k) itself, because its residual has not been read when its side information
    // fails.
    for (int b = 8 * j + k; b < 64; ++b)
        if ((cbp[b / 8] >> (b % 8)) & 1)
            std::memset(coefficients + 512 * (b / 8) + 64 * (b % 8), 0, 64 * sizeof(int16_t));
}

void read_cbp(GetBitContext *gb, uint8_t *cbp)
{
    for (int j = 0; j < cbp_bytes; ++j)
        cbp[j] = static_cast<uint8_t>(get_bits(gb, 8));
}

} // namespace

int decode_pred_ad(GetBitContext *gb, const d_derived_tbl *table, uint8_t *symbol)
{
    const uint32_t peek = show_bits(gb, 8);
    // A peek_len of 0 means that no code of up to 8 bits matches, so the search below starts at 9.
    if (table->peek_len[peek] > 0) {
        skip_bits(gb, table->peek_len[peek]);
        *symbol = table->peek_symbol[peek];
        return 1;
    }
    int length = 9;
    int64_t code = get_bits(gb, length);
    // Adds a bit while the code exceeds the largest one of its length. If 16 bits do not match
    // either, length ends at 17 and the code is rejected with 17 bits consumed.
    while (length <= 16 && code > table->max_code[length]) {
        code = (code << 1) | get_bits1(gb);
        ++length;
    }
    if (length > 16 || !table->pub)
        return 0;
    // The offset turns a code into its position in symbols: with an offset of -300, code 310 gives
    // index 10.
    const int64_t index = code + table->value_offset[length];
    if (index < 0 || index > 255)
        return 0;
    *symbol = table->pub->symbols[index];
    return 1;
}

} // namespace kyr

extern "C" {

int jdhuff_cpu_cavlc_decode_mb(int16_t *coefficients, GetBitContext *gb, uint8_t *cbp,
                               uint8_t *pred_mod, uint8_t *pred_ad,
                               const d_derived_tbl *pred_ad_table)
{
    using namespace kyr;
    NnzCache cache;
    read_cbp(gb, cbp);
    for (int j = 0; j < 8; ++j) {
        for (int k = 0; k < 8; ++k) {
            const int b = 8 * j + k;
            if (j == centre_block && k == centre_block) {
                // The centre block has no mode in the stream, so its pred_mod entry is left
                // untouched.
                pred_ad[b] = static_cast<uint8_t>(get_bits(gb, 8));
            } else {
                const bool cross = j == centre_block || k == centre_block;
                pred_mod[b] = static_cast<uint8_t>(get_bits(gb, cross ? 1 : 2));
                if (!decode_pred_ad(gb, pred_ad_table, &pred_ad[b])) {
                    clear_rest(coefficients, cbp, j, k);
                    return 0;
                }
            }
            read_block_residual(gb, coefficients, cbp, cache, j, k);
        }
    }
    return 1;
}

int jdhuff_cpu_cavlc_predskip_decode_mb(int16_t *coefficients, GetBitContext *gb, uint8_t *cbp,
                                        uint8_t *pred_ad)
{
    using namespace kyr;
    NnzCache cache;
    read_cbp(gb, cbp);
    for (int j = 0; j < 8; ++j) {
        for (int k = 0; k < 8; ++k) {
            // A fixed-width level has no invalid value, so unlike the intra loop this one runs
            // through all 64 blocks.
            pred_ad[8 * j + k] = static_cast<uint8_t>(get_bits(gb, 8));
            read_block_residual(gb, coefficients, cbp, cache, j, k);
        }
    }
    return 1;
}

void jdhuff_cpu_cavlc_decode_run(const uint8_t *plane_data, int16_t *coefficients,
                                 const uint8_t *entries, const int32_t *offsets, int32_t width,
                                 int32_t height, uint8_t *cbp, uint8_t *pred_mod, uint8_t *pred_ad,
                                 const d_derived_tbl *pred_ad_table)
{
    using namespace kyr;
    const int32_t count = (width / macroblock_size) * (height / macroblock_size);
    for (int32_t m = 0; m < count; ++m) {
        GetBitContext gb;
        init_get_bits(&gb, plane_data + offsets[m], 8 * int32_t(load_le16u(entries + 2 * m)));
        // A result of 0 does not end the run; the next macroblock is parsed from its own offset.
        jdhuff_cpu_cavlc_decode_mb(coefficients + size_t(m) * macroblock_coefficients, &gb,
                                   cbp + cbp_bytes * m, pred_mod + side_bytes * m,
                                   pred_ad + side_bytes * m, pred_ad_table);
    }
}

void jdhuff_cpu_cavlc_predskip_decode_run(const uint8_t *plane_data, int16_t *coefficients,
                                          const uint8_t *entries, const int32_t *offsets,
                                          int32_t width, int32_t height, uint8_t *cbp,
                                          uint8_t *pred_ad)
{
    using namespace kyr;
    const int32_t count = (width / macroblock_size) * (height / macroblock_size);
    for (int32_t m = 0; m < count; ++m) {
        GetBitContext gb;
        init_get_bits(&gb, plane_data + offsets[m], 8 * int32_t(load_le16u(entries + 2 * m)));
        // A macroblock spans 8 * 8 * 64 = 4096 coefficients, so m is widened first: a 32-bit
        // product would overflow from m = 524288.
        jdhuff_cpu_cavlc_predskip_decode_mb(coefficients + size_t(m) * macroblock_coefficients, &gb,
                                            cbp + cbp_bytes * m, pred_ad + side_bytes * m);
    }
}

} // extern "C"
