// Writes the encoder-made seed corpus of the fuzz targets: small frames of every version from the
// library's own encoder, with and without thumbnail. Run it to refresh libkyr/fuzz/corpus/encoded.
#include "region_frames.h"

#include "kyr/kyr.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// version picks the create call in encoder_for, and format picks the encode call through packed().
// dctmode and thumbnail reach the encoder only through the extended parameter structs, so a 0x10
// row cannot use them.
struct Seed {
    const char *name;
    int version; // 0x10, 0x11, 0x12 or 0x21
    int width, height, format, quality;
    uint32_t dctmode;
    int thumbnail;
};

// The YUV rows keep even widths, and even heights for 4:2:0, because picture() halves both with
// truncating division. The RGB rows have no chroma planes, so 9x5 is allowed there.
const Seed seeds[] = {
    {"enc_v10_16x16_420", 0x10, 16, 16, KYR_FORMAT_YUV420, 75, 0, 0},
    {"enc_v11_24x8_422", 0x11, 24, 8, KYR_FORMAT_YUV422, 50, 1, 0},
    {"enc_v12_9x5_rgb24", 0x12, 9, 5, KYR_FORMAT_RGB24, 80, 0, 0},
    {"enc_v12_8x4_rgb32", 0x12, 8, 4, KYR_FORMAT_RGB32, 70, 0, 0},
    {"enc_v21_32x16_420", 0x21, 32, 16, KYR_FORMAT_YUV420, 26, 0, 0},
    {"enc_v21_32x32_420_thumbless", 0x21, 32, 32, KYR_FORMAT_YUV420, 30, 0, 1}, // too small for one
};

void quiet(const char *, va_list) {}

bool packed(int format)
{
    return format == KYR_FORMAT_RGB24 || format == KYR_FORMAT_RGB32;
}

// Gradients with a little deterministic texture: every block gets AC coefficients.
std::vector<uint8_t> picture(const Seed &s)
{
    // Only 4:2:0 halves the chroma rows. A 16x16 4:2:0 seed needs 256 luma bytes and two 8x8
    // planes, 384 in all; 24x8 4:2:2 needs 192 and two 12x8 planes, also 384.
    const int chroma_rows = s.format == KYR_FORMAT_YUV420 ? s.height / 2 : s.height;
    const size_t bytes = packed(s.format)
                             ? size_t(s.width) * s.height * (s.format == KYR_FORMAT_RGB32 ? 4 : 3)
                             : size_t(s.width) * s.height + size_t(s.width / 2) * chroma_rows * 2;
    std::vector<uint8_t> src(bytes);
    uint32_t noise = 12345;
    for (size_t i = 0; i < bytes; ++i) {
        // The unsigned arithmetic wraps modulo 2^32, and the fixed start value makes each run
        // produce the same picture.
        noise = noise * 1103515245u + 12345u;
        // A ramp of 0..250 plus the top four noise bits, 0..15. A sum above 255 wraps in the cast:
        // 250 + 15 = 265 is stored as 9.
        src[i] = uint8_t(i * 7 % 251 + (noise >> 28));
    }
    return src;
}

enc_info_t *encoder_for(const Seed &s)
{
    const kyr_enc_param base = {s.width, s.height, s.format, s.quality, 1};
    const kyr_enc_param_ext ext = {s.width, s.height,  s.format,   s.quality,
                                   1,       s.dctmode, s.thumbnail};
    const kyr_enc_param_ext2 ext2 = {s.width, s.height,  s.format,    s.quality,
                                     1,       s.dctmode, s.thumbnail, 0};
    switch (s.version) {
    case 0x10:
        return kyr_enc_create(&base);
    case 0x11:
        return kyr_enc_create_ext2(&ext2);
    case 0x12:
        return kyr_enc_create_rgb(&ext2);
    default: {
        // This call returns an integer rather than a pointer. Only a positive value is taken as a
        // handle; anything else becomes null, so write_seed has one failure test for every
        // version.
        const intptr_t h = kyr_enc_create_v2(&ext);
        return h > 0 ? reinterpret_cast<enc_info_t *>(h) : nullptr;
    }
    }
}

void write_file(const std::string &path, const std::vector<uint8_t> &bytes)
{
    // The stream is a temporary, so the file is flushed and closed at the end of this statement.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

bool write_seed(const std::string &dir, const Seed &s)
{
    enc_info_t *enc = encoder_for(s);
    if (!enc)
        return false;
    const std::vector<uint8_t> src = picture(s);
    // Eight times the raw size plus 64 KiB: the fixed part leaves room for what does not shrink
    // with the picture. 384 source bytes give a buffer of 68608.
    std::vector<uint8_t> frame(src.size() * 8 + (1 << 16));
    int length = 0;
    const int result = packed(s.format)
                           ? kyr_enc_encode_rgb(enc, src.data(), int(src.size()), frame.data(),
                                                &length, int(frame.size()))
                           : kyr_enc_encode(enc, src.data(), int(src.size()), frame.data(), &length,
                                            int(frame.size()));
    // Released before the result is looked at, so a failed encode frees the handle as well.
    kyr_enc_destroy(enc);
    if (result != 0)
        return false;
    // Cut to the coded length, or the seed would carry the unused tail of the buffer.
    frame.resize(size_t(length));
    write_file(dir + "/" + s.name, frame);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s corpus-directory\n", argv[0]);
        return 2;
    }
    // Set before the first encoder is created, so that creation is silenced too.
    kyr_set_output_callback(quiet);
    int failed = 0;
    // A failing seed is reported and counted but does not stop the rest; the exit status is 1 if
    // the count is not zero.
    for (const Seed &s : seeds)
        if (!write_seed(argv[1], s)) {
            std::fprintf(stderr, "could not encode %s\n", s.name);
            ++failed;
        }
    // The encoder gives a thumbnail only to pictures of millions of pixels, too large for a seed:
    // a small encoded picture carries another one as its thumbnail section instead.
    write_file(
        std::string(argv[1]) + "/enc_v11_32x32_420_thumb16x16",
        kyr_test::attach_thumbnail(kyr_test::encode_frame(32, 32, KYR_FORMAT_YUV420),
                                   kyr_test::encode_frame(16, 16, KYR_FORMAT_YUV420, false, 20)));
    return failed == 0 ? 0 : 1;
}
