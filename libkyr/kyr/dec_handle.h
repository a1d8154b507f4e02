// Life cycle of decoder handles, shared by the create functions of every kind.
#ifndef KYR_DEC_HANDLE_H
#define KYR_DEC_HANDLE_H

#include "kyr/dec_info.h"

namespace kyr {

// Reports "%s,handle:0x%x\n" for a create, destroy or mem call.
void report_handle(const char *func, const dec_info *handle);

// Checks the caller's picture: width and height 1..32767 and a format the kind decodes.
bool valid_picture(const char *func, DecoderKind kind, int32_t width, int32_t height,
                   int32_t format);

// A zeroed handle with the caller's parameters, or null after the allocation message.
dec_info *allocate_handle(const char *func, int32_t width, int32_t height, int32_t format,
                          int32_t use_cpu, int32_t use_queue);

// Releases the working buffers of the handle's kind and marks them absent. 0, or the code of a
// failing release step after its message.
int release_buffers(const char *func, dec_info *handle);

// While the quant-loaded flag is clear, copies the frame's quant-table block into the handle and
// builds the multipliers for the handle's current dctmode (decode.cpp).
void load_quant_tables(dec_info *handle, const uint8_t *frame, const FrameHeader &header);

} // namespace kyr

#endif
