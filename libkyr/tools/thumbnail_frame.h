// The thumbnail a frame embeds, as a frame of its own: the library decodes embedded thumbnails
// of 1.1 frames itself, those of 1.2 and 2.1 frames are decoded as the frames they would be.
#ifndef KYR_TOOLS_THUMBNAIL_FRAME_H
#define KYR_TOOLS_THUMBNAIL_FRAME_H

#include "frame_stream.h"

namespace kyr_tool {

// frame must carry a thumbnail (fields.thumbnail) and be a checked, whole frame.
Frame thumbnail_frame(const Frame &frame);

} // namespace kyr_tool

#endif
