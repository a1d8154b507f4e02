#include "frame_stream.h"

#include "library_messages.h"
#include "tool_error.h"

#include <kyr/kyr.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>

namespace kyr_tool {
namespace {

constexpr int kLabelAndVersion = 5;
constexpr int kQtblSize = 260;

int16_t s16(const uint8_t *p)
{
    return int16_t(uint16_t(p[0] | (p[1] << 8)));
}

int32_t s32(const uint8_t *p)
{
    return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16)
                   | (uint32_t(p[3]) << 24));
}

int header_size_of(int version)
{
    switch (version) {
    case KYR_VERSION_1_0:
        return 22;
    case KYR_VERSION_1_1:
    case KYR_VERSION_1_2:
    case KYR_VERSION_2_1:
        return 36;
    default:
        return 0;
    }
}

std::string hex_byte(int value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", value);
    return text;
}

// The library's own header query, so that a frame it would refuse is refused here too.
void check_with_library(const Frame &frame)
{
    clear_library_messages();
    const uint8_t *bytes = frame.bytes.data();
    const int size = int(frame.bytes.size());
    int thumbnail = 0;
    const int result = frame.fields.version == KYR_VERSION_2_1
                           ? kyr_dec_get_info(bytes, size, nullptr, nullptr, nullptr, nullptr)
                           : kyr_dec_get_info_ext(bytes, size, nullptr, nullptr, nullptr, nullptr,
                                                  &thumbnail, nullptr, nullptr);
    if (result != 0)
        library_failure("frame " + std::to_string(frame.index) + " at offset "
                            + std::to_string(frame.offset) + ": header query",
                        result);
}

} // namespace

std::string version_name(int version)
{
    return std::to_string(version >> 4) + "." + std::to_string(version & 15);
}

FrameFields parse_frame_header(const uint8_t *header)
{
    FrameFields f;
    f.version = header[4];
    f.header_size = header_size_of(f.version);
    if (f.version == KYR_VERSION_2_1) {
        f.format = header[6];
        f.depth = header[7];
        f.qp = header[8];
        f.dctmode = header[9];
        f.thumbnail = header[10] != 0;
        f.predskip = header[11];
        f.width = s16(header + 12);
        f.height = s16(header + 14);
        f.posinfo_len = s32(header + 16);
        f.data_len = s32(header + 20);
    } else {
        f.width = s16(header + 6);
        f.height = s16(header + 8);
        f.format = header[10];
        f.depth = header[11];
        f.qtbl_len = s16(header + 12);
        f.posinfo_len = s32(header + 14);
        f.data_len = s32(header + 18);
        if (f.version != KYR_VERSION_1_0) {
            f.dctmode = header[22];
            f.thumbnail = header[23] != 0;
        }
    }
    if (f.version != KYR_VERSION_1_0) {
        f.thumbnail_width = s16(header + 24);
        f.thumbnail_height = s16(header + 26);
        f.thumbnail_posinfo_len = s32(header + 28);
        f.thumbnail_data_len = s32(header + 32);
    }
    const int64_t qtbl = f.version == KYR_VERSION_2_1 ? 0 : kQtblSize;
    f.total_size = f.header_size + qtbl + int64_t(f.posinfo_len) + int64_t(f.data_len);
    if (f.thumbnail)
        f.total_size += int64_t(f.thumbnail_posinfo_len) + int64_t(f.thumbnail_data_len);
    return f;
}

int64_t count_frames(const std::string &path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return -1;
    const int64_t size = int64_t(std::filesystem::file_size(path, error));
    std::ifstream in(path, std::ios::binary);
    if (error || !in)
        return -1;
    int64_t frames = 0;
    for (int64_t at = 0; at < size; ++frames) {
        uint8_t header[36] = {};
        in.seekg(at);
        in.read(reinterpret_cast<char *>(header), kLabelAndVersion);
        if (in.gcount() != kLabelAndVersion || header[0] != 'k' || header[1] != 'y'
            || header[2] != 'r' || header[3] != 0)
            return -1;
        const int header_size = header_size_of(header[4]);
        if (header_size == 0)
            return -1;
        in.read(reinterpret_cast<char *>(header) + kLabelAndVersion,
                header_size - kLabelAndVersion);
        if (in.gcount() != header_size - kLabelAndVersion)
            return -1;
        const int64_t length = parse_frame_header(header).total_size;
        if (length <= 0 || length > size - at)
            return -1;
        at += length;
    }
    return frames;
}

FrameStreamReader::FrameStreamReader(const std::string &path)
    : path_(path), in_(path, std::ios::binary)
{
    if (!in_)
        throw ToolError("cannot open " + path);
    std::error_code error;
    file_size_ = int64_t(std::filesystem::file_size(path, error));
    if (error)
        throw ToolError("cannot read the size of " + path);
}

std::string FrameStreamReader::where() const
{
    return path_ + ": frame " + std::to_string(index_) + " at offset " + std::to_string(offset_);
}

void FrameStreamReader::require(int64_t count, const char *what) const
{
    if (file_size_ - offset_ < count)
        throw ToolError(where() + ": truncated file (" + what + " needs " + std::to_string(count)
                        + " bytes, " + std::to_string(file_size_ - offset_) + " left)");
}

void FrameStreamReader::read_exactly(uint8_t *dst, int64_t count, const char *what)
{
    require(count, what);
    in_.read(reinterpret_cast<char *>(dst), std::streamsize(count));
    if (in_.gcount() != count)
        throw ToolError(where() + ": read error");
}

bool FrameStreamReader::next(Frame &frame)
{
    if (offset_ >= file_size_)
        return false;
    uint8_t header[36] = {};
    read_exactly(header, kLabelAndVersion, "the header");
    if (header[0] != 'k' || header[1] != 'y' || header[2] != 'r' || header[3] != 0)
        throw ToolError(where() + ": no kyr frame label (not a .kyr stream, or damaged)");
    const int header_size = header_size_of(header[4]);
    if (header_size == 0)
        throw ToolError(where() + ": unsupported stream version " + hex_byte(header[4]));
    in_.seekg(offset_);
    read_exactly(header, header_size, "the header");
    frame.fields = parse_frame_header(header);
    const FrameFields &f = frame.fields;
    if (f.posinfo_len < 0 || f.data_len < 0
        || (f.thumbnail && (f.thumbnail_posinfo_len < 0 || f.thumbnail_data_len < 0))
        || f.total_size > std::numeric_limits<int32_t>::max())
        throw ToolError(where() + ": damaged header (impossible lengths)");
    frame.index = index_;
    frame.offset = offset_;
    require(f.total_size, "the frame"); // before allocating what a damaged header claims
    frame.bytes.resize(size_t(f.total_size));
    in_.seekg(offset_);
    read_exactly(frame.bytes.data(), f.total_size, "the frame");
    check_with_library(frame);
    offset_ += f.total_size;
    ++index_;
    return true;
}

} // namespace kyr_tool
