#include "commands.h"
#include "frame_decoder.h"
#include "frame_stream.h"
#include "output_guard.h"
#include "picture_io.h"
#include "progress.h"
#include "tool_error.h"

namespace kyr_tool {

void run_decode(const Options &options)
{
    FrameStreamReader stream(options.input);
    OutputGuard guard(options.output);
    std::unique_ptr<PictureSink> sink = open_sink(options);
    FrameDecoder decoder;
    Progress progress("decoded");
    Frame frame;
    while (stream.next(frame)) {
        if (options.region)
            sink->write(decoder.decode_region(frame, *options.region));
        else if (options.thumbnail)
            sink->write(decoder.decode_thumbnail(frame));
        else
            sink->write(decoder.decode(frame));
        progress.frame_done();
    }
    if (progress.frames() == 0)
        throw ToolError(options.input + " holds no frames");
    sink->finish();
    progress.finish();
    guard.keep();
}

} // namespace kyr_tool
