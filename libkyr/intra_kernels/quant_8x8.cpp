// H.264-style quantisation and dequantisation of one 8x8 block in the transform layout.
#include "intra_kernels/intra_tables.h"

#include "kyr/kyr.h"
#include "simd/simd.h" // the block kernels, vector or reference as dispatched

extern "C" {

int quant_8x8(int16_t dct[64], const uint16_t mf[64], const uint16_t bias[64])
{
    return kyr::simd_kernels().quant_8x8(dct, mf, bias);
}

int kyr_quant_8x8_reference(int16_t dct[64], const uint16_t mf[64], const uint16_t bias[64])
{
    int nonzero = 0;
    for (int i = 0; i < 64; ++i) {
        const int32_t c = dct[i];
        const int32_t q = c > 0 ? static_cast<int32_t>(((c + bias[i]) * uint32_t(mf[i])) >> 16)
                                : -static_cast<int32_t>(((bias[i] - c) * uint32_t(mf[i])) >> 16);
        dct[i] = static_cast<int16_t>(q);
        nonzero |= q;
    }
    return nonzero != 0;
}

void dequant_8x8(int16_t dct[64], const int32_t dequant_mf[6][64], int qp)
{
    kyr::simd_kernels().dequant_8x8(dct, dequant_mf, qp);
}

void kyr_dequant_8x8_reference(int16_t dct[64], const int32_t dequant_mf[6][64], int qp)
{
    // A qp outside 0..51 must not index the tables: it is held to the nearest valid value.
    qp = kyr::clamp_qp(qp);
    const int32_t *mf = dequant_mf[qp % 6];
    const int shift = qp / 6;
    if (shift < 6) {
        const int32_t rounding = 1 << (5 - shift);
        for (int i = 0; i < 64; ++i)
            dct[i] = static_cast<int16_t>((dct[i] * mf[i] + rounding) >> (6 - shift));
    } else {
        const int32_t scale = 1 << (shift - 6);
        for (int i = 0; i < 64; ++i)
            dct[i] = static_cast<int16_t>(dct[i] * mf[i] * scale);
    }
}

} // extern "C"
