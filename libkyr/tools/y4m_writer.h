// Writes 8-bit 4:2:0 and 4:2:2 Y4M clips at a given frame rate; every picture must share the
// first one's size and format.
#ifndef KYR_TOOLS_Y4M_WRITER_H
#define KYR_TOOLS_Y4M_WRITER_H

#include "picture_io.h"

#include <fstream>

namespace kyr_tool {

class Y4mWriter : public PictureSink
{
public:
    Y4mWriter(const std::string &path, int rate_num, int rate_den);
    void write(const Picture &picture) override;
    void finish() override;

private:
    std::string path_;
    std::ofstream out_;
    int rate_num_;
    int rate_den_;
    bool header_written_ = false;
    int width_ = 0;
    int height_ = 0;
    int format_ = 0;
};

// Y4M's chroma plane size: rounded up.
int y4m_chroma_width(int width);
int y4m_chroma_height(int height, int format);

} // namespace kyr_tool

#endif
