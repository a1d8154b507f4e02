/*
 * Chooses the reader or writer for a file from its extension and returns it behind the common
 * source or sink interface. Raw is the fallback: a raw input needs its size and format from the
 * options, while a raw output takes any other name.
 */
#include "picture_io.h"

#include "image_io.h"
#include "options.h"
#include "raw_io.h"
#include "tool_error.h"
#include "y4m_reader.h"
#include "y4m_writer.h"

#include <algorithm>
#include <cctype>

namespace kyr_tool {

FileKind file_kind(const std::string &path)
{
    const size_t dot = path.find_last_of('.');
    // A dot inside a folder name does not count: "clips.y4m/take1" is raw.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return FileKind::Raw;
    std::string extension = path.substr(dot + 1);
    // The unsigned char parameter matters, as tolower is undefined for negative values.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (extension == "y4m")
        return FileKind::Y4m;
    if (extension == "png")
        return FileKind::Png;
    if (extension == "ppm")
        return FileKind::Ppm;
    return FileKind::Raw;
}

std::unique_ptr<PictureSource> open_source(const Options &options)
{
    const FileKind kind = file_kind(options.input);
    if (options.raw_width) {
        if (kind != FileKind::Raw)
            throw UsageError("-s and -f describe raw input, not " + options.input);
        return std::make_unique<RawReader>(options.input, *options.raw_width, *options.raw_height,
                                           *options.raw_format);
    }
    switch (kind) {
    case FileKind::Y4m:
        return std::make_unique<Y4mReader>(options.input);
    case FileKind::Png:
    case FileKind::Ppm:
        return std::make_unique<ImageReader>(options.input, kind);
    case FileKind::Raw:
        break;
    }
    throw UsageError("raw input " + options.input + " needs -s WxH and -f 420|422");
}

std::unique_ptr<PictureSink> open_sink(const Options &options, const std::string &path)
{
    // The kind comes from options.output, not from path, because path may be a temporary name
    // whose random suffix hides the extension.
    const FileKind kind = file_kind(options.output);
    switch (kind) {
    case FileKind::Y4m:
        return std::make_unique<Y4mWriter>(path, options.rate_num, options.rate_den);
    case FileKind::Png:
    case FileKind::Ppm:
        return std::make_unique<ImageWriter>(path, kind);
    case FileKind::Raw:
        break;
    }
    return std::make_unique<RawWriter>(path);
}

} // namespace kyr_tool
