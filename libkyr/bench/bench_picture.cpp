/*
 * Makes or loads planar 4:2:0 pictures and measures how far two sample buffers differ. A picture
 * is computed from formulas, read from a Y4M file or taken from the output of an ffmpeg process.
 * Each source sets width and height before it sizes the samples, because the plane sizes are
 * worked out from them.
 */
#include "bench_picture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace bench {

namespace {

uint8_t clamp(double v)
{
    // The range is cut before the conversion to 8 bits, which would otherwise wrap: 260.0 gives
    // 255 and not 4.
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : std::lround(v));
}

// A small deterministic generator: the same picture in every run.
struct Noise {
    uint32_t state = 12345;
    double next() // about -1 .. 1
    {
        // Unsigned arithmetic wraps modulo 2^32 by definition, so the sequence does not depend on
        // the platform.
        state = state * 1664525u + 1013904223u;
        return double(int32_t(state >> 8) % 2048) / 1024.0;
    }
};

} // namespace

Picture natural_picture(int width, int height)
{
    Picture p;
    p.name = std::to_string(width) + "x" + std::to_string(height);
    p.width = width;
    p.height = height;
    // For 1920x1080 this is 2073600 + 2 * 518400 = 3110400 bytes.
    p.samples.resize(p.luma_size() + 2 * p.chroma_size());
    // One generator serves all three planes in turn, so a change to the loop order or an extra
    // call to next() changes every later sample, and with it the figures and hashes taken from the
    // picture.
    Noise noise;
    uint8_t *y = p.samples.data();
    for (int r = 0; r < height; ++r) {
        const double v = double(r) / height;
        for (int c = 0; c < width; ++c) {
            const double u = double(c) / width;
            const double dx = u - 0.6, dy = v - 0.4;
            double s = 40 + 150 * u * (1 - 0.4 * v);                // lighting
            // The radius is 0.2 in relative units, so the object is an ellipse unless the picture
            // is square: 384 by 216 samples from its centre at 1920x1080.
            s += (dx * dx + dy * dy < 0.04) ? 45 : 0;               // an object with an edge
            s += 12 * std::sin(c * 0.21 + 3 * std::sin(r * 0.013)); // fabric-like texture
            s += 6 * std::sin((c + r) * 0.05);
            s += 3 * noise.next(); // sensor noise
            y[size_t(r) * width + c] = clamp(s);
        }
    }
    const int cw = width / 2, ch = height / 2;
    uint8_t *cb = y + p.luma_size(), *cr = cb + p.chroma_size();
    for (int r = 0; r < ch; ++r) {
        for (int c = 0; c < cw; ++c) {
            const double u = double(c) / cw, v = double(r) / ch;
            cb[size_t(r) * cw + c] = clamp(128 + 30 * std::sin(u * 4) - 20 * v + noise.next());
            cr[size_t(r) * cw + c] = clamp(128 + 25 * std::cos(v * 5) + 15 * u + noise.next());
        }
    }
    return p;
}

bool read_y4m(const std::string &path, Picture *picture)
{
    std::ifstream in(path, std::ios::binary);
    std::string header;
    if (!in || !std::getline(in, header) || header.rfind("YUV4MPEG2 ", 0) != 0) {
        std::fprintf(stderr, "%s: not a Y4M file\n", path.c_str());
        return false;
    }
    int width = 0, height = 0;
    std::string colour = "420";
    size_t at = 0;
    while ((at = header.find(' ', at)) != std::string::npos) {
        // For the last field find returns npos and the count becomes huge, which substr cuts at
        // the end of the string. In "YUV4MPEG2 W1920 H1080" the first space is at 9 and the next
        // at 15, so 5 characters from 10 give "W1920".
        const std::string field = header.substr(at + 1, header.find(' ', at + 1) - at - 1);
        if (!field.empty() && field[0] == 'W')
            width = std::atoi(field.c_str() + 1);
        else if (!field.empty() && field[0] == 'H')
            height = std::atoi(field.c_str() + 1);
        else if (!field.empty() && field[0] == 'C')
            colour = field.substr(1);
        // Steps past the space just found; without it find would return the same one for ever.
        ++at;
    }
    // A missing or unreadable size is 0 and is refused here too. The prefix test lets variants
    // such as 420jpeg through.
    if (width < 2 || height < 2 || width % 2 || height % 2 || colour.rfind("420", 0) != 0
        || colour.find("p10") != std::string::npos) {
        std::fprintf(stderr, "%s: only even-sized 8-bit 4:2:0 is read\n", path.c_str());
        return false;
    }
    std::string frame;
    // Taking the whole line allows parameters after FRAME and leaves the stream at the first luma
    // sample.
    if (!std::getline(in, frame) || frame.rfind("FRAME", 0) != 0) {
        std::fprintf(stderr, "%s: no frame\n", path.c_str());
        return false;
    }
    picture->name = path;
    picture->width = width;
    picture->height = height;
    picture->samples.resize(picture->luma_size() + 2 * picture->chroma_size());
    if (!in.read(reinterpret_cast<char *>(picture->samples.data()),
                 std::streamsize(picture->samples.size()))) {
        std::fprintf(stderr, "%s: frame cut short\n", path.c_str());
        return false;
    }
    return true;
}

bool photo_picture(const std::string &path, int width, int height, Picture *picture)
{
    const std::string size = std::to_string(width) + ":" + std::to_string(height);
    // Scaling to cover and then cropping keeps the proportions: a 4000x3000 photograph for
    // 1920x1080 becomes 1920x1440 and loses 360 rows. The yuv420p raw output has the plane order
    // of Picture, so it is read straight into the samples.
    const std::string command = "ffmpeg -nostdin -v error -i '" + path + "' -frames:v 1 -vf scale="
                                + size + ":force_original_aspect_ratio=increase:flags=lanczos,crop="
                                + size + " -pix_fmt yuv420p -f rawvideo -";
    picture->width = width;
    picture->height = height;
    picture->samples.resize(picture->luma_size() + 2 * picture->chroma_size());
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) {
        std::fprintf(stderr, "%s: cannot run the ffmpeg tool\n", path.c_str());
        return false;
    }
    const size_t read = std::fread(picture->samples.data(), 1, picture->samples.size(), pipe);
    // Closed before the byte count is judged, so that the process is reaped on failure as well and
    // its exit status is known.
    const int status = pclose(pipe);
    if (read != picture->samples.size() || status != 0) {
        std::fprintf(stderr, "%s: the ffmpeg tool could not scale it to %dx%d\n", path.c_str(),
                     width, height);
        return false;
    }
    const size_t slash = path.find_last_of('/');
    std::string stem = path.substr(slash == std::string::npos ? 0 : slash + 1);
    // Cuts the file name at its first underscore or dot: "/tmp/seaside_02.jpg" at height 1080 is
    // named "seaside-1080p".
    stem = stem.substr(0, stem.find_first_of("_."));
    picture->name = stem + "-" + std::to_string(height) + "p";
    return true;
}

// Buffers of different sizes, or empty ones, give 0, and identical ones give 99 in place of
// infinity. If every sample is off by one, the mean square error is 1 and the result is 10 *
// log10(65025), about 48.13 dB.
double psnr(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    if (a.size() != b.size() || a.empty())
        return 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    if (sum == 0)
        return 99;
    return 10 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

} // namespace bench
