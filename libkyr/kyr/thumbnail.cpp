#include "kyr/thumbnail.h"

#include "kyr/kyr.h"
#include "kyr/messages.h"

#include <libyuv/scale.h>

namespace kyr {

namespace {

// Thumbnails of 921600 to 1036800 pixels: about 1280x720 whatever the aspect ratio.
constexpr int32_t area_above = 921599;
constexpr int32_t area_below = 1036801;
// Each step moves the target by a sixteenth; a search that has not settled by then never will.
constexpr int max_search_steps = 1000;

int32_t down_to_8(int32_t value)
{
    return value & ~7;
}

} // namespace

ThumbnailSize find_thumbnail_size(int32_t width, int32_t height, int32_t *thumbnail_width,
                                  int32_t *thumbnail_height)
{
    if (width * height < thumbnail_min_pixels + 1)
        return ThumbnailSize::None;
    int32_t tw = 1280, th = 720, w = 0, h = 0;
    ThumbnailSize result = ThumbnailSize::Failed;
    for (int step = 0; step < max_search_steps; ++step) {
        if (tw > width) {
            h = down_to_8(th);
            w = down_to_8(h * width / height);
        } else {
            w = down_to_8(tw);
            h = down_to_8(w * height / width);
        }
        const int32_t area = w * h;
        if (area >= area_below) {
            tw -= w / 16;
            th -= h / 16;
        } else if (area > area_above) {
            result = ThumbnailSize::Found;
            break;
        } else {
            tw += w / 16;
            th += h / 16;
        }
        if (h > height || w <= 0 || w > width || h <= 0)
            break;
    }
    KYR_DEBUG("thrumbwidth:%d, thrumbheight:%d\n", w, h);
    *thumbnail_width = w;
    *thumbnail_height = h;
    return result;
}

int make_thumbnail_picture(const enc_info_t *main, enc_info_t *thumbnail)
{
    StageTimer timer("scaler");
    const PictureGeometry &from = main->geometry;
    const PictureGeometry &to = thumbnail->geometry;
    if (!main->is_rgb && main->format != KYR_FORMAT_YUV420 && main->format != KYR_FORMAT_YUV422) {
        KYR_DEBUG("Don't support format:%d\n", main->format);
        return -1;
    }
    // Every plane on its own from its true size: for 4:2:0 this is what the three-plane scaler
    // does, without reading past a chroma plane of odd size. Version 2.1 scales whole padded
    // planes, each from and to its own padded size.
    const bool padded = main->version == KYR_VERSION_2_1;
    for (int i = 0; i < from.plane_count; ++i) {
        const PlaneGeometry &s = from.planes[i];
        const PlaneGeometry &d = to.planes[i];
        libyuv::ScalePlane(main->plane_samples[i], s.padded_width,
                           padded ? s.padded_width : s.width, padded ? s.padded_height : s.height,
                           thumbnail->plane_samples[i], d.padded_width,
                           padded ? d.padded_width : d.width, padded ? d.padded_height : d.height,
                           libyuv::kFilterBilinear);
    }
    return 0;
}

void describe_thumbnail(const enc_info_t *thumbnail, int64_t posinfo_len, int64_t data_len,
                        FrameHeader *header)
{
    header->thumbnail = 1;
    header->thumbnail_width = static_cast<int16_t>(thumbnail->width);
    header->thumbnail_height = static_cast<int16_t>(thumbnail->height);
    header->thumbnail_posinfo_len = static_cast<uint32_t>(posinfo_len);
    header->thumbnail_data_len = static_cast<uint32_t>(data_len);
}

} // namespace kyr
