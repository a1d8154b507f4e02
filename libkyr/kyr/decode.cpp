// The frame decoding entry points: validate the header against the handle, load the first
// frame's quant tables, run the entropy and reconstruction stages of the frame's family.
#include "entropy_decode/cavlc_decode.h"
#include "kyr/dec_handle.h"
#include "kyr/dec_info.h"
#include "kyr/frame_check.h"
#include "kyr/messages.h"
#include "transform_decode/intra_idct.h"
#include "transform_decode/unit_decode.h"

#include <cstring>

namespace kyr {

namespace {

constexpr int max_stream_qp = 51; // the dequantisation tables have rows for qp 0..51

// Versions a handle of this kind decodes through kyr_dec_decode (rgb_entry false) or
// kyr_dec_decode_rgb. A frame of another family is refused as unsupported before any of its
// entropy data is read.
uint32_t versions_for(const dec_info *handle, bool rgb_entry, const uint8_t *frame, int32_t size)
{
    if (!handle)
        return 0;
    if (handle->kind == DecoderKind::Cavlc)
        return rgb_entry ? 0u : uint32_t(accepts_v21);
    if (!rgb_entry)
        return accepts_v10 | accepts_v11;
    // 1.2 frames also exist in the planar formats; RGB ones need an RGB handle.
    const bool rgb_frame = frame && size > 10 && frame[4] == KYR_VERSION_1_2
                           && (frame[10] == KYR_FORMAT_RGB24 || frame[10] == KYR_FORMAT_RGB32);
    if (rgb_frame && !handle->is_rgb)
        return accepts_v10 | accepts_v11;
    return accepts_v10 | accepts_v11 | accepts_v12;
}

// dctmode 1 and 2 come with the fast transform's AAN-scaled multipliers.
bool aan_multipliers(int dctmode)
{
    return dctmode == 1 || dctmode == 2;
}

} // namespace

// The first frame after a create or mem-create sets the tables the handle keeps.
void load_quant_tables(dec_info *handle, const uint8_t *frame, const FrameHeader &header)
{
    if (handle->quant_loaded)
        return;
    std::memcpy(handle->qtbl, frame + qtbl_offset(header), qtbl_block_size);
    if (aan_multipliers(handle->target.dctmode))
        kyr_resume_d_qual_tbl_fast(&handle->qual, handle->qtbl);
    else
        kyr_resume_d_qual_tbl(&handle->qual, handle->qtbl);
}

namespace {

bool rgb_output(const dec_info &handle, const FrameHeader &header)
{
    return header.version == KYR_VERSION_1_2 && handle.is_rgb;
}

int64_t output_size(const dec_info &handle, const FrameHeader &header)
{
    const FrameTarget &t = handle.target;
    return picture_bytes(t.width, t.height, t.format, rgb_output(handle, header));
}

bool has_buffers(const char *func, const dec_info &handle, const uint8_t *dst)
{
    if (handle.buffers_absent) {
        KYR_DEBUG("[%s] dec handle has no working buffers\n", func);
        return false;
    }
    if (!dst) {
        KYR_DEBUG("[%s] dst data lenght invalid\n", func);
        return false;
    }
    return true;
}

int decode_huffman(const char *func, dec_info *handle, const uint8_t *frame,
                   const FrameHeader &header, uint8_t *dst, int32_t out_size)
{
    const bool rgb = rgb_output(*handle, header);
    const int64_t posinfo_at = posinfo_offset(header);
    const uint8_t *posinfo = frame + posinfo_at;
    const uint8_t *data = frame + data_offset(header, header.posinfo_len);
    const int32_t data_len = int32_t(header.data_len), posinfo_len = int32_t(header.posinfo_len);
    int rc = check_units(handle, data_len, posinfo, posinfo_len);
    if (rc != 0) {
        KYR_DEBUG("[%s] huff decode frame failed\n", func);
        return rc;
    }
    // Both stages in one pass; the same bytes as jpeg_cpu_huff_decode_frame and then
    // jpeg_cpu_idct_int_frame (or their RGB variants) give.
    rc = decode_frame_units(handle, data, posinfo, dst, out_size, rgb);
    if (rc != 0)
        KYR_DEBUG("[%s] idct int frame failed\n", func);
    return rc;
}

int decode_cavlc(const char *func, dec_info *handle, const uint8_t *frame,
                 const FrameHeader &header, uint8_t *dst, int32_t out_size)
{
    const int32_t posinfo_len = handle->target.posinfo_len;
    const uint8_t *posinfo = frame + posinfo_offset(header);
    const uint8_t *data = frame + data_offset(header, posinfo_len);
    int rc =
        jpeg_cpu_cavlc_decode_frame(handle, data, int32_t(header.data_len), posinfo, posinfo_len);
    if (rc != 0) {
        KYR_DEBUG("[%s] huff decode frame failed\n", func);
        return rc;
    }
    rc = jpeg_cpu_intra_idct_int_frame(handle, dst, out_size);
    if (rc != 0)
        KYR_DEBUG("[%s] idct int frame failed\n", func);
    return rc;
}

int decode(const char *func, bool rgb_entry, dec_info *handle, const uint8_t *frame, int32_t size,
           uint8_t *dst, int32_t *out_size, int32_t capacity)
{
    StageTimer timer("dec:all");
    const FrameRules rules = {func, versions_for(handle, rgb_entry, frame, size)};
    FrameHeader header;
    int rc = check_frame(rules, handle ? &handle->target : nullptr, frame, size, &header);
    if (rc != 0)
        return rc;
    const bool cavlc = header.version == KYR_VERSION_2_1;
    if (cavlc && header.qp > max_stream_qp) {
        KYR_DEBUG("[%s] dec header qp invalid,qp:%d\n", func, header.qp);
        return -1;
    }
    const int64_t needed = output_size(*handle, header);
    rc = store_output_size(func, needed, out_size, capacity);
    if (rc != 0)
        return rc;
    if (!cavlc)
        load_quant_tables(handle, frame, header);
    if (!handle->target.use_cpu)
        return 0; // the accelerator configuration produces no picture here
    if (!has_buffers(func, *handle, dst))
        return -1;
    return cavlc ? decode_cavlc(func, handle, frame, header, dst, int32_t(needed))
                 : decode_huffman(func, handle, frame, header, dst, int32_t(needed));
}

// A 1.0 or 1.1 frame given to an RGB handle's pass variant, found right where the version is
// known (after the handle, label and version-0 checks would have passed).
bool yuv_frame_for_rgb_handle(const dec_info *handle, const uint8_t *frame, int32_t size)
{
    if (!handle || !handle->is_rgb || handle->target.use_cpu || handle->target.use_queue)
        return false;
    if (size < 5 || !kyr_frame_has_label(frame, size))
        return false;
    return frame[4] == KYR_VERSION_1_0 || frame[4] == KYR_VERSION_1_1;
}

int decode_pass(const char *func, bool rgb_entry, dec_info *handle, const uint8_t *frame,
                int32_t size, uint8_t **out, int32_t *out_size)
{
    if (rgb_entry && yuv_frame_for_rgb_handle(handle, frame, size)) {
        KYR_DEBUG("[%s] dec header version don't support decode rgb,ver:0x%x\n", func, frame[4]);
        return -1;
    }
    const uint32_t versions = versions_for(handle, rgb_entry, frame, size) & ~accepts_v21;
    const FrameRules rules = {func, versions, true, true};
    FrameHeader header;
    const int rc = check_frame(rules, handle ? &handle->target : nullptr, frame, size, &header);
    if (rc != 0)
        return rc;
    const FrameTarget &t = handle->target;
    const int64_t needed = picture_bytes(t.width, t.height, t.format, handle->is_rgb != 0);
    if (out_size)
        *out_size = clamp_output_size(needed);
    if (out)
        *out = nullptr; // no accelerator buffer in this library
    load_quant_tables(handle, frame, header);
    return 0;
}

} // namespace

} // namespace kyr

extern "C" {

int kyr_dec_decode(dec_info *handle, const uint8_t *frame, int src_image_size, uint8_t *dst,
                   int *out_size, int capacity)
{
    return kyr::decode(__func__, false, handle, frame, src_image_size, dst, out_size, capacity);
}

int kyr_dec_decode_rgb(dec_info *handle, const uint8_t *frame, int src_image_size, uint8_t *dst,
                       int *out_size, int capacity)
{
    return kyr::decode(__func__, true, handle, frame, src_image_size, dst, out_size, capacity);
}

int kyr_dec_decode_pass(dec_info *handle, const uint8_t *frame, int src_image_size, uint8_t **out,
                        int *out_size)
{
    return kyr::decode_pass(__func__, false, handle, frame, src_image_size, out, out_size);
}

int kyr_dec_decode_pass_rgb(dec_info *handle, const uint8_t *frame, int src_image_size,
                            uint8_t **out, int *out_size)
{
    return kyr::decode_pass(__func__, true, handle, frame, src_image_size, out, out_size);
}

} // extern "C"
