// Frame encoding entry points: the checks and their messages, frame layout and lengths, the
// capacity rule, the header-only writers and the thumbnail section.
#include "encoder_test_util.h"
#include "message_sink.h"

#include "kyr/enc_info.h"
#include "kyr/frame_format.h"
#include "kyr/kyr.h"
#include "kyr/thumbnail.h"

#include <gtest/gtest.h>
#include <libyuv/scale.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using kyr_test::Encoder;
using kyr_test::matches_pattern;

using EncodeFunction = int (*)(enc_info_t *, const uint8_t *, int, uint8_t *, int *, int);

// Runs pictures through the frame encoding functions and checks the bytes, lengths and messages
// that come out. Small factories make handles of different header versions, and encode() calls a
// chosen entry point on a prefilled buffer, so a test can tell written bytes from untouched ones.
// Some tests compare a frame with one coded another way: by a second handle, by the transform and
// Huffman stages called in turn, or after scaling with libyuv. The stage tests must run the
// transform first, because the Huffman stage and the thumbnail scaler work on what it leaves in
// the handle.
class EncodeFrame : public kyr_test::MessageTest
{
};

// Makes a handle that writes version 0x11 headers. By default it codes on the cpu at quality 75,
// without thumbnail or queue.
Encoder create_ext2(int width, int height, int format, int use_cpu = 1, int thumbnail = 0,
                    int use_queue = 0, uint32_t dctmode = 0, int quality = 75)
{
    // The record has a different order from the arguments: quality comes before use_cpu, and
    // dctmode before thumbnail and use_queue. Its members are filled by position, so two swapped
    // integers would still compile.
    const kyr_enc_param_ext2 p{width,   height,  format,    quality,
                               use_cpu, dctmode, thumbnail, use_queue};
    return Encoder(kyr_enc_create_ext2(&p));
}

// Makes a handle that writes version 0x12 headers. The version comes from the create function and
// not from the format: planar format 0 gets 0x12 here as well.
Encoder create_rgb(int width, int height, int format, int use_cpu = 1, int thumbnail = 0)
{
    const kyr_enc_param_ext2 p{width, height, format, 75, use_cpu, 0, thumbnail, 0};
    return Encoder(kyr_enc_create_rgb(&p));
}

// Makes a handle that writes version 0x10 headers, which are 22 bytes long where the later two
// have 36.
Encoder create_v10(int width, int height, int format, int use_cpu = 1)
{
    const kyr_enc_param p{width, height, format, 75, use_cpu};
    return Encoder(kyr_enc_create(&p));
}

// Outcome of one call. The length starts at -1, a value no frame can have, so a test can see
// whether the call stored one.
struct Result {
    int rc = 0;
    int length = -1;
    Bytes frame;
};

// Calls an entry point with an output buffer of exactly the given capacity, every byte set to
// 0xEE. On success the frame is cut to the stored length. On failure it keeps its full size, which
// lets callers check that nothing was written.
Result encode(EncodeFunction f, enc_info_t *h, const Bytes &src, int capacity = 1 << 20)
{
    Result r;
    r.frame.assign(size_t(capacity), 0xEE);
    // An empty source is passed as a null pointer with size 0, which is what the header-only tests
    // rely on.
    r.rc = f(h, src.empty() ? nullptr : src.data(), int(src.size()), r.frame.data(), &r.length,
             capacity);
    if (r.rc == 0)
        r.frame.resize(size_t(r.length));
    return r;
}

TEST_F(EncodeFrame, RefusesHandlesAnEntryPointDoesNotServe)
{
    // Each handle is set up to meet one particular refusal. The RGB handle has cpu coding off,
    // since the pass functions would otherwise have the cpu mode to object to and not the version.
    // The queue handle has cpu coding on, so its rows also show that queue mode is reported ahead
    // of cpu mode.
    Encoder v12 = create_rgb(16, 16, 0), queue = create_ext2(16, 16, 0, 1, 0, 1),
            cpu = create_ext2(16, 16, 0), rgb = create_rgb(16, 16, 5, 0),
            big = create_ext2(3840, 2160, 0, 0, 1);
    ASSERT_TRUE(v12 && queue && cpu && rgb && big);
    const struct {
        EncodeFunction f;
        enc_info_t *h;
        const char *message;
    } cases[] = {
        {kyr_enc_encode, nullptr, "[#:kyr_enc_encode] handle invalid\n"},
        {kyr_enc_encode_rgb, nullptr, "[#:kyr_enc_encode_rgb] handle invalid\n"},
        {kyr_enc_encode_pass, nullptr, "[#:kyr_enc_encode_pass] handle invalid\n"},
        {kyr_enc_encode, queue.get(), "[kyr_enc_encode:#] Don't support queue mode\n"},
        {kyr_enc_encode_pass_rgb, queue.get(),
         "[kyr_enc_encode_pass_rgb:#] Don't support queue mode\n"},
        {kyr_enc_encode_pass, queue.get(), "[kyr_enc_encode_pass:#] Don't support queue mode\n"},
        {kyr_enc_encode_pass, cpu.get(), "[kyr_enc_encode_pass:#] Don't support cpu mode\n"},
        {kyr_enc_encode_pass_adobe_rgb, cpu.get(),
         "[kyr_enc_encode_pass_adobe_rgb:#] Don't support cpu mode\n"},
        {kyr_enc_encode_pass_adobe_rgb, big.get(),
         "[kyr_enc_encode_pass_adobe_rgb:#] Don't support thumnail mode\n"},
        {kyr_enc_encode, v12.get(), "[kyr:#:kyr_enc_encode] Don't support the version:18\n"},
        {kyr_enc_encode_pass, rgb.get(),
         "[kyr:#:kyr_enc_encode_pass] Don't support the version:18\n"},
        {kyr_enc_encode_pass_adobe_rgb, rgb.get(),
         "[kyr:#:kyr_enc_encode_pass_adobe_rgb] Don't support the version:18\n"},
    };
    // One small source serves all rows, even the 3840 x 2160 handle, because the calls are
    // expected to be refused for the handle and not for the picture.
    const Bytes src(16 * 16 * 3, 0);
    for (const auto &c : cases) {
        kyr_test::clear_messages();
        const Result r = encode(c.f, c.h, src, 4096);
        EXPECT_EQ(r.rc, -1) << c.message;
        // A refused handle leaves the caller's length as it was, unlike a capacity that is too
        // small, where the needed length is stored.
        EXPECT_EQ(r.length, -1) << c.message;
        EXPECT_TRUE(matches_pattern(kyr_test::only_message(), c.message))
            << kyr_test::only_message();
        EXPECT_EQ(r.frame, Bytes(4096, 0xEE));
    }
}

// A 16x16 4:2:0 picture of samples 128: six blocks that code as the all-zero block.
TEST_F(EncodeFrame, WritesHeaderQuantTablesPositionInfoAndDataInOrder)
{
    const Bytes flat(16 * 16 + 2 * 8 * 8, 128);
    // One byte for each block in coding order: four luma blocks, then one block for each chroma
    // plane.
    const Bytes blocks = {0x2B, 0x2B, 0x2B, 0x2B, 0x0F, 0x0F};
    // The last two rows give the same kind of cpu handle to both RGB functions.
    // kyr_enc_encode_pass_rgb codes the picture there, whereas kyr_enc_encode_pass refuses cpu
    // handles.
    const struct {
        Encoder h;
        EncodeFunction f;
        int version, header_size;
    } cases[] = {
        {create_v10(16, 16, 0), kyr_enc_encode, 0x10, 22},
        {create_v10(16, 16, 0), kyr_enc_encode_rgb, 0x10, 22},
        {create_ext2(16, 16, 0, 1, 0, 0, 1), kyr_enc_encode, 0x11, 36},
        {create_rgb(16, 16, 0), kyr_enc_encode_rgb, 0x12, 36},
        {create_rgb(16, 16, 0), kyr_enc_encode_pass_rgb, 0x12, 36},
    };
    for (const auto &c : cases) {
        ASSERT_NE(c.h, nullptr);
        const Result r = encode(c.f, c.h.get(), flat);
        ASSERT_EQ(r.rc, 0);
        // Header, 260 bytes of quant tables, six position entries and six data bytes: 22 + 272 =
        // 294 for version 1.0 and 36 + 272 = 308 for the others.
        const int total = c.header_size + 260 + 6 + 6;
        ASSERT_EQ(r.length, total);
        const kyr::FrameHeader header = kyr::read_frame_header(r.frame.data());
        EXPECT_EQ(header.label, kyr::frame_label);
        EXPECT_EQ(header.version, c.version);
        EXPECT_EQ(header.header_size, c.header_size);
        EXPECT_EQ(header.width, 16);
        EXPECT_EQ(header.height, 16);
        EXPECT_EQ(header.format, 0);
        EXPECT_EQ(header.depth, 8);
        EXPECT_EQ(header.qtbl_len, 260);
        EXPECT_EQ(header.posinfo_len, 6u);
        EXPECT_EQ(header.data_len, 6u);
        EXPECT_EQ(header.dctmode, c.h->dctmode);
        EXPECT_EQ(header.thumbnail, 0);
        EXPECT_EQ(std::memcmp(r.frame.data() + c.header_size, c.h->qtbl, 260), 0);
        // The position info holds the coded length of each block in bytes, so six blocks of one
        // byte give six ones.
        EXPECT_EQ(Bytes(r.frame.begin() + c.header_size + 260, r.frame.end() - 6), Bytes(6, 1));
        EXPECT_EQ(Bytes(r.frame.end() - 6, r.frame.end()), blocks);
    }
}

TEST_F(EncodeFrame, StoresTheLengthAndWritesNothingWhenTheCapacityIsShort)
{
    const auto src = kyr_test::natural_picture(33, 17, 4, false);
    Encoder h = create_ext2(33, 17, 4);
    ASSERT_NE(h, nullptr);
    const Result whole = encode(kyr_enc_encode, h.get(), src);
    ASSERT_EQ(whole.rc, 0);
    const int total = whole.length;
    // 296 is the 36-byte header plus the 260 bytes of quant tables. The position info and the
    // coded data follow.
    EXPECT_EQ(total,
              int(296 + h->posinfo_len + kyr::read_frame_header(whole.frame.data()).data_len));

    // A capacity equal to the frame length must be enough, which fixes the limit from one side.
    // The call with one byte less fixes it from the other.
    const Result exact = encode(kyr_enc_encode, h.get(), src, total);
    EXPECT_EQ(exact.rc, 0);
    EXPECT_EQ(exact.frame, whole.frame); // the same source gives the same bytes

    kyr_test::clear_messages();
    const Result short_by_one = encode(kyr_enc_encode, h.get(), src, total - 1);
    EXPECT_EQ(short_by_one.rc, -1);
    // The length is stored even though the call fails, so a caller can allocate that much and try
    // again.
    EXPECT_EQ(short_by_one.length, total);
    EXPECT_EQ(short_by_one.frame, Bytes(size_t(total - 1), 0xEE));
    EXPECT_TRUE(matches_pattern(kyr_test::only_message(), "kyr:# kyr assert failed\n"));
}

// Passing a null output with capacity 0 is a way to ask for the size. The call returns -1 and logs
// a message, yet the stored length is that of the real frame.
TEST_F(EncodeFrame, ANullOutputLearnsTheSizeTheFrameNeeds)
{
    const kyr_enc_param_ext v21{40, 24, 0, 24, 1, 0, 0};
    const intptr_t v21_handle = kyr_enc_create_v2(&v21);
    // kyr_enc_create_v2 returns the handle as an integer. It has to be checked as a number before
    // it is cast back to a pointer for the table below.
    ASSERT_GT(v21_handle, 0);
    const struct {
        const char *name;
        EncodeFunction f;
        Encoder h;
        bool rgb;
    } cases[] = {
        {"kyr_enc_encode", kyr_enc_encode, create_v10(40, 24, 0), false},
        {"kyr_enc_encode", kyr_enc_encode, create_ext2(33, 17, 4, 1), false},
        {"kyr_enc_encode", kyr_enc_encode, Encoder(reinterpret_cast<enc_info_t *>(v21_handle)),
         false},
        {"kyr_enc_encode_rgb", kyr_enc_encode_rgb, create_rgb(17, 9, 6), true},
        {"kyr_enc_encode_pass", kyr_enc_encode_pass, create_ext2(33, 17, 0, 0, 0), false},
    };
    for (const auto &c : cases) {
        ASSERT_NE(c.h, nullptr);
        // The source is built from the handle's own size and format, so a new row needs no
        // matching picture parameters.
        const auto src = kyr_test::natural_picture(c.h->width, c.h->height, c.h->format, c.rgb);
        // The real encode comes first and supplies the length that the call without an output must
        // report.
        const Result whole = encode(c.f, c.h.get(), src);
        ASSERT_EQ(whole.rc, 0);
        kyr_test::clear_messages();
        int length = -1;
        EXPECT_EQ(c.f(c.h.get(), src.data(), int(src.size()), nullptr, &length, 0), -1);
        EXPECT_EQ(length, whole.length) << c.name << " version " << c.h->version;
        EXPECT_EQ(kyr_test::only_message(), std::string("[") + c.name + "] output invalid\n");
    }
}

// With cpu coding off, the entry points write the header and the quant tables and nothing more.
// The position and data lengths in the header stay 0, and no source picture is needed.
TEST_F(EncodeFrame, HeaderOnlyWritersWriteHeaderAndQuantTables)
{
    const struct {
        Encoder h;
        EncodeFunction f;
        int length, version, thumbnail, tw, th;
    } cases[] = {
        {create_v10(16, 16, 0, 0), kyr_enc_encode_pass, 282, 0x10, 0, 0, 0},
        {create_v10(16, 16, 0, 0), kyr_enc_encode_pass_adobe_rgb, 282, 0x10, 0, 0, 0},
        {create_v10(16, 16, 0, 0), kyr_enc_encode, 282, 0x10, 0, 0, 0},
        {create_ext2(16, 16, 4, 0, 0, 0, 3), kyr_enc_encode_pass, 296, 0x11, 0, 0, 0},
        // thumbnail requested but cleared: the adobe writer accepts the handle
        {create_ext2(1920, 1080, 0, 0, 1), kyr_enc_encode_pass_adobe_rgb, 296, 0x11, 0, 0, 0},
        {create_ext2(3840, 2160, 0, 0, 1), kyr_enc_encode_pass, 296, 0x11, 1, 1280, 720},
        {create_ext2(3840, 2160, 0, 0, 1), kyr_enc_encode, 296, 0x11, 1, 1280, 720},
        {create_rgb(16, 16, 6, 0), kyr_enc_encode_rgb, 296, 0x12, 0, 0, 0},
    };
    for (const auto &c : cases) {
        ASSERT_NE(c.h, nullptr);
        kyr_test::clear_messages();
        const Result r = encode(c.f, c.h.get(), Bytes(), c.length);
        ASSERT_EQ(r.rc, 0) << kyr_test::only_message();
        EXPECT_EQ(r.length, c.length);
        const kyr::FrameHeader header = kyr::read_frame_header(r.frame.data());
        EXPECT_EQ(header.version, c.version);
        EXPECT_EQ(header.posinfo_len, 0u);
        EXPECT_EQ(header.data_len, 0u);
        EXPECT_EQ(header.dctmode, c.h->dctmode);
        EXPECT_EQ(header.thumbnail, c.thumbnail);
        EXPECT_EQ(header.thumbnail_width, c.tw);
        EXPECT_EQ(header.thumbnail_height, c.th);
        // The thumbnail's size is announced, but its section is empty like that of the main
        // picture.
        EXPECT_EQ(header.thumbnail_posinfo_len, 0u);
        EXPECT_EQ(header.thumbnail_data_len, 0u);
        // The tables are the last 260 bytes here, so they are found from the end whatever the
        // header size is.
        EXPECT_EQ(std::memcmp(r.frame.data() + c.length - 260, c.h->qtbl, 260), 0);

        kyr_test::clear_messages();
        const Result short_by_one = encode(c.f, c.h.get(), Bytes(), c.length - 1);
        EXPECT_EQ(short_by_one.rc, -1);
        EXPECT_EQ(short_by_one.length, c.length);
        EXPECT_TRUE(matches_pattern(kyr_test::only_message(), "kyr:# kyr assert failed\n"));
    }
}

TEST_F(EncodeFrame, CodesEveryChannelOfPackedPictures)
{
    for (int format : {5, 6}) {
        const int channels = format == 6 ? 4 : 3;
        Encoder h = create_rgb(20, 10, format);
        ASSERT_NE(h, nullptr);
        const auto src = kyr_test::natural_picture(20, 10, format, true);
        const Result r = encode(kyr_enc_encode_rgb, h.get(), src);
        ASSERT_EQ(r.rc, 0);
        // 20 x 10 is padded to 24 x 16, which is 3 x 2 blocks. Every channel is coded at full
        // size, so format 5 has 18 position entries and format 6 has 24.
        const int blocks_per_plane = 3 * 2;
        const kyr::FrameHeader header = kyr::read_frame_header(r.frame.data());
        EXPECT_EQ(header.format, format);
        EXPECT_EQ(header.posinfo_len, uint32_t(channels * blocks_per_plane));
        EXPECT_EQ(h->lenbuf_size, size_t(channels * blocks_per_plane));
        // the position info adds up to the data, plane by plane
        uint32_t sum = 0;
        for (int c = 0; c < channels; ++c) {
            // Entries are grouped by plane, so plane c starts at 296 + 6 x c. The lengths of its
            // six blocks must add up to the plane length kept in the handle.
            int64_t plane = 0;
            for (int b = 0; b < blocks_per_plane; ++b)
                plane += r.frame[296 + size_t(c) * blocks_per_plane + b];
            EXPECT_EQ(plane, h->plane_data_len[c]);
            EXPECT_GT(plane, 0);
            sum += uint32_t(plane);
        }
        EXPECT_EQ(sum, header.data_len);
        // The fourth plane has coded bytes for format 6 alone. With three channels its length must
        // not be above 0.
        EXPECT_EQ(h->plane_data_len[3] > 0, format == 6);
    }
}

TEST_F(EncodeFrame, CodesNoiseAtQualityHundred)
{
    // Blocks beyond 128 bytes and more coded bytes than samples: both fit the working buffers.
    Encoder h = create_ext2(64, 64, 0, 1, 0, 0, 0, 100);
    ASSERT_NE(h, nullptr);
    // Noise gives neighbouring samples no relation to each other, so the transform cannot gather
    // the picture into a few coefficients.
    auto noise = kyr_test::noise_picture(64, 64, 0, false, 3);
    for (auto &s : noise)
        s = (s & 1) ? 255 : 0; // binary noise: the largest coefficients 8-bit samples give
    const Result r = encode(kyr_enc_encode, h.get(), noise);
    ASSERT_EQ(r.rc, 0);
    int longest = 0;
    for (size_t b = 0; b < h->lenbuf_size; ++b)
        longest = std::max(longest, int(h->lenbuf[b]));
    // A block has 64 samples, so more than 128 bytes means that it takes over twice its raw size.
    // Buffers sized by the sample count would be too small.
    EXPECT_GT(longest, 128);
    // 64 x 64 x 3 / 2 = 6144 is the number of samples in the 4:2:0 picture.
    EXPECT_GT(kyr::read_frame_header(r.frame.data()).data_len, uint32_t(64 * 64 * 3 / 2));
}

// Scales the tight source planes the way the encoder scales its padded planes.
Bytes scaled_planar(const Bytes &src, int w, int h, int format, int tw, int th)
{
    // The chroma height depends on the format, while the chroma width is w / 2, rounded down for
    // odd widths. A 63 x 47 picture in format 0 has 31 x 23 chroma planes.
    const int ch = h / kyr::chroma_height_divisor(format),
              tch = th / kyr::chroma_height_divisor(format);
    Bytes out(size_t(tw * th + 2 * (tw / 2) * tch));
    libyuv::ScalePlane(src.data(), w, w, h, out.data(), tw, tw, th, libyuv::kFilterBilinear);
    // The two chroma planes follow luma without gaps. For 63 x 47 they start at 2961 and at 2961 +
    // 713 = 3674. Each is scaled by itself from its own width and height.
    for (int p = 0; p < 2; ++p)
        libyuv::ScalePlane(src.data() + w * h + p * (w / 2) * ch, w / 2, w / 2, ch,
                           out.data() + tw * th + p * (tw / 2) * tch, tw / 2, tw / 2, tch,
                           libyuv::kFilterBilinear);
    return out;
}

TEST_F(EncodeFrame, AppendsTheThumbnailCodedLikeAPictureOfItsOwn)
{
    const int w = 2881, h = 2160, tw = 1120, th = 832;
    for (int format : {0, 4}) {
        const auto src = kyr_test::natural_picture(w, h, format, false);
        Encoder main = create_ext2(w, h, format, 1, 1);
        // The reference is a normal handle of the thumbnail's size. It codes a picture that was
        // scaled outside the encoder.
        Encoder alone = create_ext2(tw, th, format);
        ASSERT_TRUE(main && alone);
        // If the request had been cleared, the frame would have no thumbnail section and the
        // comparisons below would mean nothing.
        ASSERT_EQ(main->thumbnail, 1);
        // The default capacity of 1 MiB is meant for small pictures. This one has over nine
        // million samples in format 0 and over twelve million in format 4.
        const Result frame = encode(kyr_enc_encode, main.get(), src, 16 << 20);
        ASSERT_EQ(frame.rc, 0);
        const Result expected =
            encode(kyr_enc_encode, alone.get(), scaled_planar(src, w, h, format, tw, th), 4 << 20);
        ASSERT_EQ(expected.rc, 0);

        const kyr::FrameHeader header = kyr::read_frame_header(frame.frame.data());
        const kyr::FrameHeader thumb = kyr::read_frame_header(expected.frame.data());
        EXPECT_EQ(header.thumbnail, 1);
        EXPECT_EQ(header.thumbnail_width, tw);
        EXPECT_EQ(header.thumbnail_height, th);
        EXPECT_EQ(header.thumbnail_posinfo_len, thumb.posinfo_len);
        EXPECT_EQ(header.thumbnail_data_len, thumb.data_len);
        EXPECT_EQ(frame.length, int64_t(296) + header.posinfo_len + header.data_len
                                    + thumb.posinfo_len + thumb.data_len);
        // The thumbnail section starts right after the data of the main picture. It has position
        // info and data but no header or quant tables, so the first 296 bytes of the reference
        // frame are skipped.
        const size_t section = 296 + header.posinfo_len + header.data_len;
        EXPECT_TRUE(std::equal(frame.frame.begin() + long(section), frame.frame.end(),
                               expected.frame.begin() + 296, expected.frame.end()));
    }
}

// Compares the scaler's result before any coding, so a wrong edge shows up as different samples.
// The sizes include odd ones and ones that are not whole blocks, where padding could leak into the
// scaled planes.
TEST_F(EncodeFrame, ScalesEveryPlaneFromItsTrueSize)
{
    const struct {
        int w, h, format, tw, th;
    } cases[] = {{64, 48, 0, 24, 16}, {63, 47, 0, 24, 16}, {66, 50, 4, 40, 24}};
    for (const auto &c : cases) {
        Encoder main = create_ext2(c.w, c.h, c.format), thumb = create_ext2(c.tw, c.th, c.format);
        ASSERT_TRUE(main && thumb);
        const auto src = kyr_test::natural_picture(c.w, c.h, c.format, false);
        // This fills the main handle's planes, which the scaler then reads, so it has to come
        // first.
        ASSERT_EQ(jpeg_cpu_fdct_int_frame(main.get(), src.data(), int(src.size()), 0), 0);
        ASSERT_EQ(kyr::make_thumbnail_picture(main.get(), thumb.get()), 0);
        const Bytes expected = scaled_planar(src, c.w, c.h, c.format, c.tw, c.th);
        Bytes got;
        for (int p = 0; p < 3; ++p) {
            // The planes of the thumbnail handle are padded, so the rows are copied one at a time
            // without their padding. For a 24 x 16 thumbnail in format 0 the chroma rows hold 12
            // samples in a stride of 16.
            const kyr::PlaneGeometry &g = thumb->geometry.planes[p];
            for (int y = 0; y < g.height; ++y)
                got.insert(got.end(), thumb->plane_samples[p] + y * g.padded_width,
                           thumb->plane_samples[p] + y * g.padded_width + g.width);
        }
        EXPECT_EQ(got, expected) << c.w << "x" << c.h;
        // I420Scale rounds odd chroma sizes up, but the planes here round down: 63 x 47 would mean
        // 32 x 24 against 31 x 23. The two can be compared for even sizes only.
        if (c.format == 0 && c.w % 2 == 0 && c.h % 2 == 0) {
            // what the three-plane scaler gives for even sizes
            Bytes i420(expected.size());
            // Sample counts of one chroma plane, for the target and the source, used to find the
            // second chroma plane. For 64 x 48 scaled to 24 x 16 they are 96 and 768.
            const int tc = (c.tw / 2) * (c.th / 2), sc = (c.w / 2) * (c.h / 2);
            libyuv::I420Scale(src.data(), c.w, src.data() + c.w * c.h, c.w / 2,
                              src.data() + c.w * c.h + sc, c.w / 2, c.w, c.h, i420.data(), c.tw,
                              i420.data() + c.tw * c.th, c.tw / 2, i420.data() + c.tw * c.th + tc,
                              c.tw / 2, c.tw, c.th, libyuv::kFilterBilinear);
            EXPECT_EQ(got, i420);
        }
    }
}

TEST_F(EncodeFrame, TheHuffmanStageMergesIntoAnOutputThatFits)
{
    const auto src = kyr_test::natural_picture(40, 24, 0, false);
    Encoder h = create_ext2(40, 24, 0);
    ASSERT_NE(h, nullptr);
    const Result frame = encode(kyr_enc_encode, h.get(), src);
    ASSERT_EQ(frame.rc, 0);
    // The coded data alone, cut from a complete frame, is what the Huffman stage must produce by
    // itself.
    const Bytes data(frame.frame.begin() + 296 + h->posinfo_len, frame.frame.end());

    // One transform serves both rounds of the loop, so the Huffman stage must leave the
    // coefficients as it found them.
    ASSERT_EQ(jpeg_cpu_fdct_int_frame(h.get(), src.data(), int(src.size()), 0), 0);
    for (int spare : {0, -1}) {
        kyr_test::clear_messages();
        // Eight bytes beyond the needed size act as a guard. They must still be 0xEE after a
        // successful merge.
        Bytes out(data.size() + 8, 0xEE);
        int data_len = 0, posinfo_len = 0;
        uint8_t *posinfo = nullptr;
        const int rc = jpeg_cpu_huff_encode_frame(h.get(), out.data(), int(data.size()) + spare,
                                                  &data_len, &posinfo, &posinfo_len);
        // The length is reported in both rounds, also when the output is one byte too small.
        EXPECT_EQ(data_len, int(data.size()));
        // The position info is not copied out: the pointer leads into the handle's own buffer, so
        // it is of use only while the handle lives and until a later encode writes there again.
        EXPECT_EQ(posinfo, h->lenbuf);
        EXPECT_EQ(posinfo_len, h->posinfo_len);
        if (spare == 0) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(Bytes(out.begin(), out.end() - 8), data);
        } else {
            EXPECT_EQ(rc, -1);
            // The size is checked before the merge starts, so no part of the data may appear in an
            // output that is too small.
            EXPECT_EQ(out, Bytes(data.size() + 8, 0xEE));
            EXPECT_TRUE(matches_pattern(kyr_test::only_message(), "kyr:# kyr assert failed\n"));
        }
    }
}

// The entry points code each row of blocks right after its transform; the result, and what the
// handle keeps (coefficients, position info, and the samples where the rows had to be placed),
// is that of the two stages run one after the other on a second handle.
TEST_F(EncodeFrame, CodesAsItsStagesRunOneAfterTheOther)
{
    // The rows mix padded and unpadded widths, cut bottom rows, both chroma layouts, packed
    // channels and two dctmode values. Binary noise at quality 100 adds very long blocks.
    const struct {
        const char *name;
        int width, height, format, quality;
        uint32_t dctmode;
        bool rgb, binary_noise;
        bool samples_placed; // false: planes without padding, transformed from the source
    } cases[] = {
        {"4:2:0 natural", 75, 41, 0, 75, 0, false, false, true},
        {"4:2:2 binary noise at 100", 37, 19, 4, 100, 0, false, true, true},
        {"4:2:0 fast transform", 64, 24, 0, 90, 1, false, false, false},
        {"4:2:0 whole blocks across, cut rows", 32, 20, 0, 95, 0, false, false, false},
        {"4:2:2 binary noise, whole luma blocks", 48, 13, 4, 100, 0, false, true, false},
        {"four channels", 23, 17, 6, 50, 0, true, true, true},
        {"three channels", 16, 9, 5, 75, 0, true, false, true},
    };
    for (const auto &c : cases) {
        // Both handles must come from the same parameters, since the quant tables, dctmode and
        // geometry all shape the bytes.
        auto make = [&c] {
            const kyr_enc_param_ext2 p{c.width, c.height, c.format, c.quality, 1, c.dctmode, 0, 0};
            return Encoder(c.rgb ? kyr_enc_create_rgb(&p) : kyr_enc_create_ext2(&p));
        };
        // Two handles are needed because each keeps its own samples, coefficients and lengths, and
        // these are compared after both have run.
        Encoder fused = make(), staged = make();
        ASSERT_TRUE(fused && staged) << c.name;
        Bytes src = c.binary_noise ? kyr_test::noise_picture(c.width, c.height, c.format, c.rgb, 11)
                                   : kyr_test::natural_picture(c.width, c.height, c.format, c.rgb);
        if (c.binary_noise)
            for (auto &v : src)
                v = (v & 1) ? 255 : 0;
        const Result r = encode(c.rgb ? kyr_enc_encode_rgb : kyr_enc_encode, fused.get(), src);
        ASSERT_EQ(r.rc, 0) << c.name;

        enc_info_t *h = staged.get();
        ASSERT_EQ(c.rgb ? jpeg_cpu_fdct_int_frame_rgb(h, src.data(), int(src.size()), 0)
                        : jpeg_cpu_fdct_int_frame(h, src.data(), int(src.size()), 0),
                  0);
        // The size of the whole frame is more than enough for its data part. The vector is cut to
        // the reported length after the call.
        Bytes data(r.frame.size(), 0xEE);
        int data_len = 0, posinfo_len = 0;
        uint8_t *posinfo = nullptr;
        const auto huff = c.rgb ? jpeg_cpu_huff_encode_frame_rgb : jpeg_cpu_huff_encode_frame;
        ASSERT_EQ(huff(h, data.data(), int(data.size()), &data_len, &posinfo, &posinfo_len), 0);
        data.resize(size_t(data_len));

        // 296 fits every row, because versions 1.1 and 1.2 have the same header size.
        const size_t data_at = 296 + size_t(posinfo_len);
        EXPECT_EQ(Bytes(r.frame.begin() + 296, r.frame.begin() + long(data_at)),
                  Bytes(posinfo, posinfo + posinfo_len))
            << c.name;
        EXPECT_EQ(Bytes(r.frame.begin() + long(data_at), r.frame.end()), data) << c.name;
        const size_t samples = h->geometry.padded_samples;
        // Where the rows were transformed straight from the source, the entry point has no need to
        // fill inputbuf, so its contents are not compared.
        if (c.samples_placed) {
            EXPECT_EQ(0, std::memcmp(fused->inputbuf, h->inputbuf, samples)) << c.name;
        }
        // Coefficients are 16-bit, one for each padded sample, hence the factor in the byte count.
        EXPECT_EQ(0, std::memcmp(fused->outputbuf, h->outputbuf, samples * sizeof(int16_t)))
            << c.name;
    }
}

TEST_F(EncodeFrame, HandlesOnSeveralThreadsGiveTheSameBytes)
{
    const auto src = kyr_test::natural_picture(72, 40, 4, false);
    // The vector gets its full size before a thread starts, so the references held by the threads
    // stay valid. Each thread writes to its own element and shares only the source, which is just
    // read.
    std::vector<Result> results(4);
    std::vector<std::thread> threads;
    threads.reserve(results.size());
    for (Result &r : results)
        threads.emplace_back([&src, &r] {
            // Handles are made and dropped in every round, so creation and destruction overlap
            // between threads as well. The result of the last round is the one kept.
            for (int i = 0; i < 3; ++i) {
                Encoder h = create_ext2(72, 40, 4, 1, 0, 0, 1);
                r = encode(kyr_enc_encode, h.get(), src, 1 << 16);
            }
        });
    // All threads must be joined before the results are read. The comparisons are made on the main
    // thread.
    for (std::thread &t : threads)
        t.join();
    Encoder h = create_ext2(72, 40, 4, 1, 0, 0, 1);
    const Result alone = encode(kyr_enc_encode, h.get(), src, 1 << 16);
    ASSERT_EQ(alone.rc, 0);
    for (const Result &r : results) {
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.frame, alone.frame);
    }
}

// A handle for format 1 can be created with a thumbnail, and the request is kept. The refusal
// comes during encoding, when the thumbnail is made.
TEST_F(EncodeFrame, ThumbnailsOnlyForPlanarAndPackedFormats)
{
    Encoder h = create_ext2(2881, 2160, 1, 1, 1);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->thumbnail, 1);
    const auto src = kyr_test::natural_picture(2881, 2160, 1, false, 0);
    kyr_test::clear_messages();
    const Result r = encode(kyr_enc_encode, h.get(), src, 16 << 20);
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(kyr_test::only_message(), "Don't support format:1\n");
    // The call fails late, so the handle already holds lengths of the main picture although no
    // frame is returned.
    EXPECT_GT(h->plane_data_len[0], 0); // the main picture was coded first
}

TEST_F(EncodeFrame, PackedPicturesGetAPackedThumbnail)
{
    Encoder h = create_rgb(2881, 2160, 5, 1, 1);
    ASSERT_NE(h, nullptr);
    const auto src = kyr_test::natural_picture(2881, 2160, 5, true, 0);
    // The raw source has 2881 x 2160 x 3 = 18668880 bytes, more than 16 MiB, so this test allows
    // twice the capacity of the planar one.
    const Result r = encode(kyr_enc_encode_rgb, h.get(), src, 32 << 20);
    ASSERT_EQ(r.rc, 0);
    const kyr::FrameHeader header = kyr::read_frame_header(r.frame.data());
    EXPECT_EQ(header.thumbnail, 1);
    // The 1120 x 832 thumbnail has 140 x 104 = 14560 blocks per channel, so three full-size
    // channels give 43680 entries.
    EXPECT_EQ(header.thumbnail_posinfo_len, uint32_t(3 * (1120 / 8) * (832 / 8)));
    // The sum is taken in 64 bits, so adding the unsigned 32-bit header lengths cannot wrap
    // around.
    EXPECT_EQ(int64_t(r.length), int64_t(296) + header.posinfo_len + header.data_len
                                     + header.thumbnail_posinfo_len + header.thumbnail_data_len);
}

} // namespace
