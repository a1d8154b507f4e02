// One codec on one picture, ready to be timed beside others: encode() codes the picture,
// decode() decodes what the last encode() made, result() tells size and quality afterwards.
#ifndef KYR_BENCH_CODEC_H
#define KYR_BENCH_CODEC_H

#include "bench_picture.h"
#include "timing.h"

#include <functional>
#include <vector>

namespace bench {

// The result of one codec on one picture: speeds in megapixels per second.
struct Measurement {
    double encode_mps = 0, decode_mps = 0;
    double bits_per_pixel = 0, psnr = 0;
    double encode_allocations = 0, decode_allocations = 0; // per frame, after the first (libkyr)
    bool ok = false;
};

class Codec
{
public:
    virtual ~Codec() = default;
    virtual bool ok() const = 0;
    virtual void encode() = 0;
    virtual void decode() = 0;
    // Size, quality and whether every call succeeded; the speeds are measure_together's.
    virtual Measurement result() = 0;
};

// The encoders of all codecs interleaved, then their decoders: medians of timing_runs runs.
inline std::vector<Measurement> measure_together(const std::vector<Codec *> &codecs,
                                                 const Picture &picture)
{
    std::vector<std::function<void()>> encodes, decodes;
    for (Codec *c : codecs) {
        encodes.push_back([c] { c->encode(); });
        decodes.push_back([c] { c->decode(); });
    }
    const std::vector<double> encode_seconds = interleaved_median_seconds(encodes);
    const std::vector<double> decode_seconds = interleaved_median_seconds(decodes);
    std::vector<Measurement> results;
    for (size_t i = 0; i < codecs.size(); ++i) {
        Measurement m = codecs[i]->result();
        m.encode_mps = picture.megapixels() / encode_seconds[i];
        m.decode_mps = picture.megapixels() / decode_seconds[i];
        results.push_back(m);
    }
    return results;
}

} // namespace bench

#endif
