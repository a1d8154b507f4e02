// kyr_output_hashes: one hash line per coded frame and per decoded picture, for every version,
// several qualities and quantisers, on the benchmark's pictures, a noise picture and odd sizes.
// Run it with two builds of the library (LD_LIBRARY_PATH) and any KYR_SIMD / KYR_THREADS, and
// compare the lines: a speed change must leave every line as it was.
//
//   kyr_output_hashes [--y4m FILE]...
#include "bench_picture.h"

#include "kyr/kyr.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace bench;

// Each byte is mixed in with an exclusive or before the multiplication, so the order of the bytes
// matters. Empty input returns the starting value, which is what a failed encode prints. Changing
// either constant makes new lines incomparable with stored ones.
uint64_t fnv1a(const uint8_t *data, size_t size)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

// Independent random samples in all three planes leave a coder almost nothing to predict, the
// opposite of the smooth made pictures. The fixed starting state gives the same samples in every
// run.
Picture noise_picture(int width, int height)
{
    Picture p;
    p.name = "noise" + std::to_string(width) + "x" + std::to_string(height);
    p.width = width;
    p.height = height;
    p.samples.resize(p.luma_size() + 2 * p.chroma_size());
    uint32_t state = 987654321u;
    for (uint8_t &s : p.samples) {
        state = state * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat after short
        // periods.
        s = uint8_t(state >> 24);
    }
    return p;
}

// Interleaved 3- or 4-channel pixels from the picture's luma and chroma (nearest sample).
std::vector<uint8_t> rgb_from(const Picture &p, int channels)
{
    std::vector<uint8_t> rgb(p.luma_size() * size_t(channels));
    const uint8_t *y = p.samples.data(), *cb = y + p.luma_size(), *cr = cb + p.chroma_size();
    for (int r = 0; r < p.height; ++r)
        for (int c = 0; c < p.width; ++c) {
            // Four luma positions share one chroma sample. With a width of 66, row 3 and column 5
            // give luma index 3 * 66 + 5 = 203 and chroma index 1 * 33 + 2 = 35. This relies on an
            // even width and height.
            const size_t at = size_t(r) * p.width + c, ch = size_t(r / 2) * (p.width / 2) + c / 2;
            uint8_t *px = &rgb[at * channels];
            // The planes are copied without a colour conversion; the coder only needs varied input
            // that is the same in every run.
            px[0] = y[at];
            px[1] = cb[ch];
            px[2] = cr[ch];
            // The fourth channel varies from pixel to pixel, so a change in how it is handled has
            // a chance to show in the hashes.
            if (channels == 4)
                px[3] = uint8_t(y[at] ^ cr[ch]);
        }
    return rgb;
}

// One setting to hash. The kind selects the create, encode and decode calls as well as the pixel
// format, and the quality is the quantiser parameter when the kind is "2.1".
struct Case {
    const char *kind; // "1.0", "1.1", "1.1fast", "1.1thumb", "1.2rgb24", "1.2rgb32", "2.1"
    int quality;
};

// Picks the create call by kind: "1.0" and "2.1" have their own, the "1.2" kinds use the RGB one
// and the "1.1" kinds the extended one. The result is null if the handle could not be created.
enc_info_t *create_encoder(const Picture &p, const Case &c)
{
    const std::string kind = c.kind;
    if (kind == "1.0") {
        const kyr_enc_param e{p.width, p.height, KYR_FORMAT_YUV420, c.quality, 1};
        return kyr_enc_create(&e);
    }
    if (kind == "2.1") {
        const kyr_enc_param_ext e{p.width, p.height, KYR_FORMAT_YUV420, c.quality, 1, 0, 0};
        const intptr_t h = kyr_enc_create_v2(&e);
        return h > 0 ? reinterpret_cast<enc_info_t *>(h) : nullptr;
    }
    const bool rgb = kind.rfind("1.2", 0) == 0;
    const int format = kind == "1.2rgb24"   ? KYR_FORMAT_RGB24
                       : kind == "1.2rgb32" ? KYR_FORMAT_RGB32
                                            : KYR_FORMAT_YUV420;
    // The two comparisons act as switches: each is true for its own kind only, so plain "1.1" and
    // the "1.2" kinds leave both off.
    const kyr_enc_param_ext2 e{p.width,           p.height,           format, c.quality, 1,
                               kind == "1.1fast", kind == "1.1thumb", 0};
    return rgb ? kyr_enc_create_rgb(&e) : kyr_enc_create_ext2(&e);
}

// The decoder has to match create_encoder in version and pixel format. The "1.0" kind shares its
// decoder call with the "1.1" kinds.
dec_info *create_decoder(const Picture &p, const Case &c)
{
    const std::string kind = c.kind;
    if (kind == "2.1") {
        const kyr_dec_param_v2 d{p.width, p.height, KYR_FORMAT_YUV420, 1, 0, KYR_VERSION_2_1};
        return kyr_dec_create_v2(&d);
    }
    const int format = kind == "1.2rgb24"   ? KYR_FORMAT_RGB24
                       : kind == "1.2rgb32" ? KYR_FORMAT_RGB32
                                            : KYR_FORMAT_YUV420;
    const kyr_dec_param_ext d{p.width, p.height, format, 1, 0};
    return kind.rfind("1.2", 0) == 0 ? kyr_dec_create_rgb(&d) : kyr_dec_create_ext(&d);
}

void run_case(const Picture &p, const Case &c)
{
    const std::string kind = c.kind;
    const bool rgb = kind.rfind("1.2", 0) == 0;
    const std::vector<uint8_t> source = rgb ? rgb_from(p, kind == "1.2rgb24" ? 3 : 4) : p.samples;
    enc_info_t *encoder = create_encoder(p, c);
    dec_info *decoder = create_decoder(p, c);
    // Printed before the handles are checked, so that a failed creation also leaves a line to
    // compare.
    std::printf("%-18s %-9s %3d ", p.name.c_str(), c.kind, c.quality);
    if (!encoder || !decoder) {
        std::printf("create failed\n");
        kyr_enc_destroy(encoder);
        kyr_dec_destroy(decoder);
        return;
    }
    // The decoded picture has the size of the source, which for the "1.2" kinds is 3 or 4 bytes
    // per pixel and not the planar size.
    std::vector<uint8_t> frame(source.size() * 4 + (1 << 20)), picture(source.size());
    int length = 0, out_size = 0;
    // Twice on the same handles: the second frame must not differ from the first.
    for (int pass = 0; pass < 2; ++pass) {
        const int e = rgb ? kyr_enc_encode_rgb(encoder, source.data(), int(source.size()),
                                               frame.data(), &length, int(frame.size()))
                          : kyr_enc_encode(encoder, source.data(), int(source.size()), frame.data(),
                                           &length, int(frame.size()));
        // Cleared before each decode, so that samples the decoder fails to write cannot pass as
        // correct with values left from the first pass.
        std::fill(picture.begin(), picture.end(), 0);
        const int d = rgb ? kyr_dec_decode_rgb(decoder, frame.data(), length, picture.data(),
                                               &out_size, int(picture.size()))
                          : kyr_dec_decode(decoder, frame.data(), length, picture.data(), &out_size,
                                           int(picture.size()));
        // The length counts only after a successful encode; otherwise no bytes are hashed. The
        // casts match the %llx format whatever type uint64_t is.
        std::printf(" enc %d %8d %016llx dec %d %016llx", e, length,
                    (unsigned long long)fnv1a(frame.data(), size_t(e == 0 ? length : 0)), d,
                    (unsigned long long)fnv1a(picture.data(), size_t(out_size)));
    }
    if (kind == "1.1" || kind == "1.1thumb") {
        // The corner is even because chroma has half the resolution, and the size is limited to
        // what remains of the picture. At 1920x1080 this is 70x46 at 640, 360; at 66x34 it is
        // 44x24 at 22, 10; at 2x2 it is the whole picture.
        const int x = (p.width / 3) & ~1, y = (p.height / 3) & ~1;
        const int w = std::min(p.width - x, 70), h = std::min(p.height - y, 46) & ~1;
        const int r = kyr_dec_decode_pos(decoder, frame.data(), length, picture.data(), &out_size,
                                         int(picture.size()), x, y, w, h);
        std::printf(" pos %d %016llx", r,
                    (unsigned long long)fnv1a(picture.data(), size_t(r == 0 ? out_size : 0)));
    }
    if (kind == "1.1thumb") {
        int tw = 0, th = 0;
        // Decodes the frame of the second pass once more, over the region's samples, which have
        // been hashed by now. The size of the thumbnail comes back in tw and th and is part of the
        // line.
        const int r = kyr_dec_decode_thumbnail(decoder, frame.data(), length, picture.data(),
                                               &out_size, int(picture.size()), 1, &tw, &th);
        std::printf(" thumb %d %dx%d %016llx", r, tw, th,
                    (unsigned long long)fnv1a(picture.data(), size_t(r == 0 ? out_size : 0)));
    }
    std::printf("\n");
    std::fflush(stdout);
    kyr_enc_destroy(encoder);
    kyr_dec_destroy(decoder);
}

// Drops all messages of the library, so that the hash lines are not mixed with them.
void quiet(const char *, va_list) {}

} // namespace

int main(int argc, char **argv)
{
    kyr_set_output_callback(quiet);
    std::vector<Picture> pictures;
    // The loop ends before the last argument, so a --y4m found here has a path after it. Other
    // arguments are passed over.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--y4m") == 0) {
            Picture p;
            if (!read_y4m(argv[++i], &p))
                return 1;
            pictures.push_back(std::move(p));
        }
    pictures.push_back(natural_picture(1920, 1080));
    pictures.push_back(natural_picture(3840, 2160));
    pictures.push_back(noise_picture(1920, 1080));
    // The sizes from here on test the edges: neither 1002 nor 778 is a multiple of 16, 66x34 goes
    // just 2 beyond 64x32, and 2x2 is the smallest picture with whole chroma samples.
    pictures.push_back(natural_picture(1002, 778));
    pictures.push_back(noise_picture(66, 34));
    pictures.push_back(natural_picture(2, 2));
    const Case cases[] = {{"1.0", 75},      {"1.1", 50},      {"1.1", 75},     {"1.1", 95},
                          {"1.1", 100},     {"1.1fast", 75},  {"1.1fast", 95}, {"1.1thumb", 75},
                          {"1.2rgb24", 75}, {"1.2rgb32", 95}, {"2.1", 0},      {"2.1", 10},
                          {"2.1", 26},      {"2.1", 40},      {"2.1", 51}};
    // The order is fixed, so the lines of two runs with the same arguments pair up one to one.
    // Without a Y4M file there are 6 pictures with 15 cases each, which makes 90 lines.
    for (const Picture &p : pictures)
        for (const Case &c : cases)
            run_case(p, c);
    return 0;
}
