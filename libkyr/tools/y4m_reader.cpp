/*
 * Parses a Y4M stream header once, then hands out one picture per call with the chroma planes cut
 * to the library's size. The constructor must find the signature, size and format first, because
 * next() and pictures_expected() work out their byte counts from them. Each next() reads a FRAME
 * line and the raw planes, then repacks them into the caller's Picture. Truncated or malformed
 * frames end in a ToolError; false from next() means the clip ended between frames.
 */
#include "y4m_reader.h"

#include "tool_error.h"
#include "y4m_writer.h"

#include <kyr/kyr.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

namespace kyr_tool {
namespace {

// A header or frame line; Y4M lines are short, so a long one means this is not Y4M.
bool read_line(std::istream &in, std::string &line)
{
    line.clear();
    char c;
    while (in.get(c)) {
        if (c == '\n')
            return true;
        if (line.size() > 4096)
            return false;
        line += c;
    }
    // Input that ends without a newline also gives false, but the partial text stays in line:
    // next() uses it to tell a clean end (empty line) from a cut frame header.
    return false;
}

int colour_space_format(const std::string &tag, const std::string &path)
{
    if (tag == "420" || tag == "420jpeg" || tag == "420mpeg2" || tag == "420paldv")
        return KYR_FORMAT_YUV420;
    if (tag == "422")
        return KYR_FORMAT_YUV422;
    throw ToolError(path + ": Y4M colour space C" + tag
                    + " is not supported (8-bit 4:2:0 or 4:2:2 only)");
}

} // namespace

Y4mReader::Y4mReader(const std::string &path) : path_(path), in_(path, std::ios::binary)
{
    if (!in_)
        throw ToolError("cannot open " + path);
    std::string line;
    if (!read_line(in_, line) || line.rfind("YUV4MPEG2", 0) != 0)
        throw ToolError(path + ": not a Y4M file (no YUV4MPEG2 header)");
    parse_header(line);
    // Must be taken right after the header line, while the stream stands at the first FRAME line.
    first_frame_at_ = int64_t(in_.tellg());
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error))
        file_size_ = int64_t(std::filesystem::file_size(path, error));
    if (error)
        file_size_ = -1;
}

size_t Y4mReader::frame_bytes() const
{
    // Sizes as stored in the file, so chroma is rounded up: a 5x5 4:2:0 frame takes 25 + 2 * 3 * 3
    // = 43 bytes.
    const size_t cw = size_t(y4m_chroma_width(width_));
    const size_t ch = size_t(y4m_chroma_height(height_, format_));
    return size_t(width_) * size_t(height_) + 2 * cw * ch;
}

// The division drops a trailing partial frame: a 4x4 4:2:0 clip has 24 + 6 = 30 bytes per frame,
// so 95 bytes after the header count as 3. Minus one means the length is unknown, as for a pipe.
int64_t Y4mReader::pictures_expected() const
{
    if (file_size_ < 0)
        return -1;
    // Frame lines may carry parameters: the count assumes the bare "FRAME\n".
    return (file_size_ - first_frame_at_) / int64_t(frame_bytes() + 6);
}

// A frame larger than what is left of a regular file is truncated: found before the frame's
// memory is taken, however large the header says the picture is.
void Y4mReader::check_remaining(size_t needed)
{
    if (file_size_ < 0)
        return;
    const int64_t at = int64_t(in_.tellg());
    const int64_t left = at < 0 || at > file_size_ ? 0 : file_size_ - at;
    if (uint64_t(left) < needed)
        throw ToolError(path_ + ": truncated Y4M frame " + std::to_string(frames_read_) + " ("
                        + std::to_string(left) + " of " + std::to_string(needed) + " bytes)");
}

void Y4mReader::parse_header(const std::string &line)
{
    std::istringstream tokens(line.substr(9));
    std::string token;
    format_ = KYR_FORMAT_YUV420; // the Y4M default
    while (tokens >> token) {
        // Parameters with other letters are skipped. atoi gives 0 for text that is no number,
        // which the range check below then rejects.
        const std::string value = token.substr(1);
        if (token[0] == 'W')
            width_ = std::atoi(value.c_str());
        else if (token[0] == 'H')
            height_ = std::atoi(value.c_str());
        else if (token[0] == 'C')
            format_ = colour_space_format(value, path_);
    }
    if (width_ < 1 || width_ > 32767 || height_ < 1 || height_ > 32767)
        throw ToolError(path_ + ": Y4M picture size missing or outside 1x1..32767x32767");
}

bool Y4mReader::next(Picture &picture)
{
    std::string line;
    if (!read_line(in_, line)) {
        if (line.empty() && in_.eof())
            return false;
        throw ToolError(path_ + ": truncated Y4M frame header after frame "
                        + std::to_string(frames_read_));
    }
    if (line.rfind("FRAME", 0) != 0)
        throw ToolError(path_ + ": frame " + std::to_string(frames_read_)
                        + " does not start with FRAME");
    const int cw = y4m_chroma_width(width_);
    const int ch = y4m_chroma_height(height_, format_);
    check_remaining(frame_bytes());
    std::vector<uint8_t> data(frame_bytes());
    in_.read(reinterpret_cast<char *>(data.data()), std::streamsize(data.size()));
    // Catches a short read where check_remaining() had no file size to go by.
    if (size_t(in_.gcount()) != data.size())
        throw ToolError(path_ + ": truncated Y4M frame " + std::to_string(frames_read_) + " ("
                        + std::to_string(in_.gcount()) + " of " + std::to_string(data.size())
                        + " bytes)");
    picture.width = width_;
    picture.height = height_;
    picture.format = format_;
    picture.bytes.resize(picture_size(width_, height_, format_));
    const int lib_cw = width_ / 2;
    const int lib_ch = chroma_height(height_, format_);
    uint8_t *out = picture.bytes.data();
    const uint8_t *in = data.data();
    copy_plane(in, width_, height_, out, width_, height_);
    in += size_t(width_) * size_t(height_);
    out += size_t(width_) * size_t(height_);
    // The two layouts advance by their own plane sizes: at width 5 the file holds 3 chroma columns
    // per row and the picture 2, so sharing one step would misplace the second plane.
    for (int plane = 0; plane < 2; ++plane) {
        copy_plane(in, cw, ch, out, lib_cw, lib_ch);
        in += size_t(cw) * size_t(ch);
        out += size_t(lib_cw) * size_t(lib_ch);
    }
    ++frames_read_;
    return true;
}

} // namespace kyr_tool
