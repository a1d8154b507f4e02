/*
 * Runs TurboJPEG and the x264/FFmpeg pair on one picture through the same encode, decode, result
 * sequence. The constructors open the handles and size the buffers; a handle that did not open
 * shows in ok(). encode() leaves the coded bytes and their length in the object, decode() reads
 * them, and result() computes bits per pixel and PSNR from what the last calls left. A coding
 * error sets a flag that is not cleared again. Both codecs refer to the caller's picture, which
 * must outlive them.
 */
#include "peer_codecs.h"

#include <cstdio>
#include <cstring>
#include <turbojpeg.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <x264.h>
}

namespace bench {

namespace {

// Points into p.samples without copying: luma, then the two chroma planes, rows packed without
// padding. A width of 640 gives strides 640, 320 and 320.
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

constexpr int turbojpeg_flags = TJFLAG_ACCURATEDCT | TJFLAG_NOREALLOC;

} // namespace

// tjBufSize() bounds the size of a 4:2:0 JPEG of these dimensions, so encode() can forbid
// TurboJPEG to reallocate the vector's memory.
TurboJpegCodec::TurboJpegCodec(const Picture &picture, int quality)
    : picture_(picture),
      quality_(quality),
      compressor_(tjInitCompress()),
      decompressor_(tjInitDecompress()),
      jpeg_(tjBufSize(picture.width, picture.height, TJSAMP_420)),
      decoded_(picture.samples.size())
{}

TurboJpegCodec::~TurboJpegCodec()
{
    tjDestroy(compressor_);
    tjDestroy(decompressor_);
}

void TurboJpegCodec::encode()
{
    const uint8_t *planes[3];
    int strides[3];
    plane_pointers(picture_, planes, strides);
    uint8_t *out = jpeg_.data();
    // Holds the buffer's capacity on entry and the JPEG's length on return, so it is set anew
    // before each call.
    size_ = jpeg_.size();
    if (tjCompressFromYUVPlanes(compressor_, planes, picture_.width, strides, picture_.height,
                                TJSAMP_420, &out, &size_, quality_, turbojpeg_flags)
        != 0) {
        std::fprintf(stderr, "TurboJPEG: %s\n", tjGetErrorStr2(compressor_));
        failed_ = true;
    }
}

void TurboJpegCodec::decode()
{
    const uint8_t *planes[3];
    int strides[3];
    plane_pointers(picture_, planes, strides);
    // decoded_ gets the layout of the source samples, so the source strides fit and psnr()
    // compares like with like.
    uint8_t *out[3] = {decoded_.data(), decoded_.data() + picture_.luma_size(),
                       decoded_.data() + picture_.luma_size() + picture_.chroma_size()};
    if (tjDecompressToYUVPlanes(decompressor_, jpeg_.data(), size_, out, picture_.width, strides,
                                picture_.height, TJFLAG_ACCURATEDCT)
        != 0) {
        std::fprintf(stderr, "TurboJPEG: %s\n", tjGetErrorStr2(decompressor_));
        failed_ = true;
    }
}

Measurement TurboJpegCodec::result()
{
    Measurement m;
    m.bits_per_pixel = bits_per_pixel(size_, picture_);
    m.psnr = psnr(picture_.samples, decoded_);
    m.ok = !failed_;
    return m;
}

namespace {

x264_t *open_x264(const Picture &picture, const char *preset, int qp)
{
    x264_param_t param;
    // The preset fills the whole struct, so it has to come before the single settings below. The
    // zerolatency tuning removes lookahead and reordering delay, so a call returns the picture it
    // was given.
    if (x264_param_default_preset(&param, preset, "zerolatency") < 0)
        return nullptr;
    param.i_threads = 1;
    // Undoes the sliced threading that zerolatency turns on.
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
    // The decoder is opened without extradata, so the parameter sets must travel in the stream,
    // with Annex B start codes.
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
        // Frame threads would hold pictures back, and decode() expects a frame for each packet.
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
        // The call drops the frame's old content first, so data[0] is null after a failure here.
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

struct X264Codec::State {
    x264_t *encoder = nullptr;
    // The planes of in are borrowed from the caller's picture, so x264_picture_clean(), which
    // would free them, must not be called on it.
    x264_picture_t in, out;
    int64_t pts = 0;
    std::vector<uint8_t> stream; // the last picture's NALs, with the decoder's padding behind
    size_t coded = 0;
    H264Decoder decoder;
    bool decoder_open = false, failed = false;
};

X264Codec::X264Codec(const Picture &picture, const char *preset, int qp)
    : picture_(picture), state_(new State)
{
    State &s = *state_;
    s.encoder = open_x264(picture, preset, qp);
    if (!s.encoder)
        std::fprintf(stderr, "x264: cannot open the %s encoder\n", preset);
    x264_picture_init(&s.in);
    s.in.img.i_csp = X264_CSP_I420;
    s.in.img.i_plane = 3;
    const uint8_t *planes[3];
    int strides[3];
    plane_pointers(picture, planes, strides);
    for (int i = 0; i < 3; ++i) {
        s.in.img.plane[i] = const_cast<uint8_t *>(planes[i]);
        s.in.img.i_stride[i] = strides[i];
    }
    s.stream.reserve(picture.samples.size() * 2 + AV_INPUT_BUFFER_PADDING_SIZE);
    s.decoder_open = s.decoder.open();
    if (!s.decoder_open)
        std::fprintf(stderr, "FFmpeg: cannot open the H.264 decoder\n");
}

X264Codec::~X264Codec()
{
    if (state_->encoder)
        x264_encoder_close(state_->encoder);
}

bool X264Codec::ok() const
{
    return state_->encoder && state_->decoder_open;
}

void X264Codec::encode()
{
    State &s = *state_;
    x264_nal_t *nals = nullptr;
    int count = 0;
    s.in.i_pts = s.pts++;
    const int bytes = x264_encoder_encode(s.encoder, &nals, &count, &s.in, &s.out);
    // 0 means that no picture came out, a negative value an error. stream and coded still describe
    // the previous picture, so failed has to void the result.
    if (bytes <= 0) {
        s.failed = true;
        return;
    }
    // The NAL payloads of one picture lie back to back; the parser reads ahead of the end.
    s.stream.assign(nals[0].p_payload, nals[0].p_payload + bytes);
    s.coded = size_t(bytes);
    // assign() cut the vector to the coded bytes, so the padding is fresh zeros, not the tail of a
    // longer picture.
    s.stream.resize(s.coded + AV_INPUT_BUFFER_PADDING_SIZE, 0);
}

void X264Codec::decode()
{
    State &s = *state_;
    if (!s.decoder.decode(s.stream.data(), s.coded))
        s.failed = true;
}

Measurement X264Codec::result()
{
    State &s = *state_;
    Measurement m;
    m.bits_per_pixel = bits_per_pixel(s.coded, picture_);
    if (s.failed || !s.decoder.frame->data[0]) {
        std::fprintf(stderr, "x264/FFmpeg: a picture did not code\n");
        return m;
    }
    std::vector<uint8_t> samples(picture_.samples.size());
    uint8_t *to = samples.data();
    for (int i = 0; i < 3; ++i) {
        const int w = i ? picture_.width / 2 : picture_.width;
        const int h = i ? picture_.height / 2 : picture_.height;
        // Rows are copied singly because linesize may exceed the width: at 640 wide with linesize
        // 704, 64 bytes are skipped per row.
        for (int r = 0; r < h; ++r, to += w)
            std::memcpy(to, s.decoder.frame->data[i] + ptrdiff_t(r) * s.decoder.frame->linesize[i],
                        size_t(w));
    }
    m.psnr = psnr(picture_.samples, samples);
    m.ok = true;
    return m;
}

} // namespace bench
