/*
 * Runs libkyr on one picture and collects size, quality, failures and allocations. The constructor
 * creates the handles for the chosen version; encode() leaves a frame and its length in the
 * object, and decode() reads them, so an encode has to come first. result() makes further calls of
 * both, and measure_region() times a full decode against a region decode of one shared frame.
 */
#include "kyr_codec.h"

#include "allocation_counter.h"
#include "timing.h"

#include <cstdio>

namespace bench {

namespace {

// Allocations of `frames` further calls, per call.
template <typename Call>
double allocations_per_call(Call &&call, int frames = 5)
{
    // The counter covers the whole process, so allocations on other threads during the calls are
    // included. Ten allocations over five calls give 2.
    start_counting_allocations();
    for (int i = 0; i < frames; ++i)
        call();
    return double(stop_counting_allocations()) / frames;
}

} // namespace

// The picture is held by reference and must outlive this object. The frame buffer has four times
// the size of the samples plus 1 MiB, so that even a tiny picture has ample room for headers.
KyrCodec::KyrCodec(const Picture &picture, KyrVersion version, int quality)
    : picture_(picture),
      frame_(picture.samples.size() * 4 + (1 << 20)),
      decoded_(picture.samples.size())
{
    const Picture &p = picture;
    if (version == KyrVersion::V11) {
        const kyr_enc_param_ext2 e{p.width, p.height, KYR_FORMAT_YUV420, quality, 1, 0, 0, 0};
        encoder_ = kyr_enc_create_ext2(&e);
        const kyr_dec_param_ext d{p.width, p.height, KYR_FORMAT_YUV420, 1, 0};
        decoder_ = kyr_dec_create_ext(&d);
    } else {
        const kyr_enc_param_ext e{p.width, p.height, KYR_FORMAT_YUV420, quality, 1, 0, 0};
        const intptr_t h = kyr_enc_create_v2(&e);
        // This call returns an integer: a positive value is the handle, and anything else becomes
        // null so that ok() reports the failure.
        encoder_ = h > 0 ? reinterpret_cast<enc_info_t *>(h) : nullptr;
        const kyr_dec_param_v2 d{p.width, p.height, KYR_FORMAT_YUV420, 1, 0, KYR_VERSION_2_1};
        decoder_ = kyr_dec_create_v2(&d);
    }
    if (!ok())
        std::fprintf(stderr, "libkyr: cannot create the handles for %s\n", p.name.c_str());
}

KyrCodec::~KyrCodec()
{
    kyr_enc_destroy(encoder_);
    kyr_dec_destroy(decoder_);
}

void KyrCodec::encode()
{
    failures_ += kyr_enc_encode(encoder_, picture_.samples.data(), int(picture_.samples.size()),
                                frame_.data(), &length_, int(frame_.size()))
                 != 0;
}

void KyrCodec::decode()
{
    int out_size = 0;
    failures_ += kyr_dec_decode(decoder_, frame_.data(), length_, decoded_.data(), &out_size,
                                int(decoded_.size()))
                 != 0;
}

Measurement KyrCodec::result()
{
    Measurement m;
    m.encode_allocations = allocations_per_call([&] { encode(); });
    m.decode_allocations = allocations_per_call([&] { decode(); });
    // A 1920x1080 frame of 518400 bytes gives 8 * 518400 / 2073600 = 2.00 bits per pixel.
    m.bits_per_pixel = 8.0 * length_ / (double(picture_.width) * picture_.height);
    m.psnr = psnr(picture_.samples, decoded_);
    m.ok = failures_ == 0;
    if (!m.ok)
        std::fprintf(stderr, "libkyr: %d calls failed on %s\n", failures_, picture_.name.c_str());
    return m;
}

RegionTimes measure_region(const Picture &picture, int quality)
{
    RegionTimes t;
    KyrCodec k(picture, KyrVersion::V11, quality);
    if (!k.ok())
        return t;
    k.encode();
    std::vector<uint8_t> decoded(picture.samples.size());
    int out_size = 0;
    // Starts near the middle, rounded down to a multiple of 16: at 1920x1080 the corner is 960,
    // 528.
    const int x = (picture.width / 2) & ~15, y = (picture.height / 2) & ~15;
    auto region = [&] {
        kyr_dec_decode_pos(k.decoder(), k.frame().data(), k.length(), decoded.data(), &out_size,
                           int(decoded.size()), x, y, 64, 64);
    };
    const std::vector<double> s = interleaved_median_seconds({[&] { k.decode(); }, region});
    // The medians follow the order of the list: full decode first, then region.
    t.full = s[0];
    t.region = s[1];
    t.region_allocations = allocations_per_call(region);
    return t;
}

} // namespace bench
