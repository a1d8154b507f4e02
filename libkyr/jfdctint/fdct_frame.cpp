// Forward transform stage of versions 1.x: the source frame goes into the padded sample planes,
// the padding is filled by edge replication, and every 8x8 block is transformed and quantised
// into the coefficient planes for the Huffman stage.
#include "kyr/enc_info.h"
#include "kyr/frame_format.h"
#include "kyr/kyr.h"
#include "kyr/messages.h"
#include "kyr/thread_pool.h"

#include <cstddef>
#include <cstring>

namespace {

const char source_name[] = "jfdctint";

void copy_rows(const uint8_t *src, int row_bytes, int rows, uint8_t *dst, int stride)
{
    for (int y = 0; y < rows; ++y)
        std::memcpy(dst + static_cast<ptrdiff_t>(y) * stride,
                    src + static_cast<ptrdiff_t>(y) * row_bytes, size_t(row_bytes));
}

// The handle's sample planes are checked against src_len before anything is read or written:
// the length may not exceed the planes, and a source must hold a whole frame.
int check_source(const enc_info_t *h, const uint8_t *src, int src_len, const char *func)
{
    if (h == nullptr || h->inputbuf == nullptr) {
        KYR_DEBUG("[%s] handle is null\n", func);
        return -1;
    }
    if (src_len < 0 || size_t(src_len) > h->inputbuf_size) {
        KYR_ASSERT_FAILED(source_name);
        return -1;
    }
    const int64_t needed = kyr::picture_bytes(h->width, h->height, h->format, h->is_rgb != 0);
    if (src != nullptr && src_len < needed) {
        KYR_DEBUG("[%s] source too short, need:%lld, src_len:%d\n", func,
                  static_cast<long long>(needed), src_len);
        return -1;
    }
    return 0;
}

// Rows of blocks on the pool. Each range places its source rows (when place has any), fills its
// padding by edge replication and transforms itself, so that its samples stay in one core's cache.
// The bottom padding lies in a plane's last range, together with the row it repeats.
template <typename Place>
void transform_planes(enc_info_t *h, Place &&place)
{
    kyr::StageTimer timer("enc:fdct");
    const auto run = h->dctmode == 0 ? jfdctint_cpu_encode_run : jfdctfast_cpu_encode_run;
    const kyr::PictureGeometry &g = h->geometry;
    kyr::parallel_plane_rows(g, 0, g.plane_count, [&](int i, int32_t first_row, int32_t end_row) {
        const kyr::PlaneGeometry &p = g.planes[i];
        const int component = (h->is_rgb || i == 0) ? 0 : 1;
        const int first = 8 * first_row, end = 8 * end_row;
        const int visible = (end < p.height ? end : p.height) - first;
        const ptrdiff_t at = ptrdiff_t(first) * p.padded_width;
        if (visible > 0) {
            place(i, first, first + visible);
            jfdctint_cpu_expand_edge(h->plane_samples[i] + at, p.width, visible, p.padded_width,
                                     end - first);
        }
        run(h->plane_samples[i] + at, h->plane_coefficients[i] + at, h->qual, p.padded_width,
            end - first, component);
    });
}

void nothing_to_place(int, int, int) {}

} // namespace

extern "C" {

void jfdctint_cpu_expand_edge(uint8_t *plane, int width, int height, int stride, int padded_height)
{
    if (width <= 0 || height <= 0)
        return;
    for (int y = 0; y < height; ++y) {
        uint8_t *row = plane + static_cast<ptrdiff_t>(y) * stride;
        std::memset(row + width, row[width - 1], size_t(stride - width));
    }
    const uint8_t *last = plane + static_cast<ptrdiff_t>(height - 1) * stride;
    for (int y = height; y < padded_height; ++y)
        std::memcpy(plane + static_cast<ptrdiff_t>(y) * stride, last, size_t(stride));
}

void jfdctint_cpu_split_rgb(const uint8_t *src, int width, int height, int channels,
                            uint8_t *const *planes, int stride)
{
    for (int y = 0; y < height; ++y) {
        const uint8_t *pixel = src + static_cast<ptrdiff_t>(y) * width * channels;
        const ptrdiff_t row = static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x, pixel += channels) {
            for (int c = 0; c < channels; ++c)
                planes[c][row + x] = pixel[c];
        }
    }
}

int jpeg_cpu_fdct_int_frame(enc_info_t *h, const uint8_t *src, int src_len, int reserved)
{
    (void)reserved;
    if (check_source(h, src, src_len, "jpeg_cpu_fdct_int_frame") != 0)
        return -1;
    if (src == nullptr) {
        transform_planes(h, nothing_to_place);
        return 0;
    }
    const kyr::PlaneGeometry *planes = h->geometry.planes;
    const ptrdiff_t luma = static_cast<ptrdiff_t>(planes[0].width) * planes[0].height;
    const ptrdiff_t chroma = static_cast<ptrdiff_t>(planes[1].width) * planes[1].height;
    const uint8_t *sources[3] = {src, src + luma, src + luma + chroma};
    transform_planes(h, [&](int i, int first, int end) {
        const kyr::PlaneGeometry &p = planes[i];
        copy_rows(sources[i] + ptrdiff_t(first) * p.width, p.width, end - first,
                  h->plane_samples[i] + ptrdiff_t(first) * p.padded_width, p.padded_width);
    });
    return 0;
}

int jpeg_cpu_fdct_int_frame_rgb(enc_info_t *h, const uint8_t *src, int src_len, int reserved)
{
    (void)reserved;
    if (check_source(h, src, src_len, "jpeg_cpu_fdct_int_frame_rgb") != 0)
        return -1;
    if (src != nullptr) {
        kyr::StageTimer timer("enc:src2gpu");
        const kyr::PlaneGeometry &p = h->geometry.planes[0];
        jfdctint_cpu_split_rgb(src, h->width, h->height, h->geometry.plane_count, h->plane_samples,
                               p.padded_width);
    }
    transform_planes(h, nothing_to_place);
    return 0;
}

} // extern "C"
