// The 8x8 zig-zag scan and its split into the four interleaved sets of 16 that CAVLC codes.
#include "intra_kernels/intra_tables.h"

#include "kyr/kyr.h"
#include "simd/simd.h" // the block kernels, vector or reference as dispatched

extern "C" {

void zigzag_scan_8x8(int16_t out[64], const int16_t in[64])
{
    kyr::scan_zigzag_8x8(out, in);
}

void zigzag_interleave_8x8_cavlc(int16_t out[64], const int16_t in[64], uint8_t *nnz)
{
    kyr::simd_kernels().zigzag_interleave_8x8_cavlc(out, in, nnz);
}

uint64_t kyr_zigzag_interleave_8x8_cavlc_reference(int16_t out[64], const int16_t in[64],
                                                   uint8_t *nnz)
{
    uint64_t map = 0;
    for (int set = 0; set < 4; ++set) {
        uint64_t positions = 0;
        for (int j = 0; j < 16; ++j) {
            out[16 * set + j] = in[set + 4 * j];
            positions |= uint64_t(in[set + 4 * j] != 0) << j;
        }
        // The set's cell of the 17-wide non-zero-count grid: sets 0, 1 on the block's top row.
        nnz[(set % 2) + 17 * (set / 2)] = positions != 0;
        map |= positions << (16 * set);
    }
    return map;
}

} // extern "C"
