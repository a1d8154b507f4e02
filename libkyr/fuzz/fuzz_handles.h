// What every fuzz target shares: silence, the picture a (possibly damaged) header names, and
// decoder handles of every kind sized for that picture.
#ifndef KYR_FUZZ_FUZZ_HANDLES_H
#define KYR_FUZZ_FUZZ_HANDLES_H

#include "kyr/byte_io.h"
#include "kyr/kyr.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kyr_fuzz {

constexpr int max_side = 256;          // keeps every handle and picture small
constexpr size_t max_input = 1u << 20; // larger inputs only slow the fuzzer down

inline void quiet(const char *, va_list) {}

struct Picture {
    int width = 16;
    int height = 16;
    int format = 0;
};

// The picture a header names, where it can be read; otherwise a default one.
inline Picture picture_of(const uint8_t *data, size_t size)
{
    Picture p;
    if (size < 16)
        return p;
    const bool v21 = data[4] == KYR_VERSION_2_1;
    const int w = kyr::load_le16s(data + (v21 ? 12 : 6));
    const int h = kyr::load_le16s(data + (v21 ? 14 : 8));
    if (w >= 1 && w <= max_side && h >= 1 && h <= max_side) {
        p.width = w;
        p.height = h;
    }
    p.format = v21 ? data[6] : data[10];
    return p;
}

struct HandleDeleter {
    void operator()(dec_info *h) const { kyr_dec_destroy(h); }
};
using Handle = std::unique_ptr<dec_info, HandleDeleter>;

// Handles of every kind for the picture (those the library refuses are left out): Huffman YUV
// through each create call, RGB-capable, version 2.1, and two-step creation. With use_cpu 0 the
// accelerator configuration, which the pass entry points take.
inline std::vector<Handle> handles_for(const Picture &p, int use_cpu)
{
    std::vector<Handle> handles;
    const kyr_dec_param yuv = {p.width, p.height, p.format, use_cpu};
    const kyr_dec_param_ext ext = {p.width, p.height, p.format, use_cpu, 0};
    const kyr_dec_param_v2 v2 = {p.width, p.height, p.format, use_cpu, 0, KYR_VERSION_2_1};
    handles.emplace_back(kyr_dec_create(&yuv));
    handles.emplace_back(kyr_dec_create_ext(&ext));
    handles.emplace_back(kyr_dec_create_rgb(&ext));
    handles.emplace_back(kyr_dec_create_v2(&v2));
    Handle two_step(kyr_dec_create_no_malloc(&ext));
    if (two_step && kyr_dec_mem_create(two_step.get()) == 0)
        handles.push_back(std::move(two_step));
    std::vector<Handle> created;
    for (Handle &h : handles)
        if (h)
            created.push_back(std::move(h));
    return created;
}

// Room for any output of the picture: interleaved 32-bit RGB is the largest.
inline std::vector<uint8_t> output_for(const Picture &p)
{
    return std::vector<uint8_t>(size_t(p.width) * size_t(p.height) * 4);
}

// The body of the whole-frame targets: the input on every kind of handle, decoded into a buffer
// by the handles with use_cpu set and through the pass variants by the others.
template <typename Decode, typename Pass>
int fuzz_every_handle(const uint8_t *data, size_t size, Decode decode, Pass pass)
{
    kyr_set_output_callback(quiet);
    if (size > max_input)
        return 0;
    const Picture p = picture_of(data, size);
    std::vector<uint8_t> out = output_for(p);
    for (const Handle &h : handles_for(p, 1))
        decode(h.get(), data, int(size), out);
    for (const Handle &h : handles_for(p, 0))
        pass(h.get(), data, int(size));
    return 0;
}

} // namespace kyr_fuzz

#endif
