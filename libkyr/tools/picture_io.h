// Where pictures come from (encode) and where decoded pictures go (decode), chosen by file name.
#ifndef KYR_TOOLS_PICTURE_IO_H
#define KYR_TOOLS_PICTURE_IO_H

#include "picture.h"

#include <memory>
#include <string>

namespace kyr_tool {

struct Options;

class PictureSource
{
public:
    virtual ~PictureSource() = default;
    // False at the clean end of the input; throws ToolError on damaged input.
    virtual bool next(Picture &picture) = 0;
    virtual bool is_rgb_image() const { return false; }
};

class PictureSink
{
public:
    virtual ~PictureSink() = default;
    virtual void write(const Picture &picture) = 0;
    // Flushes and reports write failures.
    virtual void finish() = 0;
};

enum class FileKind { Y4m, Png, Ppm, Raw };
FileKind file_kind(const std::string &path);

std::unique_ptr<PictureSource> open_source(const Options &options);
std::unique_ptr<PictureSink> open_sink(const Options &options);

} // namespace kyr_tool

#endif
