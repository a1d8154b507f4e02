/*
 * Encodes every picture of a source into one frame and writes the frames back to back. run_encode
 * settles the version first, then the quality that depends on it, and has both checked before any
 * output is opened. encode_into converts RGB pictures to 4:2:0 unless the version is 1.2, which
 * takes them as they are. The output is committed only once the written stream has been flushed
 * and found good.
 */
#include "colour_conversion.h"
#include "commands.h"
#include "frame_encoder.h"
#include "output_file.h"
#include "picture_io.h"
#include "progress.h"
#include "tool_error.h"

#include <kyr/kyr.h>

#include <fstream>

namespace kyr_tool {
namespace {

void encode_into(const std::string &path, PictureSource &source, const EncoderSettings &settings,
                 const Options &options)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw ToolError("cannot create " + path);
    FrameEncoder encoder(settings);
    Progress progress("encoded", source.pictures_expected(), options.quiet);
    Picture picture;
    while (source.next(picture)) {
        if (is_rgb_format(picture.format) && settings.version != KYR_VERSION_1_2)
            picture = rgb_to_yuv420(picture);
        // The reference points into the encoder, whose next encode call overwrites the frame, so
        // it is written out at once.
        const std::vector<uint8_t> &frame = encoder.encode(picture);
        out.write(reinterpret_cast<const char *>(frame.data()), std::streamsize(frame.size()));
        progress.frame_done();
    }
    if (progress.frames() == 0)
        throw ToolError(options.input + " holds no pictures");
    // A failed write leaves the stream in a failed state, so one test after the flush covers all
    // frames, including bytes that were still buffered.
    out.flush();
    if (!out)
        throw ToolError("writing " + path + " failed");
    progress.finish();
}

} // namespace

void run_encode(const Options &options)
{
    std::unique_ptr<PictureSource> source = open_source(options);
    EncoderSettings settings;
    // Without a chosen version, an RGB image is coded as 1.2 and everything else as 1.1.
    settings.version =
        options.version.value_or(source->is_rgb_image() ? KYR_VERSION_1_2 : KYR_VERSION_1_1);
    settings.quality = options.quality.value_or(default_quality(settings.version));
    settings.fast_dct = options.fast_dct;
    settings.thumbnail = options.thumbnail;
    check_settings(settings);
    if (settings.version == KYR_VERSION_1_2 && !source->is_rgb_image())
        throw ToolError("version 1.2 codes RGB pictures (.png or .ppm input)");

    OutputFile output(options.output);
    try {
        encode_into(output.write_path(), *source, settings, options);
    } catch (const ToolError &error) {
        // Messages from encode_into can contain the write path it was given, so the error passes
        // through output.named before it leaves.
        throw output.named(error);
    }
    output.commit();
}

} // namespace kyr_tool
