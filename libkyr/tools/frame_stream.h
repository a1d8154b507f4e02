// Walks a .kyr stream: frames back to back, each one's header giving its length.
#ifndef KYR_TOOLS_FRAME_STREAM_H
#define KYR_TOOLS_FRAME_STREAM_H

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace kyr_tool {

// The header fields of one frame, whatever its version.
struct FrameFields {
    int version = 0;
    int header_size = 0; // 22 for 1.0, 36 otherwise
    int width = 0;
    int height = 0;
    int format = 0;
    int depth = 0;
    int dctmode = 0;
    int qp = 0;       // 2.1 only
    int predskip = 0; // 2.1 only
    bool thumbnail = false;
    int thumbnail_width = 0;
    int thumbnail_height = 0;
    int32_t qtbl_len = 0; // 1.x only
    int32_t posinfo_len = 0;
    int32_t data_len = 0;
    int32_t thumbnail_posinfo_len = 0;
    int32_t thumbnail_data_len = 0;
    int64_t total_size = 0;
};

std::string version_name(int version); // "1.0", "1.1", "1.2", "2.1"

// Reads the fields of a frame header; header must hold the version's header size.
FrameFields parse_frame_header(const uint8_t *header);

// The frames a stream file holds by their headers, or -1 when it is not a regular file or a
// header is damaged (the decode then reports what is wrong).
int64_t count_frames(const std::string &path);

struct Frame {
    int index = 0;
    int64_t offset = 0;
    FrameFields fields;
    std::vector<uint8_t> bytes;
};

class FrameStreamReader
{
public:
    explicit FrameStreamReader(const std::string &path);
    // False at the end of the stream; throws ToolError for a damaged or truncated frame.
    bool next(Frame &frame);
    int64_t file_size() const { return file_size_; }

private:
    std::string where() const;
    void require(int64_t count, const char *what) const;
    void read_exactly(uint8_t *dst, int64_t count, const char *what);

    std::string path_;
    std::ifstream in_;
    int64_t file_size_ = 0;
    int64_t offset_ = 0;
    int index_ = 0;
};

} // namespace kyr_tool

#endif
