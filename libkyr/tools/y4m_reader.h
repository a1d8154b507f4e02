// Reads 8-bit 4:2:0 and 4:2:2 Y4M clips. Y4M rounds chroma sizes up; the library rounds them
// down, so odd sizes lose their last chroma column or row here.
#ifndef KYR_TOOLS_Y4M_READER_H
#define KYR_TOOLS_Y4M_READER_H

#include "picture_io.h"

#include <fstream>

namespace kyr_tool {

class Y4mReader : public PictureSource
{
public:
    explicit Y4mReader(const std::string &path);
    bool next(Picture &picture) override;

private:
    void parse_header(const std::string &line);

    std::string path_;
    std::ifstream in_;
    int width_ = 0;
    int height_ = 0;
    int format_ = 0;
    int frames_read_ = 0;
};

} // namespace kyr_tool

#endif
