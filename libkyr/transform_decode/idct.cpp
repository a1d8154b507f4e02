// The two inverse transforms of the IJG JPEG library, release 9, for 8-bit samples with the
// range centre 512: the accurate integer method (jpeg_idct_islow: 13-bit constants, 2 extra bits
// between the passes) and the fast AAN method (jpeg_idct_ifast: 8-bit constants, truncating).
// Arithmetic is 64-bit: coefficients and multipliers of a damaged frame may be anything.
#include "transform_decode/idct.h"

#include "kyr/shared_tables.h"
#include "simd/simd.h" // the block kernels, vector or reference as dispatched

#include <atomic>
#include <cstring>

namespace kyr {

// Its 1280 entries are runs of 512, 256 and 512; the highest one the transforms read is 128 + 1023
// = 1151.
uint8_t cpu_range_limit_table[range_limit_table_size];

namespace {

std::atomic<bool> range_limit_built{false};

constexpr int range_mask = 1023;

// Clamps by lookup instead of comparing. The passes add 512 to a sample s, so the lookup lands on
// table entry 640 + s: s = 0 gives 128, s = 127 gives 255, s = 200 still 255. The mask keeps the
// index inside the table for every value, negative ones included, but s beyond -512..511 wraps:
// 512 reads entry 128 and gives 0.
uint8_t limit(const uint8_t *range_limit, int64_t value)
{
    return range_limit[value & range_mask];
}

// ---- accurate integer method -------------------------------------------------------------

constexpr int const_bits = 13;
constexpr int pass1_bits = 2;

struct Butterfly {
    int64_t out[8];
};

// The even and odd parts shared by both passes; dc is in[0] scaled by 2^13 with its rounding.
Butterfly islow_butterfly(int64_t dc, const int64_t *in)
{
    int64_t z2 = in[2], z3 = in[6];
    const int64_t tmp2 = z2 * 10703 + z3 * 4433;
    const int64_t tmp3 = z2 * 4433 - z3 * 10704;
    z2 = dc;
    // Scaled like dc so that the two can be added; a multiplication, since shifting a negative
    // value left is undefined before C++20.
    z3 = in[4] * (1 << const_bits);
    const int64_t tmp0 = z2 + z3, tmp1 = z2 - z3;
    const int64_t tmp10 = tmp0 + tmp2, tmp13 = tmp0 - tmp2;
    const int64_t tmp11 = tmp1 + tmp3, tmp12 = tmp1 - tmp3;

    // Odd part: the sums z1, z2 and z3 are shared among the four results, so the statements depend
    // on their order; t0 to t3 are overwritten only when their input values are no longer needed.
    int64_t t0 = in[7], t1 = in[5], t2 = in[3], t3 = in[1];
    z2 = t0 + t2;
    z3 = t1 + t3;
    int64_t z1 = (z2 + z3) * 9633;
    z2 = z2 * -16069 + z1;
    z3 = z3 * -3196 + z1;
    z1 = (t0 + t3) * -7373;
    t0 = t0 * 2446 + z1 + z2;
    t3 = t3 * 12299 + z1 + z3;
    z1 = (t1 + t2) * -20995;
    t1 = t1 * 16819 + z1 + z3;
    t2 = t2 * 25172 + z1 + z2;

    // Mirrored: entries k and 7 - k are the same even term plus and minus the same odd term.
    return {{tmp10 + t3, tmp11 + t2, tmp12 + t1, tmp13 + t0, tmp13 - t0, tmp12 - t1, tmp11 - t2,
             tmp10 - t3}};
}

bool ac_is_zero(const int64_t *v)
{
    for (int i = 1; i < 8; ++i)
        if (v[i] != 0)
            return false;
    return true;
}

// Rounding and range centre of the row pass: (512 << 5) + 16.
constexpr int64_t row_bias = (512 << (pass1_bits + 3)) + (1 << (pass1_bits + 2));

// ---- fast AAN method -----------------------------------------------------------------------

int64_t aan_multiply(int64_t x, int64_t c)
{
    // The shift rounds down, also below zero: -1 times 362 is -362, and -362 >> 8 gives -2.
    return (x * c) >> 8;
}

Butterfly ifast_butterfly(int64_t dc, const int64_t *in)
{
    const int64_t tmp10 = dc + in[4], tmp11 = dc - in[4];
    const int64_t tmp13 = in[2] + in[6];
    const int64_t tmp12 = aan_multiply(in[2] - in[6], 362) - tmp13;
    const int64_t e0 = tmp10 + tmp13, e3 = tmp10 - tmp13;
    const int64_t e1 = tmp11 + tmp12, e2 = tmp11 - tmp12;

    const int64_t z13 = in[5] + in[3], z10 = in[5] - in[3];
    const int64_t z11 = in[1] + in[7], z12 = in[1] - in[7];
    const int64_t o7 = z11 + z13;
    const int64_t o11 = aan_multiply(z11 - z13, 362);
    const int64_t z5 = aan_multiply(z10 + z12, 473);
    const int64_t o10 = z5 - aan_multiply(z12, 277);
    const int64_t o12 = z5 - aan_multiply(z10, 669);
    const int64_t o6 = o12 - o7;
    const int64_t o5 = o11 - o6;
    const int64_t o4 = o10 - o5;
    return {{e0 + o7, e1 + o6, e2 + o5, e3 + o4, e3 - o4, e2 - o5, e1 - o6, e0 - o7}};
}

// Column c of a block, dequantised.
void load_column(const int16_t *coef, ptrdiff_t stride, const int32_t *multipliers, int c,
                 int64_t *in)
{
    // Widened before multiplying: 32767 * 70000 already exceeds a signed 32-bit value. The
    // multipliers lie 8 to a row, whatever the coefficient stride.
    for (int r = 0; r < 8; ++r)
        in[r] = int64_t(coef[r * stride + c]) * multipliers[r * 8 + c];
}

} // namespace

const uint8_t *range_limit_table()
{
    build_once(tbl_init_mutex, range_limit_built, [] {
        uint8_t *t = cpu_range_limit_table;
        std::memset(t, 0, 512);
        for (int i = 0; i < 256; ++i)
            t[512 + i] = uint8_t(i);
        std::memset(t + 768, 255, 512);
    });
    return cpu_range_limit_table;
}

// Runs whichever kernel simd_kernels() holds; the _reference functions go to the C++ code
// directly.
void idct_islow_block(const int16_t *coef, uint8_t *out, int stride, const int32_t *multipliers,
                      const uint8_t *range_limit)
{
    simd_kernels().idct_islow(coef, out, stride, multipliers, range_limit);
}

void idct_islow_block_reference(const int16_t *coef, uint8_t *out, int stride,
                                const int32_t *multipliers, const uint8_t *range_limit)
{
    idct_islow_strided_reference(coef, stride, out, stride, multipliers, range_limit);
}

void idct_islow_packed_reference(int16_t *coef, uint8_t *out, int stride,
                                 const int32_t *multipliers, const uint8_t *range_limit)
{
    idct_islow_strided_reference(coef, 8, out, stride, multipliers, range_limit);
    // Cleared only once the transform has read them; 64 coefficients are 128 bytes.
    std::memset(coef, 0, 64 * sizeof(int16_t));
}

void idct_islow_strided_reference(const int16_t *coef, ptrdiff_t coef_stride, uint8_t *out,
                                  ptrdiff_t stride, const int32_t *multipliers,
                                  const uint8_t *range_limit)
{
    const uint8_t *limit_table = range_limit + 128;
    int64_t ws[8][8]; // [row][column]
    for (int c = 0; c < 8; ++c) {
        int64_t in[8];
        load_column(coef, coef_stride, multipliers, c, in);
        // Same result as the full path: for in[0] = 80, (80 * 8192 + 1024) >> 11 is 320, just as
        // 80 * 4.
        if (ac_is_zero(in)) {
            for (int r = 0; r < 8; ++r)
                ws[r][c] = in[0] * (1 << pass1_bits);
            continue;
        }
        // The added 1024 is half of the 2^11 divided out below, so the shift rounds to nearest; as
        // part of dc it reaches all eight outputs.
        const int64_t dc = in[0] * (1 << const_bits) + (1 << (const_bits - pass1_bits - 1));
        const Butterfly b = islow_butterfly(dc, in);
        for (int r = 0; r < 8; ++r)
            ws[r][c] = b.out[r] >> (const_bits - pass1_bits);
    }
    for (int r = 0; r < 8; ++r) {
        const int64_t *w = ws[r];
        uint8_t *row = out + r * stride;
        // Adding the bias here rounds and centres all eight samples at once. A block with only DC
        // 80 has w[0] = 320: 320 + 16400 = 16720, >> 5 gives 522, and the lookup returns 138,
        // which is 128 + 80 / 8.
        const int64_t z2 = w[0] + row_bias;
        if (ac_is_zero(w)) {
            std::memset(row, limit(limit_table, z2 >> (pass1_bits + 3)), 8);
            continue;
        }
        // The shift below by 13 + 2 + 3 = 18 removes the constants' scale, the extra bits of the
        // column pass and the transform's factor of 8.
        const Butterfly b = islow_butterfly(z2 * (1 << const_bits), w);
        for (int c = 0; c < 8; ++c)
            row[c] = limit(limit_table, b.out[c] >> (const_bits + pass1_bits + 3));
    }
}

void idct_ifast_block(const int16_t *coef, uint8_t *out, int stride, const int32_t *multipliers,
                      const uint8_t *range_limit)
{
    simd_kernels().idct_ifast(coef, out, stride, multipliers, range_limit);
}

void idct_ifast_block_reference(const int16_t *coef, uint8_t *out, int stride,
                                const int32_t *multipliers, const uint8_t *range_limit)
{
    idct_ifast_strided_reference(coef, stride, out, stride, multipliers, range_limit);
}

void idct_ifast_packed_reference(int16_t *coef, uint8_t *out, int stride,
                                 const int32_t *multipliers, const uint8_t *range_limit)
{
    idct_ifast_strided_reference(coef, 8, out, stride, multipliers, range_limit);
    std::memset(coef, 0, 64 * sizeof(int16_t));
}

void idct_ifast_strided_reference(const int16_t *coef, ptrdiff_t coef_stride, uint8_t *out,
                                  ptrdiff_t stride, const int32_t *multipliers,
                                  const uint8_t *range_limit)
{
    const uint8_t *limit_table = range_limit + 128;
    int64_t ws[8][8];
    for (int c = 0; c < 8; ++c) {
        int64_t in[8];
        load_column(coef, coef_stride, multipliers, c, in);
        // Columns are stored without the two extra bits that the accurate method adds at this
        // point. The row pass still shifts by 5, so the multipliers for this method must already
        // carry them.
        if (ac_is_zero(in)) {
            for (int r = 0; r < 8; ++r)
                ws[r][c] = in[0];
            continue;
        }
        const Butterfly b = ifast_butterfly(in[0], in);
        for (int r = 0; r < 8; ++r)
            ws[r][c] = b.out[r];
    }
    for (int r = 0; r < 8; ++r) {
        const int64_t *w = ws[r];
        uint8_t *row = out + r * stride;
        const int64_t z = w[0] + row_bias;
        if (ac_is_zero(w)) {
            std::memset(row, limit(limit_table, z >> (pass1_bits + 3)), 8);
            continue;
        }
        const Butterfly b = ifast_butterfly(z, w);
        for (int c = 0; c < 8; ++c)
            row[c] = limit(limit_table, b.out[c] >> (pass1_bits + 3));
    }
}

void idct_blocks(IdctBlock transform, const int16_t *coef, uint8_t *out, int stride,
                 const int32_t *multipliers, const uint8_t *range_limit, int first_row, int end_row,
                 int first_col, int end_col)
{
    for (int r = first_row; r < end_row; ++r) {
        for (int c = first_col; c < end_col; ++c) {
            // One offset serves both planes because coefficients and samples share a layout: block
            // row 2, column 3 at stride 64 starts at 16 * 64 + 24 = 1048. Both ranges are half
            // open, so an empty one does nothing.
            const ptrdiff_t at = ptrdiff_t(8 * r) * stride + 8 * c;
            transform(coef + at, out + at, stride, multipliers, range_limit);
        }
    }
}

} // namespace kyr
