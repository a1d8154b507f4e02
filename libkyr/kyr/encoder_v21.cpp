// Version 2.1 encoder handles and frames: creation with its negative result codes, and the
// frame assembly of header, 16-bit position info, macroblock data and the optional thumbnail.
#include "kyr/encoder_v21.h"

#include "entropy_encode/cavlc_encode.h"
#include "intra_kernels/intra_tables.h"
#include "kyr/byte_io.h"
#include "kyr/frame_format.h"
#include "kyr/kyr.h"
#include "kyr/messages.h"
#include "kyr/thumbnail.h"
#include "kyr/version.h"
#include "transform_encode/intra_fdct.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <new>

namespace {

const char source_name[] = "kyr";
const char create_name[] = "kyr_enc_create_v2";

enum CreateResult : intptr_t {
    no_memory = -1,
    version_mismatch = -2,
    invalid_parameters = -3,
    transform_setup_failed = -4,
    cavlc_setup_failed = -5,
    thumbnail_search_failed = -6,
    thumbnail_create_failed = -7
};

// Frame headers carry 16-bit signed sizes.
constexpr int32_t max_picture_side = 32767;

// A quantiser parameter outside the tables' rows is refused rather than used as an index.
intptr_t check_parameters(const kyr_enc_param_ext &p)
{
    if (p.width < 1 || p.width > max_picture_side || p.height < 1 || p.height > max_picture_side) {
        KYR_DEBUG("%s set para invalid, width:%d, height:%d\n", create_name, p.width, p.height);
        return invalid_parameters;
    }
    if (p.quality < 0 || p.quality > kyr::max_qp) {
        KYR_DEBUG("%s set para invalid, quality:%d\n", create_name, p.quality);
        return invalid_parameters;
    }
    return 0;
}

void store_fields(const kyr_enc_param_ext &p, enc_info_t *h)
{
    h->width = p.width;
    h->height = p.height;
    h->format = p.format;
    h->depth = 8;
    h->use_cpu = p.use_cpu;
    h->thumbnail = p.thumbnail;
    h->use_queue = 0;
    h->dctmode = p.dctmode;
    h->version = KYR_VERSION_2_1;
    h->quality = p.quality;
    h->predskip = 0;
    h->geometry = kyr::picture_geometry(p.width, p.height, p.format, kyr::Coding::Cavlc);
}

intptr_t set_up_buffers(enc_info_t *h)
{
    if (jpeg_cpu_intra_fdct_int_init(h) != 0) {
        KYR_DEBUG("[%s] fdct init failed\n", create_name);
        return transform_setup_failed;
    }
    if (jpeg_cpu_cavlc_encode_init(h) != 0) {
        KYR_DEBUG("[%s] huff encode init failed\n", create_name);
        return cavlc_setup_failed;
    }
    return 0;
}

intptr_t create_thumbnail(const kyr_enc_param_ext &p, enc_info_t *h)
{
    int32_t width = 0, height = 0;
    switch (kyr::find_thumbnail_size(h->width, h->height, &width, &height)) {
    case kyr::ThumbnailSize::None:
        h->thumbnail = 0;
        return 0;
    case kyr::ThumbnailSize::Failed:
        return thumbnail_search_failed;
    case kyr::ThumbnailSize::Found:
        break;
    }
    const kyr_enc_param_ext child{width, height, p.format, p.quality, p.use_cpu, p.dctmode, 0};
    const intptr_t result = kyr_enc_create_v2(&child);
    if (result < 0) {
        KYR_DEBUG("kyr_enc_create failed\n");
        return thumbnail_create_failed;
    }
    h->thumbnail_handle = reinterpret_cast<enc_info_t *>(result);
    return 0;
}

intptr_t complete(const kyr_enc_param_ext &p, enc_info_t *h)
{
    const int selected = kyr::selected_stream_version();
    if (selected != 0 && selected != KYR_VERSION_2_1) {
        KYR_DEBUG("[%s] Version don't match, need:%d,cur:%d\n", create_name, selected,
                  KYR_VERSION_2_1);
        return version_mismatch;
    }
    if (const intptr_t r = check_parameters(p))
        return r;
    store_fields(p, h);
    if (h->use_cpu != 0) {
        if (const intptr_t r = set_up_buffers(h))
            return r;
    }
    if (h->thumbnail != 0)
        return create_thumbnail(p, h);
    return 0;
}

// One picture's coded form, still in the handle's slots.
struct CodedPicture {
    int data_len = 0;
    int posinfo_len = 0;
    const uint16_t *posinfo = nullptr;
};

// Entropy-codes each macroblock row with the intra syntax as soon as the transform has it, while
// its coefficients are in the cache; remembers the first plane with a macroblock too long.
struct RowCoder {
    enc_info_t *h;
    std::atomic<int> failed_plane{INT_MAX};

    static void row_done(void *context, int plane, int32_t row)
    {
        RowCoder *coder = static_cast<RowCoder *>(context);
        if (kyr::cavlc_code_rows(coder->h, plane, row, row + 1, false))
            return;
        int seen = coder->failed_plane.load();
        while (plane < seen && !coder->failed_plane.compare_exchange_weak(seen, plane))
            ;
    }
};

// The transform and entropy stages in one pass over the macroblock rows; a frame that switches
// to prediction skip is entropy-coded again, whole. Without the entropy buffers the two stages
// run one after the other, the second reporting what is missing.
int transform_and_code(enc_info_t *h, const uint8_t *src, int src_len, int *fdct, int *data_len,
                       uint16_t **posinfo)
{
    if (!kyr::cavlc_buffers_ready(h)) {
        *fdct = jpeg_cpu_intra_fdct_int_frame(h, src, src_len);
        return *fdct != 0 ? 0 : jpeg_cpu_cavlc_encode_frame(h, nullptr, 0, data_len, posinfo);
    }
    RowCoder coder{h};
    const kyr::IntraRowSink sink{RowCoder::row_done, &coder};
    *fdct = kyr::intra_fdct_frame(h, src, src_len, &sink);
    if (*fdct != 0)
        return 0;
    if (h->predskip)
        return jpeg_cpu_cavlc_encode_frame(h, nullptr, 0, data_len, posinfo);
    const int failed = coder.failed_plane.load();
    return kyr::cavlc_finish_frame(h, failed == INT_MAX ? -1 : failed, data_len, posinfo);
}

int code_picture(enc_info_t *h, const uint8_t *src, int src_len, CodedPicture *coded)
{
    if (h->use_cpu == 0)
        return 0;
    int fdct = 0;
    uint16_t *posinfo = nullptr;
    const int cavlc = transform_and_code(h, src, src_len, &fdct, &coded->data_len, &posinfo);
    if (fdct != 0) {
        KYR_DEBUG("[%s] fdct int frame failed\n", "kyr_enc_encode");
        return fdct;
    }
    if (cavlc != 0) {
        KYR_DEBUG("[%s] huff encode frame failed\n", "kyr_enc_encode");
        return cavlc;
    }
    coded->posinfo = posinfo;
    coded->posinfo_len = h->posinfo_len;
    return 0;
}

// The thumbnail is scaled from the padded planes the main picture's transform just filled, and
// always coded with directional prediction (it is far below the prediction-skip threshold).
int code_thumbnail(enc_info_t *h, CodedPicture *coded)
{
    enc_info_t *t = h->thumbnail_handle;
    if (t == nullptr || t->use_cpu == 0)
        return 0;
    if (kyr::make_thumbnail_picture(h, t) != 0)
        return -1;
    const int64_t samples = kyr::picture_bytes(t->width, t->height, t->format, false);
    return code_picture(t, nullptr, static_cast<int>(samples), coded);
}

kyr::FrameHeader frame_header(const enc_info_t *h, const CodedPicture &main,
                              const CodedPicture &thumb)
{
    kyr::FrameHeader header;
    header.version = KYR_VERSION_2_1;
    header.format = static_cast<uint8_t>(h->format);
    header.depth = static_cast<uint8_t>(h->depth);
    header.qp = static_cast<uint8_t>(h->quality);
    header.dctmode = static_cast<uint8_t>(h->dctmode);
    header.predskip = static_cast<uint8_t>(h->predskip);
    header.width = static_cast<int16_t>(h->width);
    header.height = static_cast<int16_t>(h->height);
    header.posinfo_len = static_cast<uint32_t>(main.posinfo_len);
    header.data_len = static_cast<uint32_t>(main.data_len);
    if (h->thumbnail != 0 && h->thumbnail_handle != nullptr)
        kyr::describe_thumbnail(h->thumbnail_handle, thumb.posinfo_len, thumb.data_len, &header);
    return header;
}

// Position info and data of one picture; returns the byte after them.
uint8_t *write_picture(const enc_info_t *h, const CodedPicture &coded, uint8_t *p)
{
    for (int i = 0; i < coded.posinfo_len / 2; ++i)
        kyr::store_le16(p + 2 * i, coded.posinfo[i]);
    p += coded.posinfo_len;
    if (coded.data_len > 0)
        kyr::cavlc_merge_frame(h, p);
    return p + coded.data_len;
}

} // namespace

namespace kyr {

int encode_frame_v21(enc_info_t *h, const uint8_t *src, int src_len, uint8_t *dst, int *out_len,
                     int capacity)
{
    if (out_len == nullptr) {
        KYR_DEBUG("[%s] output invalid\n", "kyr_enc_encode");
        return -1;
    }
    CodedPicture main, thumb;
    int r = code_picture(h, src, src_len, &main);
    if (r == 0)
        r = code_thumbnail(h, &thumb);
    if (r != 0)
        return r;
    const int64_t total = int64_t(header_size_v11) + main.posinfo_len + main.data_len
                          + thumb.posinfo_len + thumb.data_len;
    // Stored also when there is no output or it is too small, so a caller learns what it needs.
    *out_len = total > INT_MAX ? INT_MAX : static_cast<int>(total);
    if (dst == nullptr) {
        KYR_DEBUG("[%s] output invalid\n", "kyr_enc_encode");
        return -1;
    }
    if (total > capacity) {
        KYR_ASSERT_FAILED(source_name);
        return -1;
    }
    StageTimer timer("enc:gpu2dst");
    write_frame_header(frame_header(h, main, thumb), dst);
    uint8_t *p = write_picture(h, main, dst + header_size_v11);
    if (h->thumbnail_handle != nullptr)
        write_picture(h->thumbnail_handle, thumb, p);
    return 0;
}

} // namespace kyr

extern "C" intptr_t kyr_enc_create_v2(const kyr_enc_param_ext *param)
{
    if (param == nullptr) {
        KYR_DEBUG("[%s] param invalid\n", create_name);
        return invalid_parameters;
    }
    enc_info_t *h = new (std::nothrow) enc_info_t();
    if (h == nullptr) {
        KYR_DEBUG("[%s] enc_info_t malloc failed\n", create_name);
        return no_memory;
    }
    KYR_DEBUG("%s,handle:0x%llx\n", create_name,
              static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(h)));
    if (const intptr_t r = complete(*param, h)) {
        kyr_enc_destroy(h);
        return r;
    }
    return reinterpret_cast<intptr_t>(h);
}
