// Pictures the benchmark codes: planar 8-bit 4:2:0, made here or read from a Y4M file.
#ifndef KYR_BENCH_PICTURE_H
#define KYR_BENCH_PICTURE_H

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct Picture {
    std::string name;
    int width = 0, height = 0;
    std::vector<uint8_t> samples; // Y, then Cb and Cr of (width/2) x (height/2)

    size_t luma_size() const { return size_t(width) * height; }
    size_t chroma_size() const { return size_t(width / 2) * (height / 2); }
    double megapixels() const { return double(width) * height / 1e6; }
};

// Smooth gradients and shapes, a fine texture and sensor-like noise: what a camera frame has,
// so that the entropy coders see realistic coefficient statistics.
Picture natural_picture(int width, int height);

// The first frame of a 4:2:0 8-bit Y4M file; false with a message on stderr otherwise.
bool read_y4m(const std::string &path, Picture *picture);

// A photograph (any picture file the ffmpeg tool reads) scaled to cover width x height and
// cropped to it around its centre, as planar 4:2:0; false with a message on stderr otherwise.
bool photo_picture(const std::string &path, int width, int height, Picture *picture);

// PSNR over every sample of the three planes.
double psnr(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b);

} // namespace bench

#endif
