// One CAVLC coefficient set of 16 (ITU-T H.264 residual_block_cavlc with maxNumCoeff 16): the
// levels come from the precomputed level codes, the runs from one run_before lookup per set.
#include "entropy_encode/cavlc_encode.h"

namespace {

constexpr uint32_t level_prefix_escape = 15;
// The suffix length grows when a level's magnitude exceeds these, by current suffix length.
constexpr int next_suffix[7] = {0, 3, 6, 12, 24, 48, 0xffff};

void write_vlc(bs_s *s, const vlc_s &code)
{
    kyr::bs_write(s, code.i_size, code.i_bits);
}

int trailing_ones(const x264_run_level_s &r, int total)
{
    int count = 0;
    while (count < 3 && count < total && (r.level[count] == 1 || r.level[count] == -1))
        ++count;
    return count;
}

// The level of index first after fewer than three trailing ones is sent one step smaller; the
// suffix length that follows it depends on the level itself.
int write_level(bs_s *s, int suffix_length, int coded, int actual)
{
    const int coded_index = coded + kyr::level_table_size / 2;
    const int actual_index = actual + kyr::level_table_size / 2;
    if (actual_index >= 0 && actual_index < kyr::level_table_size) {
        const vlc_large_s &code = kyr::x264_level_token[suffix_length][coded_index];
        kyr::bs_write(s, code.i_size, code.i_bits);
        return kyr::x264_level_token[suffix_length][actual_index].i_next;
    }
    x264_cavlc_block_residual_escape(s, suffix_length, coded);
    const int magnitude = actual < 0 ? -actual : actual;
    const int next = suffix_length == 0 ? 1 : suffix_length;
    return magnitude > next_suffix[next] ? next + 1 : next;
}

// Bit i set for every non-zero l[i] of the set. The block coder has the positions of its four
// sets from the interleaving kernel instead (write_block_residual, cavlc_encode.cpp).
uint32_t nonzero_positions(const int16_t *l)
{
    uint32_t mask = 0;
    for (int i = 0; i < 16; ++i)
        mask |= uint32_t(l[i] != 0) << i;
    return mask;
}

inline int highest_position(uint32_t mask)
{
    return 31 - __builtin_clz(mask);
}

// The non-zero levels from the last one down, their positions and the last position: only the
// non-zero values are visited.
inline int level_run(const int16_t *l, uint32_t mask, x264_run_level_s *runlevel)
{
    runlevel->mask = mask;
    runlevel->last = mask != 0 ? highest_position(mask) : -1;
    int total = 0;
    for (; mask != 0; ++total) {
        const int i = highest_position(mask);
        runlevel->level[total] = l[i];
        mask &= ~(1u << i);
    }
    return total;
}

} // namespace

namespace kyr {

int cavlc_code_set(bs_s *s, const int16_t *l, uint32_t nonzero, int nc_class)
{
    x264_run_level_s runlevel;
    const int total = level_run(l, nonzero, &runlevel);
    if (total == 0) {
        write_vlc(s, kyr_coeff0_token[nc_class]);
        return 0;
    }
    const int total_zeros = runlevel.last + 1 - total;
    const int trailing = trailing_ones(runlevel, total);

    write_vlc(s, kyr_coeff_token[nc_class][total - 1][trailing]);
    for (int i = 0; i < trailing; ++i)
        bs_write1(s, runlevel.level[i] < 0 ? 1 : 0);

    int suffix_length = total > 10 && trailing < 3 ? 1 : 0;
    for (int i = trailing; i < total; ++i) {
        const int level = runlevel.level[i];
        int coded = level;
        if (i == trailing && trailing < 3)
            coded -= level > 0 ? 1 : -1;
        suffix_length = write_level(s, suffix_length, coded, level);
    }

    if (total < 16)
        write_vlc(s, kyr_total_zeros[total - 1][total_zeros]);
    const uint32_t runs = x264_run_before[runlevel.mask];
    bs_write(s, int(runs & 0x1f), runs >> 5);
    return total;
}

} // namespace kyr

extern "C" {

int x264_coeff_last16(const int16_t *l)
{
    const uint32_t mask = nonzero_positions(l);
    return mask != 0 ? highest_position(mask) : -1;
}

int x264_coeff_level_run16(const int16_t *l, x264_run_level_s *runlevel)
{
    return level_run(l, nonzero_positions(l), runlevel);
}

int x264_cavlc_block_residual_escape(bs_s *s, int suffix_length, int level)
{
    const int magnitude = level < 0 ? -level : level;
    int code = level > 0 ? 2 * magnitude - 2 : 2 * magnitude - 1;
    if (suffix_length == 0 && code >= 14 && code < 30) {
        kyr::bs_write(s, 19, uint32_t((1 << 4) + (code - 14))); // level_prefix 14, 4-bit suffix
    } else if ((code >> suffix_length) < int(level_prefix_escape)) {
        kyr::bs_write(s, (code >> suffix_length) + 1 + suffix_length,
                      uint32_t((1 << suffix_length) + (code & ((1 << suffix_length) - 1))));
    } else {
        code -= 15 << suffix_length;
        if (suffix_length == 0)
            code -= 15;
        // level_prefix 16 and above: the extended prefixes of the High profiles.
        uint32_t level_prefix = level_prefix_escape;
        while (code >= (1 << (level_prefix - 3))) {
            code -= 1 << (level_prefix - 3);
            ++level_prefix;
        }
        kyr::bs_write(s, int(level_prefix) + 1, 1);
        kyr::bs_write(s, int(level_prefix) - 3, uint32_t(code));
    }
    if (suffix_length == 0)
        suffix_length = 1;
    if (magnitude > next_suffix[suffix_length])
        ++suffix_length;
    return suffix_length;
}

int x264_cavlc_block_residual_internal(bs_s *s, int /*ctx_block_cat*/, const int16_t *l,
                                       int nc_class)
{
    return kyr::cavlc_code_set(s, l, nonzero_positions(l), nc_class);
}

} // extern "C"
