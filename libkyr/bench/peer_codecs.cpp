#include "peer_codecs.h"

#include "timing.h"

#include <cstdio>
#include <cstring>
#include <turbojpeg.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <x264.h>
}

namespace bench {

namespace {

void plane_pointers(const Picture &p, const uint8_t *planes[3], int strides[3])
{
    planes[0] = p.samples.data();
    planes[1] = planes[0] + p.luma_size();
    planes[2] = planes[1] + p.chroma_size();
    strides[0] = p.width;
    strides[1] = strides[2] = p.width / 2;
}

double bits_per_pixel(size_t bytes, const Picture &p)
{
    return 8.0 * double(bytes) / (double(p.width) * p.height);
}

} // namespace

Measurement measure_turbojpeg(const Picture &picture, int quality)
{
    Measurement m;
    tjhandle compressor = tjInitCompress();
    tjhandle decompressor = tjInitDecompress();
    const unsigned long capacity = tjBufSize(picture.width, picture.height, TJSAMP_420);
    std::vector<uint8_t> jpeg(capacity);
    unsigned long size = 0;
    const uint8_t *planes[3];
    int strides[3];
    plane_pointers(picture, planes, strides);
    const int flags = TJFLAG_ACCURATEDCT | TJFLAG_NOREALLOC;
    auto encode = [&] {
        uint8_t *out = jpeg.data();
        size = capacity;
        if (tjCompressFromYUVPlanes(compressor, planes, picture.width, strides, picture.height,
                                    TJSAMP_420, &out, &size, quality, flags)
            != 0)
            std::fprintf(stderr, "TurboJPEG: %s\n", tjGetErrorStr2(compressor));
    };
    std::vector<uint8_t> decoded(picture.samples.size());
    uint8_t *out_planes[3] = {decoded.data(), decoded.data() + picture.luma_size(),
                              decoded.data() + picture.luma_size() + picture.chroma_size()};
    auto decode = [&] {
        if (tjDecompressToYUVPlanes(decompressor, jpeg.data(), size, out_planes, picture.width,
                                    strides, picture.height, TJFLAG_ACCURATEDCT)
            != 0)
            std::fprintf(stderr, "TurboJPEG: %s\n", tjGetErrorStr2(decompressor));
    };
    m.encode_mps = picture.megapixels() / fastest_seconds(encode);
    m.decode_mps = picture.megapixels() / fastest_seconds(decode);
    m.bits_per_pixel = bits_per_pixel(size, picture);
    m.psnr = psnr(picture.samples, decoded);
    m.ok = true;
    tjDestroy(compressor);
    tjDestroy(decompressor);
    return m;
}

namespace {

x264_t *open_x264(const Picture &picture, const char *preset, int qp)
{
    x264_param_t param;
    if (x264_param_default_preset(&param, preset, "zerolatency") < 0)
        return nullptr;
    param.i_threads = 1;
    param.b_sliced_threads = 0;
    param.i_width = picture.width;
    param.i_height = picture.height;
    param.i_csp = X264_CSP_I420;
    param.i_keyint_max = 1;
    param.i_bframe = 0;
    param.b_cabac = 0;
    param.rc.i_rc_method = X264_RC_CQP;
    param.rc.i_qp_constant = qp;
    param.rc.f_ip_factor = 1.0f;
    param.b_repeat_headers = 1;
    param.b_annexb = 1;
    param.i_log_level = X264_LOG_WARNING;
    if (x264_param_apply_profile(&param, "high") < 0)
        return nullptr;
    return x264_encoder_open(&param);
}

// FFmpeg's decoder of the stream x264 wrote: every picture is an IDR with its headers.
struct H264Decoder {
    AVCodecContext *context = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;

    bool open()
    {
        const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        context = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (!context)
            return false;
        context->thread_count = 1;
        context->flags |= AV_CODEC_FLAG_LOW_DELAY;
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        return packet && frame && avcodec_open2(context, codec, nullptr) == 0;
    }
    bool decode(uint8_t *stream, size_t size)
    {
        packet->data = stream;
        packet->size = int(size);
        if (avcodec_send_packet(context, packet) != 0)
            return false;
        return avcodec_receive_frame(context, frame) == 0;
    }
    ~H264Decoder()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
    }
};

} // namespace

Measurement measure_x264(const Picture &picture, const char *preset, int qp)
{
    Measurement m;
    x264_t *encoder = open_x264(picture, preset, qp);
    if (!encoder) {
        std::fprintf(stderr, "x264: cannot open the %s encoder\n", preset);
        return m;
    }
    x264_picture_t in, out;
    x264_picture_init(&in);
    in.img.i_csp = X264_CSP_I420;
    in.img.i_plane = 3;
    const uint8_t *planes[3];
    int strides[3];
    plane_pointers(picture, planes, strides);
    for (int i = 0; i < 3; ++i) {
        in.img.plane[i] = const_cast<uint8_t *>(planes[i]);
        in.img.i_stride[i] = strides[i];
    }
    std::vector<uint8_t> stream;
    stream.reserve(picture.samples.size() * 2);
    int64_t pts = 0;
    auto encode = [&] {
        x264_nal_t *nals = nullptr;
        int count = 0;
        in.i_pts = pts++;
        const int bytes = x264_encoder_encode(encoder, &nals, &count, &in, &out);
        if (bytes > 0) // the NAL payloads of one picture lie back to back
            stream.assign(nals[0].p_payload, nals[0].p_payload + bytes);
    };
    m.encode_mps = picture.megapixels() / fastest_seconds(encode);
    x264_encoder_close(encoder);
    m.bits_per_pixel = bits_per_pixel(stream.size(), picture);

    H264Decoder decoder;
    const size_t coded = stream.size();
    stream.resize(coded + AV_INPUT_BUFFER_PADDING_SIZE, 0); // the parser reads ahead
    bool decoded = decoder.open();
    auto decode = [&] { decoded = decoded && decoder.decode(stream.data(), coded); };
    m.decode_mps = picture.megapixels() / fastest_seconds(decode);
    if (!decoded) {
        std::fprintf(stderr, "FFmpeg: the H.264 stream did not decode\n");
        return m;
    }
    std::vector<uint8_t> samples(picture.samples.size());
    uint8_t *to = samples.data();
    for (int i = 0; i < 3; ++i) {
        const int w = i ? picture.width / 2 : picture.width;
        const int h = i ? picture.height / 2 : picture.height;
        for (int r = 0; r < h; ++r, to += w)
            std::memcpy(to, decoder.frame->data[i] + ptrdiff_t(r) * decoder.frame->linesize[i],
                        size_t(w));
    }
    m.psnr = psnr(picture.samples, samples);
    m.ok = true;
    return m;
}

} // namespace bench
