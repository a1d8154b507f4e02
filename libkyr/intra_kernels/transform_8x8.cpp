// The H.264 8x8 integer transform pair in the transposed layout: coefficient 8u + v holds
// horizontal frequency u and vertical frequency v. Additions and shifts only.
#include "intra_kernels/intra_tables.h"

#include "kyr/kyr.h"
#include "simd/simd.h" // the block kernels, vector or reference as dispatched

namespace {

// One-dimensional forward transform of eight values read and written step apart.
void forward_1d(const int16_t *in, int in_step, int16_t *out, int out_step)
{
    const int s07 = in[0] + in[7 * in_step], s16 = in[in_step] + in[6 * in_step];
    const int s25 = in[2 * in_step] + in[5 * in_step], s34 = in[3 * in_step] + in[4 * in_step];
    const int a0 = s07 + s34, a1 = s16 + s25, a2 = s07 - s34, a3 = s16 - s25;
    const int d07 = in[0] - in[7 * in_step], d16 = in[in_step] - in[6 * in_step];
    const int d25 = in[2 * in_step] - in[5 * in_step], d34 = in[3 * in_step] - in[4 * in_step];
    const int a4 = d16 + d25 + d07 + (d07 >> 1);
    const int a5 = d07 - d34 - d25 - (d25 >> 1);
    const int a6 = d07 + d34 - d16 - (d16 >> 1);
    const int a7 = d16 - d25 + d34 + (d34 >> 1);
    const int result[8] = {a0 + a1, a4 + (a7 >> 2), a2 + (a3 >> 1), a5 + (a6 >> 2),
                           a0 - a1, a6 - (a5 >> 2), (a2 >> 1) - a3, (a4 >> 2) - a7};
    for (int i = 0; i < 8; ++i)
        out[i * out_step] = static_cast<int16_t>(result[i]);
}

// One-dimensional inverse transform of eight values read step apart, into out[0..7].
void inverse_1d(const int16_t *in, int step, int out[8])
{
    const int s0 = in[0], s1 = in[step], s2 = in[2 * step], s3 = in[3 * step];
    const int s4 = in[4 * step], s5 = in[5 * step], s6 = in[6 * step], s7 = in[7 * step];
    const int a0 = s0 + s4, a2 = s0 - s4, a4 = (s2 >> 1) - s6, a6 = (s6 >> 1) + s2;
    const int b0 = a0 + a6, b2 = a2 + a4, b4 = a2 - a4, b6 = a0 - a6;
    const int a1 = -s3 + s5 - s7 - (s7 >> 1);
    const int a3 = s1 + s7 - s3 - (s3 >> 1);
    const int a5 = -s1 + s7 + s5 + (s5 >> 1);
    const int a7 = s3 + s5 + s1 + (s1 >> 1);
    const int b1 = (a7 >> 2) + a1, b3 = a3 + (a5 >> 2), b5 = (a3 >> 2) - a5, b7 = a7 - (a1 >> 2);
    out[0] = b0 + b7;
    out[1] = b2 + b5;
    out[2] = b4 + b3;
    out[3] = b6 + b1;
    out[4] = b6 - b1;
    out[5] = b4 - b3;
    out[6] = b2 - b5;
    out[7] = b0 - b7;
}

// Residual row-major d[64] to coefficients: columns first (in place), then rows.
void forward_8x8(int16_t d[64], int16_t dct[64])
{
    for (int x = 0; x < 8; ++x)
        forward_1d(d + x, 8, d + x, 8);
    for (int v = 0; v < 8; ++v)
        forward_1d(d + 8 * v, 1, dct + v, 8);
}

// Coefficients to the residual, scaled by 64: residual[8 * y + x].
void inverse_8x8(const int16_t dct[64], int residual[64])
{
    int16_t tmp[64];
    for (int i = 0; i < 64; ++i)
        tmp[i] = dct[i];
    tmp[0] = static_cast<int16_t>(tmp[0] + 32); // rounding of the final shift
    int line[8];
    for (int v = 0; v < 8; ++v) { // horizontal frequencies of each vertical frequency
        inverse_1d(tmp + v, 8, line);
        for (int x = 0; x < 8; ++x)
            tmp[8 * x + v] = static_cast<int16_t>(line[x]);
    }
    for (int x = 0; x < 8; ++x) { // vertical frequencies of each column
        inverse_1d(tmp + 8 * x, 1, line);
        for (int y = 0; y < 8; ++y)
            residual[8 * y + x] = line[y];
    }
}

} // namespace

extern "C" {

void sub8x8_dct8(int16_t dct[64], const uint8_t *src, int src_stride, const uint8_t *pred,
                 int pred_stride)
{
    kyr::simd_kernels().sub8x8_dct8(dct, src, src_stride, pred, pred_stride);
}

void kyr_sub8x8_dct8_reference(int16_t dct[64], const uint8_t *src, int src_stride,
                               const uint8_t *pred, int pred_stride)
{
    int16_t d[64];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            d[8 * y + x] =
                static_cast<int16_t>(src[y * src_stride + x] - pred[y * pred_stride + x]);
    forward_8x8(d, dct);
}

void sub8x8_dct8_average(int16_t dct[64], const uint8_t *src, int stride, int value)
{
    int16_t d[64];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            d[8 * y + x] = static_cast<int16_t>(src[y * stride + x] - value);
    forward_8x8(d, dct);
}

void add8x8_idct8(uint8_t *dst, int stride, const int16_t dct[64])
{
    kyr::simd_kernels().add8x8_idct8(dst, stride, dct);
}

void kyr_add8x8_idct8_reference(uint8_t *dst, int stride, const int16_t dct[64])
{
    int residual[64];
    inverse_8x8(dct, residual);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            dst[y * stride + x] = kyr::clip_pixel(dst[y * stride + x] + (residual[8 * y + x] >> 6));
}

void add8x8_idct8_average(uint8_t *dst, int stride, const int16_t dct[64], int value)
{
    int residual[64];
    inverse_8x8(dct, residual);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            dst[y * stride + x] = kyr::clip_pixel(value + (residual[8 * y + x] >> 6));
}

} // extern "C"
