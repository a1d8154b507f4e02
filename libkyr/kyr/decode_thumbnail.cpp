// Thumbnail decoding: the picture a version 1.1 frame embeds (or, when it has none or none is
// wanted, the main picture). The thumbnail is decoded by a sub-handle the main handle owns; the
// two trade their working buffers, so that only one picture's buffers exist at a time.
//
// The thumbnail fields of a frame are untrusted: a size that does not fit the main picture, or a
// position-info length that does not belong to that size, is refused before anything is
// allocated or read.
#include "kyr/dec_handle.h"
#include "kyr/dec_info.h"
#include "kyr/frame_check.h"
#include "kyr/messages.h"
#include "transform_decode/unit_decode.h"

namespace kyr {

namespace {

constexpr const char *source = "kyr";

// Result codes of the accelerator variant, which tells the causes apart.
enum PassCode {
    pass_invalid = -1,
    pass_unsupported_version = -2,
    pass_use_cpu = -3,
    pass_queue_mode = -4,
    pass_label = -5,
    pass_version_zero = -6,
    pass_format = -7,
    pass_size = -8,
    pass_buffers = -9,
    pass_cavlc_length = -10,
};

bool cavlc_handle(const dec_info &handle)
{
    return handle.kind == DecoderKind::Cavlc;
}

// 1.0 and 1.1 frames on Huffman YUV handles; 2.1 frames (accelerator variant only) on 2.1 ones.
bool version_fits(const dec_info &handle, int version, bool pass)
{
    if (cavlc_handle(handle))
        return pass && version == KYR_VERSION_2_1;
    if (handle.is_rgb)
        return false;
    return version == KYR_VERSION_1_0 || version == KYR_VERSION_1_1;
}

Coding coding_of(int version)
{
    return version == KYR_VERSION_2_1 ? Coding::Cavlc : Coding::HuffmanYuv;
}

// Validation needs the expected position-info length even while the handle's buffers are lent.
FrameTarget expectation(const dec_info &handle, int version)
{
    FrameTarget t = handle.target;
    t.posinfo_len =
        int32_t(picture_geometry(t.width, t.height, t.format, coding_of(version)).posinfo_len);
    return t;
}

// The header of a checked frame is at least header_size(version) bytes long.
int early_checks(const char *func, const dec_info *handle, const uint8_t *frame, int32_t size,
                 bool pass)
{
    if (!handle) {
        KYR_DEBUG("[%s] dec handle invalid\n", func);
        return pass_invalid;
    }
    if (pass && handle->target.use_cpu) {
        KYR_DEBUG("[%s] config use_cpu invalid\n", func);
        return pass_use_cpu;
    }
    if (handle->target.use_queue) {
        KYR_DEBUG("[%s] Don't support queue mode\n", func);
        return pass ? pass_queue_mode : -1;
    }
    if (!frame || size < 5) {
        KYR_DEBUG("[%s] dec header truncated, src_image_size:%d\n", func, size);
        return pass ? pass_label : -1;
    }
    if (!kyr_frame_has_label(frame, size)) {
        KYR_DEBUG("[%s] dec header label invalid\n", func);
        return pass ? pass_label : -1;
    }
    const int version = frame[4];
    if (version == 0) {
        KYR_DEBUG("[%s] dec header version invalid,ver:0x%x\n", func, version);
        return pass ? pass_version_zero : -1;
    }
    if (!version_fits(*handle, version, pass)) {
        KYR_DEBUG("[%s] Don't support version:%d\n", func, version);
        return pass_unsupported_version;
    }
    if (size < header_size(version)) {
        KYR_DEBUG("[%s] dec header truncated, src_image_size:%d\n", func, size);
        return version == KYR_VERSION_2_1 ? pass_cavlc_length : pass_invalid;
    }
    return 0;
}

int rebuild(dec_info *handle)
{
    return cavlc_handle(*handle) ? kyr_dec_mem_create_v2(handle) : kyr_dec_mem_create(handle);
}

bool has_buffers(const dec_info &handle)
{
    return handle.target.use_cpu && !handle.buffers_absent;
}

// The thumbnail must fit the main picture, its position info must be that of its size, and an
// existing sub-handle must be of that size.
bool thumbnail_fits(const char *func, const dec_info &handle, const FrameHeader &h)
{
    const FrameTarget &t = handle.target;
    bool fits = h.thumbnail_width >= 1 && h.thumbnail_width <= t.width && h.thumbnail_height >= 1
                && h.thumbnail_height <= t.height;
    if (fits) {
        const PictureGeometry g =
            picture_geometry(h.thumbnail_width, h.thumbnail_height, t.format, coding_of(h.version));
        fits = int64_t(h.thumbnail_posinfo_len) == g.posinfo_len;
    }
    if (fits && handle.thumbnail)
        fits = handle.thumbnail->target.width == h.thumbnail_width
               && handle.thumbnail->target.height == h.thumbnail_height;
    if (!fits)
        KYR_DEBUG("[%s] dec header thumbnail invalid, thumbnail_width:%d, thumbnail_height:%d, "
                  "thumbnail_posinfo_len:%d\n",
                  func, h.thumbnail_width, h.thumbnail_height, int(h.thumbnail_posinfo_len));
    return fits;
}

dec_info *create_sub_handle(const dec_info &handle, const FrameHeader &h)
{
    const FrameTarget &t = handle.target;
    if (h.version == KYR_VERSION_2_1) {
        const kyr_dec_param_v2 p = {h.thumbnail_width, h.thumbnail_height, t.format,
                                    t.use_cpu,         t.use_queue,        KYR_VERSION_2_1};
        return kyr_dec_create_v2(&p);
    }
    const kyr_dec_param_ext p = {h.thumbnail_width, h.thumbnail_height, t.format, t.use_cpu,
                                 t.use_queue};
    return kyr_dec_create_ext(&p);
}

void report_size(int32_t width, int32_t height, int *width_out, int *height_out)
{
    if (width_out)
        *width_out = width;
    if (height_out)
        *height_out = height;
}

// Entropy decoding and reconstruction of one Huffman picture with a handle of its size.
int decode_picture(const char *func, dec_info *handle, const uint8_t *posinfo, int32_t posinfo_len,
                   int32_t data_len, uint8_t *dst, int32_t out_size)
{
    if (!dst) {
        KYR_DEBUG("[%s] dst data lenght invalid\n", func);
        return -1;
    }
    const uint8_t *data = posinfo + posinfo_len;
    int rc = check_units(handle, data_len, posinfo, posinfo_len);
    if (rc != 0) {
        KYR_DEBUG("[%s] huff decode frame failed\n", func);
        return rc;
    }
    rc = decode_frame_units(handle, data, posinfo, dst, out_size, false);
    if (rc != 0)
        KYR_DEBUG("[%s] idct int frame failed\n", func);
    return rc;
}

// Where the thumbnail goes: the sub-handle gets the buffers, the main handle gives its own up.
struct Destination {
    uint8_t *dst;
    int *out_size;
    int32_t capacity;
    int *width;
    int *height;
};

int thumbnail_picture(const char *func, bool pass, dec_info *handle, const uint8_t *frame,
                      const FrameHeader &h, const Destination &out)
{
    if (!thumbnail_fits(func, *handle, h))
        return -1;
    if (!handle->thumbnail) {
        handle->thumbnail = create_sub_handle(*handle, h);
        if (!handle->thumbnail) {
            KYR_DEBUG("[%s:%d:%s] dec create failed\n", source, __LINE__, func);
            return -1;
        }
    }
    dec_info *sub = handle->thumbnail;
    if (has_buffers(*handle))
        kyr_dec_mem_destroy(handle);
    if (sub->buffers_absent && rebuild(sub) != 0) {
        KYR_DEBUG("[%s:%d:%s] dec create thumbnail mem failed\n", source, __LINE__, func);
        return pass ? pass_buffers : -1;
    }
    const int64_t needed =
        picture_bytes(h.thumbnail_width, h.thumbnail_height, sub->target.format, false);
    if (pass) {
        if (out.out_size)
            *out.out_size = int32_t(needed);
    } else if (store_output_size(func, needed, out.out_size, out.capacity) != 0) {
        return -1;
    }
    report_size(h.thumbnail_width, h.thumbnail_height, out.width, out.height);
    if (h.version == KYR_VERSION_2_1)
        return 0;            // accelerator variant only: nothing decodes here
    sub->target.dctmode = 0; // the thumbnail is always reconstructed with the accurate transform
    load_quant_tables(sub, frame, h);
    if (pass || !sub->target.use_cpu)
        return 0;
    const uint8_t *posinfo = frame + thumbnail_offset(h, h.posinfo_len);
    return decode_picture(func, sub, posinfo, int32_t(h.thumbnail_posinfo_len),
                          int32_t(h.thumbnail_data_len), out.dst, int32_t(needed));
}

int main_picture(const char *func, bool pass, dec_info *handle, const uint8_t *frame,
                 const FrameHeader &h, const Destination &out)
{
    if (handle->thumbnail && has_buffers(*handle->thumbnail))
        kyr_dec_mem_destroy(handle->thumbnail);
    if (handle->buffers_absent && rebuild(handle) != 0) {
        KYR_DEBUG("[%s:%d:%s] dec create mem failed\n", source, __LINE__, func);
        return pass ? pass_buffers : -1;
    }
    const FrameTarget &t = handle->target;
    const int64_t needed = picture_bytes(t.width, t.height, t.format, false);
    if (pass) {
        if (out.out_size)
            *out.out_size = int32_t(needed);
    } else if (store_output_size(func, needed, out.out_size, out.capacity) != 0) {
        return -1;
    }
    report_size(t.width, t.height, out.width, out.height);
    if (h.version == KYR_VERSION_2_1)
        return 0;
    load_quant_tables(handle, frame, h);
    if (pass || !t.use_cpu)
        return 0;
    const uint8_t *posinfo = frame + posinfo_offset(h);
    return decode_picture(func, handle, posinfo, int32_t(h.posinfo_len), int32_t(h.data_len),
                          out.dst, int32_t(needed));
}

int decode_thumbnail(const char *func, bool pass, dec_info *handle, const uint8_t *frame,
                     int32_t size, bool want_thumbnail, const Destination &out)
{
    StageTimer timer("dec:all");
    int rc = early_checks(func, handle, frame, size, pass);
    if (rc != 0)
        return rc;
    const int version = frame[4];
    const bool wanted = want_thumbnail && version != KYR_VERSION_1_0;
    if (handle->buffers_absent && !wanted && rebuild(handle) != 0) {
        KYR_DEBUG("[%s:%d:%s] dec create thumbnail mem failed\n", source, __LINE__, func);
        return pass ? pass_buffers : -1;
    }
    const FrameHeader peek = read_frame_header(frame);
    if (pass && (peek.width != handle->target.width || peek.height != handle->target.height)) {
        KYR_DEBUG("[%s] dec header width/height invalid\n", func);
        return pass_size;
    }
    // Formats of 1.1 frames are not compared: their position-info length stands for it.
    if (pass && version != KYR_VERSION_1_1 && peek.format != handle->target.format) {
        KYR_DEBUG("[%s] dec header format invalid,header.format:%d, decinfo->format:%d\n", func,
                  peek.format, handle->target.format);
        handle->target.dctmode = version == KYR_VERSION_1_0 ? 0 : peek.dctmode;
        return pass_format;
    }
    FrameTarget target = expectation(*handle, version);
    const FrameRules rules = {func, accepts_v10 | accepts_v11 | accepts_v21, pass, true};
    FrameHeader header;
    rc = check_frame(rules, &target, frame, size, &header);
    handle->target.dctmode = target.dctmode;
    handle->target.qp = target.qp;
    handle->target.predskip = target.predskip;
    if (rc != 0)
        return pass && version == KYR_VERSION_2_1 ? pass_cavlc_length : rc;
    if (wanted && header.thumbnail)
        return thumbnail_picture(func, pass, handle, frame, header, out);
    return main_picture(func, pass, handle, frame, header, out);
}

} // namespace

} // namespace kyr

extern "C" {

int kyr_dec_decode_thumbnail(dec_info *handle, const uint8_t *frame, int src_image_size,
                             uint8_t *dst, int *out_size, int capacity, int want_thumbnail,
                             int *width, int *height)
{
    return kyr::decode_thumbnail(__func__, false, handle, frame, src_image_size,
                                 want_thumbnail != 0, {dst, out_size, capacity, width, height});
}

int kyr_dec_decode_pass_thumbnail(dec_info *handle, const uint8_t *frame, int src_image_size,
                                  uint8_t **out, int *out_size, int want_thumbnail, int *width,
                                  int *height)
{
    const int rc =
        kyr::decode_thumbnail(__func__, true, handle, frame, src_image_size, want_thumbnail != 0,
                              {nullptr, out_size, 0, width, height});
    if (rc == 0 && out)
        *out = nullptr; // no accelerator buffer in this library
    return rc;
}

} // extern "C"
