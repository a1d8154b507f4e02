// Frame encoding entry points of versions 1.x: run the stages, then assemble header,
// quant-table block, position info and coded data (and the thumbnail's) in the caller's output.
// Nothing is written to the output before the frame's total length is known to fit.
#include "entropy_encode/huff_encode.h"
#include "kyr/enc_info.h"
#include "kyr/encoder_v21.h"
#include "kyr/frame_format.h"
#include "kyr/kyr.h"
#include "kyr/messages.h"
#include "kyr/thumbnail.h"
#include "transform_encode/fdct.h"

#include <climits>
#include <cstddef>
#include <cstring>

namespace {

const char source_name[] = "kyr";

// Holds what sets the exported functions apart: each keeps one constant instance and hands it to
// encode_frame, which does the same work for all of them.
struct EntryPoint {
    const char *func;
    uint32_t versions; // kyr::VersionSet bits
    bool header_only;  // for handles whose frames are coded elsewhere (use_cpu 0)
    bool no_thumbnail; // refuses handles with a thumbnail
};

// The checks every entry point makes, in order, before it looks at the frame.
int check_call(const EntryPoint &e, const enc_info_t *h, const int *out_len)
{
    // The null test has to come first because the tests below read the handle.
    if (h == nullptr) {
        KYR_DEBUG("[%d:%s] handle invalid\n", __LINE__, e.func);
        return -1;
    }
    if (h->use_queue != 0) {
        KYR_DEBUG("[%s:%d] Don't support queue mode\n", e.func, __LINE__);
        return -1;
    }
    if (e.header_only && h->use_cpu != 0) {
        KYR_DEBUG("[%s:%d] Don't support cpu mode\n", e.func, __LINE__);
        return -1;
    }
    if (e.no_thumbnail && h->thumbnail != 0) {
        KYR_DEBUG("[%s:%d] Don't support thumnail mode\n", e.func, __LINE__);
        return -1;
    }
    if ((kyr::version_bit(h->version) & e.versions) == 0) {
        KYR_DEBUG_AT(source_name, e.func, "Don't support the version:%d\n", h->version);
        return -1;
    }
    // Tested before any stage runs, so no picture is coded without a place to store the frame's
    // length.
    if (out_len == nullptr) {
        KYR_DEBUG("[%s] output invalid\n", e.func);
        return -1;
    }
    return 0;
}

// One picture's coded form, still in the handle's slots.
struct CodedPicture {
    // The zero defaults stand for a picture that was not coded here: it adds nothing to the frame
    // length and write_frame copies nothing for it.
    int data_len = 0;
    int posinfo_len = 0;
    // Not owned and not freed here; write_frame copies from it before encode_frame returns.
    const uint8_t *posinfo = nullptr;
};

// Runs the transform and entropy stages on one picture and keeps only the lengths and the position
// info pointer; the coded bytes stay with the handle until write_frame merges them. A handle with
// use_cpu 0 is no error and leaves coded at its zero defaults.
int code_picture(enc_info_t *h, const uint8_t *src, int src_len, const char *func,
                 CodedPicture *coded)
{
    if (h->use_cpu == 0)
        return 0;
    uint8_t *posinfo = nullptr;
    int coding_failed = 0;
    // coding_failed only picks the message by telling which stage failed; the nonzero result
    // itself goes back to the caller unchanged.
    const int result = kyr::transform_and_code_frame(h, src, src_len, &coded->data_len, &posinfo,
                                                     &coded->posinfo_len, &coding_failed);
    if (result != 0 && coding_failed)
        KYR_DEBUG("[%s] huff encode frame failed\n", func);
    else if (result != 0)
        KYR_DEBUG("[%s] fdct int frame failed\n", func);
    if (result != 0)
        return result;
    coded->posinfo = posinfo;
    // The stage must report the handle's own length, because this count goes into the header, the
    // frame length and the copy in write_frame.
    if (coded->posinfo_len != h->posinfo_len) {
        KYR_ASSERT_FAILED(source_name);
        return -1;
    }
    return 0;
}

// The thumbnail is scaled from the samples the main picture's transform just placed.
int code_thumbnail(enc_info_t *h, const char *func, CodedPicture *coded)
{
    enc_info_t *t = h->thumbnail_handle;
    // Having no thumbnail to code counts as success, and coded keeps its zero lengths.
    if (t == nullptr || t->use_cpu == 0)
        return 0;
    if (kyr::make_thumbnail_picture(h, t) != 0)
        return -1;
    const int64_t samples = kyr::picture_bytes(t->width, t->height, t->format, t->is_rgb != 0);
    // src is null because make_thumbnail_picture has already put the samples in place; the length
    // passed is still that of the thumbnail's picture.
    return code_picture(t, nullptr, static_cast<int>(samples), func, coded);
}

kyr::FrameHeader frame_header(const enc_info_t *h, const CodedPicture &main,
                              const CodedPicture &thumb)
{
    kyr::FrameHeader header;
    header.version = static_cast<uint8_t>(h->version);
    header.width = static_cast<int16_t>(h->width);
    header.height = static_cast<int16_t>(h->height);
    header.format = static_cast<uint8_t>(h->format);
    header.depth = static_cast<uint8_t>(h->depth);
    // Must equal the size write_frame copies, as check_frame refuses a Huffman frame with any
    // other value.
    header.qtbl_len = kyr::qtbl_block_size;
    header.posinfo_len = static_cast<uint32_t>(main.posinfo_len);
    header.data_len = static_cast<uint32_t>(main.data_len);
    header.dctmode = static_cast<uint8_t>(h->dctmode);
    // encode_frame does not code a thumbnail for version 1.0 either, so header and contents agree.
    // A thumbnail handle with use_cpu 0 is still described, with zero lengths.
    if (h->version != KYR_VERSION_1_0 && h->thumbnail != 0 && h->thumbnail_handle != nullptr)
        kyr::describe_thumbnail(h->thumbnail_handle, thumb.posinfo_len, thumb.data_len, &header);
    return header;
}

// Stores the frame's length (also when it does not fit or there is no output, so a caller
// learns what it needs).
int store_length(const char *func, int64_t total, const uint8_t *dst, int *out_len, int capacity)
{
    *out_len = total > INT_MAX ? INT_MAX : static_cast<int>(total);
    // The stages have already run by now, so a call made just to learn the size costs a whole
    // encode and still returns -1.
    if (dst == nullptr) {
        KYR_DEBUG("[%s] output invalid\n", func);
        return -1;
    }
    // Compares the unclamped total: a frame of 3000000000 bytes stores 2147483647 in *out_len and
    // is refused even when capacity is 2147483647.
    if (total > capacity) {
        KYR_ASSERT_FAILED(source_name);
        return -1;
    }
    return 0;
}

// Lays the parts out front to back, moving p by the same lengths the header records. It checks no
// bounds, so store_length must first have accepted frame_length for these same pictures.
void write_frame(const enc_info_t *h, const CodedPicture &main, const CodedPicture &thumb,
                 uint8_t *dst)
{
    kyr::StageTimer timer("enc:gpu2dst");
    const kyr::FrameHeader header = frame_header(h, main, thumb);
    kyr::write_frame_header(header, dst);
    uint8_t *p = dst + kyr::qtbl_offset(header);
    std::memcpy(p, h->qtbl, kyr::qtbl_block_size);
    p += kyr::qtbl_block_size;
    // An uncoded picture has a null posinfo, and memcpy must not be given a null pointer even for
    // zero bytes.
    if (main.posinfo_len > 0)
        std::memcpy(p, main.posinfo, size_t(main.posinfo_len));
    p += main.posinfo_len;
    // With use_cpu 0 nothing was coded, data_len is 0 and p stays where it is.
    if (h->use_cpu != 0)
        kyr::huff_merge_frame(h, p);
    p += main.data_len;
    // A positive length means code_thumbnail ran the stages, so thumbnail_handle cannot be null
    // here.
    if (thumb.posinfo_len > 0) {
        std::memcpy(p, thumb.posinfo, size_t(thumb.posinfo_len));
        kyr::huff_merge_frame(h->thumbnail_handle, p + thumb.posinfo_len);
    }
}

// Must count exactly the parts write_frame places. The offset needs only the version set in the
// header, and the cast keeps the sum in 64 bits.
int64_t frame_length(const enc_info_t *h, const CodedPicture &main, const CodedPicture &thumb)
{
    kyr::FrameHeader header;
    header.version = static_cast<uint8_t>(h->version);
    return kyr::posinfo_offset(header) + int64_t(main.posinfo_len) + main.data_len
           + thumb.posinfo_len + thumb.data_len;
}

// The path shared by all entry points: check, code, store the length, write. A failing check or
// stage returns before store_length, so *out_len then keeps its old value.
int encode_frame(const EntryPoint &e, enc_info_t *h, const uint8_t *src, int src_len, uint8_t *dst,
                 int *out_len, int capacity)
{
    if (check_call(e, h, out_len) != 0)
        return -1;
    CodedPicture main, thumb;
    if (!e.header_only) {
        int r = code_picture(h, src, src_len, e.func, &main);
        if (r == 0 && h->version != KYR_VERSION_1_0)
            r = code_thumbnail(h, e.func, &thumb);
        if (r != 0)
            return r;
    } else if (h->posinfo_len != 0) {
        // Nothing is coded on this path and the header gets zero lengths, so a handle that has
        // position info of its own would not match its frame.
        KYR_ASSERT_FAILED(source_name);
        return -1;
    }
    if (store_length(e.func, frame_length(h, main, thumb), dst, out_len, capacity) != 0)
        return -1;
    write_frame(h, main, thumb, dst);
    return 0;
}

constexpr uint32_t versions_1x = kyr::accepts_v10 | kyr::accepts_v11 | kyr::accepts_v12;

} // namespace

extern "C" {

// Version 2.1 handles branch off before check_call, which is why the null and queue tests are
// repeated here. A null or queue-mode handle falls through to encode_frame, which reports it.
int kyr_enc_encode(enc_info_t *h, const uint8_t *src, int src_len, uint8_t *dst, int *out_len,
                   int capacity)
{
    static const EntryPoint e{"kyr_enc_encode", kyr::accepts_v10 | kyr::accepts_v11, false, false};
    if (h != nullptr && h->use_queue == 0 && h->version == KYR_VERSION_2_1)
        return kyr::encode_frame_v21(h, src, src_len, dst, out_len, capacity);
    return encode_frame(e, h, src, src_len, dst, out_len, capacity);
}

int kyr_enc_encode_rgb(enc_info_t *h, const uint8_t *src, int src_len, uint8_t *dst, int *out_len,
                       int capacity)
{
    static const EntryPoint e{"kyr_enc_encode_rgb", versions_1x, false, false};
    return encode_frame(e, h, src, src_len, dst, out_len, capacity);
}

// Differs from kyr_enc_encode_rgb only in the name its messages carry; despite the similar name it
// does code src, unlike kyr_enc_encode_pass.
int kyr_enc_encode_pass_rgb(enc_info_t *h, const uint8_t *src, int src_len, uint8_t *dst,
                            int *out_len, int capacity)
{
    static const EntryPoint e{"kyr_enc_encode_pass_rgb", versions_1x, false, false};
    return encode_frame(e, h, src, src_len, dst, out_len, capacity);
}

// Never reads src: the output is a header with zero lengths followed by the quant-table block. The
// handle needs use_cpu 0 and posinfo_len 0.
int kyr_enc_encode_pass(enc_info_t *h, const uint8_t *src, int src_len, uint8_t *dst, int *out_len,
                        int capacity)
{
    static const EntryPoint e{"kyr_enc_encode_pass", kyr::accepts_v10 | kyr::accepts_v11, true,
                              false};
    return encode_frame(e, h, src, src_len, dst, out_len, capacity);
}

// Works like kyr_enc_encode_pass, but refuses a handle with the thumbnail flag set, so its header
// never describes one.
int kyr_enc_encode_pass_adobe_rgb(enc_info_t *h, const uint8_t *src, int src_len, uint8_t *dst,
                                  int *out_len, int capacity)
{
    static const EntryPoint e{"kyr_enc_encode_pass_adobe_rgb", kyr::accepts_v10 | kyr::accepts_v11,
                              true, true};
    return encode_frame(e, h, src, src_len, dst, out_len, capacity);
}

} // extern "C"
