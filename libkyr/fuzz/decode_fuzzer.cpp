// Fuzz target of kyr_dec_decode and kyr_dec_decode_rgb: the input is one frame. Handles of every
// kind are created for the picture the header names (kept small), so that mutated frames reach
// the entropy and reconstruction stages, not only the header checks.
#include "kyr/byte_io.h"
#include "kyr/kyr.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr int kMaxSide = 256; // keeps every handle and picture small

void quiet(const char *, va_list) {}

struct Picture {
    int width = 16;
    int height = 16;
    int format = 0;
};

// The picture a header names, where it can be read; otherwise a default one.
Picture picture_of(const uint8_t *data, size_t size)
{
    Picture p;
    if (size < 16)
        return p;
    const bool v21 = data[4] == KYR_VERSION_2_1;
    const int w = kyr::load_le16s(data + (v21 ? 12 : 6));
    const int h = kyr::load_le16s(data + (v21 ? 14 : 8));
    if (w >= 1 && w <= kMaxSide && h >= 1 && h <= kMaxSide) {
        p.width = w;
        p.height = h;
    }
    p.format = v21 ? data[6] : data[10];
    return p;
}

void decode_with(dec_info *handle, const uint8_t *data, size_t size, std::vector<uint8_t> &out)
{
    if (!handle)
        return;
    int out_size = 0;
    const int n = int(size);
    kyr_dec_decode(handle, data, n, out.data(), &out_size, int(out.size()));
    kyr_dec_decode_rgb(handle, data, n, out.data(), &out_size, int(out.size()));
    // A second frame on the same handle: it keeps the first frame's tables.
    kyr_dec_decode(handle, data, n, out.data(), &out_size, int(out.size()));
    kyr_dec_destroy(handle);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kyr_set_output_callback(quiet);
    if (size > (1u << 20))
        return 0;
    const Picture p = picture_of(data, size);
    std::vector<uint8_t> out(size_t(p.width) * p.height * 4);

    const kyr_dec_param yuv = {p.width, p.height, p.format, 1};
    decode_with(kyr_dec_create(&yuv), data, size, out);
    const kyr_dec_param_ext rgb = {p.width, p.height, p.format, 1, 0};
    decode_with(kyr_dec_create_rgb(&rgb), data, size, out);
    const kyr_dec_param_v2 v2 = {p.width, p.height, p.format, 1, 0, KYR_VERSION_2_1};
    decode_with(kyr_dec_create_v2(&v2), data, size, out);
    return 0;
}
