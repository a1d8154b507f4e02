#include "transform_decode/intra_reconstruct.h"

#include "intra_kernels/intra_tables.h" // fused pass: predict and inverse-transform
#include "kyr/tables.h"
#include "simd/simd.h" // the block kernels, vector or reference as dispatched

#include <cstring>

namespace {

constexpr int centre = 3;     // block row and column of the centre block
constexpr int near_edge = 24; // first sample row / column of the centre cross
constexpr int far_edge = 31;  // last sample row / column of the centre cross
constexpr int mb_size = 64;

bool has_residual(const uint8_t *cbp, int j, int k)
{
    return (cbp[j] >> k) & 1;
}

// The block's coefficients dequantised, leaving the coefficient buffer as parsed.
void dequantised_block(const int16_t *coefficients, int j, int k, int qp, int16_t out[64])
{
    std::memcpy(out, coefficients + 512 * j + 64 * k, 64 * sizeof(int16_t));
    kyr::simd_kernels().dequant_8x8(out, kyr::dequant8_mf, qp);
}

void add_residual(const int16_t *coefficients, const uint8_t *cbp, int j, int k, int qp,
                  uint8_t *block, int stride)
{
    if (!has_residual(cbp, j, k))
        return;
    int16_t dct[64];
    dequantised_block(coefficients, j, k, qp, dct);
    kyr::simd_kernels().add8x8_idct8(block, stride, dct);
}

// Predicts block (j, k) from the edge of the cross block nearest to it and adds its residual.
void predict_block(const int16_t *coefficients, uint8_t *mb, const uint8_t *cbp,
                   const uint8_t *pred_mod, const uint8_t *pred_ad, int j, int k, int stride,
                   int qp)
{
    const int b = 8 * j + k;
    const int offset = pred_ad[b] - kyr::pred_ad_zero;
    int mode;
    if (j == centre)
        mode = pred_mod[b] & 1; // dc_left or h from the centre block's column
    else if (k == centre)
        mode = (pred_mod[b] & 1) + 2; // dc_top or v from the centre block's row
    else
        mode = pred_mod[b] & 3;

    const uint8_t *ref;
    if (mode < 2) { // a column of cross block (j, 3), at the block's own rows
        const int x = k < centre ? near_edge : far_edge;
        ref = mb + (j == centre ? near_edge : 8 * j) * stride + x;
    } else { // a row of cross block (3, k), at the block's own columns
        const int y = j < centre ? near_edge : far_edge;
        ref = mb + y * stride + (k == centre ? near_edge : 8 * k);
    }
    uint8_t *block = mb + 8 * j * stride + 8 * k;
    kyr::predict_8x8[mode](ref, stride, offset, block, stride);
    add_residual(coefficients, cbp, j, k, qp, block, stride);
}

} // namespace

extern "C" {

void jidctint_cpu_intra_decode_mb(const int16_t *coefficients, uint8_t *dst, const uint8_t *cbp,
                                  const uint8_t *pred_mod, const uint8_t *pred_ad, int32_t stride,
                                  int qp)
{
    // The macroblock's own samples are the only references, so it is rebuilt in place: the
    // centre first, then the cross from the centre, then the rest from the cross.
    uint8_t *centre_block = dst + 8 * centre * stride + 8 * centre;
    kyr_predict_8x8_dc_average(centre_block, stride, pred_ad[8 * centre + centre]);
    add_residual(coefficients, cbp, centre, centre, qp, centre_block, stride);

    for (int i = 0; i < 8; ++i)
        if (i != centre)
            predict_block(coefficients, dst, cbp, pred_mod, pred_ad, centre, i, stride, qp);
    for (int i = 0; i < 8; ++i)
        if (i != centre)
            predict_block(coefficients, dst, cbp, pred_mod, pred_ad, i, centre, stride, qp);
    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 8; ++k)
            if (j != centre && k != centre)
                predict_block(coefficients, dst, cbp, pred_mod, pred_ad, j, k, stride, qp);
}

void jidctint_cpu_predskip_decode_mb(const int16_t *coefficients, uint8_t *dst, const uint8_t *cbp,
                                     const uint8_t *pred_ad, int32_t stride, int qp)
{
    for (int j = 0; j < 8; ++j) {
        for (int k = 0; k < 8; ++k) {
            uint8_t *block = dst + 8 * j * stride + 8 * k;
            const int level = pred_ad[8 * j + k];
            if (has_residual(cbp, j, k)) {
                int16_t dct[64];
                dequantised_block(coefficients, j, k, qp, dct);
                add8x8_idct8_average(block, stride, dct, level);
            } else {
                kyr_predict_8x8_dc_average(block, stride, level);
            }
        }
    }
}

void jidctint_cpu_intra_decode_run(const int16_t *coefficients, uint8_t *plane, const uint8_t *cbp,
                                   const uint8_t *pred_mod, const uint8_t *pred_ad, int32_t width,
                                   int32_t height, int qp)
{
    const int32_t columns = width / mb_size, rows = height / mb_size;
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            const size_t m = size_t(r) * columns + c;
            jidctint_cpu_intra_decode_mb(coefficients + m * mb_size * mb_size,
                                         plane + size_t(r) * mb_size * width + c * mb_size,
                                         cbp + 8 * m, pred_mod + 64 * m, pred_ad + 64 * m, width,
                                         qp);
        }
    }
}

void jidctint_cpu_predskip_decode_run(const int16_t *coefficients, uint8_t *plane,
                                      const uint8_t *cbp, const uint8_t *pred_ad, int32_t width,
                                      int32_t height, int qp)
{
    const int32_t columns = width / mb_size, rows = height / mb_size;
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            const size_t m = size_t(r) * columns + c;
            jidctint_cpu_predskip_decode_mb(coefficients + m * mb_size * mb_size,
                                            plane + size_t(r) * mb_size * width + c * mb_size,
                                            cbp + 8 * m, pred_ad + 64 * m, width, qp);
        }
    }
}

} // extern "C"
