// Single RGB or RGBA pictures as PNG (through libpng) or binary PPM (P6, maxval 255).
#ifndef KYR_TOOLS_IMAGE_IO_H
#define KYR_TOOLS_IMAGE_IO_H

#include "picture_io.h"

namespace kyr_tool {

// PNG keeps an alpha channel (KYR_FORMAT_RGB32) when the file has one; PPM is always RGB.
Picture read_image(const std::string &path, FileKind kind);
// PPM drops an alpha channel.
void write_image(const std::string &path, FileKind kind, const Picture &picture);

class ImageReader : public PictureSource
{
public:
    ImageReader(const std::string &path, FileKind kind);
    bool next(Picture &picture) override;
    bool is_rgb_image() const override { return true; }
    int64_t pictures_expected() const override { return 1; }

private:
    Picture picture_;
    bool delivered_ = false;
};

// Holds one picture: a stream of several frames cannot go into one image file.
class ImageWriter : public PictureSink
{
public:
    ImageWriter(const std::string &path, FileKind kind) : path_(path), kind_(kind) {}
    void write(const Picture &picture) override;
    void finish() override;

private:
    std::string path_;
    FileKind kind_;
    Picture picture_;
    int count_ = 0;
};

} // namespace kyr_tool

#endif
