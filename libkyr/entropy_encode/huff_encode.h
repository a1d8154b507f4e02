// Huffman stage of versions 1.x: what the frame entry points use beside the exported functions.
#ifndef KYR_ENTROPY_ENCODE_HUFF_ENCODE_H
#define KYR_ENTROPY_ENCODE_HUFF_ENCODE_H

#include "kyr/enc_info.h"

#include <atomic>
#include <climits>
#include <cstdint>

namespace kyr {

// The first block in stream order that needs more than a length byte describes, whichever
// thread found it.
class FirstLongBlock
{
public:
    void note(int64_t block); // a block index, or -1 for none
    int64_t block() const;    // -1 for none

private:
    std::atomic<int64_t> first_{INT64_MAX};
};

// Codes block rows [first_row, end_row) of a plane into the handle's slots, the blocks of each
// row packed from the row's first slot: the stream index of a block longer than a length byte
// describes, or -1.
int64_t huff_code_rows(const enc_info_t *h, int plane, int32_t first_row, int32_t end_row);

// Once every row is coded: reports long_block (when not -1) and fails, or sets the offsets and
// the plane lengths and returns the data length and the position info, as
// jpeg_cpu_huff_encode_frame does. With row_starts_only the offsets are set only for the first
// block of every row, all that huff_merge_frame reads: a row's total is one vector byte sum.
int huff_finish_frame(enc_info_t *h, const char *func, int64_t long_block, int *data_len,
                      uint8_t **posinfo, int *posinfo_len, bool row_starts_only = false);

// Copies the blocks the latest jpeg_cpu_huff_encode_frame(_rgb) call coded, plane after plane,
// to dst, which holds at least the data length that call returned.
void huff_merge_frame(const enc_info_t *h, uint8_t *dst);

// The plain C++ form of the nonzero_maps_8x8 kernel (simd/simd.h).
void nonzero_maps_8x8_reference(const int16_t *blocks, int stride, int count, uint64_t *maps);

} // namespace kyr

#endif
