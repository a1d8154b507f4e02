// Forward transform stage of versions 1.x: the source frame goes into the padded sample planes,
// the padding is filled by edge replication, and every 8x8 block is transformed and quantised
// into the coefficient planes for the Huffman stage.
#include "kyr/enc_info.h"
#include "kyr/frame_format.h"
#include "kyr/kyr.h"
#include "kyr/messages.h"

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

void transform_planes(enc_info_t *h)
{
    kyr::StageTimer timer("enc:fdct");
    const auto run = h->dctmode == 0 ? jfdctint_cpu_encode_run : jfdctfast_cpu_encode_run;
    for (int i = 0; i < h->geometry.plane_count; ++i) {
        const kyr::PlaneGeometry &p = h->geometry.planes[i];
        const int component = (h->is_rgb || i == 0) ? 0 : 1;
        run(h->plane_samples[i], h->plane_coefficients[i], h->qual, p.padded_width, p.padded_height,
            component);
    }
}

void expand_planes(enc_info_t *h)
{
    for (int i = 0; i < h->geometry.plane_count; ++i) {
        const kyr::PlaneGeometry &p = h->geometry.planes[i];
        jfdctint_cpu_expand_edge(h->plane_samples[i], p.width, p.height, p.padded_width,
                                 p.padded_height);
    }
}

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
    if (src != nullptr) {
        kyr::StageTimer timer("enc:src2gpu");
        const kyr::PlaneGeometry &y = h->geometry.planes[0];
        const kyr::PlaneGeometry &c = h->geometry.planes[1];
        const ptrdiff_t luma = static_cast<ptrdiff_t>(y.width) * y.height;
        const ptrdiff_t chroma = static_cast<ptrdiff_t>(c.width) * c.height;
        copy_rows(src, y.width, y.height, h->plane_samples[0], y.padded_width);
        copy_rows(src + luma, c.width, c.height, h->plane_samples[1], c.padded_width);
        copy_rows(src + luma + chroma, c.width, c.height, h->plane_samples[2], c.padded_width);
    }
    expand_planes(h);
    transform_planes(h);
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
    expand_planes(h);
    transform_planes(h);
    return 0;
}

} // extern "C"
