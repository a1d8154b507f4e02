// The 8x8 intra predictors: a flat or directional copy of one reference edge, plus a DC
// correction, clipped to the sample range.
#include "intra_kernels/intra_tables.h"

#include "kyr/kyr.h"
#include "simd/simd.h" // the block kernels, vector or reference as dispatched

#include <cstdlib>
#include <cstring>

namespace {

// (sum of 8 samples step apart + 4) >> 3
int mean8(const uint8_t *ref, int step)
{
    // A step of 1 walks a row, a picture stride walks a column. Eight samples of 255 give 2044 >>
    // 3 = 255, so the mean itself needs no clipping.
    int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += ref[i * step];
    return (sum + 4) >> 3;
}

void fill_8x8(uint8_t *dst, int stride, uint8_t value)
{
    for (int y = 0; y < 8; ++y)
        std::memset(dst + y * stride, value, 8);
}

} // namespace

extern "C" {

void kyr_predict_8x8_dc_left(const uint8_t *ref, int ref_step, int offset, uint8_t *dst,
                             int dst_stride)
{
    // The offset may push the mean outside 0..255, so the sum is clipped before it is narrowed to
    // a byte.
    fill_8x8(dst, dst_stride, kyr::clip_pixel(mean8(ref, ref_step) + offset));
}

void kyr_predict_8x8_h(const uint8_t *ref, int ref_step, int offset, uint8_t *dst, int dst_stride)
{
    // Each row repeats its own left sample, clipped separately: 250 with offset 10 becomes 255.
    for (int y = 0; y < 8; ++y)
        std::memset(dst + y * dst_stride, kyr::clip_pixel(ref[y * ref_step] + offset), 8);
}

void kyr_predict_8x8_dc_top(const uint8_t *ref, int /*ref_step*/, int offset, uint8_t *dst,
                            int dst_stride)
{
    // The top edge is contiguous, hence the fixed step of 1; the unused parameter keeps the
    // signature that the predict_8x8 table needs.
    fill_8x8(dst, dst_stride, kyr::clip_pixel(mean8(ref, 1) + offset));
}

void kyr_predict_8x8_v(const uint8_t *ref, int /*ref_step*/, int offset, uint8_t *dst,
                       int dst_stride)
{
    // Correcting and clipping once per column is enough, as all rows are equal. The whole edge is
    // read before the first write to dst.
    uint8_t row[8];
    for (int x = 0; x < 8; ++x)
        row[x] = kyr::clip_pixel(ref[x] + offset);
    for (int y = 0; y < 8; ++y)
        std::memcpy(dst + y * dst_stride, row, 8);
}

void kyr_predict_8x8_dc_average(uint8_t *dst, int stride, int value)
{
    fill_8x8(dst, stride, kyr::clip_pixel(value));
}

int kyr_pixel_sad_8x8(const uint8_t *a, int stride_a, const uint8_t *b, int stride_b)
{
    return kyr::simd_kernels().sad_8x8(a, stride_a, b, stride_b);
}

void kyr_intra_sads_8x8_reference(const uint8_t *src, int stride, const uint8_t column[8],
                                  const uint8_t row[8], int corrections[2], int sads[4])
{
    int sum = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            sum += src[y * stride + x];
    // Rounded mean of the 64 source samples.
    const int level = (sum + 32) >> 6;
    const uint8_t *edges[2] = {column, row};
    for (int e = 0; e < 2; ++e) {
        // Shifts the edge's mean towards that of the block. With a block mean of 200 and an edge
        // mean of 60, the wanted 140 is limited to 123, and the DC prediction becomes 183.
        const int correction = level - mean8(edges[e], 1);
        corrections[e] = correction < -123 ? -123 : correction > 123 ? 123 : correction;
    }
    uint8_t pred[64];
    for (int mode = 0; mode < 4; ++mode) {
        // Both edges are passed as contiguous arrays, so the step is 1 even for the column.
        kyr::predict_8x8[mode](edges[mode / 2], 1, corrections[mode / 2], pred, 8);
        sads[mode] = kyr_pixel_sad_8x8_reference(pred, 8, src, stride);
    }
}

int kyr_pixel_sad_8x8_reference(const uint8_t *a, int stride_a, const uint8_t *b, int stride_b)
{
    int sad = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            sad += std::abs(a[y * stride_a + x] - b[y * stride_b + x]);
    return sad;
}

} // extern "C"
