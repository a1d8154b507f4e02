// Version 2.1 handles and frames: creation results, the frame layout, and round trips through
// the library's decoder (intra and prediction skip, odd sizes, both chroma formats, thumbnail).
#include "encoder_test_util.h"
#include "message_sink.h"

#include "kyr/byte_io.h"
#include "kyr/enc_info.h"
#include "kyr/kyr.h"
#include "kyr/thumbnail.h"

#include <gtest/gtest.h>
#include <libyuv/scale.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using kyr_test::Encoder;

struct DecoderDeleter {
    void operator()(dec_info *h) const { kyr_dec_destroy(h); }
};
using Decoder = std::unique_ptr<dec_info, DecoderDeleter>;

class EncoderV21 : public kyr_test::MessageTest
{
protected:
    // The required version is set without a handle and so outlives a test. Resetting it here keeps
    // a requirement such as 1.1 from making the creates of later tests fail with -2, also when an
    // ASSERT leaves a test early.
    void TearDown() override { kyr_enc_set_version(0, 0); }
};

Encoder make_encoder(int width, int height, int format, int qp, int thumbnail = 0, int use_cpu = 1)
{
    const kyr_enc_param_ext p{width, height, format, qp, use_cpu, 0, thumbnail};
    // One integer carries both outcomes, a handle when positive and an error code when negative,
    // so it is turned into a pointer only after the sign check. A failed create gives an empty
    // Encoder, which callers must test before use.
    const intptr_t h = kyr_enc_create_v2(&p);
    EXPECT_GT(h, 0) << kyr_test::only_message();
    return Encoder(h > 0 ? reinterpret_cast<enc_info_t *>(h) : nullptr);
}

Bytes encode(enc_info_t *enc, const Bytes &src)
{
    // Six times the source leaves room for incompressible pictures, and the fixed 64 KiB covers
    // tiny ones whose padding outweighs them: a 3 x 1 picture has 3 source bytes but is coded from
    // planes padded to 64 x 64.
    Bytes frame(src.size() * 6 + (1 << 16));
    int length = 0;
    EXPECT_EQ(
        kyr_enc_encode(enc, src.data(), int(src.size()), frame.data(), &length, int(frame.size())),
        0)
        << kyr_test::only_message();
    frame.resize(size_t(length));
    return frame;
}

// Gives an empty picture when no decoder can be created. psnr scores that as 0 and a comparison
// with the source fails, so callers need no check of their own.
Bytes decode(const Bytes &frame, int width, int height, int format)
{
    const kyr_dec_param_v2 p{width, height, format, 1, 0, KYR_VERSION_2_1};
    Decoder dec(kyr_dec_create_v2(&p));
    EXPECT_TRUE(dec);
    if (!dec)
        return {};
    Bytes out(size_t(kyr_test::source_bytes(width, height, format, false)));
    int out_size = 0;
    EXPECT_EQ(kyr_dec_decode(dec.get(), frame.data(), int(frame.size()), out.data(), &out_size,
                             int(out.size())),
              0)
        << kyr_test::only_message();
    return out;
}

// Pictures of different or zero size score 0, which fails the thresholds used here. Identical
// pictures score a fixed 99, since the formula would divide by zero. An error of 1 in every sample
// gives 10 * log10(65025), about 48.1.
double psnr(const Bytes &a, const Bytes &b)
{
    if (a.size() != b.size() || a.empty())
        return 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += double(a[i] - b[i]) * (a[i] - b[i]);
    return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

TEST_F(EncoderV21, CreateReportsItsNegativeCodes)
{
    const struct {
        kyr_enc_param_ext param;
        int major, minor;
        intptr_t result;
        const char *message;
    } cases[] = {
        {{64, 64, 0, 52, 1, 0, 0}, 0, 0, -3, "kyr_enc_create_v2 set para invalid, quality:52\n"},
        {{64, 64, 0, -1, 1, 0, 0}, 0, 0, -3, "kyr_enc_create_v2 set para invalid, quality:-1\n"},
        {{0, 64, 0, 20, 1, 0, 0},
         0,
         0,
         -3,
         "kyr_enc_create_v2 set para invalid, width:0, height:64\n"},
        {{64, 64, 0, 20, 1, 0, 0},
         1,
         1,
         -2,
         "[kyr_enc_create_v2] Version don't match, need:17,cur:33\n"},
        // A long thin picture has no thumbnail size.
        {{32767, 200, 0, 20, 1, 0, 1}, 0, 0, -6, "thrumbwidth:#, thrumbheight:0\n"},
    };
    for (const auto &c : cases) {
        // Versions are printed as major * 16 + minor, so the required 1.1 shows as 17 and the
        // library's 2.1 as 33. The pair 0, 0 sets no requirement, which lets the other rows get as
        // far as their own error.
        kyr_enc_set_version(c.major, c.minor);
        kyr_test::clear_messages();
        EXPECT_EQ(kyr_enc_create_v2(&c.param), c.result) << c.message;
        const std::vector<std::string> m = kyr_test::messages_without_traces();
        ASSERT_EQ(m.size(), 1u) << c.message;
        EXPECT_TRUE(kyr_test::matches_pattern(m[0], c.message)) << m[0];
    }
    EXPECT_EQ(kyr_enc_create_v2(nullptr), -3);
}

TEST_F(EncoderV21, CreateTracesTheHandleAndAcceptsItsVersion)
{
    kyr_enc_set_version(2, 1);
    kyr_test::clear_messages();
    Encoder enc = make_encoder(100, 50, 0, 51);
    ASSERT_TRUE(enc);
    const std::vector<std::string> m = kyr_test::messages();
    ASSERT_FALSE(m.empty());
    // rfind with position 0 tests for a prefix. The address that follows differs between runs and
    // is left unchecked.
    EXPECT_EQ(m[0].rfind("kyr_enc_create_v2,handle:0x", 0), 0u) << m[0];
}

TEST_F(EncoderV21, FrameHeaderAndLayout)
{
    Encoder enc = make_encoder(65, 64, 0, 17);
    ASSERT_TRUE(enc);
    const Bytes src = kyr_test::natural_picture(65, 64, 0, false);
    const Bytes frame = encode(enc.get(), src);
    // 36 header bytes and 8 bytes of lengths must be present before the fixed offsets below may be
    // read.
    ASSERT_GE(frame.size(), 44u);
    EXPECT_EQ(0, std::memcmp(frame.data(), "kyr\0", 4));
    EXPECT_EQ(frame[4], 0x21);
    EXPECT_EQ(frame[5], 36);
    EXPECT_EQ(frame[6], 0);  // format
    EXPECT_EQ(frame[7], 8);  // depth
    EXPECT_EQ(frame[8], 17); // qp
    EXPECT_EQ(frame[10], 0); // thumbnail
    EXPECT_EQ(frame[11], 0); // predskip
    EXPECT_EQ(kyr::load_le16s(frame.data() + 12), 65);
    EXPECT_EQ(kyr::load_le16s(frame.data() + 14), 64);
    // Y pads to 128 x 64 (2 macroblocks), each chroma plane to 64 x 64 (1).
    EXPECT_EQ(kyr::load_le32u(frame.data() + 16), 8u);
    // The lengths start right after the header, 16 bits for each macroblock: two of Y and one for
    // each chroma plane make 4 entries, the 8 bytes checked at offset 16. Their sum has to equal
    // the data size stored at offset 20, and header, lengths and data together make up the whole
    // frame.
    uint32_t sum = 0;
    for (int i = 0; i < 4; ++i)
        sum += kyr::load_le16u(frame.data() + 36 + 2 * i);
    EXPECT_EQ(kyr::load_le32u(frame.data() + 20), sum);
    EXPECT_EQ(frame.size(), 36 + 8 + sum);
    // The same source gives the same bytes.
    EXPECT_EQ(encode(enc.get(), src), frame);
}

TEST_F(EncoderV21, CapacityIsCheckedBeforeAnythingIsWritten)
{
    Encoder enc = make_encoder(64, 64, 4, 20);
    ASSERT_TRUE(enc);
    const Bytes src = kyr_test::natural_picture(64, 64, 4, false);
    const Bytes frame = encode(enc.get(), src);
    // The 0xAB fill makes a stray write visible: after the refused call the buffer must still hold
    // nothing else.
    Bytes out(frame.size(), 0xAB);
    int length = 0;
    kyr_test::clear_messages();
    // One byte too few is refused, yet length still reports the size the frame needs, so a caller
    // can allocate that much and try again.
    EXPECT_EQ(kyr_enc_encode(enc.get(), src.data(), int(src.size()), out.data(), &length,
                             int(frame.size()) - 1),
              -1);
    EXPECT_EQ(length, int(frame.size()));
    EXPECT_TRUE(kyr_test::matches_pattern(kyr_test::only_message(), "kyr:# kyr assert failed\n"));
    EXPECT_EQ(out, Bytes(frame.size(), 0xAB));
    // The refusal leaves the handle usable, and a capacity of exactly the frame size is enough.
    EXPECT_EQ(kyr_enc_encode(enc.get(), src.data(), int(src.size()), out.data(), &length,
                             int(frame.size())),
              0);
    EXPECT_EQ(out, frame);
}

TEST_F(EncoderV21, SourceLongerThanThePlanesIsRefused)
{
    Encoder enc = make_encoder(64, 64, 0, 20);
    ASSERT_TRUE(enc);
    // The picture itself has 64 * 64 + 2 * 32 * 32 = 6144 samples, but each 32 x 32 chroma plane
    // is padded to 64 x 64. The source here is therefore one byte longer than the 12288 samples of
    // the padded planes, not one byte longer than the picture.
    const Bytes src(64 * 64 * 3 + 1); // the padded planes hold 64 x 64 x 3 samples
    Bytes out(1 << 16);
    int length = 0;
    kyr_test::clear_messages();
    EXPECT_EQ(kyr_enc_encode(enc.get(), src.data(), int(src.size()), out.data(), &length,
                             int(out.size())),
              -1);
    const std::vector<std::string> m = kyr_test::messages();
    // The order matters: the transform stage logs its failed check first, then kyr_enc_encode
    // reports that the stage failed.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_TRUE(kyr_test::matches_pattern(m[0], "jfdctint:# kyr assert failed\n")) << m[0];
    EXPECT_EQ(m[1], "[kyr_enc_encode] fdct int frame failed\n");
}

TEST_F(EncoderV21, HandleWithoutThisLibrarysCodingWritesTheHeaderAlone)
{
    // The last argument sets use_cpu to 0. Such a handle takes a null source of length 0 and
    // produces the 36 header bytes with both size fields zero.
    Encoder enc = make_encoder(64, 64, 0, 20, 0, 0);
    ASSERT_TRUE(enc);
    Bytes out(64, 0);
    int length = 0;
    ASSERT_EQ(kyr_enc_encode(enc.get(), nullptr, 0, out.data(), &length, int(out.size())), 0);
    EXPECT_EQ(length, 36);
    EXPECT_EQ(out[4], 0x21);
    EXPECT_EQ(kyr::load_le32u(out.data() + 16), 0u);
    EXPECT_EQ(kyr::load_le32u(out.data() + 20), 0u);
}

// The name of each instantiated test is built from the first four fields. min_psnr follows the
// quantiser, from 55 at qp 0 down to 26 at qp 51.
struct RoundTrip {
    int width, height, format, qp;
    double min_psnr; // natural picture, all planes
};

class EncoderV21RoundTrip : public EncoderV21, public testing::WithParamInterface<RoundTrip>
{
};

TEST_P(EncoderV21RoundTrip, DecodesBackToThePicture)
{
    const RoundTrip &c = GetParam();
    Encoder enc = make_encoder(c.width, c.height, c.format, c.qp);
    ASSERT_TRUE(enc);
    // A flat picture comes back exactly.
    const Bytes flat(size_t(kyr_test::source_bytes(c.width, c.height, c.format, false)), 93);
    // Exact equality is expected in each row, even at qp 51. Replicating the edge of a flat plane
    // keeps its padding flat, so no detail arises that quantisation could lose.
    EXPECT_EQ(decode(encode(enc.get(), flat), c.width, c.height, c.format), flat);
    const Bytes src = kyr_test::natural_picture(c.width, c.height, c.format, false);
    // Coding a second picture with the same handle also shows that nothing of the flat one is left
    // over in the result.
    const Bytes frame = encode(enc.get(), src);
    EXPECT_EQ(frame[11], 0);
    EXPECT_GE(psnr(decode(frame, c.width, c.height, c.format), src), c.min_psnr);
}

// The sizes sit around the 64 sample grid: 65 x 64 spills one luma column into a second
// macroblock, and 130 x 129 pads to 192 x 192. A 3 x 1 picture in format 0 has chroma planes of 1
// x 0, so its source is three luma bytes.
INSTANTIATE_TEST_SUITE_P(Sizes, EncoderV21RoundTrip,
                         testing::Values(RoundTrip{64, 64, 0, 20, 39}, RoundTrip{65, 64, 0, 20, 39},
                                         RoundTrip{101, 51, 0, 26, 35},
                                         RoundTrip{130, 129, 4, 26, 35},
                                         RoundTrip{200, 120, 4, 0, 55},
                                         RoundTrip{320, 240, 0, 51, 26},
                                         RoundTrip{3, 1, 0, 10, 40}),
                         [](const testing::TestParamInfo<RoundTrip> &info) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // wants unique names, for example 64x64_format0_qp20. Two rows that
                             // differ in min_psnr alone would clash.
                             const RoundTrip &c = info.param;
                             return std::to_string(c.width) + "x" + std::to_string(c.height)
                                    + "_format" + std::to_string(c.format) + "_qp"
                                    + std::to_string(c.qp);
                         });

// width and height give the visible part; samples holds stride * padded_height bytes, padding
// included.
struct Plane {
    int width, height, stride, padded_height;
    Bytes samples;
};

int pad64(int v)
{
    // Adding 63 before clearing the low six bits rounds up and leaves multiples of 64 alone: 65
    // becomes 128, 64 stays 64, 1120 becomes 1152.
    return (v + 63) & ~63;
}

// A plane padded to multiples of 64 by repeating its last column and row.
Plane padded_plane(const uint8_t *src, int width, int height)
{
    Plane p{width, height, pad64(width), pad64(height), {}};
    p.samples.resize(size_t(p.stride) * p.padded_height);
    // Clamping the coordinates to the last column and row does the replication. width and height
    // must be at least 1, because a size of 0 would index before src.
    for (int y = 0; y < p.padded_height; ++y)
        for (int x = 0; x < p.stride; ++x)
            p.samples[size_t(y) * p.stride + x] =
                src[size_t(std::min(y, height - 1)) * width + std::min(x, width - 1)];
    return p;
}

// The padded plane scaled to the padded size of width x height.
Plane scaled(const Plane &from, int width, int height)
{
    Plane to{width, height, pad64(width), pad64(height), {}};
    to.samples.resize(size_t(to.stride) * to.padded_height);
    // The padded size is passed as the picture size on both sides, so padding is scaled along with
    // the picture: 2900 x 2160 goes in as 2944 x 2176 and a 1120 x 832 target comes out as 1152 x
    // 832.
    libyuv::ScalePlane(from.samples.data(), from.stride, from.stride, from.padded_height,
                       to.samples.data(), to.stride, to.stride, to.padded_height,
                       libyuv::kFilterBilinear);
    return to;
}

// The stream of a frame's thumbnail as a frame of its own.
Bytes thumbnail_frame(const Bytes &frame)
{
    // The copied header keeps the version, format, depth, qp and prediction skip bytes, so the
    // thumbnail is decoded with the settings of the picture. The four sizes are read from the
    // untouched frame, since the same fields of the copy are overwritten below.
    Bytes t(frame.begin(), frame.begin() + 36);
    const uint32_t posinfo = kyr::load_le32u(frame.data() + 16);
    const uint32_t data = kyr::load_le32u(frame.data() + 20);
    const uint32_t t_posinfo = kyr::load_le32u(frame.data() + 28);
    const uint32_t t_data = kyr::load_le32u(frame.data() + 32);
    std::memcpy(t.data() + 12, frame.data() + 24, 4); // thumbnail width and height
    kyr::store_le32(t.data() + 16, t_posinfo);
    kyr::store_le32(t.data() + 20, t_data);
    // With the flag and the twelve thumbnail bytes cleared, the copy describes a plain frame
    // without a thumbnail.
    t[10] = 0;
    std::memset(t.data() + 24, 0, 12);
    // The thumbnail's lengths and data follow those of the picture, so its start is the header
    // plus both sizes of the main stream.
    const auto start = frame.begin() + 36 + posinfo + data;
    t.insert(t.end(), start, start + t_posinfo + t_data);
    return t;
}

TEST_F(EncoderV21, LargePictureCarriesAThumbnail)
{
    // 2900 x 2160 is above 6220800 pixels: a 1120 x 832 thumbnail, format 4:2:2.
    const int width = 2900, height = 2160, format = 4;
    Encoder enc = make_encoder(width, height, format, 24, 1);
    ASSERT_TRUE(enc);
    const Bytes src = kyr_test::natural_picture(width, height, format, false, 2);
    const Bytes frame = encode(enc.get(), src);
    ASSERT_GT(frame.size(), 36u);
    EXPECT_EQ(frame[10], 1);
    const int tw = kyr::load_le16s(frame.data() + 24), th = kyr::load_le16s(frame.data() + 26);
    EXPECT_EQ(tw, 1120);
    EXPECT_EQ(th, 832);
    EXPECT_GE(psnr(decode(frame, width, height, format), src), 40);

    // The thumbnail decodes to the picture scaled down, padded planes to padded planes.
    const Bytes thumb = decode(thumbnail_frame(frame), tw, th, format);
    Bytes expected;
    // In format 4 chroma is halved in width but not in height, so the planes are 2900 x 2160 and
    // twice 1450 x 2160.
    const int sizes[3][2] = {{width, height}, {width / 2, height}, {width / 2, height}};
    const int thumb_sizes[3][2] = {{tw, th}, {tw / 2, th}, {tw / 2, th}};
    size_t offset = 0;
    for (int p = 0; p < 3; ++p) {
        const Plane from = padded_plane(src.data() + offset, sizes[p][0], sizes[p][1]);
        const Plane to = scaled(from, thumb_sizes[p][0], thumb_sizes[p][1]);
        // decode returns planes without padding, so the columns beyond to.width and the rows
        // beyond to.height are dropped from the reference too.
        for (int y = 0; y < to.height; ++y)
            expected.insert(expected.end(), to.samples.begin() + y * to.stride,
                            to.samples.begin() + y * to.stride + to.width);
        offset += size_t(sizes[p][0]) * sizes[p][1];
    }
    EXPECT_GE(psnr(thumb, expected), 37);
}

// A 4:2:0 thumbnail is the three-plane scale of the padded planes to the thumbnail's padded
// size, also where the padded chroma is not half the padded luma (3000 x 2200: 1536 x 1152
// against 3008 x 2240). Where half the padded luma would reach past the chroma plane (widths of
// 128n + 1), the chroma is scaled from its plane's own size.
TEST_F(EncoderV21, FourTwoZeroThumbnailsScaleThePaddedPlanesAsThreePlanes)
{
    // A width of 3000 pads to 3008 and chroma is scaled from half of that, 1504. A width of 4097
    // pads to 4160, whose half, 2080, exceeds the 2048 columns of the chroma plane, so that row
    // expects 2048.
    const struct {
        int width, height, chroma_from_width, chroma_from_height;
    } cases[] = {{3000, 2200, 1504, 1120}, {4097, 2160, 2048, 1088}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Encoder enc = make_encoder(c.width, c.height, 0, 24, 1);
        ASSERT_TRUE(enc && enc->thumbnail_handle);
        enc_info_t *t = enc->thumbnail_handle;
        const Bytes src = kyr_test::natural_picture(c.width, c.height, 0, false, 2);
        // make_thumbnail_picture gets no source, just the two handles. The transform has to run
        // first to put the padded planes into the main handle.
        ASSERT_EQ(jpeg_cpu_intra_fdct_int_frame(enc.get(), src.data(), int(src.size())), 0);
        ASSERT_EQ(kyr::make_thumbnail_picture(enc.get(), t), 0);

        const int cw = c.width / 2, ch = c.height / 2;
        const Plane y = padded_plane(src.data(), c.width, c.height);
        const Plane u = padded_plane(src.data() + c.width * c.height, cw, ch);
        const Plane v = padded_plane(src.data() + c.width * c.height + cw * ch, cw, ch);
        const kyr::PlaneGeometry &ty = t->geometry.planes[0], &tc = t->geometry.planes[1];
        // The scaled chroma covers half the padded luma of the thumbnail, which may be less than
        // its padded chroma plane. That is why chroma is compared row by row with the plane's own
        // stride below, while luma is compared in one go.
        const int tcw = ty.padded_width / 2, tch = ty.padded_height / 2;
        Bytes ey(size_t(ty.padded_width) * ty.padded_height), eu(size_t(tcw) * tch), ev(eu.size());
        libyuv::ScalePlane(y.samples.data(), y.stride, y.stride, y.padded_height, ey.data(),
                           ty.padded_width, ty.padded_width, ty.padded_height,
                           libyuv::kFilterBilinear);
        libyuv::ScalePlane(u.samples.data(), u.stride, c.chroma_from_width, c.chroma_from_height,
                           eu.data(), tcw, tcw, tch, libyuv::kFilterBilinear);
        libyuv::ScalePlane(v.samples.data(), v.stride, c.chroma_from_width, c.chroma_from_height,
                           ev.data(), tcw, tcw, tch, libyuv::kFilterBilinear);
        // I420Scale derives the chroma size from the luma size, so it can serve as a cross-check
        // only where chroma is scaled from exactly half the padded luma. At 4097 it would read
        // beyond the chroma rows.
        if (c.chroma_from_width == y.stride / 2) {
            // the three-plane scaler itself gives the same
            Bytes iy(ey.size()), iu(eu.size()), iv(ev.size());
            libyuv::I420Scale(y.samples.data(), y.stride, u.samples.data(), u.stride,
                              v.samples.data(), v.stride, y.stride, y.padded_height, iy.data(),
                              ty.padded_width, iu.data(), tcw, iv.data(), tcw, ty.padded_width,
                              ty.padded_height, libyuv::kFilterBilinear);
            EXPECT_TRUE(iy == ey && iu == eu && iv == ev);
        }
        EXPECT_TRUE(std::equal(ey.begin(), ey.end(), t->plane_samples[0]));
        for (int row = 0; row < tch; ++row) {
            EXPECT_TRUE(std::equal(eu.begin() + row * tcw, eu.begin() + (row + 1) * tcw,
                                   t->plane_samples[1] + row * tc.padded_width))
                << "Cb row " << row;
            EXPECT_TRUE(std::equal(ev.begin() + row * tcw, ev.begin() + (row + 1) * tcw,
                                   t->plane_samples[2] + row * tc.padded_width))
                << "Cr row " << row;
            // Stops at the first bad row instead of logging hundreds. HasFailure looks at the
            // whole test, so after an earlier failure a later case compares one row and stops.
            if (HasFailure())
                break;
        }
    }
}

// kyr_enc_encode entropy-codes each macroblock row as soon as its transform is done; its frame
// holds what the two stages give one after the other.
TEST_F(EncoderV21, OnePassCodingEqualsTheTwoStages)
{
    struct Case {
        int width, height, qp;
        bool noise;
    };
    for (const Case &c :
         {Case{130, 70, 26, false}, Case{200, 136, 4, true}, Case{64, 64, 51, true}}) {
        const Bytes src = c.noise ? kyr_test::noise_picture(c.width, c.height, 0, false, 3)
                                  : kyr_test::natural_picture(c.width, c.height, 0, false);
        // Separate handles keep the two paths apart: neither can pick up planes or coefficients
        // the other has left behind.
        Encoder one = make_encoder(c.width, c.height, 0, c.qp);
        Encoder two = make_encoder(c.width, c.height, 0, c.qp);
        ASSERT_TRUE(one && two);
        const Bytes frame = encode(one.get(), src);
        // The stages meet in the handle. The transform leaves its coefficients there and the
        // entropy coder, which is given no picture, reads them from it.
        ASSERT_EQ(jpeg_cpu_intra_fdct_int_frame(two.get(), src.data(), int(src.size())), 0);
        Bytes data(frame.size());
        int length = 0;
        uint16_t *lengths = nullptr;
        ASSERT_EQ(jpeg_cpu_cavlc_encode_frame(two.get(), data.data(), int(data.size()), &length,
                                              &lengths),
                  0);
        const uint32_t posinfo_len = kyr::load_le32u(frame.data() + 16);
        ASSERT_EQ(frame.size(), 36 + posinfo_len + size_t(length)) << c.width;
        // posinfo_len counts bytes and an entry takes two, hence the halving. Comparing the
        // lengths on their own shows which macroblock differs before the data is compared as a
        // whole.
        for (uint32_t i = 0; i < posinfo_len / 2; ++i)
            EXPECT_EQ(kyr::load_le16u(frame.data() + 36 + 2 * i), lengths[i]) << c.width;
        EXPECT_EQ(Bytes(frame.begin() + 36 + posinfo_len, frame.end()),
                  Bytes(data.begin(), data.begin() + length))
            << c.width;
    }
}

TEST_F(EncoderV21, NoiseFrameOf8KSwitchesToPredictionSkip)
{
    // The 4:2:0 source has 49766400 bytes, so encode allocates close to 300 MB for the frame.
    const int width = 7680, height = 4320;
    Encoder enc = make_encoder(width, height, 0, 28);
    ASSERT_TRUE(enc);
    const Bytes src = kyr_test::noise_picture(width, height, 0, false, 7);
    const Bytes frame = encode(enc.get(), src);
    ASSERT_GT(frame.size(), 36u);
    // The smaller frames of the round trip tests must have 0 in this byte.
    EXPECT_EQ(frame[11], 1);
}

} // namespace
