/*
 * Prints one line per frame of a .kyr stream and then a summary of the whole file. run_info()
 * pulls frames from a FrameStreamReader until next() returns false, formats their fields with the
 * small text helpers and collects the distinct versions and picture kinds on the way. It uses the
 * parsed fields only and decodes no picture.
 */
#include "commands.h"
#include "frame_stream.h"
#include "picture.h"

#include <kyr/kyr.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace kyr_tool {
namespace {

std::string size_text(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

std::string thumbnail_text(const FrameFields &f)
{
    // The version is tested first, so the thumbnail fields of a 1.0 frame are never used.
    if (f.version == KYR_VERSION_1_0 || !f.thumbnail)
        return "none";
    return size_text(f.thumbnail_width, f.thumbnail_height) + " (posinfo "
           + std::to_string(f.thumbnail_posinfo_len) + ", data "
           + std::to_string(f.thumbnail_data_len) + ")";
}

std::string coding_text(const FrameFields &f)
{
    if (f.version == KYR_VERSION_2_1)
        return "qp " + std::to_string(f.qp) + ", predskip " + std::to_string(f.predskip)
               + ", dctmode " + std::to_string(f.dctmode);
    return "dctmode " + std::to_string(f.dctmode);
}

std::string joined(const std::set<std::string> &items)
{
    std::string text;
    // A set iterates in sorted order, not in stream order: "b" inserted before "a" still gives "a,
    // b".
    for (const std::string &item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

} // namespace

void run_info(const Options &options)
{
    FrameStreamReader stream(options.input);
    Frame frame;
    std::set<std::string> versions, pictures;
    int frames = 0;
    while (stream.next(frame)) {
        const FrameFields &f = frame.fields;
        // The strings behind the c_str() calls are temporaries that live until printf returns.
        std::printf("frame %d: offset %lld, version %s, %s %s, %s, thumbnail %s, posinfo %d, "
                    "data %d, size %lld\n",
                    frame.index, static_cast<long long>(frame.offset),
                    version_name(f.version).c_str(), size_text(f.width, f.height).c_str(),
                    format_name(f.format).c_str(), coding_text(f).c_str(),
                    thumbnail_text(f).c_str(), f.posinfo_len, f.data_len,
                    static_cast<long long>(f.total_size));
        versions.insert(version_name(f.version));
        pictures.insert(size_text(f.width, f.height) + " " + format_name(f.format));
        ++frames;
    }
    // A stream without frames prints "0 frames" and "none" for both lists.
    std::printf("%d frame%s, %lld bytes; versions: %s; pictures: %s\n", frames,
                frames == 1 ? "" : "s", static_cast<long long>(stream.file_size()),
                versions.empty() ? "none" : joined(versions).c_str(),
                pictures.empty() ? "none" : joined(pictures).c_str());
}

} // namespace kyr_tool
