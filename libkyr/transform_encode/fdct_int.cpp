// Accurate integer forward DCT: the IJG release 9 "islow" transform (Loeffler, Ligtenberg and
// Moschytz), 13 fractional bits in the constants and two extra bits of precision between passes.
#include "kyr/kyr.h"
#include "simd/simd.h" // the block kernels, vector or reference as dispatched
#include "transform_encode/fdct.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Each fix_ constant is its decimal value times 2^13, rounded: 0.541196100 * 8192 = 4433.48 gives
// 4433.
constexpr int const_bits = 13;
// Row results stay scaled by 4 so that the column pass rounds finer values; column_pass must shift
// the same two bits out again.
constexpr int pass1_bits = 2;
constexpr int32_t center_sample = 128;

constexpr int32_t fix_0_298631336 = 2446;
constexpr int32_t fix_0_390180644 = 3196;
constexpr int32_t fix_0_541196100 = 4433;
constexpr int32_t fix_0_765366865 = 6270;
constexpr int32_t fix_0_899976223 = 7373;
constexpr int32_t fix_1_175875602 = 9633;
constexpr int32_t fix_1_501321110 = 12299;
constexpr int32_t fix_1_847759065 = 15137;
constexpr int32_t fix_1_961570560 = 16069;
constexpr int32_t fix_2_053119869 = 16819;
constexpr int32_t fix_2_562915447 = 20995;
constexpr int32_t fix_3_072711026 = 25172;

// Odd part of both passes; round is the descale rounding, shift the descale.
void odd_part(const int32_t d[4], int16_t *out, int step, int32_t round, int shift)
{
    int32_t tmp0 = d[0], tmp1 = d[1], tmp2 = d[2], tmp3 = d[3];
    int32_t tmp12 = tmp0 + tmp2;
    int32_t tmp13 = tmp1 + tmp3;
    // The rounding term enters once here and reaches each output once, through either tmp12 or
    // tmp13. Adding it to the later z1 values as well would count it twice.
    int32_t z1 = (tmp12 + tmp13) * fix_1_175875602 + round;
    tmp12 = tmp12 * -fix_0_390180644 + z1;
    tmp13 = tmp13 * -fix_1_961570560 + z1;

    z1 = (tmp0 + tmp3) * -fix_0_899976223;
    // Multiplied out, d[0] reaches out[1] with 12299 - 7373 - 3196 + 9633 = 11363, the constant
    // fdct_islow_pass_i16 uses. A constant changed here must change there too, or the two kernels
    // diverge.
    tmp0 = tmp0 * fix_1_501321110 + z1 + tmp12;
    tmp3 = tmp3 * fix_0_298631336 + z1 + tmp13;

    z1 = (tmp1 + tmp2) * -fix_2_562915447;
    tmp1 = tmp1 * fix_3_072711026 + z1 + tmp13;
    tmp2 = tmp2 * fix_2_053119869 + z1 + tmp12;

    out[1 * step] = static_cast<int16_t>(tmp0 >> shift);
    out[3 * step] = static_cast<int16_t>(tmp1 >> shift);
    out[5 * step] = static_cast<int16_t>(tmp2 >> shift);
    out[7 * step] = static_cast<int16_t>(tmp3 >> shift);
}

void row_pass(const uint8_t *s, int16_t *out)
{
    const int32_t tmp0 = s[0] + s[7], tmp1 = s[1] + s[6], tmp2 = s[2] + s[5], tmp3 = s[3] + s[4];
    const int32_t tmp10 = tmp0 + tmp3, tmp12 = tmp0 - tmp3;
    const int32_t tmp11 = tmp1 + tmp2, tmp13 = tmp1 - tmp2;
    // The level shift of the samples is folded into the DC term.
    out[0] = static_cast<int16_t>((tmp10 + tmp11 - 8 * center_sample) * (1 << pass1_bits));
    // A difference of samples needs no level shift, since the 128s cancel. The scaling multiplies
    // because the value may be negative, and left-shifting a negative is undefined before C++20.
    out[4] = static_cast<int16_t>((tmp10 - tmp11) * (1 << pass1_bits));

    // Products carry 13 fractional bits; dropping 11 leaves the two that the column pass expects.
    const int shift = const_bits - pass1_bits;
    // Sharing z1 saves a multiplication: out[2] weighs tmp12 by 4433 + 6270 = 10703, and out[6]
    // weighs tmp13 by 4433 - 15137 = -10704.
    const int32_t z1 = (tmp12 + tmp13) * fix_0_541196100 + (1 << (shift - 1));
    out[2] = static_cast<int16_t>((z1 + tmp12 * fix_0_765366865) >> shift);
    out[6] = static_cast<int16_t>((z1 - tmp13 * fix_1_847759065) >> shift);

    const int32_t d[4] = {s[0] - s[7], s[1] - s[6], s[2] - s[5], s[3] - s[4]};
    odd_part(d, out, 1, 1 << (shift - 1), shift);
}

// Works in place, so all eight inputs are read into the sums and d before the first store to c.
void column_pass(int16_t *c, int stride)
{
    const int32_t tmp0 = c[0] + c[7 * stride], tmp1 = c[stride] + c[6 * stride];
    const int32_t tmp2 = c[2 * stride] + c[5 * stride], tmp3 = c[3 * stride] + c[4 * stride];
    // The rounding half, 2, sits in tmp10 alone, which feeds both c[0] and c[4 * stride]; tmp12
    // must stay without it.
    const int32_t tmp10 = tmp0 + tmp3 + (1 << (pass1_bits - 1)), tmp12 = tmp0 - tmp3;
    const int32_t tmp11 = tmp1 + tmp2, tmp13 = tmp1 - tmp2;
    const int32_t d[4] = {c[0] - c[7 * stride], c[stride] - c[6 * stride],
                          c[2 * stride] - c[5 * stride], c[3 * stride] - c[4 * stride]};

    // For a block of samples all 255, the row pass gives 4 * (2040 - 1024) = 4064 and this line (8
    // * 4064 + 2) >> 2 = 8128.
    c[0] = static_cast<int16_t>((tmp10 + tmp11) >> pass1_bits);
    c[4 * stride] = static_cast<int16_t>((tmp10 - tmp11) >> pass1_bits);

    const int shift = const_bits + pass1_bits;
    const int32_t z1 = (tmp12 + tmp13) * fix_0_541196100 + (1 << (shift - 1));
    c[2 * stride] = static_cast<int16_t>((z1 + tmp12 * fix_0_765366865) >> shift);
    c[6 * stride] = static_cast<int16_t>((z1 - tmp13 * fix_1_847759065) >> shift);
    odd_part(d, c, stride, 1 << (shift - 1), shift);
}

} // namespace

namespace kyr {

// Rows must come first: they apply the level shift and leave the scaled intermediates in
// coefficients, which the column pass then overwrites. The one stride serves both planes.
void fdct_islow_block_reference(const uint8_t *samples, int16_t *coefficients, int stride)
{
    for (int v = 0; v < 8; ++v)
        row_pass(samples + v * stride, coefficients + v * stride);
    for (int u = 0; u < 8; ++u)
        column_pass(coefficients + u, stride);
}

void quantise_block(int16_t *coefficients, const divisor_table *qual, int x, int y, int stride,
                    int component)
{
    simd_kernels().quantise(coefficients + static_cast<ptrdiff_t>(y) * stride + x, stride,
                            qual->table[component]);
}

// Divisors lie row by row, in the order of the coefficients, and none may be 0.
void quantise_block_reference(int16_t *coefficients, int stride, const int32_t *divisors)
{
    for (int v = 0; v < 8; ++v) {
        int16_t *row = coefficients + static_cast<ptrdiff_t>(v) * stride;
        for (int u = 0; u < 8; ++u) {
            const int32_t c = row[u];
            const int32_t d = divisors[8 * v + u];
            // Rounds to nearest with halves away from zero, working on the magnitude: c = -25, d =
            // 10 gives (25 + 5) / 10 = 3, stored as -3.
            const int32_t q = (std::abs(c) + d / 2) / d;
            row[u] = static_cast<int16_t>(c < 0 ? -q : q);
        }
    }
}

void make_quantiser_table(const int32_t *divisors, QuantiserTable *table)
{
    // One divisor outside 1..65535 clears the flag for the whole table, and fdct_islow_quantise
    // then takes the integer reference path, which reads no reciprocals.
    table->vector_exact = 1;
    for (int i = 0; i < 64; ++i) {
        const int32_t d = divisors[i];
        table->divisors[i] = d;
        table->halves[i] = d / 2;
        if (d < 1 || d > 65535) {
            table->vector_exact = 0;
            table->reciprocals[i] = 0;
        } else {
            // The slight excess keeps exact multiples from truncating one too low: 30 * (1/10)
            // could land just under 3. It adds less than the 1/d gap to the next quotient, so 29
            // still gives 2.
            table->reciprocals[i] = static_cast<float>(1.0 / d * (1.0 + 1.0 / (1 << 20)));
        }
    }
}

// Width doubles as the stride of both planes. Only whole blocks are processed: with height 20,
// rows 16 to 19 stay untouched.
void fdct_islow_rows(const uint8_t *samples, int16_t *coefficients, const QuantiserTable &quantiser,
                     int width, int height)
{
    const auto transform = simd_kernels().fdct_islow_quantise;
    for (int y = 0; y + 8 <= height; y += 8) {
        const ptrdiff_t row = static_cast<ptrdiff_t>(y) * width;
        transform(samples + row, coefficients + row, width, &quantiser, width / 8);
    }
}

// Divides by the integer divisors, so it also serves tables whose vector_exact is 0.
void fdct_islow_quantise_reference(const uint8_t *samples, int16_t *coefficients, int stride,
                                   const QuantiserTable *quantiser, int blocks)
{
    for (int b = 0; b < blocks; ++b) {
        fdct_islow_block_reference(samples + 8 * b, coefficients + 8 * b, stride);
        quantise_block_reference(coefficients + 8 * b, stride, quantiser->divisors);
    }
}

} // namespace kyr

extern "C" {

void jfdctint_cpu_encode_one_block(const uint8_t *samples, int16_t *coefficients, int x, int y,
                                   int stride)
{
    // x and y are the block's top left corner in samples, not block indices; widening y first
    // keeps the product from overflowing int.
    const ptrdiff_t first = static_cast<ptrdiff_t>(y) * stride + x;
    kyr::simd_kernels().fdct_islow(samples + first, coefficients + first, stride);
}

void jfdctint_cpu_qual_one_block(int16_t *coefficients, const divisor_table *qual, int x, int y,
                                 int stride, int component)
{
    kyr::quantise_block(coefficients, qual, x, y, stride, component);
}

void jfdctint_cpu_encode_run(const uint8_t *samples, int16_t *coefficients,
                             const divisor_table *qual, int width, int height, int component)
{
    kyr::QuantiserTable quantiser;
    // Rebuilt on every call, whereas transform_block_row reuses tables prepared once per frame and
    // calls fdct_islow_rows directly.
    kyr::make_quantiser_table(qual->table[component], &quantiser);
    kyr::fdct_islow_rows(samples, coefficients, quantiser, width, height);
}

} // extern "C"
