// Fuzz target of kyr_dec_decode_thumbnail and kyr_dec_decode_pass_thumbnail: the input is one
// frame. Thumbnail and main-picture requests alternate with whole-frame decodes on the same
// handle, since the handle and its thumbnail sub-handle lend each other their buffers.
#include "fuzz_handles.h"

namespace {

void thumbnail_with(dec_info *handle, const uint8_t *data, int size, std::vector<uint8_t> &out)
{
    int out_size = 0, width = 0, height = 0;
    const int capacity = int(out.size());
    kyr_dec_decode_thumbnail(handle, data, size, out.data(), &out_size, capacity, 1, &width,
                             &height);
    kyr_dec_decode(handle, data, size, out.data(), &out_size, capacity);
    kyr_dec_decode_thumbnail(handle, data, size, out.data(), &out_size, capacity, 0, &width,
                             &height);
    kyr_dec_decode_thumbnail(handle, data, size, out.data(), &out_size, capacity, 1, &width,
                             &height);
    kyr_dec_decode_thumbnail(handle, data, size, out.data(), &out_size, 1, 1, &width, &height);
    kyr_dec_decode_pos(handle, data, size, out.data(), &out_size, capacity, 0, 0, 1, 1);
}

void pass_with(dec_info *handle, const uint8_t *data, int size)
{
    uint8_t *out = nullptr;
    int out_size = 0, width = 0, height = 0;
    for (int want : {1, 0})
        kyr_dec_decode_pass_thumbnail(handle, data, size, &out, &out_size, want, &width, &height);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return kyr_fuzz::fuzz_every_handle(data, size, thumbnail_with, pass_with);
}
