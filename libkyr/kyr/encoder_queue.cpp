// Queue mode: a version 1.1 frame whose coded data is placed straight at its final offsets in an
// output area the caller owns. The encode call writes nothing else; the completion call then
// fills in the header, the quant-table block and the position info of the frame it coded, so
// that the area holds a whole frame any decoder reads.
#include "entropy_encode/huff_encode.h"
#include "kyr/enc_info.h"
#include "kyr/frame_format.h"
#include "kyr/kyr.h"
#include "kyr/messages.h"
#include "kyr/thumbnail.h"
#include "transform_encode/fdct.h"

#include <climits>
#include <cstring>

namespace {

constexpr const char *source = "kyr";

// Offset of a 1.1 frame's position info: header and quant-table block come first.
constexpr int64_t area_posinfo_offset = kyr::header_size_v11 + kyr::qtbl_block_size;

int check_queue_handle(const char *func, const enc_info_t *h)
{
    if (h == nullptr) {
        KYR_DEBUG("[%d:%s] handle invalid\n", __LINE__, func);
        return -1;
    }
    if (h->use_queue == 0) {
        KYR_DEBUG("[%s:%d] Don't support non-queue mode\n", func, __LINE__);
        return -1;
    }
    if (h->version == KYR_VERSION_1_0) {
        KYR_DEBUG("[%d:%s] Don't support queue mode based on version 1.0\n", __LINE__, func);
        return -1;
    }
    if (h->version != KYR_VERSION_1_1) {
        KYR_DEBUG_AT(source, func, "Don't support the version:%d\n", h->version);
        return -1;
    }
    return 0;
}

// Transforms and codes one picture (src null: the samples are already in place), then merges its
// blocks to dst. The length a block may take is bounded by its length byte, so dst needs at most
// kyr_enc_queue_area_size's share for this picture.
int code_into(enc_info_t *h, const uint8_t *src, int src_len, int reserved, uint8_t *dst,
              const char *func)
{
    (void)reserved;
    int data_len = 0, posinfo_len = 0, coding_failed = 0;
    uint8_t *posinfo = nullptr;
    const int result = kyr::transform_and_code_frame(h, src, src_len, &data_len, &posinfo,
                                                     &posinfo_len, &coding_failed);
    if (result != 0 && coding_failed)
        KYR_DEBUG("[%s] huff encode frame failed\n", func);
    else if (result != 0)
        KYR_DEBUG("[%s] fdct int frame failed\n", func);
    if (result != 0)
        return result;
    if (posinfo_len != 0 && posinfo_len != h->posinfo_len) {
        KYR_ASSERT_FAILED(source);
        return -1;
    }
    kyr::huff_merge_frame(h, dst);
    return 0;
}

int64_t coded_bytes(const enc_info_t *h)
{
    int64_t total = 0;
    for (int i = 0; i < h->geometry.plane_count; ++i)
        total += h->plane_data_len[i];
    return total;
}

// Worst case of one picture: position info and every block at its longest.
int64_t picture_area(const enc_info_t *h)
{
    return h->posinfo_len + int64_t(h->posinfo_len) * kyr::max_block_bytes;
}

const enc_info_t *coded_thumbnail(const enc_info_t *h)
{
    const enc_info_t *t = h->thumbnail_handle;
    return (h->thumbnail != 0 && t != nullptr && t->use_cpu != 0) ? t : nullptr;
}

kyr::FrameHeader queued_header(const enc_info_t *h)
{
    kyr::FrameHeader header;
    header.version = KYR_VERSION_1_1;
    header.width = static_cast<int16_t>(h->width);
    header.height = static_cast<int16_t>(h->height);
    header.format = static_cast<uint8_t>(h->format);
    header.depth = static_cast<uint8_t>(h->depth);
    header.qtbl_len = kyr::qtbl_block_size;
    header.posinfo_len = static_cast<uint32_t>(h->posinfo_len);
    header.data_len = static_cast<uint32_t>(coded_bytes(h));
    header.dctmode = static_cast<uint8_t>(h->dctmode);
    if (const enc_info_t *t = coded_thumbnail(h))
        kyr::describe_thumbnail(t, t->posinfo_len, coded_bytes(t), &header);
    return header;
}

} // namespace

extern "C" {

int kyr_enc_encode_queue(enc_info_t *h, const uint8_t *src, int src_len, int reserved, int unused,
                         uint8_t *base)
{
    (void)unused;
    const char *func = "kyr_enc_encode_queue";
    if (check_queue_handle(func, h) != 0)
        return -1;
    h->queued_frame = 0;
    if (h->use_cpu == 0)
        return 0; // coded elsewhere
    if (base == nullptr) {
        KYR_DEBUG("[%s] output invalid\n", func);
        return -1;
    }
    uint8_t *data = base + area_posinfo_offset + h->posinfo_len;
    int rc = code_into(h, src, src_len, reserved, data, func);
    if (rc != 0)
        return rc;
    enc_info_t *t = h->thumbnail_handle;
    if (h->thumbnail != 0 && t != nullptr && t->use_cpu != 0) {
        if (kyr::make_thumbnail_picture(h, t) != 0)
            return -1;
        const int64_t samples = kyr::picture_bytes(t->width, t->height, t->format, false);
        uint8_t *thumbnail_data = data + coded_bytes(h) + t->posinfo_len;
        rc = code_into(t, nullptr, static_cast<int>(samples), reserved, thumbnail_data, func);
        if (rc != 0)
            return rc;
    }
    h->queued_frame = 1;
    return 0;
}

int kyr_enc_queue_area_size(const enc_info_t *h, int *area_size)
{
    const char *func = "kyr_enc_queue_area_size";
    if (check_queue_handle(func, h) != 0)
        return -1;
    if (area_size == nullptr) {
        KYR_DEBUG("[%s] output invalid\n", func);
        return -1;
    }
    int64_t total = area_posinfo_offset + picture_area(h);
    if (const enc_info_t *t = coded_thumbnail(h))
        total += picture_area(t);
    if (total > INT_MAX) {
        KYR_DEBUG("[%s] area of %lld bytes is too large\n", func, static_cast<long long>(total));
        return -1;
    }
    *area_size = static_cast<int>(total);
    return 0;
}

int kyr_enc_queue_complete(enc_info_t *h, uint8_t *base, int capacity, int *out_len)
{
    const char *func = "kyr_enc_queue_complete";
    if (check_queue_handle(func, h) != 0)
        return -1;
    if (base == nullptr || out_len == nullptr) {
        KYR_DEBUG("[%s] output invalid\n", func);
        return -1;
    }
    if (h->queued_frame == 0) {
        KYR_DEBUG("[%s] no queued frame to complete\n", func);
        return -1;
    }
    const kyr::FrameHeader header = queued_header(h);
    const int64_t thumbnail_bytes =
        int64_t(header.thumbnail_posinfo_len) + header.thumbnail_data_len;
    const int64_t total =
        area_posinfo_offset + header.posinfo_len + header.data_len + thumbnail_bytes;
    *out_len = total > INT_MAX ? INT_MAX : static_cast<int>(total);
    if (total > capacity) {
        KYR_ASSERT_FAILED(source);
        return -1;
    }
    kyr::write_frame_header(header, base);
    std::memcpy(base + kyr::header_size_v11, h->qtbl, kyr::qtbl_block_size);
    std::memcpy(base + area_posinfo_offset, h->lenbuf, size_t(h->posinfo_len));
    if (const enc_info_t *t = coded_thumbnail(h))
        std::memcpy(base + area_posinfo_offset + header.posinfo_len + header.data_len, t->lenbuf,
                    size_t(t->posinfo_len));
    return 0;
}

} // extern "C"
