/*
 * Splits a stream file into frames by reading a header, computing the frame's total size from it
 * and moving on by that much. count_frames does so with the headers alone, on a file handle of its
 * own, while FrameStreamReader also loads each frame and has the library examine it. offset_ and
 * index_ denote the frame being read and advance only after it has passed every check, so where()
 * names the frame that failed. Sizes are measured against the file size taken at opening.
 */
#include "frame_stream.h"

#include "library_messages.h"
#include "tool_error.h"

#include <kyr/kyr.h>
#include <kyr/kyr_frame_header.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>

namespace kyr_tool {
namespace {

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
    // The plain query serves 2.1 and the extended one the 1.x versions. Only the result matters
    // here, so outputs are passed as null where possible.
    const int result = frame.fields.version == KYR_VERSION_2_1
                           ? kyr_dec_get_info(bytes, size, nullptr, nullptr, nullptr, nullptr)
                           : kyr_dec_get_info_ext(bytes, size, nullptr, nullptr, nullptr, nullptr,
                                                  &thumbnail, nullptr, nullptr);
    if (result != 0)
        library_failure("frame " + std::to_string(frame.index) + " at offset "
                            + std::to_string(frame.offset) + ": header query",
                        result);
}

// The tool's view of a header, in the ints its commands print and compute with.
FrameFields fields_of(const kyr_frame_header &h)
{
    FrameFields f;
    f.version = h.version;
    f.header_size = kyr_frame_header_size(h.version);
    f.width = h.width;
    f.height = h.height;
    f.format = h.format;
    f.depth = h.depth;
    f.dctmode = h.dctmode;
    f.qp = h.qp;
    f.predskip = h.predskip;
    f.thumbnail = h.thumbnail != 0;
    f.thumbnail_width = h.thumbnail_width;
    f.thumbnail_height = h.thumbnail_height;
    f.qtbl_len = h.qtbl_len;
    // These casts may narrow lengths that are not yet known to fit. total_size is computed from
    // the header itself, not from these copies, so next() can still recognise such a frame by it.
    f.posinfo_len = int32_t(h.posinfo_len);
    f.data_len = int32_t(h.data_len);
    f.thumbnail_posinfo_len = int32_t(h.thumbnail_posinfo_len);
    f.thumbnail_data_len = int32_t(h.thumbnail_data_len);
    f.total_size = kyr_frame_size(&h);
    return f;
}

} // namespace

std::string version_name(int version)
{
    // The major number sits above the low four bits: 0x21 gives 2 and 1.
    return std::to_string(version >> 4) + "." + std::to_string(version & 15);
}

FrameFields parse_frame_header(const uint8_t *header)
{
    kyr_frame_header h;
    // The byte at index 4 holds the version, which decides the header's size. The read status is
    // not looked at, so the header must already be known to be valid.
    kyr_read_frame_header(header, kyr_frame_header_size(header[4]), &h);
    return fields_of(h);
}

int64_t count_frames(const std::string &path)
{
    std::error_code error;
    // With an error_code, a missing or unreadable path ends in -1 instead of an exception.
    if (!std::filesystem::is_regular_file(path, error))
        return -1;
    const int64_t size = int64_t(std::filesystem::file_size(path, error));
    std::ifstream in(path, std::ios::binary);
    if (error || !in)
        return -1;
    int64_t frames = 0;
    for (int64_t at = 0; at < size; ++frames) {
        // Near the end fewer bytes than the largest header may be left, as a 1.0 header is shorter
        // than the others. The read is therefore capped at what remains, and gcount tells the
        // parser how much is real.
        uint8_t bytes[KYR_FRAME_HEADER_SIZE_MAX] = {};
        // After a failed read, seekg would do nothing until the state is cleared.
        in.clear();
        in.seekg(at);
        in.read(reinterpret_cast<char *>(bytes), std::min<int64_t>(sizeof bytes, size - at));
        kyr_frame_header header;
        if (kyr_read_frame_header(bytes, in.gcount(), &header) != KYR_FRAME_HEADER_OK)
            return -1;
        const int64_t length = kyr_frame_size(&header);
        // Subtracting instead of adding length to at keeps a huge claimed length from overflowing.
        // With 100 bytes left, a length of 120 makes the whole count -1.
        if (length > size - at)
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
    // require has already found enough bytes by the file size, so a short read here is reported as
    // a read error rather than as truncation.
    in_.read(reinterpret_cast<char *>(dst), std::streamsize(count));
    if (in_.gcount() != count)
        throw ToolError(where() + ": read error");
}

bool FrameStreamReader::next(Frame &frame)
{
    // The stream ends only where a frame ends exactly at the file size. Even one leftover byte
    // counts as the start of another frame and fails as truncated.
    if (offset_ >= file_size_)
        return false;
    uint8_t bytes[KYR_FRAME_HEADER_SIZE_MAX] = {};
    // The header's length depends on its version, so label and version are read alone first.
    // Asking for the longest header at once could wrongly report a short 1.0 frame at the end of
    // the file as truncated.
    read_exactly(bytes, KYR_FRAME_LABEL_AND_VERSION, "the header");
    kyr_frame_header header;
    // So few bytes need not parse as a complete header, so only the two outcomes they can settle
    // are tested.
    const kyr_frame_header_status status =
        kyr_read_frame_header(bytes, KYR_FRAME_LABEL_AND_VERSION, &header);
    if (status == KYR_FRAME_HEADER_BAD_LABEL)
        throw ToolError(where() + ": no kyr frame label (not a .kyr stream, or damaged)");
    if (status == KYR_FRAME_HEADER_BAD_VERSION)
        throw ToolError(where() + ": unsupported stream version " + hex_byte(header.version));
    const int header_size = kyr_frame_header_size(header.version);
    // Goes back to the label, because the full header is parsed from its first byte.
    in_.seekg(offset_);
    read_exactly(bytes, header_size, "the header");
    kyr_read_frame_header(bytes, header_size, &header);
    frame.fields = fields_of(header);
    const FrameFields &f = frame.fields;
    if (f.total_size > std::numeric_limits<int32_t>::max()) // also every length beyond int32_t
        throw ToolError(where() + ": damaged header (impossible lengths)");
    frame.index = index_;
    frame.offset = offset_;
    require(f.total_size, "the frame"); // before allocating what a damaged header claims
    frame.bytes.resize(size_t(f.total_size));
    // The stored frame includes its header, as the library calls are given the whole frame.
    in_.seekg(offset_);
    read_exactly(frame.bytes.data(), f.total_size, "the frame");
    check_with_library(frame);
    offset_ += f.total_size;
    ++index_;
    return true;
}

} // namespace kyr_tool
