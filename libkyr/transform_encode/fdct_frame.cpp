// Forward transform stage of versions 1.x: the source frame goes into the padded sample planes,
// the padding is filled by edge replication, and every 8x8 block is transformed and quantised
// into the coefficient planes for the Huffman stage. The frame entry points run both stages row
// of blocks by row of blocks (transform_and_code_frame), so that each row is coded while its
// samples and coefficients are in cache.
#include "entropy_encode/huff_encode.h" // fused pass: code each row once transformed
#include "kyr/enc_info.h"
#include "kyr/frame_format.h"
#include "kyr/kyr.h"
#include "kyr/messages.h"
#include "kyr/thread_pool.h"
#include "transform_encode/fdct.h"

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
        kyr::report_null_handle(func);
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

// The divisors of both components, prepared once per frame for the accurate transform.
struct FrameQuantisers {
    kyr::QuantiserTable component[2];
    explicit FrameQuantisers(const enc_info_t *h)
    {
        if (h->dctmode == 0)
            for (int c = 0; c < 2; ++c)
                kyr::make_quantiser_table(h->qual->table[c], &component[c]);
    }
};

// Row of blocks `row` of plane i: its source rows placed (when place has any), its padding filled
// by edge replication, transformed and quantised. The bottom padding lies in the row of blocks
// of the last true row it repeats. A place that can hand out eight whole source rows laid out as
// the plane's (no padding in them) lets the transform read the source itself.
template <typename Place>
void transform_block_row(enc_info_t *h, const FrameQuantisers &quantisers, int i, int32_t row,
                         Place &place)
{
    const kyr::PlaneGeometry &p = h->geometry.planes[i];
    const int component = (h->is_rgb || i == 0) ? 0 : 1;
    const int first = 8 * row, end = first + 8;
    const int visible = (end < p.height ? end : p.height) - first;
    const ptrdiff_t at = ptrdiff_t(first) * p.padded_width;
    const uint8_t *samples = h->plane_samples[i] + at;
    if (visible > 0) {
        const uint8_t *source = place(i, first, first + visible);
        if (source != nullptr)
            samples = source;
        else
            jfdctint_cpu_expand_edge(h->plane_samples[i] + at, p.width, visible, p.padded_width, 8);
    }
    if (h->dctmode == 0)
        kyr::fdct_islow_rows(samples, h->plane_coefficients[i] + at,
                             quantisers.component[component], p.padded_width, 8);
    else
        jfdctfast_cpu_encode_run(samples, h->plane_coefficients[i] + at, h->qual, p.padded_width, 8,
                                 component);
}

// Rows of blocks on the pool, each placed, transformed and then handed to after(plane, row) while
// its samples and coefficients are still in the core's cache.
template <typename Place, typename After>
void transform_planes(enc_info_t *h, Place &&place, After &&after)
{
    kyr::StageTimer timer("enc:fdct");
    const FrameQuantisers quantisers(h);
    const kyr::PictureGeometry &g = h->geometry;
    kyr::parallel_plane_rows(g, 0, g.plane_count, [&](int i, int32_t first_row, int32_t end_row) {
        for (int32_t row = first_row; row < end_row; ++row) {
            transform_block_row(h, quantisers, i, row, place);
            after(i, row);
        }
    });
}

void nothing_after(int, int32_t) {}

// Places the planar source's rows of plane i, or, when in_place allows it and the rows need no
// padding, hands them out where they are: null when they were placed.
struct PlanarSource {
    const enc_info_t *h;
    const uint8_t *sources[3];
    bool in_place;

    PlanarSource(const enc_info_t *handle, const uint8_t *src, bool in_place_allowed)
        : h(handle), sources{}, in_place(in_place_allowed)
    {
        const kyr::PlaneGeometry *planes = h->geometry.planes;
        const ptrdiff_t luma = static_cast<ptrdiff_t>(planes[0].width) * planes[0].height;
        const ptrdiff_t chroma = static_cast<ptrdiff_t>(planes[1].width) * planes[1].height;
        sources[0] = src;
        sources[1] = src + luma;
        sources[2] = src + luma + chroma;
    }

    const uint8_t *operator()(int i, int first, int end) const
    {
        const kyr::PlaneGeometry &p = h->geometry.planes[i];
        if (in_place && p.width == p.padded_width && end - first == 8)
            return sources[i] + ptrdiff_t(first) * p.width;
        copy_rows(sources[i] + ptrdiff_t(first) * p.width, p.width, end - first,
                  h->plane_samples[i] + ptrdiff_t(first) * p.padded_width, p.padded_width);
        return nullptr;
    }
};

void split_rgb_source(enc_info_t *h, const uint8_t *src)
{
    kyr::StageTimer timer("enc:src2gpu");
    jfdctint_cpu_split_rgb(src, h->width, h->height, h->geometry.plane_count, h->plane_samples,
                           h->geometry.planes[0].padded_width);
}

const uint8_t *nothing_to_place(int, int, int)
{
    return nullptr;
}

} // namespace

namespace kyr {

int transform_and_code_frame(enc_info_t *h, const uint8_t *src, int src_len, int *data_len,
                             uint8_t **posinfo, int *posinfo_len, int *coding_failed)
{
    *coding_failed = 0;
    const char *func =
        h != nullptr && h->is_rgb ? "jpeg_cpu_fdct_int_frame_rgb" : "jpeg_cpu_fdct_int_frame";
    if (check_source(h, src, src_len, func) != 0)
        return -1;
    if (h->slotbuf == nullptr) {
        kyr::report_null_handle(h->is_rgb ? "jpeg_cpu_huff_encode_frame_rgb"
                                          : "jpeg_cpu_huff_encode_frame");
        *coding_failed = 1;
        return -1;
    }
    FirstLongBlock long_block;
    const auto code_row = [&](int i, int32_t row) {
        long_block.note(huff_code_rows(h, i, row, row + 1));
    };
    if (src != nullptr && h->is_rgb)
        split_rgb_source(h, src);
    // The thumbnail is scaled from the placed planes; without one nothing reads them again.
    const bool in_place = h->thumbnail_handle == nullptr;
    if (src != nullptr && !h->is_rgb)
        transform_planes(h, PlanarSource(h, src, in_place), code_row);
    else
        transform_planes(h, nothing_to_place, code_row);
    const int result = huff_finish_frame(
        h, h->is_rgb ? "jpeg_cpu_huff_encode_frame_rgb" : "jpeg_cpu_huff_encode_frame",
        long_block.block(), data_len, posinfo, posinfo_len, true);
    *coding_failed = result != 0;
    return result;
}

} // namespace kyr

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
    if (src == nullptr)
        transform_planes(h, nothing_to_place, nothing_after);
    else
        transform_planes(h, PlanarSource(h, src, false), nothing_after);
    return 0;
}

int jpeg_cpu_fdct_int_frame_rgb(enc_info_t *h, const uint8_t *src, int src_len, int reserved)
{
    (void)reserved;
    if (check_source(h, src, src_len, "jpeg_cpu_fdct_int_frame_rgb") != 0)
        return -1;
    if (src != nullptr)
        split_rgb_source(h, src);
    transform_planes(h, nothing_to_place, nothing_after);
    return 0;
}

} // extern "C"
