/*
 * Codes and decodes pictures by calling the library directly, so that tests have reference bytes
 * to compare with. A Coding picks the library's entry points: its version decides which create
 * call is used and whether the RGB or the planar encode and decode functions follow. Encoding
 * keeps one handle for a whole list of pictures, while decoding opens and closes a handle per
 * frame. Failures are thrown as std::runtime_error.
 */
#include "library_codec.h"

#include <kyr/kyr.h>

#include <stdexcept>

namespace kyr_tool_test {

// The halved chroma sizes round down: 35x21 in 4:2:0 is 735 + 2 x 17 x 10 = 1075 bytes. RGB
// formats are packed, with 3 or 4 bytes per pixel.
size_t picture_bytes(int width, int height, int format)
{
    const size_t luma = size_t(width) * size_t(height);
    if (format == KYR_FORMAT_RGB24)
        return luma * 3;
    if (format == KYR_FORMAT_RGB32)
        return luma * 4;
    const int chroma_height = format == KYR_FORMAT_YUV420 ? height / 2 : height;
    return luma + 2 * size_t(width / 2) * size_t(chroma_height);
}

namespace {

// Returns null on failure whichever call made the handle. Version 1.0 has no place for the DCT
// mode in its parameters, and the default branch, which serves 2.1, passes none either, so
// fast_dct has no effect there.
enc_info_t *create_encoder(const Coding &c)
{
    const uint32_t dctmode = c.fast_dct ? 1 : 0;
    switch (c.version) {
    case KYR_VERSION_1_0: {
        kyr_enc_param param{c.width, c.height, c.format, c.quality, 1};
        return kyr_enc_create(&param);
    }
    case KYR_VERSION_1_1: {
        kyr_enc_param_ext2 param{c.width, c.height, c.format, c.quality, 1, dctmode, 0, 0};
        return kyr_enc_create_ext2(&param);
    }
    case KYR_VERSION_1_2: {
        kyr_enc_param_ext2 param{c.width, c.height, c.format, c.quality, 1, dctmode, 0, 0};
        return kyr_enc_create_rgb(&param);
    }
    default: {
        kyr_enc_param_ext param{c.width, c.height, c.format, c.quality, 1, 0, 0};
        // This call returns an integer that is either a handle or a negative error code, so the
        // sign has to be checked before the cast.
        const intptr_t handle = kyr_enc_create_v2(&param);
        return handle < 0 ? nullptr : reinterpret_cast<enc_info_t *>(handle);
    }
    }
}

} // namespace

std::vector<Bytes> library_encode(const Coding &coding, const std::vector<Bytes> &pictures)
{
    enc_info_t *encoder = create_encoder(coding);
    if (!encoder)
        throw std::runtime_error("encoder create failed");
    std::vector<Bytes> frames;
    for (const Bytes &picture : pictures) {
        // Room for a frame that grows in coding: a 64x48 4:2:0 picture of 4608 bytes gets 22528.
        Bytes frame(picture.size() * 4 + 4096);
        int out_len = 0;
        const int result = coding.version == KYR_VERSION_1_2
                               ? kyr_enc_encode_rgb(encoder, picture.data(), int(picture.size()),
                                                    frame.data(), &out_len, int(frame.size()))
                               : kyr_enc_encode(encoder, picture.data(), int(picture.size()),
                                                frame.data(), &out_len, int(frame.size()));
        if (result != 0)
            throw std::runtime_error("encode failed");
        // Cut to the coded length, or the unused tail would end up in comparisons with the tool's
        // stream.
        frame.resize(size_t(out_len));
        frames.push_back(frame);
    }
    kyr_enc_destroy(encoder);
    return frames;
}

Bytes library_decode(const Coding &c, const Bytes &frame)
{
    dec_info *decoder = nullptr;
    // The handle must suit the frame's version, as the decode call below is chosen by the same
    // test for 1.2.
    if (c.version == KYR_VERSION_2_1) {
        kyr_dec_param_v2 param{c.width, c.height, c.format, 1, 0, KYR_VERSION_2_1};
        decoder = kyr_dec_create_v2(&param);
    } else {
        kyr_dec_param_ext param{c.width, c.height, c.format, 1, 0};
        decoder =
            c.version == KYR_VERSION_1_2 ? kyr_dec_create_rgb(&param) : kyr_dec_create_ext(&param);
    }
    if (!decoder)
        throw std::runtime_error("decoder create failed");
    Bytes picture(picture_bytes(c.width, c.height, c.format));
    int out_size = 0;
    const int result = c.version == KYR_VERSION_1_2
                           ? kyr_dec_decode_rgb(decoder, frame.data(), int(frame.size()),
                                                picture.data(), &out_size, int(picture.size()))
                           : kyr_dec_decode(decoder, frame.data(), int(frame.size()),
                                            picture.data(), &out_size, int(picture.size()));
    // Destroyed before the result is checked, so a failed decode releases the handle too.
    kyr_dec_destroy(decoder);
    if (result != 0)
        throw std::runtime_error("decode failed");
    return picture;
}

// The handle is opened with the main picture's size, not the thumbnail's. The buffer is sized for
// the main picture as well, since the thumbnail's size is known after the call.
Bytes library_decode_thumbnail(const Coding &c, const Bytes &frame, int &width, int &height)
{
    kyr_dec_param_ext param{c.width, c.height, c.format, 1, 0};
    dec_info *decoder = kyr_dec_create_ext(&param);
    if (!decoder)
        throw std::runtime_error("decoder create failed");
    Bytes picture(picture_bytes(c.width, c.height, c.format));
    int out_size = 0;
    const int result =
        kyr_dec_decode_thumbnail(decoder, frame.data(), int(frame.size()), picture.data(),
                                 &out_size, int(picture.size()), 1, &width, &height);
    kyr_dec_destroy(decoder);
    if (result != 0)
        throw std::runtime_error("thumbnail decode failed");
    picture.resize(size_t(out_size));
    return picture;
}

std::vector<Bytes> split(const Bytes &bytes, size_t piece)
{
    std::vector<Bytes> pieces;
    // A rest shorter than piece is dropped, so callers check the number of pieces. piece must be
    // above zero, as it is the loop's step.
    for (size_t at = 0; at + piece <= bytes.size(); at += piece)
        pieces.emplace_back(bytes.begin() + long(at), bytes.begin() + long(at + piece));
    return pieces;
}

} // namespace kyr_tool_test
