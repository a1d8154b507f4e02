// The desktop thumbnailer on streams of every version the kyr tool writes: the first frame's
// embedded thumbnail (or its picture), fitted into SIZE x SIZE, as a PNG that shows the source.
#include "tool_runner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kyr_tool_test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

std::string path(const std::string &name)
{
    return (scratch_dir() / name).string();
}

RunResult thumbnailer(const std::vector<std::string> &args)
{
    return run_program(KYR_THUMBNAILER_PATH, args);
}

double psnr(const Bytes &a, const Bytes &b)
{
    if (a.size() != b.size() || a.empty())
        return 0;
    double squared = 0;
    for (size_t i = 0; i < a.size(); ++i)
        squared += (double(a[i]) - double(b[i])) * (double(a[i]) - double(b[i]));
    return squared == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * double(a.size()) / squared);
}

// The size of a PNG file from its header chunk.
void png_size(const Bytes &png, int &width, int &height)
{
    ASSERT_GE(png.size(), 24u);
    ASSERT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    width = (png[16] << 24) | (png[17] << 16) | (png[18] << 8) | png[19];
    height = (png[20] << 24) | (png[21] << 16) | (png[22] << 8) | png[23];
}

// RGB samples of a picture file scaled to width x height by the ffmpeg tool.
Bytes rgb_of(const std::string &file, int width, int height)
{
    const std::string out = path("rgb_of.rgb");
    EXPECT_TRUE(run_ffmpeg("-i " + file + " -vf scale=" + std::to_string(width) + ":"
                           + std::to_string(height) + ":flags=area -f rawvideo -pix_fmt rgb24 "
                           + out));
    return read_bytes(out);
}

class Thumbnailer : public ::testing::Test
{
protected:
    // Large pictures (above 6220800 pixels, so the library embeds thumbnails) and small ones.
    static void SetUpTestSuite()
    {
        const std::string large = "-f lavfi -i testsrc2=size=2884x2160 -frames:v 1 ";
        const std::string small = "-f lavfi -i testsrc2=size=320x180 -frames:v 1 ";
        ASSERT_TRUE(run_ffmpeg(large + "-pix_fmt yuv420p " + path("large420.y4m")));
        ASSERT_TRUE(run_ffmpeg(large + "-pix_fmt yuv422p " + path("large422.y4m")));
        ASSERT_TRUE(run_ffmpeg(large + path("large.png")));
        ASSERT_TRUE(run_ffmpeg(small + "-pix_fmt yuv420p " + path("small420.y4m")));
        ASSERT_TRUE(run_ffmpeg(small + path("small.png")));
    }
};

struct StreamCase {
    const char *name;
    const char *version;
    const char *source;
    bool embedded; // the first frame carries a thumbnail
    int size;
    int width, height; // of the PNG
};

TEST_F(Thumbnailer, WritesTheFirstFramesThumbnailFittedForEveryVersion)
{
    const StreamCase cases[] = {
        {"v10", "1.0", "large420.y4m", false, 256, 256, 192},
        // Embedded thumbnails of 2884 x 2160 pictures are 1120 x 832 (multiples of 8): fitted,
        // they are less high than the picture would be (190 against 192 at 256).
        {"v11_420", "1.1", "large420.y4m", true, 256, 256, 190},
        {"v11_422", "1.1", "large422.y4m", true, 128, 128, 95},
        {"v12_rgb", "1.2", "large.png", true, 256, 256, 190},
        {"v21_420", "2.1", "large420.y4m", true, 256, 256, 190},
        {"v21_422", "2.1", "large422.y4m", true, 512, 512, 380},
        {"v11_small", "1.1", "small420.y4m", false, 128, 128, 72},
        {"v12_small", "1.2", "small.png", false, 1024, 320, 180}, // never enlarged
        {"v21_small", "2.1", "small420.y4m", false, 100, 100, 56},
    };
    for (const StreamCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stream = path(std::string(c.name) + ".kyr");
        std::vector<std::string> encode = {"encode", "--quiet", "-v", c.version};
        if (std::string(c.version) != "1.0")
            encode.push_back("--thumbnail");
        encode.insert(encode.end(), {path(c.source), stream});
        const RunResult encoded = run_kyr(encode);
        ASSERT_EQ(encoded.status, 0) << encoded.err;
        EXPECT_EQ(run_kyr({"info", stream}).out.find("thumbnail none") == std::string::npos,
                  c.embedded);
        const std::string png = path(std::string(c.name) + ".png");
        const RunResult result = thumbnailer({"-s", std::to_string(c.size), stream, png});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out + result.err, "");
        int width = 0, height = 0;
        png_size(read_bytes(png), width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        // Version 2.1 thumbnails are scaled with the padding of the coded planes: a little less
        // alike.
        const double floor = std::string(c.version) == "2.1" && c.embedded ? 17.0 : 20.0;
        EXPECT_GE(psnr(rgb_of(png, width, height), rgb_of(path(c.source), width, height)), floor);
    }
}

// Busy 2.1 pictures switch to prediction skip, their thumbnails never do: a frame whose header
// says prediction skip still has an intra-coded thumbnail.
TEST_F(Thumbnailer, A21ThumbnailIsIntraWhateverTheMainPictureChose)
{
    const std::string stream = path("predskip.kyr");
    ASSERT_EQ(
        run_kyr({"encode", "--quiet", "--thumbnail", "-v", "2.1", path("large420.y4m"), stream})
            .status,
        0);
    Bytes bytes = read_bytes(stream);
    ASSERT_EQ(bytes[11], 0);
    bytes[11] = 1; // the header's prediction-skip flag
    write_bytes(stream, bytes);
    const RunResult result = thumbnailer({"-s", "256", stream, path("predskip.png")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_GE(psnr(rgb_of(path("predskip.png"), 256, 190), rgb_of(path("large420.y4m"), 256, 190)),
              17.0);
}

TEST_F(Thumbnailer, FailsClearlyAndLeavesAnExistingOutput)
{
    ASSERT_EQ(run_kyr({"encode", "--quiet", path("small420.y4m"), path("good.kyr")}).status, 0);
    write_bytes(path("garbage.kyr"), Bytes(100, 0x42));
    const Bytes before = {'o', 'l', 'd'};
    const struct {
        std::vector<std::string> args;
        int status;
        const char *message;
    } cases[] = {
        {{"-s", "128", path("garbage.kyr"), path("kept.png")}, 1, "no kyr frame label"},
        {{"-s", "128", path("nothing.kyr"), path("kept.png")}, 1, "cannot open"},
        {{"-s", "0", path("good.kyr"), path("kept.png")}, 2, "invalid size '0'"},
        {{"-s", "128", path("good.kyr")}, 2, "expected -s SIZE INPUT OUTPUT.png"},
    };
    for (const auto &c : cases) {
        write_bytes(path("kept.png"), before);
        const RunResult result = thumbnailer(c.args);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(read_bytes(path("kept.png")), before);
    }
    for (const fs::directory_entry &entry : fs::directory_iterator(scratch_dir()))
        EXPECT_NE(entry.path().filename().string().rfind(".kept.png", 0), 0u) << entry.path();
}

} // namespace
} // namespace kyr_tool_test
