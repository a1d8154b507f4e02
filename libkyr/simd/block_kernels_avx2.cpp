// The vector kernels built for AVX2 (compiled with -mavx2).
#include "simd/byte_sum_kernels.h"
#include "simd/cavlc_kernels.h"
#include "simd/fdct_kernels.h"
#include "simd/huffman_kernels.h"
#include "simd/idct_kernels.h"
#include "simd/intra21_kernels.h"
#include "simd/sad_kernels.h"
#include "simd/simd.h"

namespace kyr::simd {

// Gathers the kernels into a table filled by position, so the entries must follow KernelTable's
// member order; swapping fdct_islow and fdct_ifast, whose signatures match, would still compile.
// Kernels defined in the headers' unnamed namespaces are private to this translation unit, so
// their __AVX2__ paths cannot be merged with builds for other instruction sets.
const KernelTable avx2_kernels = {
    idct_islow,        idct_ifast,        fdct_islow,  fdct_ifast,     quantise,
    sub8x8_dct8,       add8x8_idct8,      quant_8x8,   sad_8x8,        zigzag_interleave_8x8_cavlc,
    idct_islow_packed, idct_ifast_packed, dequant_8x8, intra_sads_8x8, fdct_islow_quantise,
    nonzero_maps_8x8,  sum_of_bytes,
};

} // namespace kyr::simd
