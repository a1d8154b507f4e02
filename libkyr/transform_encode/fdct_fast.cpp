// Fast integer forward DCT: the IJG release 9 "ifast" transform (Arai, Agui and Nakajima), 8
// fractional bits, truncating shifts. The AAN output scaling stays in the coefficients; the
// fast-transform divisors compensate for it.
#include "kyr/kyr.h"
#include "simd/simd.h" // the block kernels, vector or reference as dispatched
#include "transform_encode/fdct.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr int const_bits = 8;
constexpr int32_t center_sample = 128;

constexpr int32_t fix_0_382683433 = 98;
constexpr int32_t fix_0_541196100 = 139;
constexpr int32_t fix_0_707106781 = 181;
constexpr int32_t fix_1_306562965 = 334;

int32_t multiply(int32_t value, int32_t constant)
{
    return (value * constant) >> const_bits;
}

// One pass over eight values d[0], d[step], ..., d[7 * step]; level_shift is subtracted from the
// DC term (the row pass undoes the unsigned sample range there).
void aan_pass(const int32_t in[8], int16_t *d, int step, int32_t level_shift)
{
    const int32_t tmp0 = in[0] + in[7], tmp7 = in[0] - in[7];
    const int32_t tmp1 = in[1] + in[6], tmp6 = in[1] - in[6];
    const int32_t tmp2 = in[2] + in[5], tmp5 = in[2] - in[5];
    const int32_t tmp3 = in[3] + in[4], tmp4 = in[3] - in[4];

    int32_t tmp10 = tmp0 + tmp3;
    const int32_t tmp13 = tmp0 - tmp3;
    int32_t tmp11 = tmp1 + tmp2;
    int32_t tmp12 = tmp1 - tmp2;

    d[0] = static_cast<int16_t>(tmp10 + tmp11 - level_shift);
    d[4 * step] = static_cast<int16_t>(tmp10 - tmp11);
    const int32_t z1 = multiply(tmp12 + tmp13, fix_0_707106781);
    d[2 * step] = static_cast<int16_t>(tmp13 + z1);
    d[6 * step] = static_cast<int16_t>(tmp13 - z1);

    tmp10 = tmp4 + tmp5;
    tmp11 = tmp5 + tmp6;
    tmp12 = tmp6 + tmp7;
    const int32_t z5 = multiply(tmp10 - tmp12, fix_0_382683433);
    const int32_t z2 = multiply(tmp10, fix_0_541196100) + z5;
    const int32_t z4 = multiply(tmp12, fix_1_306562965) + z5;
    const int32_t z3 = multiply(tmp11, fix_0_707106781);
    const int32_t z11 = tmp7 + z3;
    const int32_t z13 = tmp7 - z3;

    d[5 * step] = static_cast<int16_t>(z13 + z2);
    d[3 * step] = static_cast<int16_t>(z13 - z2);
    d[1 * step] = static_cast<int16_t>(z11 + z4);
    d[7 * step] = static_cast<int16_t>(z11 - z4);
}

} // namespace

namespace kyr {

void fdct_ifast_block_reference(const uint8_t *samples, int16_t *coefficients, int stride)
{
    int32_t in[8];
    for (int v = 0; v < 8; ++v) {
        const uint8_t *s = samples + v * stride;
        for (int i = 0; i < 8; ++i)
            in[i] = s[i];
        aan_pass(in, coefficients + v * stride, 1, 8 * center_sample);
    }
    for (int u = 0; u < 8; ++u) {
        int16_t *c = coefficients + u;
        for (int i = 0; i < 8; ++i)
            in[i] = c[i * stride];
        aan_pass(in, c, stride, 0);
    }
}

} // namespace kyr

extern "C" {

void jfdctfast_cpu_encode_one_block(const uint8_t *samples, int16_t *coefficients, int x, int y,
                                    int stride)
{
    const ptrdiff_t first = static_cast<ptrdiff_t>(y) * stride + x;
    kyr::simd_kernels().fdct_ifast(samples + first, coefficients + first, stride);
}

void jfdctfast_cpu_qual_one_block(int16_t *coefficients, const divisor_table *qual, int x, int y,
                                  int stride, int component)
{
    kyr::quantise_block(coefficients, qual, x, y, stride, component);
}

void jfdctfast_cpu_encode_run(const uint8_t *samples, int16_t *coefficients,
                              const divisor_table *qual, int width, int height, int component)
{
    for (int y = 0; y + 8 <= height; y += 8) {
        for (int x = 0; x + 8 <= width; x += 8) {
            jfdctfast_cpu_encode_one_block(samples, coefficients, x, y, width);
            jfdctfast_cpu_qual_one_block(coefficients, qual, x, y, width, component);
        }
    }
}

} // extern "C"
