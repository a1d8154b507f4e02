// libkyr on the benchmark pictures: version 1.1 (accurate DCT) and 2.1, through the public API.
#ifndef KYR_BENCH_KYR_CODEC_H
#define KYR_BENCH_KYR_CODEC_H

#include "codec.h"

#include "kyr/kyr.h"

#include <vector>

namespace bench {

enum class KyrVersion { V11, V21 };

class KyrCodec : public Codec
{
public:
    // quality is the 1.x quality, or the 2.1 quantiser parameter.
    KyrCodec(const Picture &picture, KyrVersion version, int quality);
    ~KyrCodec() override;
    KyrCodec(const KyrCodec &) = delete;
    KyrCodec &operator=(const KyrCodec &) = delete;

    bool ok() const override { return encoder_ && decoder_; }
    void encode() override;
    void decode() override;
    Measurement result() override; // with the allocations of further calls

    const std::vector<uint8_t> &frame() const { return frame_; }
    int length() const { return length_; }
    dec_info *decoder() const { return decoder_; }

private:
    const Picture &picture_;
    enc_info_t *encoder_ = nullptr;
    dec_info *decoder_ = nullptr;
    std::vector<uint8_t> frame_, decoded_;
    int length_ = 0, failures_ = 0;
};

// Seconds of a full 1.1 decode and of a 64x64 region decode of the same frame.
struct RegionTimes {
    double full = 0, region = 0;
    double region_allocations = 0; // per region call, after the first
};
RegionTimes measure_region(const Picture &picture, int quality);

} // namespace bench

#endif
