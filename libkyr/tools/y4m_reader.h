// Reads 8-bit 4:2:0 and 4:2:2 Y4M clips. Y4M rounds chroma sizes up; the library rounds them
// down, so odd sizes lose their last chroma column or row here.
#ifndef KYR_TOOLS_Y4M_READER_H
#define KYR_TOOLS_Y4M_READER_H

#include "picture_io.h"

#include <cstdint>
#include <fstream>

namespace kyr_tool {

class Y4mReader : public PictureSource
{
public:
    explicit Y4mReader(const std::string &path);
    bool next(Picture &picture) override;
    int64_t pictures_expected() const override;

private:
    void parse_header(const std::string &line);
    size_t frame_bytes() const;
    void check_remaining(size_t needed);

    std::string path_;
    std::ifstream in_;
    int width_ = 0;
    int height_ = 0;
    int format_ = 0;
    int frames_read_ = 0;
    int64_t file_size_ = -1; // of a regular file, else -1
    int64_t first_frame_at_ = 0;
};

} // namespace kyr_tool

#endif
