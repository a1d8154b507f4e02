// The thumbnail picture a handle can code with every frame: its size, and its samples scaled
// from the main picture.
#ifndef KYR_THUMBNAIL_H
#define KYR_THUMBNAIL_H

#include "kyr/enc_info.h"
#include "kyr/frame_format.h"

#include <cstdint>

namespace kyr {

// Pictures of this many pixels or fewer get no thumbnail.
constexpr int32_t thumbnail_min_pixels = 6220800;

enum class ThumbnailSize { None, Found, Failed };

// Searches a size of about 1280x720 pixels (multiples of 8) with the picture's aspect ratio.
ThumbnailSize find_thumbnail_size(int32_t width, int32_t height, int32_t *thumbnail_width,
                                  int32_t *thumbnail_height);

// Scales the main handle's sample planes (filled by its latest transform) into the thumbnail
// handle's sample planes. 0, or -1 for a format without a thumbnail.
int make_thumbnail_picture(const enc_info_t *main, enc_info_t *thumbnail);

// Marks a frame header as carrying the thumbnail of handle thumbnail, coded in the given lengths.
void describe_thumbnail(const enc_info_t *thumbnail, int64_t posinfo_len, int64_t data_len,
                        FrameHeader *header);

} // namespace kyr

#endif
