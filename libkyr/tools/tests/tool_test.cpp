// End-to-end tests of the kyr tool: clips and pictures made by the ffmpeg tool go through
// encode, decode and info, and are compared with the library's own encode and decode.
#include "library_codec.h"
#include "tool_runner.h"

#include <kyr/kyr.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <ostream>
#include <string>

namespace kyr_tool_test {
namespace {

namespace fs = std::filesystem;

// Names are shared by the whole program: a test that writes an existing name replaces that file
// for later tests.
std::string path(const std::string &name)
{
    return (scratch_dir() / name).string();
}

// The pictures of a Y4M file; its header line goes to header.
std::vector<Bytes> y4m_pictures(const Bytes &file, size_t picture_size, std::string &header)
{
    // at is the read position. It passes the header line, then alternates between a frame marker
    // and picture_size bytes of samples.
    size_t at = 0;
    while (at < file.size() && file[at] != '\n')
        ++at;
    header.assign(file.begin(), file.begin() + long(at));
    // Steps over the newline. Without one in the file, at ends up one past the size, the loop does
    // not run and the final check fails.
    ++at;
    std::vector<Bytes> pictures;
    const std::string marker = "FRAME\n";
    // Runs while a whole marker and picture remain, so the ranges below stay inside the file. A
    // shorter rest is left for the check after the loop.
    while (at + marker.size() + picture_size <= file.size()) {
        EXPECT_EQ(std::string(file.begin() + long(at), file.begin() + long(at + marker.size())),
                  marker);
        at += marker.size();
        pictures.emplace_back(file.begin() + long(at), file.begin() + long(at + picture_size));
        at += picture_size;
    }
    EXPECT_EQ(at, file.size()) << "bytes after the last whole frame";
    return pictures;
}

// Frames sit back to back in a stream without any separator, so this is what the tool's file
// should hold for a list of library frames.
Bytes joined(const std::vector<Bytes> &pieces)
{
    Bytes all;
    for (const Bytes &piece : pieces)
        all.insert(all.end(), piece.begin(), piece.end());
    return all;
}

// Files of the scratch directory whose names start with prefix.
std::vector<std::string> files_starting(const std::string &prefix)
{
    std::vector<std::string> names;
    // rfind with position 0 can match at the start of the name and nowhere else. The directory
    // order is unspecified, so compare results of more than one name with care.
    for (const fs::directory_entry &entry : fs::directory_iterator(scratch_dir()))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            names.push_back(entry.path().filename().string());
    return names;
}

// Peak signal-to-noise ratio in dB; higher means more alike. A mean squared error of 1 gives about
// 48.1. The loop runs over a's length, so b must be at least as long and a must not be empty.
double psnr(const Bytes &a, const Bytes &b)
{
    double squared = 0;
    for (size_t i = 0; i < a.size(); ++i)
        squared += (double(a[i]) - double(b[i])) * (double(a[i]) - double(b[i]));
    const double mse = squared / double(a.size());
    // Identical input would divide by zero, so it gets a fixed 99, above the limits the tests use.
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// A short moving clip, as Y4M and as the same pictures in raw planar form.
void make_clip(const std::string &name, const std::string &pix_fmt, int width, int height)
{
    // Both files come from the same generated source, so the library can be fed the .yuv while the
    // tool reads the .y4m. Three frames at 64x48 are 13824 bytes of samples in 4:2:0 and 18432 in
    // 4:2:2.
    const std::string source = "-f lavfi -i testsrc2=size=" + std::to_string(width) + "x"
                               + std::to_string(height) + ":rate=2 -frames:v 3 -pix_fmt " + pix_fmt;
    ASSERT_TRUE(run_ffmpeg(source + " " + path(name + ".y4m")));
    ASSERT_TRUE(run_ffmpeg(source + " -f rawvideo " + path(name + ".yuv")));
}

class ToolTest : public ::testing::Test
{
protected:
    // GoogleTest runs this once per suite, and the parameterized suites derived from this class
    // count as suites of their own. Their runs write the same clips again.
    static void SetUpTestSuite()
    {
        make_clip("clip420", "yuv420p", 64, 48);
        make_clip("clip422", "yuv422p", 64, 48);
    }
};

// flags go to the tool and coding to the library. Both must describe the same encoding, as the
// resulting bytes are compared.
struct ClipCase {
    const char *name;
    std::vector<std::string> flags;
    Coding coding;
};

// GoogleTest finds this overload by argument type and prints the case's name in failures instead
// of its raw bytes.
void PrintTo(const ClipCase &c, std::ostream *os)
{
    *os << c.name;
}

class ClipRoundTrip : public ToolTest, public ::testing::WithParamInterface<ClipCase>
{
};

// Encodes a clip with the tool and with the library and demands equal bytes, then does the same
// for decoding. The library thus serves as the reference in both directions.
TEST_P(ClipRoundTrip, EncodesAsTheLibraryAndDecodesAsTheLibrary)
{
    const ClipCase &c = GetParam();
    const std::string clip = c.coding.format == KYR_FORMAT_YUV420 ? "clip420" : "clip422";
    const size_t picture = picture_bytes(c.coding.width, c.coding.height, c.coding.format);
    const std::vector<Bytes> pictures = split(read_bytes(path(clip + ".yuv")), picture);
    // split() drops a partial picture, so the count shows whether the raw clip has the expected
    // size.
    ASSERT_EQ(pictures.size(), 3u);

    std::vector<std::string> args = {"encode"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    args.insert(args.end(), {path(clip + ".y4m"), path("round.kyr")});
    const RunResult encoded = run_kyr(args);
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    EXPECT_NE(encoded.err.find("encoded 3 frames in"), std::string::npos) << encoded.err;
    // One handle codes the three pictures in order, and the joined result must match the tool's
    // file byte for byte.
    const std::vector<Bytes> frames = library_encode(c.coding, pictures);
    ASSERT_EQ(read_bytes(path("round.kyr")), joined(frames));

    // The rate given here as a fraction must reappear in the Y4M header as F30000:1001.
    const RunResult decoded =
        run_kyr({"decode", "-r", "30000/1001", path("round.kyr"), path("round.y4m")});
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    std::string header;
    const std::vector<Bytes> output = y4m_pictures(read_bytes(path("round.y4m")), picture, header);
    EXPECT_NE(header.find(" W64 H48 F30000:1001 "), std::string::npos) << header;
    EXPECT_NE(header.find(c.coding.format == KYR_FORMAT_YUV420 ? " C420" : " C422"),
              std::string::npos)
        << header;
    // Fatal, because the loop indexes output by the number of frames.
    ASSERT_EQ(output.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        // A fresh decoder per frame also shows that no frame depends on the one before it.
        const Bytes expected = library_decode(c.coding, frames[i]);
        EXPECT_EQ(output[i], expected) << "frame " << i;
        // Equality with the library would also hold if both gave the same wrong picture, so the
        // reference itself is compared with the source.
        EXPECT_GT(psnr(expected, pictures[i]), 28.0) << "frame " << i;
    }

    // Raw output holds the same pictures back to back.
    ASSERT_EQ(run_kyr({"decode", path("round.kyr"), path("round.yuv")}).status, 0);
    EXPECT_EQ(read_bytes(path("round.yuv")), joined(output));
}

// Cases that leave out options pin the tool's defaults through the byte comparison: no flags must
// equal version 1.1 at quality 75, and 2.1 without -q must equal a value of 24.
INSTANTIATE_TEST_SUITE_P(
    Versions, ClipRoundTrip,
    ::testing::Values(
        ClipCase{"v10_420", {"-v", "1.0", "-q", "80"}, {KYR_VERSION_1_0, 64, 48, 0, 80}},
        ClipCase{"v11_default_420", {}, {KYR_VERSION_1_1, 64, 48, 0, 75}},
        ClipCase{
            "v11_fast_422", {"-v", "1.1", "--fast-dct"}, {KYR_VERSION_1_1, 64, 48, 4, 75, true}},
        ClipCase{"v21_420", {"-v", "2.1", "-q", "20"}, {KYR_VERSION_2_1, 64, 48, 0, 20}},
        ClipCase{"v21_default_422", {"-v", "2.1"}, {KYR_VERSION_2_1, 64, 48, 4, 24}}),
    [](const ::testing::TestParamInfo<ClipCase> &info) { return std::string(info.param.name); });

TEST_F(ToolTest, RawInputCodesTheSamePicturesAsY4m)
{
    // Here the size and format come from the Y4M header; the raw run below has to state them with
    // -s and -f. Equal streams show that both readers deliver the same samples.
    ASSERT_EQ(run_kyr({"encode", path("clip422.y4m"), path("from_y4m.kyr")}).status, 0);
    const RunResult raw =
        run_kyr({"encode", "-s", "64x48", "-f", "422", path("clip422.yuv"), path("from_raw.kyr")});
    ASSERT_EQ(raw.status, 0) << raw.err;
    EXPECT_EQ(read_bytes(path("from_raw.kyr")), read_bytes(path("from_y4m.kyr")));
}

TEST_F(ToolTest, OddSizedY4mClipsRoundTripThroughFfmpeg)
{
    // Y4M rounds chroma sizes up, the library rounds them down.
    ASSERT_TRUE(run_ffmpeg("-f lavfi -i testsrc=size=35x21:rate=2 -frames:v 2 -pix_fmt yuv420p "
                           + path("odd.y4m")));
    // High quality keeps the coding loss small, so that a misplaced row or column would stand out
    // in the luma check.
    ASSERT_EQ(run_kyr({"encode", "-q", "95", path("odd.y4m"), path("odd.kyr")}).status, 0);
    ASSERT_EQ(run_kyr({"decode", path("odd.kyr"), path("odd_back.y4m")}).status, 0);
    ASSERT_TRUE(run_ffmpeg("-i " + path("odd.y4m") + " -f rawvideo " + path("odd_in.yuv")));
    ASSERT_TRUE(run_ffmpeg("-i " + path("odd_back.y4m") + " -f rawvideo " + path("odd_out.yuv")));
    const Bytes in = read_bytes(path("odd_in.yuv"));
    const Bytes out = read_bytes(path("odd_out.yuv"));
    // ffmpeg's chroma planes are 18x11 here, so a picture is 735 + 396 = 1131 bytes and the two
    // make 2262. The library's own planes would be 17x10.
    ASSERT_EQ(in.size(), size_t(2 * (35 * 21 + 2 * 18 * 11)));
    // The loop uses in's offsets on out as well, which needs equal sizes.
    ASSERT_EQ(out.size(), in.size());
    // Luma passes whole; chroma loses its last column and row, which come back repeated.
    const size_t picture = 35 * 21 + 2 * 18 * 11;
    // Compares the 735 luma bytes of each picture and steps over its chroma, which cannot come
    // back whole.
    for (size_t at = 0; at < in.size(); at += picture) {
        const Bytes in_luma(in.begin() + long(at), in.begin() + long(at + 35 * 21));
        const Bytes out_luma(out.begin() + long(at), out.begin() + long(at + 35 * 21));
        EXPECT_GT(psnr(in_luma, out_luma), 32.0);
    }
}

// pix_fmt is the format's name for ffmpeg and format its code for the library; they must mean the
// same channel layout.
struct ImageCase {
    const char *name;
    const char *pix_fmt;
    int format;
};

void PrintTo(const ImageCase &c, std::ostream *os)
{
    *os << c.name;
}

class RgbPictureRoundTrip : public ToolTest, public ::testing::WithParamInterface<ImageCase>
{
};

// Takes a generated PNG through the tool and compares the stream, and then the decoded picture,
// with what the library makes of the same samples.
TEST_P(RgbPictureRoundTrip, Version12KeepsTheChannelsAndMatchesTheLibrary)
{
    const ImageCase &c = GetParam();
    const std::string png = path(std::string(c.name) + ".png");
    ASSERT_TRUE(run_ffmpeg("-f lavfi -i testsrc2=size=40x24 -frames:v 1 -pix_fmt "
                           + std::string(c.pix_fmt) + " " + png));
    // The library's input is read back from the PNG, so it gets the samples that the tool finds in
    // that file.
    ASSERT_TRUE(run_ffmpeg("-i " + png + " -f rawvideo -pix_fmt " + c.pix_fmt + " "
                           + path("original.rgb")));
    const Bytes original = read_bytes(path("original.rgb"));

    // No -v is given: the stream must still equal the library's version 1.2, which pins that
    // version as the default for PNG input.
    const RunResult encoded = run_kyr({"encode", "-q", "95", png, path("picture.kyr")});
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    const Coding coding{KYR_VERSION_1_2, 40, 24, c.format, 95};
    const std::vector<Bytes> frames = library_encode(coding, {original});
    ASSERT_EQ(read_bytes(path("picture.kyr")), frames[0]);

    ASSERT_EQ(run_kyr({"decode", path("picture.kyr"), path("back.png")}).status, 0);
    ASSERT_TRUE(run_ffmpeg("-i " + path("back.png") + " -f rawvideo -pix_fmt " + c.pix_fmt + " "
                           + path("back.rgb")));
    const Bytes expected = library_decode(coding, frames[0]);
    // PNG is lossless, so the samples must be exactly the library's, with the channels in the same
    // order.
    EXPECT_EQ(read_bytes(path("back.rgb")), expected);
    EXPECT_GT(psnr(expected, original), 30.0);
}

INSTANTIATE_TEST_SUITE_P(Formats, RgbPictureRoundTrip,
                         ::testing::Values(ImageCase{"rgb", "rgb24", KYR_FORMAT_RGB24},
                                           ImageCase{"rgba", "rgba", KYR_FORMAT_RGB32}),
                         [](const ::testing::TestParamInfo<ImageCase> &info) {
                             // This name becomes part of the test's name, where GoogleTest accepts
                             // letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST_F(ToolTest, PpmPicturesCodeLikeTheirPng)
{
    ASSERT_TRUE(run_ffmpeg("-f lavfi -i testsrc2=size=24x16 -frames:v 1 -pix_fmt rgb24 "
                           + path("pic.png")));
    // The conversion between the two file types is lossless, so both files hold the same samples.
    ASSERT_TRUE(run_ffmpeg("-i " + path("pic.png") + " " + path("pic.ppm")));
    ASSERT_EQ(run_kyr({"encode", path("pic.png"), path("png.kyr")}).status, 0);
    ASSERT_EQ(run_kyr({"encode", path("pic.ppm"), path("ppm.kyr")}).status, 0);
    // Equal streams mean that the PPM and PNG readers deliver the same pixels in the same order.
    EXPECT_EQ(read_bytes(path("png.kyr")), read_bytes(path("ppm.kyr")));
    ASSERT_EQ(run_kyr({"decode", path("ppm.kyr"), path("back.ppm")}).status, 0);
    ASSERT_TRUE(run_ffmpeg("-i " + path("back.ppm") + " -f rawvideo " + path("back_ppm.rgb")));
    ASSERT_EQ(run_kyr({"decode", path("ppm.kyr"), path("back2.png")}).status, 0);
    ASSERT_TRUE(run_ffmpeg("-i " + path("back2.png") + " -f rawvideo " + path("back_png.rgb")));
    // The same stream written as PPM and as PNG must give the same samples, which checks the two
    // writers against each other.
    EXPECT_EQ(read_bytes(path("back_ppm.rgb")), read_bytes(path("back_png.rgb")));
}

TEST_F(ToolTest, RgbPicturesConvertTo420AndBackWithoutSwappingChannels)
{
    // A flat colour survives chroma subsampling, so any channel mix-up shows at once.
    ASSERT_TRUE(run_ffmpeg(
        "-f lavfi -i color=c=0xc04020:size=33x17,format=rgb24 -frames:v 1 -pix_fmt rgb24 "
        + path("flat.png")));
    // -v 1.1 asks for a planar version from an RGB picture, so the tool has to convert the
    // colours. The odd size of 33x17 takes the conversion through its edge handling as well.
    const RunResult encoded = run_kyr({"encode", "-v", "1.1", path("flat.png"), path("flat.kyr")});
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    const RunResult info = run_kyr({"info", path("flat.kyr")});
    EXPECT_NE(info.out.find("version 1.1, 33x17 4:2:0"), std::string::npos) << info.out;
    ASSERT_EQ(run_kyr({"decode", path("flat.kyr"), path("flat_back.png")}).status, 0);
    ASSERT_TRUE(run_ffmpeg("-i " + path("flat_back.png") + " -f rawvideo -pix_fmt rgb24 "
                           + path("flat.rgb")));
    const Bytes rgb = read_bytes(path("flat.rgb"));
    // 1683 bytes: the picture must come back at its full odd size, without padding.
    ASSERT_EQ(rgb.size(), size_t(33 * 17 * 3));
    const int expected[3] = {0xc0, 0x40, 0x20};
    // Byte i belongs to channel i % 3. The channels are 192, 64 and 32, at least 32 apart, so a
    // swap cannot pass a tolerance of 6 that allows for rounding and coding loss.
    for (size_t i = 0; i < rgb.size(); ++i)
        ASSERT_NEAR(rgb[i], expected[i % 3], 6) << "byte " << i;
}

TEST_F(ToolTest, InfoDescribesEveryFrameAndSumsUp)
{
    // A stream of three versions and two picture sizes, coded by the library itself.
    const Coding first{KYR_VERSION_1_0, 16, 16, KYR_FORMAT_YUV420, 50};
    // The trailing true selects the fast DCT, which info must show as dctmode 1 for this frame and
    // 0 for the others.
    const Coding second{KYR_VERSION_1_1, 24, 16, KYR_FORMAT_YUV422, 60, true};
    const Coding third{KYR_VERSION_2_1, 16, 16, KYR_FORMAT_YUV420, 30};
    // Flat pictures of 384 and, below, 768 bytes; their content does not matter, since the test
    // looks at headers and sizes.
    const Bytes grey420(picture_bytes(16, 16, KYR_FORMAT_YUV420), 100);
    const Bytes grey422(picture_bytes(24, 16, KYR_FORMAT_YUV422), 150);
    // The real frame sizes go into the expected text, because the coded length depends on the
    // library. Offsets add up from them: the third frame starts at f0 + f1.
    const Bytes f0 = library_encode(first, {grey420})[0];
    const Bytes f1 = library_encode(second, {grey422})[0];
    const Bytes f2 = library_encode(third, {grey420})[0];
    write_bytes(path("known.kyr"), joined({f0, f1, f2}));

    const RunResult info = run_kyr({"info", path("known.kyr")});
    ASSERT_EQ(info.status, 0) << info.err;
    // Position info: 4 + 2 x 1 blocks; 6 + 2 x 4 blocks; 2 x (1 + 2 x 1) macroblocks.
    const std::string n0 = std::to_string(f0.size()), n1 = std::to_string(f1.size()),
                      n2 = std::to_string(f2.size());
    // The data length is what remains of a frame after a part that is fixed per version (282, 296
    // or 36 bytes) and the position info. The summary line lists the versions and picture kinds
    // once each: 16x16 4:2:0 occurs in two frames but is printed once.
    const std::string expected =
        "frame 0: offset 0, version 1.0, 16x16 4:2:0, dctmode 0, thumbnail none, posinfo 6, data "
        + std::to_string(f0.size() - 282 - 6) + ", size " + n0 + "\n" + "frame 1: offset " + n0
        + ", version 1.1, 24x16 4:2:2, dctmode 1, thumbnail none, " + "posinfo 14, data "
        + std::to_string(f1.size() - 296 - 14) + ", size " + n1 + "\n" + "frame 2: offset "
        + std::to_string(f0.size() + f1.size())
        + ", version 2.1, 16x16 4:2:0, qp 30, predskip 0, dctmode 0, thumbnail none, posinfo 6, "
        + "data " + std::to_string(f2.size() - 36 - 6) + ", size " + n2 + "\n" + "3 frames, "
        + std::to_string(f0.size() + f1.size() + f2.size())
        + " bytes; versions: 1.0, 1.1, 2.1; pictures: 16x16 4:2:0, 24x16 4:2:2\n";
    EXPECT_EQ(info.out, expected);
}

// Decodes a rectangle and the whole pictures from the same stream, then cuts the rectangle out of
// the whole ones by hand. The odd offsets and the odd height show how chroma is rounded.
TEST_F(ToolTest, RegionIsTheRectangleOfTheWholePicture)
{
    ASSERT_EQ(run_kyr({"encode", path("clip420.y4m"), path("region.kyr")}).status, 0);
    const RunResult region =
        run_kyr({"decode", "--region", "13,9,20,17", path("region.kyr"), path("region.yuv")});
    ASSERT_EQ(region.status, 0) << region.err;
    ASSERT_EQ(run_kyr({"decode", path("region.kyr"), path("whole.yuv")}).status, 0);

    // A whole picture is 4608 bytes. The region's is 340 luma bytes plus two chroma planes of
    // 10x8, 500 in total.
    const std::vector<Bytes> whole = split(read_bytes(path("whole.yuv")), 64 * 48 * 3 / 2);
    const std::vector<Bytes> parts = split(read_bytes(path("region.yuv")), 20 * 17 + 2 * 10 * 8);
    ASSERT_EQ(parts.size(), 3u);
    for (size_t f = 0; f < parts.size(); ++f) {
        Bytes expected;
        // plane is the offset of a plane's first byte and stride its row length; x, y, w and h are
        // counted in that plane's own samples. Calls append to expected, so their order must be Y,
        // Cb, Cr.
        auto crop = [&](size_t plane, int stride, int x, int y, int w, int h) {
            for (int row = y; row < y + h; ++row)
                for (int col = x; col < x + w; ++col)
                    expected.push_back(whole[f][plane + size_t(row * stride + col)]);
        };
        crop(0, 64, 13, 9, 20, 17);
        // Chroma coordinates are the luma ones halved and rounded down: 13,9 becomes 6,4 and 20x17
        // becomes 10x8. Cb starts at byte 3072.
        crop(64 * 48, 32, 6, 4, 10, 8);
        // Cr follows the 32x24 bytes of Cb, at byte 3840.
        crop(64 * 48 + 32 * 24, 32, 6, 4, 10, 8);
        EXPECT_EQ(parts[f], expected) << "frame " << f;
    }
}

TEST_F(ToolTest, ThumbnailOfAFrameWithoutOneIsThePicture)
{
    // A 64x48 picture is far below the size at which the library embeds a thumbnail, so the option
    // is accepted here without effect.
    ASSERT_EQ(run_kyr({"encode", "--thumbnail", path("clip420.y4m"), path("small.kyr")}).status, 0);
    EXPECT_NE(run_kyr({"info", path("small.kyr")}).out.find("thumbnail none"), std::string::npos);
    ASSERT_EQ(run_kyr({"decode", "--thumbnail", path("small.kyr"), path("thumb.yuv")}).status, 0);
    ASSERT_EQ(run_kyr({"decode", path("small.kyr"), path("main.yuv")}).status, 0);
    // Asking for a thumbnail that does not exist must neither fail nor give a scaled picture: the
    // output is the full-size one.
    EXPECT_EQ(read_bytes(path("thumb.yuv")), read_bytes(path("main.yuv")));
}

TEST_F(ToolTest, ThumbnailOfALargePictureIsTheEmbeddedOne)
{
    // The library embeds thumbnails only in pictures above 6220800 pixels.
    ASSERT_TRUE(run_ffmpeg("-f lavfi -i testsrc2=size=3840x2160 -frames:v 1 -pix_fmt yuv420p "
                           + path("large.y4m")));
    // 3840x2160 is 8294400 pixels, which is above the limit.
    const RunResult encoded =
        run_kyr({"encode", "--thumbnail", path("large.y4m"), path("large.kyr")});
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    // One position byte per 8x8 block: 160 x 90 = 14400 for luma and 2 x 80 x 45 = 7200 for chroma
    // make 21600.
    EXPECT_NE(run_kyr({"info", path("large.kyr")}).out.find("thumbnail 1280x720 (posinfo 21600,"),
              std::string::npos);
    const RunResult decoded =
        run_kyr({"decode", "--thumbnail", path("large.kyr"), path("large_thumb.y4m")});
    ASSERT_EQ(decoded.status, 0) << decoded.err;

    int width = 0, height = 0;
    // The reference comes from the tool's own stream, since the encoding is not what this test
    // compares. The helper uses the size and format of this Coding and ignores its version and
    // quality.
    const Bytes expected = library_decode_thumbnail({KYR_VERSION_1_1, 3840, 2160, 0, 75},
                                                    read_bytes(path("large.kyr")), width, height);
    ASSERT_EQ(width, 1280);
    ASSERT_EQ(height, 720);
    std::string header;
    // The reference's length serves as the picture size, so output of another size would fail as
    // stray bytes or as a wrong count.
    const std::vector<Bytes> output =
        y4m_pictures(read_bytes(path("large_thumb.y4m")), expected.size(), header);
    EXPECT_NE(header.find(" W1280 H720 "), std::string::npos) << header;
    ASSERT_EQ(output.size(), 1u);
    EXPECT_EQ(output[0], expected);
}

// A plain TEST, as the help needs no clips and so no fixture.
TEST(ToolHelp, ListsTheCommands)
{
    const RunResult help = run_kyr({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char *text :
         {"kyr encode", "kyr decode", "kyr info", "--region", "-r FPS", "--quiet", "KYR_THREADS"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    // The word must stay out of the help text; KYR_THREADS is the setting that the list above
    // expects there.
    EXPECT_EQ(help.out.find("parallelism"), std::string::npos);
}

// On a terminal the frames done of the total and the frame rate show as they go; --quiet and an
// error output that is not a terminal show no progress line.
TEST_F(ToolTest, ProgressOnlyOnATerminalAndNotWhenQuiet)
{
    const RunResult encoded =
        run_kyr_on_terminal({"encode", path("clip420.y4m"), path("progress.kyr")});
    ASSERT_EQ(encoded.status, 0) << encoded.out;
    // The first frame is shown at once and the last one of a known total always, so these two are
    // certain. The second is skipped when it follows within 250 ms, so no check may rely on it.
    EXPECT_NE(encoded.out.find("\rkyr: encoded 1/3 frames ("), std::string::npos) << encoded.out;
    EXPECT_NE(encoded.out.find("\rkyr: encoded 3/3 frames ("), std::string::npos) << encoded.out;
    EXPECT_NE(encoded.out.find(" fps)"), std::string::npos) << encoded.out;
    // The summary comes from finish(), after the progress line has been ended.
    EXPECT_NE(encoded.out.find("kyr: encoded 3 frames in"), std::string::npos) << encoded.out;

    const RunResult decoded =
        run_kyr_on_terminal({"decode", path("progress.kyr"), path("progress.y4m")});
    ASSERT_EQ(decoded.status, 0) << decoded.out;
    EXPECT_NE(decoded.out.find("\rkyr: decoded 3/3 frames ("), std::string::npos) << decoded.out;

    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"encode", "--quiet", path("clip420.y4m"), path("quiet.kyr")},
          std::vector<std::string>{"decode", "--quiet", path("progress.kyr"), path("quiet.y4m")}}) {
        // The pseudo-terminal would bring out a progress line, so empty output shows that --quiet
        // suppresses it, and the summary too.
        const RunResult quiet = run_kyr_on_terminal(args);
        EXPECT_EQ(quiet.status, 0) << quiet.out;
        EXPECT_EQ(quiet.out, "") << args[0];
    }
    // Being quiet must not change what is coded.
    EXPECT_EQ(read_bytes(path("quiet.kyr")), read_bytes(path("progress.kyr")));

    // run_kyr sends standard error to a file, so the carriage returns of the progress line must be
    // absent while the final summary still appears.
    const RunResult piped = run_kyr({"encode", path("clip420.y4m"), path("piped.kyr")});
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.err.find('\r'), std::string::npos) << piped.err;
    EXPECT_NE(piped.err.find("kyr: encoded 3 frames in"), std::string::npos) << piped.err;
}

// Success puts the new output in the place of the old one at once, with the old one's mode;
// links keep pointing at it, and outputs that are not regular files are written in place.
TEST_F(ToolTest, ASuccessfulRunReplacesTheOutputWhole)
{
    write_bytes(path("replaced.kyr"), {'o', 'l', 'd'});
    // Mode 0640 differs from the 0644 that new files commonly get, so an output that did not take
    // over the old mode would be noticed.
    fs::permissions(path("replaced.kyr"), fs::perms(0640));
    const RunResult encoded = run_kyr({"encode", path("clip420.y4m"), path("replaced.kyr")});
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    // Written where no file was before, as the reference for the replaced ones.
    ASSERT_EQ(run_kyr({"encode", path("clip420.y4m"), path("fresh.kyr")}).status, 0);
    EXPECT_EQ(read_bytes(path("replaced.kyr")), read_bytes(path("fresh.kyr")));
    EXPECT_EQ(fs::status(path("replaced.kyr")).permissions(), fs::perms(0640));
    // The search is for hidden names made of a dot and the output's name: none may remain after
    // success.
    EXPECT_EQ(files_starting(".replaced.kyr"), std::vector<std::string>{});

    // Through a symbolic link the file it names is replaced, and the link stays.
    write_bytes(path("target.kyr"), {'o', 'l', 'd'});
    fs::create_symlink(path("target.kyr"), path("link.kyr"));
    ASSERT_EQ(run_kyr({"encode", path("clip420.y4m"), path("link.kyr")}).status, 0);
    // A rename onto the link itself would have turned it into a regular file and left the target
    // with its old content.
    EXPECT_TRUE(fs::is_symlink(path("link.kyr")));
    EXPECT_EQ(read_bytes(path("target.kyr")), read_bytes(path("fresh.kyr")));

    const RunResult to_null = run_kyr({"decode", path("fresh.kyr"), "/dev/null"});
    EXPECT_EQ(to_null.status, 0) << to_null.err;
    // The device must still be a device afterwards; putting a finished file in its place would
    // have destroyed it.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A Y4M header may declare a picture far larger than the file: the truncation is found from
// the file's size, before the frame's memory is taken.
TEST_F(ToolTest, AY4mHeaderLargerThanItsFileTakesNoMemory)
{
    // The declared picture has 32767 x 32767 = 1073676289 luma bytes and two chroma planes of
    // 16384 x 16384, as Y4M rounds up. Together that is the 1610547201 bytes in the expected
    // message.
    const std::string header = "YUV4MPEG2 W32767 H32767 F25:1 C420\nFRAME\n";
    Bytes file(header.begin(), header.end());
    // The two header lines take 41 bytes, which leaves the 9 sample bytes that the message
    // reports.
    file.resize(50, 0x80);
    write_bytes(path("huge.y4m"), file);
    const RunResult result = run_kyr({"encode", path("huge.y4m"), path("huge.kyr")});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("huge.y4m: truncated Y4M frame 0 (9 of 1610547201 bytes)"),
              std::string::npos)
        << result.err;
    // The limit is 200 MiB in units of KiB: ample for the program itself and far below the
    // declared frame.
    EXPECT_LT(result.max_rss_kb, 200 * 1024) << "a frame of 1.6 GB was allocated";
    EXPECT_FALSE(fs::exists(path("huge.kyr")));
}

// message is a part of the expected error text, not the whole of it. status is the tool's exit
// code.
struct ErrorCase {
    const char *name;
    std::vector<std::string> args; // "@name" stands for a file in the scratch directory
    int status;
    const char *message;
};

void PrintTo(const ErrorCase &c, std::ostream *os)
{
    *os << c.name;
}

class ToolErrors : public ToolTest, public ::testing::WithParamInterface<ErrorCase>
{
protected:
    // Hides the base class's function of the same name, which therefore has to be called
    // explicitly to get the clips. The damaged files are then derived from one good stream and one
    // good clip.
    static void SetUpTestSuite()
    {
        ToolTest::SetUpTestSuite();
        ASSERT_EQ(run_kyr({"encode", path("clip420.y4m"), path("good.kyr")}).status, 0);
        Bytes stream = read_bytes(path("good.kyr"));
        // Seven bytes less cut into the last frame, so its header still promises more than the
        // file holds.
        stream.resize(stream.size() - 7);
        write_bytes(path("truncated.kyr"), stream);
        stream.resize(36);
        stream[18] = stream[19] = stream[20] = 0; // data_len 1 GiB in a file of 36 bytes
        // The length is stored with its lowest byte first, so 00 00 00 40 reads as 0x40000000.
        // With 296 fixed bytes and 72 position bytes for 64x48 the frame needs 1073742192 bytes,
        // the number in the huge_length message.
        stream[21] = 0x40;
        write_bytes(path("huge_length.kyr"), stream);
        write_bytes(path("empty.kyr"), {});
        // Starts again from the good stream, as the buffer had been cut to 36 bytes.
        stream = read_bytes(path("good.kyr"));
        stream[10] = 9; // format code
        write_bytes(path("bad_format.kyr"), stream);
        Bytes clip = read_bytes(path("clip420.y4m"));
        // A picture takes 4608 bytes, so 100 fewer damage the third one alone, which the message
        // calls frame 2.
        clip.resize(clip.size() - 100);
        write_bytes(path("truncated.y4m"), clip);
    }
};

// Runs each failing command twice and checks the exit status, the message and the state of the
// output: no file may appear where none was, and an earlier one must keep its bytes.
TEST_P(ToolErrors, FailWithAClearMessageAndLeaveNoOutput)
{
    const ErrorCase &c = GetParam();
    std::vector<std::string> args;
    for (const std::string &arg : c.args)
        args.push_back(arg[0] == '@' ? path(arg.substr(1)) : arg);
    // Once with no output, once with an output of the same name there before.
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "output existed" : "no output before");
        // Files from the previous round or case would blur the difference between the two states,
        // so both possible outputs are removed first.
        fs::remove(path("failed.out"));
        fs::remove(path("failed.out.png"));
        const Bytes before = {'k', 'e', 'p', 't', '\n'};
        if (existed) {
            // Both names are prepared, because one case writes to the .png and the others use the
            // plain name.
            write_bytes(path("failed.out"), before);
            write_bytes(path("failed.out.png"), before);
        }
        const RunResult result = run_kyr(args);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // Messages must name the output as the user gave it, not the hidden temporary file next to
        // it.
        EXPECT_EQ(result.err.find("/.failed.out"), std::string::npos) << result.err;
        // The empty() test comes first because the case without a command has no args[0] to look
        // at.
        if (c.args.empty() || c.args[0] != "info") { // info lists the frames before the damage
            EXPECT_TRUE(result.out.empty()) << result.out;
        }
        // A single comparison covers both rounds: the file is there afterwards exactly if it was
        // there before.
        EXPECT_EQ(fs::exists(path("failed.out")), existed);
        if (existed) {
            EXPECT_EQ(read_bytes(path("failed.out")), before);
            EXPECT_EQ(read_bytes(path("failed.out.png")), before);
        }
        // The prefix also matches the temporary names of failed.out.png.
        EXPECT_EQ(files_starting(".failed.out"), std::vector<std::string>{})
            << "a temporary file was left behind";
    }
}

// Status 2 goes with mistakes in the command line and 1 with trouble found in the files or their
// content. For wrong_raw_size, 13824 bytes are not a multiple of the 3840 that a 64x40 frame
// takes; for region_outside, a width of 5 from column 60 reaches 65 in a picture 64 wide.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolErrors,
    ::testing::Values(
        ErrorCase{"no_command", {}, 2, "no command given"},
        ErrorCase{"unknown_command", {"squash", "@good.kyr"}, 2, "unknown command 'squash'"},
        ErrorCase{"unknown_flag",
                  {"encode", "--bogus", "@clip420.y4m", "@failed.out"},
                  2,
                  "unknown option '--bogus'"},
        ErrorCase{"flag_of_another_command",
                  {"info", "-r", "25", "@good.kyr"},
                  2,
                  "option '-r' does not apply to info"},
        ErrorCase{"missing_output", {"decode", "@good.kyr"}, 2, "decode takes IN OUT"},
        ErrorCase{"quality_out_of_range",
                  {"encode", "-q", "0", "@clip420.y4m", "@failed.out"},
                  2,
                  "quality of 1..100"},
        ErrorCase{"truncated_stream_decode",
                  {"decode", "@truncated.kyr", "@failed.out"},
                  1,
                  "truncated file (the frame needs"},
        ErrorCase{"truncated_stream_info", {"info", "@truncated.kyr"}, 1, "truncated file"},
        ErrorCase{"huge_length",
                  {"decode", "@huge_length.kyr", "@failed.out"},
                  1,
                  "frame 0 at offset 0: truncated file (the frame needs 1073742192 bytes"},
        ErrorCase{"refused_by_the_library",
                  {"info", "@bad_format.kyr"},
                  1,
                  "header query failed (-1)\n  libkyr: [kyr_dec_get_info_ext] dec header format "
                  "invalid,header.format:9"},
        ErrorCase{"empty_stream", {"decode", "@empty.kyr", "@failed.out"}, 1, "holds no frames"},
        ErrorCase{"truncated_y4m",
                  {"encode", "@truncated.y4m", "@failed.out"},
                  1,
                  "truncated Y4M frame 2"},
        ErrorCase{"wrong_raw_size",
                  {"encode", "-s", "64x40", "-f", "420", "@clip420.yuv", "@failed.out"},
                  1,
                  "is not a whole number of 64x40 4:2:0 frames"},
        ErrorCase{"raw_without_size",
                  {"encode", "@clip420.yuv", "@failed.out"},
                  2,
                  "needs -s WxH and -f 420|422"},
        ErrorCase{
            "not_a_stream", {"decode", "@clip420.y4m", "@failed.out"}, 1, "no kyr frame label"},
        ErrorCase{"yuv_clip_as_rgb_version",
                  {"encode", "-v", "1.2", "@clip420.y4m", "@failed.out"},
                  1,
                  "version 1.2 codes RGB pictures"},
        ErrorCase{"region_outside",
                  {"decode", "--region", "60,0,5,5", "@good.kyr", "@failed.out"},
                  1,
                  "lies outside the 64x48 picture"},
        ErrorCase{"clip_into_one_image",
                  {"decode", "@good.kyr", "@failed.out.png"},
                  1,
                  "an image holds one picture"},
        ErrorCase{"output_over_input",
                  {"decode", "@good.kyr", "@good.kyr"},
                  2,
                  "IN and OUT are the same file"},
        ErrorCase{"missing_input", {"info", "@nothing.kyr"}, 1, "cannot open"}),
    [](const ::testing::TestParamInfo<ErrorCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace kyr_tool_test

namespace {
// Drops the library's messages; it must keep this signature to serve as the output callback.
void quiet(const char *, va_list) {}
} // namespace

int main(int argc, char **argv)
{
    // Affects the library calls made inside this test program. The tool runs as a process of its
    // own, so its library messages still reach the error cases that look for them.
    kyr_set_output_callback(quiet);
    ::testing::InitGoogleTest(&argc, argv);
    // The result becomes the exit status, which is non-zero when a test fails.
    return RUN_ALL_TESTS();
}
