/*
 * Decodes a stream frame by frame into a picture sink that writes to the path an OutputFile hands
 * out. The input is opened before the output object exists, so an unreadable input fails first.
 * The commit comes last, after the sink has finished, and any exception on the way skips it.
 */
#include "commands.h"
#include "frame_decoder.h"
#include "frame_stream.h"
#include "output_file.h"
#include "picture_io.h"
#include "progress.h"
#include "tool_error.h"

namespace kyr_tool {
namespace {

void decode_into(const std::string &path, FrameStreamReader &stream, const Options &options)
{
    std::unique_ptr<PictureSink> sink = open_sink(options, path);
    FrameDecoder decoder;
    Progress progress("decoded", count_frames(options.input), options.quiet);
    Frame frame;
    while (stream.next(frame)) {
        // A region takes precedence if a thumbnail is asked for as well.
        if (options.region)
            sink->write(decoder.decode_region(frame, *options.region));
        else if (options.thumbnail)
            sink->write(decoder.decode_thumbnail(frame));
        else
            sink->write(decoder.decode(frame));
        progress.frame_done();
    }
    // Tested after the loop because the count given to Progress may be -1.
    if (progress.frames() == 0)
        throw ToolError(options.input + " holds no frames");
    sink->finish();
    progress.finish();
}

} // namespace

void run_decode(const Options &options)
{
    FrameStreamReader stream(options.input);
    OutputFile output(options.output);
    try {
        decode_into(output.write_path(), stream, options);
    } catch (const ToolError &error) {
        throw output.named(error);
    }
    output.commit();
}

} // namespace kyr_tool
