/*
 * Builds repeatable source pictures for the encoder tests and filters or matches the log messages
 * they capture. Both picture generators size their output with source_bytes, which defers to the
 * library's own picture_bytes, and natural_picture fills it plane by plane in the order planes_of
 * gives. The random engines start from a constant or from the caller's seed, so a failing picture
 * can be produced again.
 */
#include "encoder_test_util.h"

#include "kyr/frame_format.h"
#include "message_sink.h"

#include <cmath>
#include <random>

namespace kyr_test {

bool matches_pattern(const std::string &text, const std::string &pattern)
{
    size_t t = 0;
    for (size_t p = 0; p < pattern.size(); ++p) {
        if (pattern[p] != '#') {
            if (t >= text.size() || text[t] != pattern[p])
                return false;
            ++t;
            continue;
        }
        // A '#' takes the whole run of digits and needs at least one: "kyr:#" matches "kyr:120"
        // but not "kyr:". A digit placed right after '#' in a pattern can therefore never match.
        const size_t digits = t;
        while (t < text.size() && text[t] >= '0' && text[t] <= '9')
            ++t;
        if (t == digits)
            return false;
    }
    return t == text.size();
}

std::vector<std::string> messages_without_traces()
{
    std::vector<std::string> out;
    for (const std::string &m : messages())
        if (m.find(",handle:0x") == std::string::npos)
            out.push_back(m);
    return out;
}

int64_t source_bytes(int width, int height, int format, bool rgb)
{
    return kyr::picture_bytes(width, height, format, rgb);
}

namespace {

struct Plane {
    int width, height;
};

std::vector<Plane> planes_of(int width, int height, int format, bool rgb)
{
    if (rgb)
        return {{width * kyr::rgb_channels(format), height}};
    // Chroma sizes round down, so a 65 wide picture has chroma planes 32 wide.
    const int ch = height / kyr::chroma_height_divisor(format);
    return {{width, height}, {width / 2, ch}, {width / 2, ch}};
}

} // namespace

std::vector<uint8_t> natural_picture(int width, int height, int format, bool rgb, int noise)
{
    std::vector<uint8_t> out;
    out.reserve(size_t(source_bytes(width, height, format, rgb)));
    std::mt19937 rng(12345);
    int index = 0;
    for (const Plane &p : planes_of(width, height, format, rgb)) {
        const double phase = 0.7 * index++;
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                const double fx = double(x) / (p.width > 1 ? p.width : 1);
                const double fy = double(y) / (p.height > 1 ? p.height : 1);
                double v = 60 + 90 * fx + 50 * fy + 25 * std::sin(9 * fx + 5 * fy + phase)
                           + 15 * std::cos(23 * fx * fy + phase);
                if ((x / 13 + y / 11) % 5 == 0)
                    v += 30; // a few hard edges
                // The remainder has 2 * noise + 1 values: noise 6 gives offsets from -6 to 6. The
                // sum can leave the sample range, hence the clamp below.
                v += int(rng() % (2 * noise + 1)) - noise;
                out.push_back(uint8_t(v < 0 ? 0 : v > 255 ? 255 : v));
            }
        }
    }
    return out;
}

std::vector<uint8_t> noise_picture(int width, int height, int format, bool rgb, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(size_t(source_bytes(width, height, format, rgb)));
    for (auto &s : out)
        s = uint8_t(rng());
    return out;
}

} // namespace kyr_test
