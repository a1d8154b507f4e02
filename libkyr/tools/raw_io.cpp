/*
 * Reads and writes files of bare frames without any header, so the size and format come from the
 * caller. The reader's constructor turns the file size into a frame count, and next() hands out
 * one frame per call until that count is used up. The writer appends the pictures it is given;
 * finish() has to follow the last write, because write errors are reported there.
 */
#include "raw_io.h"

#include "tool_error.h"

#include <filesystem>
#include <system_error>

namespace kyr_tool {

RawReader::RawReader(const std::string &path, int width, int height, int format)
    : path_(path), in_(path, std::ios::binary), width_(width), height_(height), format_(format)
{
    if (!in_)
        throw ToolError("cannot open " + path);
    std::error_code error;
    const uint64_t bytes = std::filesystem::file_size(path, error);
    if (error)
        throw ToolError("cannot read the size of " + path);
    const uint64_t frame = picture_size(width, height, format);
    // A remainder means a wrong size, a wrong format or a cut file: 13824 bytes hold three 64x48
    // 4:2:0 frames of 4608 bytes, but 3.6 frames of 64x40.
    if (bytes == 0 || bytes % frame != 0)
        throw ToolError(path + ": " + std::to_string(bytes) + " bytes is not a whole number of "
                        + std::to_string(width) + "x" + std::to_string(height) + " "
                        + format_name(format) + " frames of " + std::to_string(frame) + " bytes");
    frames_left_ = bytes / frame;
}

bool RawReader::next(Picture &picture)
{
    if (frames_left_ == 0)
        return false;
    picture.width = width_;
    picture.height = height_;
    picture.format = format_;
    picture.bytes.resize(picture_size(width_, height_, format_));
    in_.read(reinterpret_cast<char *>(picture.bytes.data()), std::streamsize(picture.bytes.size()));
    if (size_t(in_.gcount()) != picture.bytes.size())
        throw ToolError(path_ + ": file shrank while reading");
    // Moving one frame between the counters keeps their sum, so pictures_expected() gives the same
    // total during reading.
    --frames_left_;
    ++frames_read_;
    return true;
}

RawWriter::RawWriter(const std::string &path)
    : path_(path), out_(path, std::ios::binary | std::ios::trunc)
{
    if (!out_)
        throw ToolError("cannot create " + path);
}

void RawWriter::write(const Picture &picture)
{
    out_.write(reinterpret_cast<const char *>(picture.bytes.data()),
               std::streamsize(picture.bytes.size()));
}

void RawWriter::finish()
{
    out_.flush();
    if (!out_)
        throw ToolError("writing " + path_ + " failed");
}

} // namespace kyr_tool
