// Raw planar frames in the library's layout (Y, then Cb and Cr of (width/2) columns), back to
// back; decoded RGB frames go out as packed rows.
#ifndef KYR_TOOLS_RAW_IO_H
#define KYR_TOOLS_RAW_IO_H

#include "picture_io.h"

#include <cstdint>
#include <fstream>

namespace kyr_tool {

class RawReader : public PictureSource
{
public:
    RawReader(const std::string &path, int width, int height, int format);
    bool next(Picture &picture) override;
    int64_t pictures_expected() const override { return int64_t(frames_left_ + frames_read_); }

private:
    std::string path_;
    std::ifstream in_;
    int width_, height_, format_;
    uint64_t frames_left_ = 0;
    uint64_t frames_read_ = 0;
};

class RawWriter : public PictureSink
{
public:
    explicit RawWriter(const std::string &path);
    void write(const Picture &picture) override;
    void finish() override;

private:
    std::string path_;
    std::ofstream out_;
};

} // namespace kyr_tool

#endif
