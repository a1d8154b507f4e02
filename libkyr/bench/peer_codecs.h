// The peers the benchmark measures libkyr against, each through its own library: TurboJPEG
// (accurate DCT, planar 4:2:0 in and out), x264 (intra-only CAVLC) and FFmpeg's H.264 decoder.
#ifndef KYR_BENCH_PEER_CODECS_H
#define KYR_BENCH_PEER_CODECS_H

#include "codec.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace bench {

class TurboJpegCodec : public Codec
{
public:
    TurboJpegCodec(const Picture &picture, int quality);
    ~TurboJpegCodec() override;
    TurboJpegCodec(const TurboJpegCodec &) = delete;
    TurboJpegCodec &operator=(const TurboJpegCodec &) = delete;

    bool ok() const override { return compressor_ && decompressor_; }
    void encode() override;
    void decode() override;
    Measurement result() override;

private:
    const Picture &picture_;
    const int quality_;
    void *compressor_, *decompressor_;
    std::vector<uint8_t> jpeg_, decoded_;
    unsigned long size_ = 0;
    bool failed_ = false;
};

// x264 with the given preset, --keyint 1 --no-cabac --qp qp --ipratio 1.0 --threads 1; decode()
// is FFmpeg's H.264 decoder on the stream (one thread).
class X264Codec : public Codec
{
public:
    X264Codec(const Picture &picture, const char *preset, int qp);
    ~X264Codec() override;
    X264Codec(const X264Codec &) = delete;
    X264Codec &operator=(const X264Codec &) = delete;

    bool ok() const override;
    void encode() override;
    void decode() override;
    Measurement result() override;

private:
    struct State;
    const Picture &picture_;
    std::unique_ptr<State> state_;
};

} // namespace bench

#endif
