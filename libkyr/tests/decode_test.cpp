// The frame decoding entry points on whole frames of versions 1.x.
#include "coded_frames.h"
#include "message_sink.h"
#include "test_frames.h"

#include "kyr/frame_format.h"
#include "kyr/kyr.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

using kyr_test::clear_messages;
using kyr_test::flat_frame;
using kyr_test::HuffmanPicture;
using kyr_test::messages;

// unique_ptr skips the deleter for a null pointer, so a failed creation never reaches
// kyr_dec_destroy.
struct HandleDeleter {
    void operator()(dec_info *h) const { kyr_dec_destroy(h); }
};
using Handle = std::unique_ptr<dec_info, HandleDeleter>;

// The defaults give a handle that decodes on the CPU without a queue; tests override them to reach
// the other modes.
Handle yuv_handle(int w, int h, int format, int use_cpu = 1, int use_queue = 0)
{
    kyr_dec_param_ext p = {w, h, format, use_cpu, use_queue};
    return Handle(kyr_dec_create_ext(&p));
}

Handle rgb_handle(int w, int h, int format, int use_cpu = 1)
{
    kyr_dec_param_ext p = {w, h, format, use_cpu, 0};
    return Handle(kyr_dec_create_rgb(&p));
}

// Turns "[kyr:123:" at the start into "[kyr:L:", so expected texts survive edits that move library
// lines. Messages without that prefix come back unchanged.
std::string without_line(const std::string &message)
{
    return std::regex_replace(message, std::regex(R"(^\[kyr:\d+:)"), "[kyr:L:");
}

// All messages of a call, source lines blanked, joined.
std::string reported()
{
    std::string all;
    for (const std::string &m : messages())
        all += without_line(m);
    return all;
}

// Fixture whose decode() leaves the handle, the output buffer and the reported size behind for the
// test to inspect.
class Decode : public kyr_test::MessageTest
{
protected:
    // Decodes with a handle created fresh by make, into a buffer of capacity bytes.
    int decode(const std::function<Handle()> &make, bool rgb, const std::vector<uint8_t> &frame,
               int capacity)
    {
        handle = make(); // kept until the next call: its destroy message comes after ours
        dec_info *h = handle.get();
        // A non-fatal check, because the fatal ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_NE(h, nullptr);
        // The 0xA5 fill and the size -1 are markers: a test can tell from them whether the call
        // wrote to the buffer or the size at all.
        out.assign(size_t(capacity), 0xA5);
        out_size = -1;
        // Comes after the handle is made and the previous one destroyed, so only messages of the
        // decoding call itself are left.
        clear_messages();
        const int size = int(frame.size());
        return rgb ? kyr_dec_decode_rgb(h, frame.data(), size, out.data(), &out_size, capacity)
                   : kyr_dec_decode(h, frame.data(), size, out.data(), &out_size, capacity);
    }

    // Stays alive after decode() returns, which lets a test run further library calls on the same
    // handle.
    Handle handle;
    std::vector<uint8_t> out;
    int out_size = -1;
};

// The smallest ordinary frame: six blocks of two bytes each, so 22 header + 260 table + 6 length +
// 12 data bytes = 300. It decodes to 138 throughout.
std::vector<uint8_t> v10_flat()
{
    return flat_frame(HuffmanPicture{}, [](int, int, int) { return 10; });
}

// One call with its expected result, reported size and joined messages.
struct EntryCase {
    // More than a label: the test looks for the prefix "no cpu" in it to decide whether the buffer
    // must be untouched.
    const char *what;
    std::function<Handle()> handle;
    bool rgb;
    std::vector<uint8_t> frame;
    int capacity;
    int result;
    int out_size; // -1: not written
    std::string messages;
};

// Covers accepted and refused pairings of frame, handle and entry point. An unsuitable version
// gives -2, the other refusals -1.
TEST_F(Decode, EntryPointsRefuseWhatTheyCannotDecode)
{
    auto yuv16 = [] { return yuv_handle(16, 16, 0); };
    auto rgb16 = [] { return rgb_handle(16, 16, 5); };
    HuffmanPicture rgb_picture;
    rgb_picture.version = 0x12;
    rgb_picture.format = 5;
    const std::vector<uint8_t> rgb_frame = flat_frame(rgb_picture, [](int, int, int) { return 1; });
    std::vector<uint8_t> longer = v10_flat();
    // The value does not matter; the extra byte makes the size 301 where the header's fields add
    // up to 300.
    longer.push_back(0x2B);
    HuffmanPicture planar_picture;
    planar_picture.version = 0x12;
    const std::vector<uint8_t> v12_planar =
        flat_frame(planar_picture, [](int, int, int) { return 1; });
    std::vector<uint8_t> frame_v21 = kyr_test::make_frame(0x21, 16, 16, 0, 4).bytes;

    // Sizes are 16 * 16 * 3 / 2 = 384 for planar and 16 * 16 * 3 = 768 for RGB output. Versions
    // are printed in decimal, so 33 is 0x21 and 18 is 0x12. With a capacity of 383 the call fails
    // but still reports the 384 bytes needed.
    const EntryCase cases[] = {
        {"a 1.0 frame", yuv16, false, v10_flat(), 384, 0, 384, ""},
        {"capacity one byte short", yuv16, false, v10_flat(), 383, -1, 384,
         "[kyr_dec_decode] dst data lenght invalid\n"},
        {"a 2.1 frame on a Huffman handle", yuv16, false, frame_v21, 384, -2, -1,
         "[kyr_dec_decode] Don't support version:33\n"},
        {"a 2.1 frame to the rgb entry point", yuv16, true, frame_v21, 384, -2, -1,
         "[kyr_dec_decode_rgb] Don't support version:33\n"},
        {"a 1.2 frame to kyr_dec_decode", rgb16, false, rgb_frame, 768, -2, -1,
         "[kyr_dec_decode] Don't support version:18\n"},
        {"a 1.2 RGB frame on a YUV handle", yuv16, true, rgb_frame, 768, -2, -1,
         "[kyr_dec_decode_rgb] Don't support version:18\n"},
        {"a 1.2 RGB frame on an RGB handle", rgb16, true, rgb_frame, 768, 0, 768, ""},
        {"a 1.2 planar frame on a YUV handle: planar", yuv16, true, v12_planar, 384, 0, 384, ""},
        {"a 1.0 frame on an RGB handle", rgb16, true, v10_flat(), 768, -1, -1,
         "[kyr_dec_decode_rgb] dec header format invalid,header.format:0, decinfo->format:5\n"},
        {"a queue-mode handle", [] { return yuv_handle(16, 16, 0, 0, 1); }, false, v10_flat(), 384,
         -1, -1, "[kyr_dec_decode] Don't support queue mode\n"},
        {"no cpu decoding: validated only", [] { return yuv_handle(16, 16, 0, 0); }, false,
         v10_flat(), 384, 0, 384, ""},
        {"a frame one byte longer than its fields", yuv16, false, longer, 384, -1, -1,
         "[kyr:L:kyr_dec_decode] dec header data lenght invalid, header.data_len:12, "
         "src_image_size:301, header.posinfo_len:6, header.qtbl_len:260, sizeof(header):22\n"},
    };
    for (const EntryCase &c : cases) {
        EXPECT_EQ(decode(c.handle, c.rgb, c.frame, c.capacity), c.result) << c.what;
        EXPECT_EQ(out_size, c.out_size) << c.what;
        EXPECT_EQ(reported(), c.messages) << c.what;
        // A refused call must leave the output alone, and so must a successful one on a handle
        // that does not decode on the CPU.
        if (c.result != 0 || std::string(c.what).find("no cpu") == 0) {
            EXPECT_EQ(out, std::vector<uint8_t>(size_t(c.capacity), 0xA5)) << c.what << ": written";
        }
    }
}

TEST_F(Decode, PositionSumsAreCheckedAgainstTheData)
{
    // Block lengths moved between two blocks keep the sum: the frame decodes (garbled).
    std::vector<uint8_t> frame = v10_flat();
    // Offset 282 is the first length byte, after 22 header and 260 table bytes. The first two
    // blocks now claim 3 and 1 bytes instead of 2 and 2, still 12 in total.
    frame[282] += 1;
    frame[283] -= 1;
    EXPECT_EQ(decode([] { return yuv_handle(16, 16, 0); }, false, frame, 384), 0);

    // A sum one larger than data_len, in a header whose own lengths add up.
    frame = v10_flat();
    // The lengths now add up to 13 against a data_len of 12. The total frame size is unchanged, so
    // the refusal has to come from the entropy decoder, followed by the entry point's own message.
    frame[282] += 1;
    EXPECT_EQ(decode([] { return yuv_handle(16, 16, 0); }, false, frame, 384), -1);
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[0].substr(0, 7), "jdhuff:");
    EXPECT_EQ(messages()[1], "[kyr_dec_decode] huff decode frame failed\n");

    // The same past the first 16 lengths, which are summed 16 at a time: 64 x 48 has 72 blocks.
    HuffmanPicture p;
    p.version = 0x10;
    p.width = 64;
    p.height = 48;
    const auto flat = [](int plane, int column, int row) { return plane * 30 + column + row; };
    const auto handle = [] { return yuv_handle(64, 48, 0); };
    // Index 17 lies in the second group of 16 and 40 in the third; 71 is the last of the 8 lengths
    // left over after four full groups.
    for (const int block : {17, 40, 71}) {
        clear_messages();
        frame = flat_frame(p, flat);
        // One byte moves from this block to the one before it, which keeps the sum; the frame
        // built after this only gains a byte and must fail.
        frame[282 + block - 1] += 1;
        frame[282 + block] -= 1;
        EXPECT_EQ(decode(handle, false, frame, 4608), 0) << block;
        frame = flat_frame(p, flat);
        frame[282 + block] += 1;
        EXPECT_EQ(decode(handle, false, frame, 4608), -1) << block;
        ASSERT_EQ(messages().size(), 2u) << block;
        EXPECT_EQ(messages()[0].substr(0, 7), "jdhuff:") << block;
    }
}

TEST_F(Decode, CopiesTheVisiblePictureOfOddSizes)
{
    // 101 x 51, 4:2:0: every block flat at 128 + a value naming its plane, column and row.
    HuffmanPicture p;
    p.version = 0x11;
    p.width = 101;
    p.height = 51;
    // The largest visible value is 2 * 40 + 6 * 3 + 3 = 101, giving a sample of 229, so clamping
    // cannot hide a misplaced block.
    auto level = [](int plane, int column, int row) { return plane * 40 + column * 3 + row; };
    const std::vector<uint8_t> frame = flat_frame(p, level);
    // 101 * 51 = 5151 luma bytes plus two chroma planes of 50 x 25 = 1250 make 7651. Chroma sizes
    // round down, and the padding of the coded planes must not show up in the output.
    ASSERT_EQ(decode([] { return yuv_handle(101, 51, 0); }, false, frame, 7651), 0);
    EXPECT_EQ(out_size, 7651);
    auto at = [&](size_t offset) { return int(out[offset]); };
    for (int y = 0; y < 51; ++y)
        for (int x = 0; x < 101; ++x)
            ASSERT_EQ(at(size_t(y * 101 + x)), 128 + level(0, x / 8, y / 8)) << x << "," << y;
    // Each chroma plane is packed at its visible width of 50, the second one starting at 5151 +
    // 1250.
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 50; ++x)
                ASSERT_EQ(at(size_t(5151 + (plane - 1) * 1250 + y * 50 + x)),
                          128 + level(plane, x / 8, y / 8))
                    << plane << ":" << x << "," << y;
}

struct OnePassCase {
    int version, width, height, format, dctmode;
    uint16_t quant[2];
};

// kyr_dec_decode decodes and transforms each block in one pass; the stage functions it stands
// for, run on the same handle, must give the same bytes: real, DC-only and random blocks, odd
// sizes, both transforms, every format, and quantisers so large that the vector transforms
// hand their blocks to the reference.
TEST_F(Decode, OnePassEqualsTheStageFunctions)
{
    const OnePassCase cases[] = {
        {0x10, 101, 51, 0, 0, {8, 8}},       {0x11, 37, 21, 0, 1, {3, 200}},
        {0x11, 40, 24, 4, 0, {1, 1}},        {0x11, 24, 17, 4, 2, {65535, 40000}},
        {0x11, 13, 9, 0, 0, {65535, 65535}}, {0x12, 19, 13, 5, 0, {12, 12}},
        {0x12, 17, 9, 6, 1, {255, 255}},
    };
    // The fixed seed makes a failure repeatable from run to run.
    std::mt19937 random(21);
    for (const OnePassCase &c : cases) {
        HuffmanPicture p;
        p.version = c.version;
        p.width = c.width;
        p.height = c.height;
        p.format = c.format;
        p.dctmode = c.dctmode;
        p.quant[0] = c.quant[0];
        p.quant[1] = c.quant[1];
        const std::vector<uint8_t> frame = huffman_frame(p, [&](int plane, int, int) {
            kyr_test::Block b;
            // Gives -511 to 511, at most 9 magnitude bits.
            b.dc = int(random() % 1023) - 511;
            switch (random() % 3) {
            case 0: // damaged: whatever the bytes say
                // Up to 23 copies of one byte, possibly none at all. The lengths still add up, so
                // the frame has to be accepted and both ways of decoding must make the same thing
                // of the nonsense.
                return std::vector<uint8_t>(random() % 24, uint8_t(random()));
            case 1:
                // Steps of 1 to 9 keep the positions ascending, as code_block requires, and the
                // values run from 1 to 127 with either sign, never 0.
                for (int k = 1; k < 64; k += 1 + int(random() % 9))
                    b.ac.emplace_back(k, random() % 2 ? 1 + int(random() % 127)
                                                      : -1 - int(random() % 127));
                break;
            default: // DC only
                break;
            }
            // The same table choice as in flat_frame: luminance for plane 0 and for the planes of
            // an RGB picture.
            return kyr_test::code_block(b, plane == 0 || c.version == 0x12 ? 0 : 1);
        });
        const bool rgb = c.version == 0x12;
        const int needed = int(kyr::picture_bytes(c.width, c.height, c.format, rgb));
        // Must run before the stage functions below: they receive neither header nor tables, so
        // what they need from those has to be in the handle already.
        ASSERT_EQ(decode(
                      [&] {
                          return rgb ? rgb_handle(c.width, c.height, c.format)
                                     : yuv_handle(c.width, c.height, c.format);
                      },
                      rgb, frame, needed),
                  0)
            << reported();

        const kyr::FrameHeader h = kyr::read_frame_header(frame.data());
        const uint8_t *posinfo = frame.data() + kyr::posinfo_offset(h);
        const uint8_t *data = frame.data() + kyr::data_offset(h, h.posinfo_len);
        const int data_len = int(h.data_len), posinfo_len = int(h.posinfo_len);
        // Filled differently from the 0xA5 in out, so a byte that both ways fail to write shows up
        // as a difference.
        std::vector<uint8_t> staged(size_t(needed), 0x5A);
        dec_info *d = handle.get();
        if (rgb) {
            ASSERT_EQ(jpeg_cpu_huff_decode_frame_rgb(d, data, data_len, posinfo, posinfo_len), 0);
            // The transform takes no coefficients as an argument; it works on what the entropy
            // stage before it left in the handle.
            ASSERT_EQ(jpeg_cpu_idct_int_frame_rgb(d, staged.data(), needed), 0);
        } else {
            ASSERT_EQ(jpeg_cpu_huff_decode_frame(d, data, data_len, posinfo, posinfo_len), 0);
            ASSERT_EQ(jpeg_cpu_idct_int_frame(d, staged.data(), needed), 0);
        }
        EXPECT_EQ(out, staged) << "version " << c.version << ", " << c.width << "x" << c.height
                               << ", format " << c.format << ", dctmode " << c.dctmode;
    }
}

// A width of 9 puts a single pixel into the second block column, so both the interleaving and the
// cut at the right edge are tested.
TEST_F(Decode, InterleavesRgbChannels)
{
    for (int format : {5, 6}) {
        HuffmanPicture p;
        p.version = 0x12;
        p.width = 9;
        p.height = 3;
        p.format = format;
        auto level = [](int channel, int column, int) { return channel * 20 + column; };
        const int channels = format == 5 ? 3 : 4;
        const int needed = 9 * 3 * channels;
        // The capacity is one byte more than the 81 or 108 needed, leaving a guard byte behind the
        // picture.
        ASSERT_EQ(decode([=] { return rgb_handle(9, 3, format); }, true, flat_frame(p, level),
                         needed + 1),
                  0);
        EXPECT_EQ(out_size, needed);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 9; ++x)
                for (int c = 0; c < channels; ++c)
                    ASSERT_EQ(out[size_t((y * 9 + x) * channels + c)], 128 + level(c, x / 8, y))
                        << format << ":" << x << "," << y << "," << c;
        EXPECT_EQ(out[size_t(needed)], 0xA5); // nothing past the picture
    }
}

TEST_F(Decode, KeepsTheFirstFrameTablesAndTheTransformOfEachFrame)
{
    // One handle serves the three calls, unlike in decode(), because the test is about what
    // carries over from frame to frame.
    Handle h = yuv_handle(16, 16, 0);
    std::vector<uint8_t> out(384);
    int size = 0;
    auto decode_with = [&](int version, int dctmode, uint16_t quant) {
        HuffmanPicture p;
        p.version = version;
        p.dctmode = dctmode;
        p.quant[0] = p.quant[1] = quant;
        const std::vector<uint8_t> frame = flat_frame(p, [](int, int, int) { return 10; });
        EXPECT_EQ(kyr_dec_decode(h.get(), frame.data(), int(frame.size()), out.data(), &size, 384),
                  0);
        return int(out[0]);
    };
    // First frame: 1.1, fast transform, quant 16 -> AAN multiplier 64 at DC: sample 148.
    EXPECT_EQ(decode_with(0x11, 1, 16), 148);
    // Later tables are ignored: quant 4 would give 133.
    EXPECT_EQ(decode_with(0x11, 1, 4), 148);
    // A 1.0 frame is always accurate: the kept multiplier 64 gives (2560 + 16400) >> 5 = 592.
    EXPECT_EQ(decode_with(0x10, 0, 16), 592 - 384);
}

// The pass functions accept a frame only on handles made with use_cpu 0. They then return a null
// buffer and the picture size, without any samples.
TEST_F(Decode, PassVariantsOnlyValidate)
{
    Handle cpu = yuv_handle(16, 16, 0);
    Handle accel = yuv_handle(16, 16, 0, 0);
    Handle accel_rgb = rgb_handle(16, 16, 6, 0);
    const std::vector<uint8_t> frame = v10_flat();
    // Its own address serves as a non-null start value, so the later check proves that the call
    // cleared the pointer.
    uint8_t *buffer = reinterpret_cast<uint8_t *>(&buffer);
    int size = -1;
    clear_messages();
    EXPECT_EQ(kyr_dec_decode_pass(cpu.get(), frame.data(), int(frame.size()), &buffer, &size), -1);
    EXPECT_EQ(kyr_test::only_message(), "[kyr_dec_decode_pass] config use_cpu invalid\n");
    EXPECT_EQ(kyr_dec_decode_pass(accel.get(), frame.data(), int(frame.size()), &buffer, &size), 0);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, 384);

    HuffmanPicture p;
    p.version = 0x11;
    const std::vector<uint8_t> v11 = flat_frame(p, [](int, int, int) { return 0; });
    clear_messages();
    // The handle is an RGB one, so it is the frame's version 1.1 that gets refused, here printed
    // in hexadecimal.
    EXPECT_EQ(kyr_dec_decode_pass_rgb(accel_rgb.get(), v11.data(), int(v11.size()), &buffer, &size),
              -1);
    EXPECT_EQ(kyr_test::only_message(),
              "[kyr_dec_decode_pass_rgb] dec header version don't support decode rgb,ver:0x11\n");
    p.version = 0x12;
    p.format = 6;
    const std::vector<uint8_t> v12 = flat_frame(p, [](int, int, int) { return 0; });
    EXPECT_EQ(kyr_dec_decode_pass_rgb(accel_rgb.get(), v12.data(), int(v12.size()), &buffer, &size),
              0);
    EXPECT_EQ(size, 16 * 16 * 4);

    // The largest RGBA picture needs more bytes than an int holds: the size saturates.
    Handle huge = rgb_handle(32767, 32767, 6, 0);
    // 32767 is the largest int16_t, the type of the header's size fields. The picture needs 32767
    // * 32767 * 4 = 4294705156 bytes, about twice INT32_MAX.
    ASSERT_NE(huge, nullptr);
    kyr::FrameHeader h;
    h.version = 0x12;
    h.width = h.height = 32767;
    h.format = 6;
    h.depth = 8;
    h.qtbl_len = kyr::qtbl_block_size;
    h.posinfo_len =
        uint32_t(kyr::picture_geometry(32767, 32767, 6, kyr::Coding::HuffmanRgb).posinfo_len);
    // The zero-filled length bytes claim no data for any block, in line with the missing data.
    // They alone take 4096 * 4096 * 4 bytes, about 64 MiB.
    std::vector<uint8_t> frame_bytes(kyr::data_offset(h, h.posinfo_len)); // no coded data
    kyr::write_frame_header(h, frame_bytes.data());
    clear_messages();
    EXPECT_EQ(kyr_dec_decode_pass_rgb(huge.get(), frame_bytes.data(), int(frame_bytes.size()),
                                      &buffer, &size),
              0)
        << kyr_test::only_message();
    EXPECT_EQ(size, INT32_MAX);
}

TEST_F(Decode, AnyPrefixOfAFrameIsRefusedSafely)
{
    Handle h = yuv_handle(16, 16, 0);
    const std::vector<uint8_t> frame = v10_flat();
    std::vector<uint8_t> out(384);
    for (size_t n = 0; n < frame.size(); ++n) {
        // The copy has its own allocation without spare bytes, so a memory checker can notice a
        // read beyond the prefix, which a shorter size on the full frame would hide.
        std::vector<uint8_t> prefix(frame.begin(), frame.begin() + ptrdiff_t(n)); // exact size
        int size = 0;
        EXPECT_EQ(kyr_dec_decode(h.get(), prefix.data(), int(n), out.data(), &size, 384), -1) << n;
    }
    // The handle stays usable: the whole frame decodes after all those failures.
    int size = 0;
    // Uses the handle that has just refused 300 prefixes; 138 is 128 + 10 in luma and chroma
    // alike.
    ASSERT_EQ(kyr_dec_decode(h.get(), frame.data(), int(frame.size()), out.data(), &size, 384), 0);
    EXPECT_EQ(out, std::vector<uint8_t>(384, 138));
}

} // namespace

namespace {

Handle v21_handle(int w, int h, int use_cpu = 1)
{
    kyr_dec_param_v2 p = {w, h, 0, use_cpu, 0, 0x21};
    return Handle(kyr_dec_create_v2(&p));
}

TEST_F(Decode, Version21FramesGoToTheirOwnHandles)
{
    // The values stay within a byte: luma runs from 16 to 143 over two macroblocks, and the last
    // chroma plane ends at 199 at most.
    auto level = [](int plane, int mb, int block) { return 16 + plane * 60 + mb * 64 + block; };
    // 65 x 64: two luma macroblocks, one per chroma plane.
    const std::vector<uint8_t> frame = kyr_test::predskip_frame(65, 64, 26, level);
    // Chroma is 65 / 2 = 32 samples wide, so the picture takes 4160 + 2048 = 6208 bytes.
    const int needed = 65 * 64 + 2 * 32 * 32;
    ASSERT_EQ(decode([] { return v21_handle(65, 64); }, false, frame, needed), 0);
    EXPECT_EQ(out_size, needed);
    // Samples equal the level itself, with no 128 added. Blocks count in raster order within a 64
    // x 64 macroblock: x = 64, y = 9 is block 8 of macroblock 1, so 16 + 64 + 8 = 88.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 65; ++x)
            ASSERT_EQ(out[size_t(y * 65 + x)], level(0, x / 64, (y / 8) * 8 + (x % 64) / 8))
                << x << "," << y;
    // The last sample of the picture: chroma position 31, 31 lies in block 27, giving 16 + 120 +
    // 27 = 163.
    EXPECT_EQ(out[size_t(65 * 64 + 32 * 32 + 31 * 32 + 31)], level(2, 0, 3 * 8 + 3));

    std::vector<uint8_t> qp52 = kyr_test::predskip_frame(65, 64, 52, level);
    // Without buffers a 2.1 handle expects no position info: a frame of header and data alone
    // passes the length check, and must still not reach the stages.
    std::vector<uint8_t> bare = kyr_test::make_frame(0x21, 65, 64, 0, 4).bytes;
    // Keeps the 36-byte header and 4 bytes after it, with no room for lengths.
    bare.resize(36 + 4);
    auto lent = [] {
        Handle h = v21_handle(65, 64);
        // Frees the working buffers but not the handle, which its owner still destroys in the
        // usual way.
        kyr_dec_mem_destroy(h.get());
        return h;
    };
    const struct {
        const char *what;
        std::function<Handle()> handle;
        bool rgb;
        // A reference, so the frames are not copied. The temporary from v10_flat() lives as long
        // as the array only because the braces initialise an aggregate directly; adding a
        // constructor would leave the reference dangling.
        const std::vector<uint8_t> &frame;
        int result;
        std::string message;
    } cases[] = {
        {"a 1.0 frame on a 2.1 handle", [] { return v21_handle(16, 16); }, false, v10_flat(), -2,
         "[kyr_dec_decode] Don't support version:16\n"},
        {"qp above 51", [] { return v21_handle(65, 64); }, false, qp52, -1,
         "[kyr_dec_decode] dec header qp invalid,qp:52\n"},
        {"the rgb entry point", [] { return v21_handle(65, 64); }, true, frame, -2,
         "[kyr_dec_decode_rgb] Don't support version:33\n"},
        {"a handle whose buffers were lent", lent, false, bare, -1,
         "[kyr_dec_decode] dec handle has no working buffers\n"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(decode(c.handle, c.rgb, c.frame, needed), c.result) << c.what;
        EXPECT_EQ(reported(), c.message) << c.what;
    }
}

} // namespace
