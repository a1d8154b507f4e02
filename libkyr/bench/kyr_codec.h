// libkyr on the benchmark pictures: version 1.1 (accurate DCT) and 2.1, through the public API.
#ifndef KYR_BENCH_KYR_CODEC_H
#define KYR_BENCH_KYR_CODEC_H

#include "bench_picture.h"
#include "peer_codecs.h"

namespace bench {

enum class KyrVersion { V11, V21 };

struct KyrMeasurement : Measurement {
    double encode_allocations = 0, decode_allocations = 0; // per frame, after the first
};

// quality is the 1.x quality, or the 2.1 quantiser parameter.
KyrMeasurement measure_kyr(const Picture &picture, KyrVersion version, int quality);

// Seconds of a full 1.1 decode and of a 64x64 region decode of the same frame.
struct RegionTimes {
    double full = 0, region = 0;
    double region_allocations = 0; // per region call, after the first
};
RegionTimes measure_region(const Picture &picture, int quality);

} // namespace bench

#endif
