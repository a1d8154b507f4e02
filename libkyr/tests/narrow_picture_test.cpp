// Pictures narrower or shorter than a block: chroma planes of a picture 1 pixel wide have rows
// of blocks but no blocks, and those of a 4:2:0 picture 1 row high have no rows. Every 1.x
// version and entry point must code such pictures into frames the decoder reads back.
#include "encoder_test_util.h"
#include "message_sink.h"

#include "kyr/kyr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using kyr_test::Encoder;

// unique_ptr calls this only for a non-null handle, so a failed create needs no special case here.
struct DecoderDeleter {
    void operator()(dec_info *h) const { kyr_dec_destroy(h); }
};
using Decoder = std::unique_ptr<dec_info, DecoderDeleter>;

// Each value pairs an entry point with the version it codes. make_encoder, encode and decode all
// branch on it, so a new value has to be handled in all three.
enum class Path { Encode10, Encode11, EncodeRgb10, EncodeRgb11, EncodeRgb12, Queue11, Encode21 };

const char *name_of(Path path)
{
    switch (path) {
    case Path::Encode10:
        return "kyr_enc_encode 1.0";
    case Path::Encode11:
        return "kyr_enc_encode 1.1";
    case Path::EncodeRgb10:
        return "kyr_enc_encode_rgb 1.0";
    case Path::EncodeRgb11:
        return "kyr_enc_encode_rgb 1.1";
    case Path::EncodeRgb12:
        return "kyr_enc_encode_rgb 1.2";
    case Path::Queue11:
        return "kyr_enc_encode_queue 1.1";
    case Path::Encode21:
        return "kyr_enc_encode 2.1";
    }
    return "";
}

constexpr int quality = 90;

Encoder make_encoder(Path path, int width, int height, int format)
{
    // The last field is 1 only for the path that later goes through kyr_enc_encode_queue.
    const kyr_enc_param_ext2 p{width, height, format, quality,
                               1,     0,      0,      path == Path::Queue11 ? 1 : 0};
    switch (path) {
    case Path::Encode10:
    case Path::EncodeRgb10: {
        const kyr_enc_param base{width, height, format, quality, 1};
        return Encoder(kyr_enc_create(&base));
    }
    case Path::Encode11:
    case Path::EncodeRgb11:
    case Path::Queue11:
        return Encoder(kyr_enc_create_ext2(&p));
    case Path::EncodeRgb12:
        return Encoder(kyr_enc_create_rgb(&p));
    case Path::Encode21: {
        // The fourth value is a literal 20, not the shared quality constant, so changing quality
        // leaves the 2.1 path as it is.
        const kyr_enc_param_ext v2{width, height, format, 20, 1, 0, 0};
        const intptr_t h = kyr_enc_create_v2(&v2);
        // This create call returns an integer instead of a pointer: only a positive value is a
        // handle, and zero or a negative value becomes null.
        return Encoder(h > 0 ? reinterpret_cast<enc_info_t *>(h) : nullptr);
    }
    }
    return nullptr;
}

// The frame the path codes from src, or empty after a failure (reported as a test failure).
Bytes encode(Path path, enc_info_t *enc, const Bytes &src)
{
    // The fixed part matters for tiny pictures, where a multiple of the source alone would be a
    // few bytes: a 3-byte source gets 8204.
    Bytes frame(src.size() * 4 + 8192);
    int length = 0;
    int rc = 0;
    if (path == Path::Queue11) {
        int area = 0;
        EXPECT_EQ(kyr_enc_queue_area_size(enc, &area), 0);
        // The same memory is first the queue call's work area and then receives the finished
        // frame, so its size comes from the handle and not from the source.
        frame.assign(size_t(area), 0);
        rc = kyr_enc_encode_queue(enc, src.data(), int(src.size()), 0, 0, frame.data());
        // Completion runs only after the queue call succeeded; otherwise rc keeps the first error.
        if (rc == 0)
            rc = kyr_enc_queue_complete(enc, frame.data(), int(frame.size()), &length);
    } else {
        const bool rgb_entry =
            path == Path::EncodeRgb10 || path == Path::EncodeRgb11 || path == Path::EncodeRgb12;
        // Both entries share one signature, so a single call serves every path but the queue.
        const auto entry = rgb_entry ? kyr_enc_encode_rgb : kyr_enc_encode;
        rc = entry(enc, src.data(), int(src.size()), frame.data(), &length, int(frame.size()));
    }
    EXPECT_EQ(rc, 0) << kyr_test::only_message();
    if (rc != 0)
        return {};
    // Cut to the coded length, because decode passes the vector's size on as the frame length.
    frame.resize(size_t(length));
    return frame;
}

// Picks the handle by path: v2 for 2.1, rgb for 1.2, ext for all 1.0 and 1.1 paths, including
// those coded through the RGB entry. A failure gives an empty buffer.
Bytes decode(Path path, const Bytes &frame, int width, int height, int format, size_t size)
{
    const kyr_dec_param_ext p{width, height, format, 1, 0};
    const kyr_dec_param_v2 v2{width, height, format, 1, 0, KYR_VERSION_2_1};
    const bool v12 = path == Path::EncodeRgb12;
    Decoder dec(path == Path::Encode21 ? kyr_dec_create_v2(&v2)
                : v12                  ? kyr_dec_create_rgb(&p)
                                       : kyr_dec_create_ext(&p));
    EXPECT_TRUE(dec);
    if (!dec)
        return {};
    Bytes out(size, 0);
    int out_size = 0;
    const auto entry = v12 ? kyr_dec_decode_rgb : kyr_dec_decode;
    const int rc =
        entry(dec.get(), frame.data(), int(frame.size()), out.data(), &out_size, int(out.size()));
    EXPECT_EQ(rc, 0) << kyr_test::only_message();
    EXPECT_EQ(out_size, int(size));
    return rc == 0 ? out : Bytes();
}

// Peak signal-to-noise ratio in decibels over all bytes of the picture, without weighting the
// planes. A mean squared error of 65 gives about 30, the limit used below. Equal inputs return 99,
// since the formula would divide by zero.
double psnr(const Bytes &a, const Bytes &b)
{
    double sum = 0;
    // The loop runs to the length of a, so b must not be shorter; the test asserts equal sizes
    // first.
    for (size_t i = 0; i < a.size(); ++i)
        sum += double(a[i] - b[i]) * double(a[i] - b[i]);
    return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

class NarrowPictures : public kyr_test::MessageTest
{
};

TEST_F(NarrowPictures, EveryNarrowAndShortSizeComesBackNearTheSource)
{
    struct Size {
        int width, height;
    };
    std::vector<Size> sizes;
    for (int width = 1; width <= 3; ++width)
        for (int height = 1; height <= 64; ++height)
            sizes.push_back({width, height});
    sizes.push_back({1, 300});
    sizes.push_back({2, 300});

    // Version 2.1 has the same shapes of planes (with 64-sample units) and is held to the same.
    for (Path path : {Path::Encode10, Path::Encode11, Path::EncodeRgb10, Path::EncodeRgb11,
                      Path::EncodeRgb12, Path::Queue11, Path::Encode21}) {
        for (int format : {KYR_FORMAT_YUV420, KYR_FORMAT_YUV422}) {
            for (const Size &s : sizes) {
                SCOPED_TRACE(std::string(name_of(path)) + " " + std::to_string(s.width) + "x"
                             + std::to_string(s.height) + " format " + std::to_string(format));
                // only_message counts from the last clear, so without this a failure text could
                // include messages of earlier sizes.
                kyr_test::clear_messages();
                Encoder enc = make_encoder(path, s.width, s.height, format);
                ASSERT_TRUE(enc) << kyr_test::only_message();
                const Bytes src = kyr_test::natural_picture(s.width, s.height, format, false, 0);
                const Bytes frame = encode(path, enc.get(), src);
                // An ASSERT leaves the whole test, so the first size that fails to code or decode
                // ends the run, while a low PSNR is recorded and the loop goes on.
                ASSERT_FALSE(frame.empty());
                const Bytes out = decode(path, frame, s.width, s.height, format, src.size());
                ASSERT_EQ(out.size(), src.size());
                EXPECT_GE(psnr(src, out), 30.0);
            }
        }
    }
}

} // namespace
