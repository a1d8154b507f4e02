// Huffman stage of versions 1.x: what the frame entry points use beside the exported functions.
#ifndef KYR_ENTROPY_ENCODE_JCHUFF_H
#define KYR_ENTROPY_ENCODE_JCHUFF_H

#include "kyr/enc_info.h"

#include <cstdint>

namespace kyr {

// Copies the blocks the latest jpeg_cpu_huff_encode_frame(_rgb) call coded, plane after plane,
// to dst, which holds at least the data length that call returned.
void huff_merge_frame(const enc_info_t *h, uint8_t *dst);

} // namespace kyr

#endif
