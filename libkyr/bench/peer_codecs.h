// The peers the benchmark measures libkyr against, each through its own library: TurboJPEG
// (accurate DCT, planar 4:2:0 in and out), x264 (intra-only CAVLC) and FFmpeg's H.264 decoder.
#ifndef KYR_BENCH_PEER_CODECS_H
#define KYR_BENCH_PEER_CODECS_H

#include "bench_picture.h"

#include <cstdint>
#include <vector>

namespace bench {

// The result of one codec on one picture: speeds in megapixels per second.
struct Measurement {
    double encode_mps = 0, decode_mps = 0;
    double bits_per_pixel = 0, psnr = 0;
    bool ok = false;
};

Measurement measure_turbojpeg(const Picture &picture, int quality);

// x264 with the given preset, --keyint 1 --no-cabac --qp qp --ipratio 1.0 --threads 1; the
// decode speed is FFmpeg's H.264 decoder on the stream (one thread).
Measurement measure_x264(const Picture &picture, const char *preset, int qp);

} // namespace bench

#endif
