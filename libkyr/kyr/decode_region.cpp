// Region decoding: the rectangle of a version 1.0 or 1.1 frame, decoded from only the blocks
// that cover it. The position info locates every block, so no other block is read.
#include "kyr/dec_handle.h"
#include "kyr/dec_info.h"
#include "kyr/frame_check.h"
#include "kyr/messages.h"
#include "kyr/region.h"
#include "transform_decode/unit_decode.h"

namespace kyr {

namespace {

int32_t up_to_8(int32_t value)
{
    return (value + 7) & ~7;
}

PlaneWindow window(int32_t x0, int32_t y0, int32_t right, int32_t bottom)
{
    const int32_t x = x0 / 8 * 8, y = y0 / 8 * 8;
    return {x, y, up_to_8(right) - x, up_to_8(bottom) - y};
}

// Region decoding serves the Huffman YUV handles; other kinds accept no version here.
uint32_t region_versions(const dec_info *handle)
{
    if (!handle || handle->kind == DecoderKind::Cavlc || handle->is_rgb)
        return 0;
    return accepts_v10 | accepts_v11;
}

bool rect_inside(const char *func, const FrameTarget &t, int rect_x, int rect_y, int rect_w,
                 int rect_h)
{
    if (rect_x >= 0 && rect_y >= 0 && rect_w >= 0 && rect_h >= 0
        && int64_t(rect_x) + rect_w <= t.width && int64_t(rect_y) + rect_h <= t.height)
        return true;
    KYR_DEBUG("[%s] rect windows invalid, rect_x:%d,rect_y:%d,rect_w:%d,rect_h:%d\n", func, rect_x,
              rect_y, rect_w, rect_h);
    return false;
}

struct Rect {
    int x, y, w, h;
};

// Steps shared by both entry points: header, rectangle, output size, quant tables, region state.
int prepare(const FrameRules &rules, dec_info *handle, const uint8_t *frame, int32_t size,
            int32_t *out_size, int32_t capacity, const Rect &rect, FrameHeader *header)
{
    int rc = check_frame(rules, handle ? &handle->target : nullptr, frame, size, header);
    if (rc != 0)
        return rc;
    if (!rect_inside(rules.func, handle->target, rect.x, rect.y, rect.w, rect.h))
        return -1;
    // A 1.0 frame's format was compared with the handle's; a 1.1 frame's is the handle's.
    const int32_t divisor = chroma_height_divisor(handle->target.format);
    rc = store_output_size(rules.func, region_bytes(rect.w, rect.h, divisor), out_size, capacity);
    if (rc != 0)
        return rc;
    load_quant_tables(handle, frame, *header);
    handle->region = region_state(rect.x, rect.y, rect.w, rect.h, divisor);
    return 0;
}

int decode_region(const char *func, dec_info *handle, const uint8_t *frame, int32_t size,
                  uint8_t *dst, int32_t *out_size, int32_t capacity, const Rect &rect)
{
    StageTimer timer("dec:all");
    const FrameRules rules = {func, region_versions(handle), false, true};
    FrameHeader header;
    int rc = prepare(rules, handle, frame, size, out_size, capacity, rect, &header);
    if (rc != 0 || !handle->target.use_cpu)
        return rc;
    if (handle->buffers_absent) {
        KYR_DEBUG("[%s] dec handle has no working buffers\n", func);
        return -1;
    }
    if (!dst) {
        KYR_DEBUG("[%s] dst data lenght invalid\n", func);
        return -1;
    }
    const uint8_t *posinfo = frame + posinfo_offset(header);
    const uint8_t *data = frame + data_offset(header, header.posinfo_len);
    rc = locate_units(handle, int32_t(header.data_len), posinfo, int32_t(header.posinfo_len));
    if (rc != 0) {
        KYR_DEBUG("[%s] huff decode frame failed\n", func);
        return rc;
    }
    // Only the windows' blocks, straight into dst: the bytes jpeg_cpu_huff_decode_pos and then
    // jpeg_cpu_idct_int_pos give.
    const int64_t needed = region_bytes(rect.w, rect.h, handle->region.chroma_divisor);
    rc = decode_region_units(handle, data, posinfo, dst, int32_t(needed));
    if (rc != 0)
        KYR_DEBUG("[%s] idct int frame failed\n", func);
    return rc;
}

} // namespace

RegionState region_state(int32_t rect_x, int32_t rect_y, int32_t rect_w, int32_t rect_h,
                         int32_t chroma_divisor)
{
    RegionState r;
    r.rect_x = rect_x;
    r.rect_y = rect_y;
    r.rect_w = rect_w;
    r.rect_h = rect_h;
    r.right = rect_x + rect_w;
    r.bottom = rect_y + rect_h;
    r.chroma_divisor = chroma_divisor;
    r.windows[0] = window(rect_x, rect_y, r.right, r.bottom);
    // Chroma columns are half the luma ones: (rect_x / 16) x 8 is (rect_x / 2) rounded down to 8.
    r.windows[1] =
        window(rect_x / 2, rect_y / chroma_divisor, r.right / 2, r.bottom / chroma_divisor);
    r.windows[2] = r.windows[1];
    return r;
}

int64_t region_bytes(int32_t rect_w, int32_t rect_h, int32_t chroma_divisor)
{
    return int64_t(rect_w) * rect_h + 2 * int64_t(rect_w / 2) * (rect_h / chroma_divisor);
}

} // namespace kyr

extern "C" {

int kyr_dec_decode_pos(dec_info *handle, const uint8_t *frame, int src_image_size, uint8_t *dst,
                       int *out_size, int capacity, int rect_x, int rect_y, int rect_w, int rect_h)
{
    return kyr::decode_region(__func__, handle, frame, src_image_size, dst, out_size, capacity,
                              {rect_x, rect_y, rect_w, rect_h});
}

int kyr_dec_decode_pos_pass(dec_info *handle, const uint8_t *frame, int src_image_size,
                            uint8_t *dst, int *out_size, int capacity, int rect_x, int rect_y,
                            int rect_w, int rect_h)
{
    (void)dst; // the accelerator writes the region; this library has none
    const kyr::FrameRules rules = {__func__, kyr::region_versions(handle), true, true};
    kyr::FrameHeader header;
    return kyr::prepare(rules, handle, frame, src_image_size, out_size, capacity,
                        {rect_x, rect_y, rect_w, rect_h}, &header);
}

} // extern "C"
