// Where pictures come from (encode) and where decoded pictures go (decode), chosen by file name.
#ifndef KYR_TOOLS_PICTURE_IO_H
#define KYR_TOOLS_PICTURE_IO_H

#include "picture.h"

#include <cstdint>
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
    // The pictures the input holds, or -1 when that is not known before reading them.
    virtual int64_t pictures_expected() const { return -1; }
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
// A sink of the output's kind (by options.output's name) that writes to path.
std::unique_ptr<PictureSink> open_sink(const Options &options, const std::string &path);

} // namespace kyr_tool

#endif
