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

namespace {

struct Size {
    int32_t width, height;
};

// The sizes the three-plane scaler gives a 4:2:0 picture's chroma, where they stay inside the
// chroma planes; where the luma size is odd (1.x) or its padding reaches further than the
// chroma's (2.1 widths or heights of 128n + 1), the chroma planes' own size instead, so that
// nothing outside a plane is read.
Size i420_chroma(Size luma, Size plane)
{
    const int32_t width = (luma.width + 1) / 2, height = (luma.height + 1) / 2;
    return {width < plane.width ? width : plane.width,
            height < plane.height ? height : plane.height};
}

// Version 1.x scales the true sizes, version 2.1 the padded ones.
Size plane_size(const PlaneGeometry &p, bool padded)
{
    return padded ? Size{p.padded_width, p.padded_height} : Size{p.width, p.height};
}

bool is_half_of(Size chroma, Size luma)
{
    return chroma.width == (luma.width + 1) / 2 && chroma.height == (luma.height + 1) / 2;
}

void scale_plane(const enc_info_t *main, enc_info_t *thumbnail, int i, Size from, Size to)
{
    libyuv::ScalePlane(main->plane_samples[i], main->geometry.planes[i].padded_width, from.width,
                       from.height, thumbnail->plane_samples[i],
                       thumbnail->geometry.planes[i].padded_width, to.width, to.height,
                       libyuv::kFilterBilinear);
}

// 4:2:0 with the three-plane scaler, from the luma size to the thumbnail's luma size.
void scale_i420(const enc_info_t *main, enc_info_t *thumbnail, bool padded)
{
    const PlaneGeometry *s = main->geometry.planes, *d = thumbnail->geometry.planes;
    const Size from = plane_size(s[0], padded), to = plane_size(d[0], padded);
    const Size from_chroma = i420_chroma(from, plane_size(s[1], padded));
    const Size to_chroma = i420_chroma(to, plane_size(d[1], padded));
    if (is_half_of(from_chroma, from) && is_half_of(to_chroma, to)) {
        libyuv::I420Scale(main->plane_samples[0], s[0].padded_width, main->plane_samples[1],
                          s[1].padded_width, main->plane_samples[2], s[2].padded_width, from.width,
                          from.height, thumbnail->plane_samples[0], d[0].padded_width,
                          thumbnail->plane_samples[1], d[1].padded_width,
                          thumbnail->plane_samples[2], d[2].padded_width, to.width, to.height,
                          libyuv::kFilterBilinear);
        return;
    }
    scale_plane(main, thumbnail, 0, from, to);
    for (int i = 1; i < 3; ++i)
        scale_plane(main, thumbnail, i, from_chroma, to_chroma);
}

} // namespace

int make_thumbnail_picture(const enc_info_t *main, enc_info_t *thumbnail)
{
    StageTimer timer("scaler");
    const PictureGeometry &from = main->geometry;
    const PictureGeometry &to = thumbnail->geometry;
    if (!main->is_rgb && main->format != KYR_FORMAT_YUV420 && main->format != KYR_FORMAT_YUV422) {
        KYR_DEBUG("Don't support format:%d\n", main->format);
        return -1;
    }
    const bool padded = main->version == KYR_VERSION_2_1;
    if (!main->is_rgb && main->format == KYR_FORMAT_YUV420) {
        scale_i420(main, thumbnail, padded);
        return 0;
    }
    // Packed channels and 4:2:2: every plane on its own, from and to its own size.
    for (int i = 0; i < from.plane_count; ++i)
        scale_plane(main, thumbnail, i, plane_size(from.planes[i], padded),
                    plane_size(to.planes[i], padded));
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
