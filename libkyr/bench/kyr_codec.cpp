#include "kyr_codec.h"

#include "allocation_counter.h"
#include "timing.h"

#include "kyr/kyr.h"

#include <cstdio>

namespace bench {

namespace {

struct Handles {
    enc_info_t *encoder = nullptr;
    dec_info *decoder = nullptr;

    Handles(const Picture &p, KyrVersion version, int quality)
    {
        if (version == KyrVersion::V11) {
            const kyr_enc_param_ext2 e{p.width, p.height, KYR_FORMAT_YUV420, quality, 1, 0, 0, 0};
            encoder = kyr_enc_create_ext2(&e);
            const kyr_dec_param_ext d{p.width, p.height, KYR_FORMAT_YUV420, 1, 0};
            decoder = kyr_dec_create_ext(&d);
        } else {
            const kyr_enc_param_ext e{p.width, p.height, KYR_FORMAT_YUV420, quality, 1, 0, 0};
            const intptr_t h = kyr_enc_create_v2(&e);
            encoder = h > 0 ? reinterpret_cast<enc_info_t *>(h) : nullptr;
            const kyr_dec_param_v2 d{p.width, p.height, KYR_FORMAT_YUV420, 1, 0, KYR_VERSION_2_1};
            decoder = kyr_dec_create_v2(&d);
        }
    }
    ~Handles()
    {
        kyr_enc_destroy(encoder);
        kyr_dec_destroy(decoder);
    }
    bool ok() const { return encoder && decoder; }
};

// Allocations of `frames` further calls, per call.
template <typename Call>
double allocations_per_call(Call &&call, int frames = 5)
{
    start_counting_allocations();
    for (int i = 0; i < frames; ++i)
        call();
    return double(stop_counting_allocations()) / frames;
}

} // namespace

KyrMeasurement measure_kyr(const Picture &picture, KyrVersion version, int quality)
{
    KyrMeasurement m;
    Handles h(picture, version, quality);
    if (!h.ok()) {
        std::fprintf(stderr, "libkyr: cannot create the handles for %s\n", picture.name.c_str());
        return m;
    }
    std::vector<uint8_t> frame(picture.samples.size() * 4 + (1 << 20));
    std::vector<uint8_t> decoded(picture.samples.size());
    int length = 0, out_size = 0, failures = 0;
    auto encode = [&] {
        failures += kyr_enc_encode(h.encoder, picture.samples.data(), int(picture.samples.size()),
                                   frame.data(), &length, int(frame.size()))
                    != 0;
    };
    auto decode = [&] {
        failures += kyr_dec_decode(h.decoder, frame.data(), length, decoded.data(), &out_size,
                                   int(decoded.size()))
                    != 0;
    };
    m.encode_mps = picture.megapixels() / fastest_seconds(encode);
    m.decode_mps = picture.megapixels() / fastest_seconds(decode);
    m.encode_allocations = allocations_per_call(encode);
    m.decode_allocations = allocations_per_call(decode);
    m.bits_per_pixel = 8.0 * length / (double(picture.width) * picture.height);
    m.psnr = psnr(picture.samples, decoded);
    m.ok = failures == 0;
    if (!m.ok)
        std::fprintf(stderr, "libkyr: %d calls failed on %s\n", failures, picture.name.c_str());
    return m;
}

RegionTimes measure_region(const Picture &picture, int quality)
{
    RegionTimes t;
    Handles h(picture, KyrVersion::V11, quality);
    if (!h.ok())
        return t;
    std::vector<uint8_t> frame(picture.samples.size() * 4 + (1 << 20));
    std::vector<uint8_t> decoded(picture.samples.size());
    int length = 0, out_size = 0;
    kyr_enc_encode(h.encoder, picture.samples.data(), int(picture.samples.size()), frame.data(),
                   &length, int(frame.size()));
    t.full = fastest_seconds([&] {
        kyr_dec_decode(h.decoder, frame.data(), length, decoded.data(), &out_size,
                       int(decoded.size()));
    });
    const int x = (picture.width / 2) & ~15, y = (picture.height / 2) & ~15;
    auto region = [&] {
        kyr_dec_decode_pos(h.decoder, frame.data(), length, decoded.data(), &out_size,
                           int(decoded.size()), x, y, 64, 64);
    };
    t.region = fastest_seconds(region, 50, 0.05);
    t.region_allocations = allocations_per_call(region);
    return t;
}

} // namespace bench
