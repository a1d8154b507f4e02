// Encode, then decode with the library's decoder: every version 1.x and format, odd sizes, both
// transforms. Flat pictures come back exactly; natural pictures above a PSNR floor.
#include "encoder_test_util.h"
#include "message_sink.h"

#include "kyr/frame_format.h"
#include "kyr/kyr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using kyr_test::Encoder;

// Lets unique_ptr destroy a decoder handle on each way out of a test. It is not called for a null
// pointer, so a failed create needs no special care.
struct DecoderDeleter {
    void operator()(dec_info *h) const { kyr_dec_destroy(h); }
};
using Decoder = std::unique_ptr<dec_info, DecoderDeleter>;

enum class Kind { V10, V11, V12 };

// One encoder setting and the quality it must reach. Cases of kind V10 have to keep dctmode at 0,
// since the base create record cannot carry another value.
struct Case {
    Kind kind;
    int width, height, format;
    uint32_t dctmode;
    int quality;
    double min_psnr; // of the natural picture
};

bool packed(const Case &c)
{
    return c.format == KYR_FORMAT_RGB24 || c.format == KYR_FORMAT_RGB32;
}

// Queue mode is always off here, because the ordinary encode calls refuse queue handles. For V10
// the thumbnail and dctmode arguments have no effect.
Encoder make_encoder(const Case &c, int thumbnail = 0)
{
    const kyr_enc_param_ext2 p{c.width, c.height, c.format, c.quality, 1, c.dctmode, thumbnail, 0};
    switch (c.kind) {
    case Kind::V10: {
        const kyr_enc_param base{c.width, c.height, c.format, c.quality, 1};
        return Encoder(kyr_enc_create(&base));
    }
    case Kind::V11:
        return Encoder(kyr_enc_create_ext2(&p));
    case Kind::V12:
        return Encoder(kyr_enc_create_rgb(&p));
    }
    return nullptr;
}

Decoder make_decoder(const Case &c)
{
    const kyr_dec_param_ext p{c.width, c.height, c.format, 1, 0};
    // Versions 1.0 and 1.1 share one decoder; only 1.2 frames go through the RGB one, even when
    // the picture is planar.
    return Decoder(c.kind == Kind::V12 ? kyr_dec_create_rgb(&p) : kyr_dec_create_ext(&p));
}

// Encodes src, decodes the frame and returns the reconstruction (empty on any failure).
Bytes round_trip(const Case &c, const Bytes &src, int thumbnail = 0)
{
    Encoder enc = make_encoder(c, thumbnail);
    Decoder dec = make_decoder(c);
    EXPECT_TRUE(enc && dec);
    // The function returns a value, so the fatal ASSERT macros cannot be used. It records the
    // failure and returns an empty result, which callers see as a size mismatch.
    if (!enc || !dec)
        return {};
    // The constant is there for tiny pictures: at 1x1 the source is a few bytes, and four times
    // that would not even hold the frame header.
    Bytes frame(src.size() * 4 + 4096);
    int length = 0;
    // The encode calls share one signature, so the choice is made once and the call below serves
    // both. It must follow the kind used to create the handle.
    const auto encode = c.kind == Kind::V12 ? kyr_enc_encode_rgb : kyr_enc_encode;
    EXPECT_EQ(
        encode(enc.get(), src.data(), int(src.size()), frame.data(), &length, int(frame.size())),
        0);
    Bytes out(src.size(), 0);
    int out_size = 0;
    const auto decode = c.kind == Kind::V12 ? kyr_dec_decode_rgb : kyr_dec_decode;
    const int rc = decode(dec.get(), frame.data(), length, out.data(), &out_size, int(out.size()));
    EXPECT_EQ(rc, 0) << kyr_test::only_message();
    EXPECT_EQ(out_size, int(src.size()));
    return rc == 0 ? out : Bytes();
}

// Peak signal-to-noise ratio in dB over all bytes, with b at least as long as a. The bytes are
// promoted to int before the subtraction, so negative differences do not wrap. If each byte is off
// by one, the result is 10*log10(65025), about 48.1.
double psnr(const Bytes &a, const Bytes &b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += double(a[i] - b[i]) * double(a[i] - b[i]);
    // Identical pictures would divide by zero. The value returned instead lies above the highest
    // floor in the table, 55.
    if (sum == 0)
        return 99.0;
    return 10 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

// Floors about 1.5 dB below the measured values: the picture carries noise of +-6 levels,
// so quality 75 stays near 35 dB.
const Case cases[] = {
    {Kind::V10, 64, 48, 0, 0, 75, 34.0},
    {Kind::V10, 33, 17, 4, 0, 75, 32.0},
    {Kind::V11, 64, 48, 0, 0, 75, 34.0},
    {Kind::V11, 101, 51, 0, 1, 75, 34.0},
    {Kind::V11, 7, 3, 4, 0, 75, 25.0},
    {Kind::V11, 1, 1, 0, 1, 75, 40.0},
    {Kind::V11, 64, 64, 4, 0, 100, 55.0},
    {Kind::V11, 64, 64, 0, 1, 100, 42.0},
    {Kind::V11, 64, 64, 0, 0, 10, 28.0},
    {Kind::V12, 40, 24, 5, 0, 75, 34.0},
    {Kind::V12, 17, 9, 6, 1, 75, 34.0},
    {Kind::V12, 30, 20, 0, 0, 75, 32.0}, // a planar picture in a 1.2 frame
};

class EncoderRoundTrip : public kyr_test::MessageTest
{
};

TEST_F(EncoderRoundTrip, FlatPicturesComeBackExactly)
{
    for (const Case &c : cases) {
        for (uint8_t value : {uint8_t(128), uint8_t(0), uint8_t(255), uint8_t(77)}) {
            // The parentheses matter: this is a length and a fill value, where braces would make a
            // vector of two bytes.
            const Bytes src(size_t(kyr_test::source_bytes(c.width, c.height, c.format, packed(c))),
                            value);
            // Applies only to the quality 10 case, which is tried with 128 alone. The other cases
            // run all four levels, including both ends of the range, where rounding must not leave
            // 0 to 255.
            if (c.quality < 50 && value != 128)
                continue; // coarse DC quantisers do not keep every level
            EXPECT_EQ(round_trip(c, src), src)
                << c.width << "x" << c.height << " format " << c.format << " value " << int(value);
        }
    }
}

TEST_F(EncoderRoundTrip, NaturalPicturesStayAboveThePsnrFloor)
{
    for (const Case &c : cases) {
        const Bytes src = kyr_test::natural_picture(c.width, c.height, c.format, packed(c));
        const Bytes out = round_trip(c, src);
        // A failed round trip gives an empty result, and psnr would then read past its end.
        ASSERT_EQ(out.size(), src.size());
        const double p = psnr(src, out);
        EXPECT_GE(p, c.min_psnr) << c.width << "x" << c.height << " format " << c.format
                                 << " quality " << c.quality << " dctmode " << c.dctmode;
    }
}

TEST_F(EncoderRoundTrip, QualitySeventyFiveOnALargerPicture)
{
    // 352x288 4:2:0, the accurate transform: the floor the encoder commits to at quality 75.
    const Case c{Kind::V11, 352, 288, 0, 0, 75, 35.0};
    const Bytes src = kyr_test::natural_picture(c.width, c.height, c.format, false);
    const double p = psnr(src, round_trip(c, src));
    EXPECT_GE(p, c.min_psnr);
}

TEST_F(EncoderRoundTrip, FramesWithAThumbnailDecode)
{
    // One column more than 2880x2160, the largest picture of this height without a thumbnail, so
    // the frame carries one while the picture stays as small as possible. Only the main picture is
    // compared: the thumbnail data behind it must not disturb its decoding.
    const Case c{Kind::V11, 2881, 2160, 0, 0, 75, 34.0};
    const Bytes src = kyr_test::natural_picture(c.width, c.height, c.format, false);
    const double p = psnr(src, round_trip(c, src, 1));
    EXPECT_GE(p, c.min_psnr);
}

} // namespace
