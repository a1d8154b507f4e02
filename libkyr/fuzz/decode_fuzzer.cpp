// Fuzz target of kyr_dec_decode, kyr_dec_decode_rgb and their pass variants: the input is one
// frame. Handles of every kind are created for the picture the header names (kept small), so
// that mutated frames reach the entropy and reconstruction stages, not only the header checks.
#include "fuzz_handles.h"

namespace {

void decode_with(dec_info *handle, const uint8_t *data, int size, std::vector<uint8_t> &out)
{
    int out_size = 0;
    kyr_dec_decode(handle, data, size, out.data(), &out_size, int(out.size()));
    kyr_dec_decode_rgb(handle, data, size, out.data(), &out_size, int(out.size()));
    // A second frame on the same handle: it keeps the first frame's tables.
    kyr_dec_decode(handle, data, size, out.data(), &out_size, int(out.size()));
    // Too small an output buffer must be refused, not overrun.
    kyr_dec_decode(handle, data, size, out.data(), &out_size, out_size > 0 ? out_size - 1 : 0);
}

void pass_with(dec_info *handle, const uint8_t *data, int size)
{
    uint8_t *out = nullptr;
    int out_size = 0;
    kyr_dec_decode_pass(handle, data, size, &out, &out_size);
    kyr_dec_decode_pass_rgb(handle, data, size, &out, &out_size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return kyr_fuzz::fuzz_every_handle(data, size, decode_with, pass_with);
}
