/*
 * Turns library pictures into a Y4M stream: the first write() fixes size and format and emits the
 * header, and later pictures must match it. Each picture is repacked into one buffer whose chroma
 * planes are rounded up, then written behind a FRAME line. Write errors stay in the stream's state
 * until finish() reports them, so a caller has to call finish() to learn of a full disk.
 */
#include "y4m_writer.h"

#include "tool_error.h"

#include <kyr/kyr.h>

#include <vector>

namespace kyr_tool {

int y4m_chroma_width(int width)
{
    return (width + 1) / 2;
}

int y4m_chroma_height(int height, int format)
{
    return format == KYR_FORMAT_YUV420 ? (height + 1) / 2 : height;
}

Y4mWriter::Y4mWriter(const std::string &path, int rate_num, int rate_den)
    : path_(path),
      out_(path, std::ios::binary | std::ios::trunc),
      rate_num_(rate_num),
      rate_den_(rate_den)
{
    if (!out_)
        throw ToolError("cannot create " + path);
}

void Y4mWriter::write(const Picture &picture)
{
    if (is_rgb_format(picture.format))
        throw ToolError(path_ + ": RGB frames decode to .png or .ppm, not to Y4M");
    // The header waits for the first picture because the size is not known when the constructor
    // runs.
    if (!header_written_) {
        width_ = picture.width;
        height_ = picture.height;
        format_ = picture.format;
        out_ << "YUV4MPEG2 W" << width_ << " H" << height_ << " F" << rate_num_ << ':' << rate_den_
             << " Ip A1:1 " << (format_ == KYR_FORMAT_YUV420 ? "C420jpeg" : "C422") << '\n';
        header_written_ = true;
    } else if (picture.width != width_ || picture.height != height_ || picture.format != format_) {
        throw ToolError(path_ + ": a Y4M clip needs one picture size and format; a frame of "
                        + std::to_string(picture.width) + "x" + std::to_string(picture.height) + " "
                        + format_name(picture.format) + " follows " + std::to_string(width_) + "x"
                        + std::to_string(height_) + " " + format_name(format_));
    }
    const int cw = y4m_chroma_width(width_);
    const int ch = y4m_chroma_height(height_, format_);
    const int lib_cw = width_ / 2;
    const int lib_ch = chroma_height(height_, format_);
    std::vector<uint8_t> data(size_t(width_) * size_t(height_) + 2 * size_t(cw) * size_t(ch));
    const uint8_t *in = picture.bytes.data();
    uint8_t *out = data.data();
    copy_plane(in, width_, height_, out, width_, height_);
    in += size_t(width_) * size_t(height_);
    out += size_t(width_) * size_t(height_);
    for (int plane = 0; plane < 2; ++plane) {
        // For a 5x5 4:2:0 picture, 2x2 chroma planes are placed in 3x3 ones, and each pointer
        // steps by its own layout's size.
        copy_plane(in, lib_cw, lib_ch, out, cw, ch);
        in += size_t(lib_cw) * size_t(lib_ch);
        out += size_t(cw) * size_t(ch);
    }
    out_ << "FRAME\n";
    out_.write(reinterpret_cast<const char *>(data.data()), std::streamsize(data.size()));
}

void Y4mWriter::finish()
{
    // Flushing first forces buffered bytes out, so a late failure shows in the stream state tested
    // next.
    out_.flush();
    if (!out_)
        throw ToolError("writing " + path_ + " failed");
}

} // namespace kyr_tool
