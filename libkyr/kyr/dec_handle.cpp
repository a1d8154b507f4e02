// Decoder handles of every kind: create variants, two-step creation, destruction.
#include "kyr/dec_handle.h"

#include "entropy_decode/cavlc_decode.h"
#include "kyr/messages.h"
#include "transform_decode/intra_idct.h"

#include <cstring>
#include <new>

namespace kyr {

namespace {

constexpr int32_t max_dimension = 32767; // header fields are signed 16 bit
constexpr int default_quality = 75;

bool yuv_format(int32_t format)
{
    return format == KYR_FORMAT_YUV420 || format == KYR_FORMAT_YUV422;
}

bool rgb_format(int32_t format)
{
    return format == KYR_FORMAT_RGB24 || format == KYR_FORMAT_RGB32;
}

// Both kind and is_rgb must be set before this is asked. A HuffmanRgb handle made with a planar
// format has is_rgb at 0 and so takes the HuffmanYuv coding.
Coding coding_of(const dec_info &handle)
{
    if (handle.kind == DecoderKind::Cavlc)
        return Coding::Cavlc;
    return handle.is_rgb ? Coding::HuffmanRgb : Coding::HuffmanYuv;
}

} // namespace

void report_handle(const char *func, const dec_info *handle)
{
    // The pointer is cut to unsigned to match %x, so where pointers have 64 bits the log shows the
    // low half: 0x7f12a0b4c010 prints as 0xa0b4c010. Two handles can therefore print alike.
    KYR_DEBUG("%s,handle:0x%x\n", func, unsigned(reinterpret_cast<uintptr_t>(handle)));
}

bool valid_picture(const char *func, DecoderKind kind, int32_t width, int32_t height,
                   int32_t format)
{
    // Both ends are inclusive: 1 and 32767 pass, 0 and 32768 are refused. The first failing check
    // reports, so a bad size hides a bad format.
    if (width < 1 || width > max_dimension || height < 1 || height > max_dimension) {
        KYR_DEBUG("[%s] dec param width/height invalid,width:%d,height:%d\n", func, width, height);
        return false;
    }
    // The planar formats suit every kind. KYR_FORMAT_RGB24 and KYR_FORMAT_RGB32 pass for
    // HuffmanRgb alone, so a 2.1 or plain Huffman create refuses them here, before anything is
    // allocated.
    const bool known =
        yuv_format(format) || (kind == DecoderKind::HuffmanRgb && rgb_format(format));
    if (!known) {
        KYR_DEBUG("[%s] dec param format invalid,format:%d\n", func, format);
        return false;
    }
    return true;
}

dec_info *allocate_handle(const char *func, int32_t width, int32_t height, int32_t format,
                          int32_t use_cpu, int32_t use_queue)
{
    // The nothrow form turns an exhausted heap into a null handle, so no exception passes out
    // through the C entry points. The kind stays HuffmanYuv until the caller sets another.
    dec_info *handle = new (std::nothrow) dec_info{};
    if (!handle) {
        KYR_DEBUG("[%s] jcodec malloc failed\n", func);
        return nullptr;
    }
    report_handle(func, handle);
    handle->target.width = width;
    handle->target.height = height;
    handle->target.format = format;
    handle->target.use_cpu = use_cpu;
    handle->target.use_queue = use_queue;
    handle->queue_slot = -1;
    handle->queue_index = 0;
    return handle;
}

// A Huffman handle's tables: the quality-75 multipliers until a frame brings its own, and the
// process-wide decoding tables, built by the first handle.
void prepare_huffman(dec_info *handle)
{
    kyr_make_d_qual_tbl(handle->qual.table[0], handle->qual.table[1], default_quality);
    // While this is 0, load_quant_tables takes the tables of the frame it is given. Clearing it
    // here makes a handle that is rebuilt by mem-create take them afresh instead of keeping those
    // of an earlier stream.
    handle->quant_loaded = 0;
    // With dctmode 0 load_quant_tables builds the plain multipliers; the AAN-scaled ones go with
    // modes 1 and 2.
    handle->target.dctmode = 0;
    handle->Se = last_zigzag_index;
    decoder_huffman_tables();
}

// The 2.1 counterpart: the handle's own pred_ad tables.
void prepare_cavlc(dec_info *handle)
{
    kyr_make_d_predad_huff_tbl(&handle->pred_ad_derived_tbl, &handle->pred_ad_huff_tbl);
    handle->Se = last_zigzag_index;
}

// Needs the final kind and is_rgb, because the coding decides how the planes are padded and
// counted. Call it again after either changes, or after release_buffers has set posinfo_len to 0.
void set_geometry(dec_info *handle)
{
    const FrameTarget &t = handle->target;
    handle->geometry = picture_geometry(t.width, t.height, t.format, coding_of(*handle));
    handle->target.posinfo_len = int32_t(handle->geometry.posinfo_len);
}

// The init and uninit steps of each kind's entropy and transform stages.
struct Stages {
    // A step returns 0 for success; build_buffers and release_buffers treat any other value as
    // failure.
    int (*entropy_init)(dec_info *);
    int (*transform_init)(dec_info *);
    int (*entropy_uninit)(dec_info *);
    int (*transform_uninit)(dec_info *);
};

// The choice rests on the handle's present kind, so the kind must not change between the init
// steps and the matching uninit steps. Otherwise the buffers of one family would go to the release
// code of the other.
Stages stages_of(const dec_info &handle)
{
    if (handle.kind == DecoderKind::Cavlc)
        return {jpeg_cpu_cavlc_decode_init, jpeg_cpu_intra_idct_int_init,
                jpeg_cpu_cavlc_decode_uninit, jpeg_cpu_intra_idct_int_uninit};
    // RGB differs in the init steps only; its buffers are released by the same functions as the
    // planar Huffman ones.
    if (handle.is_rgb)
        return {jpeg_cpu_huff_decode_init_rgb, jpeg_cpu_idct_int_init_rgb,
                jpeg_cpu_huff_decode_uninit, jpeg_cpu_idct_int_uninit};
    return {jpeg_cpu_huff_decode_init, jpeg_cpu_idct_int_init, jpeg_cpu_huff_decode_uninit,
            jpeg_cpu_idct_int_uninit};
}

// Allocates the working buffers of the handle's kind. On failure the message
// names the creating function and nothing stays allocated.
int build_buffers(const char *func, dec_info *handle)
{
    const Stages stages = stages_of(*handle);
    int rc = stages.entropy_init(handle);
    if (rc != 0) {
        KYR_DEBUG("[%s] huff decode init failed\n", func);
    } else {
        rc = stages.transform_init(handle);
        if (rc != 0)
            KYR_DEBUG("[%s] idct init failed\n", func);
    }
    if (rc != 0) {
        // Both uninit steps run here even if the entropy init failed and the transform init was
        // never called, so they have to accept buffers that were not allocated.
        release_buffers(func, handle);
        return rc;
    }
    handle->buffers_absent = 0;
    set_geometry(handle); // the expected length belongs to the geometry, whatever the inits set
    return 0;
}

int release_buffers(const char *func, dec_info *handle)
{
    const Stages stages = stages_of(*handle);
    int rc = 0;
    // A failure here does not end the function: the transform buffers are still released and the
    // handle is still marked empty. One or two failures both give -1.
    if (stages.entropy_uninit(handle) != 0) {
        KYR_DEBUG("[%s] huff decode uninit failed\n", func);
        rc = -1;
    }
    if (stages.transform_uninit(handle) != 0) {
        KYR_DEBUG("[%s] idct int uninit failed\n", func);
        rc = -1;
    }
    handle->buffers_absent = 1;
    handle->target.posinfo_len = 0;
    return rc;
}

// Creation of every kind once the handle is allocated: tables, geometry, buffers.
dec_info *finish_create(const char *func, dec_info *handle)
{
    if (handle->kind == DecoderKind::Cavlc)
        prepare_cavlc(handle);
    else
        prepare_huffman(handle);
    // Done for handles without use_cpu too. They get no buffers, but posinfo_len still has to hold
    // the expected length when a frame header is checked against the target.
    set_geometry(handle);
    if (handle->target.use_cpu && build_buffers(func, handle) != 0) {
        // build_buffers has already released everything when it fails, and destroy runs the uninit
        // steps once more, so these must also cope with a second call.
        kyr_dec_destroy(handle);
        return nullptr;
    }
    return handle;
}

dec_info *create(const char *func, DecoderKind kind, const kyr_dec_param_ext &p, bool check_queue)
{
    if (check_queue && p.use_queue && p.use_cpu) {
        KYR_DEBUG("[%s] Don't support queue mode when use cpu decode\n", func);
        return nullptr;
    }
    if (!valid_picture(func, kind, p.width, p.height, p.format))
        return nullptr;
    dec_info *handle = allocate_handle(func, p.width, p.height, p.format, p.use_cpu, p.use_queue);
    if (!handle)
        return nullptr;
    handle->kind = kind;
    if (kind == DecoderKind::HuffmanRgb) {
        // Set before finish_create, which picks the coding and the stage functions from is_rgb.
        // KYR_FORMAT_RGB32 sets both flags, KYR_FORMAT_RGB24 sets is_rgb alone, and a planar
        // format leaves both at 0.
        handle->is_rgb = rgb_format(p.format);
        handle->has_alpha = p.format == KYR_FORMAT_RGB32;
        if (p.use_queue && handle->is_rgb) {
            KYR_DEBUG("[%s] Don't support queue mode when use rgb decode\n", func);
            // A plain delete is enough, since no tables or buffers have been built at this point.
            delete handle;
            return nullptr;
        }
    }
    return finish_create(func, handle);
}

bool param_present(const char *func, const void *param)
{
    if (param)
        return true;
    KYR_DEBUG("[%s] dec param invalid\n", func);
    return false;
}

kyr_dec_param_ext extended(const kyr_dec_param &p)
{
    // The short parameter block has no queue field, so use_queue becomes 0 and the queue checks in
    // create cannot apply.
    return {p.width, p.height, p.format, p.use_cpu, 0};
}

// mem-create of either family on a handle without buffers.
int mem_create(const char *func, dec_info *handle, DecoderKind kind)
{
    if (!handle) {
        KYR_DEBUG("[%s] dec handle invalid\n", func);
        return -1;
    }
    report_handle(func, handle);
    // Checked before the old buffers are touched: an RGB handle passed to kyr_dec_mem_create_v2 is
    // refused here and keeps its kind and buffers.
    if (!valid_picture(func, kind, handle->target.width, handle->target.height,
                       handle->target.format))
        return -1;
    if (!handle->buffers_absent && handle->target.use_cpu) {
        // Must come before the kind changes, because release_buffers chooses the uninit steps by
        // the old kind. If it fails, the buffers are marked absent all the same, so a repeated
        // call skips this step and goes on to build.
        const int rc = release_buffers(func, handle); // rebuilt from scratch below
        if (rc != 0)
            return rc;
    }
    handle->kind = kind;
    if (kind == DecoderKind::Cavlc) {
        handle->is_rgb = 0;
        handle->has_alpha = 0;
        prepare_cavlc(handle);
    } else {
        prepare_huffman(handle);
    }
    set_geometry(handle);
    if (handle->target.use_cpu) {
        // Unlike in finish_create, a failure leaves the handle alive without buffers. The caller
        // still owns it and may try again or destroy it.
        const int rc = build_buffers(func, handle);
        if (rc != 0)
            return rc;
    }
    // For a use_cpu handle build_buffers has cleared this already. Without use_cpu nothing is
    // allocated, and the flag then just records that mem-create has run.
    handle->buffers_absent = 0;
    return 0;
}

} // namespace kyr

extern "C" {

dec_info *kyr_dec_create(const kyr_dec_param *param)
{
    if (!kyr::param_present(__func__, param))
        return nullptr;
    return kyr::create(__func__, kyr::DecoderKind::HuffmanYuv, kyr::extended(*param), false);
}

dec_info *kyr_dec_create_unif(const void *param)
{
    if (!kyr::param_present(__func__, param))
        return nullptr;
    kyr_dec_param copy;
    // Copying the bytes makes no demand on the alignment of the caller's pointer, but
    // sizeof(kyr_dec_param) bytes must be readable there.
    std::memcpy(&copy, param, sizeof copy);
    return kyr::create(__func__, kyr::DecoderKind::HuffmanYuv, kyr::extended(copy), false);
}

dec_info *kyr_dec_create_ext(const kyr_dec_param_ext *param)
{
    if (!kyr::param_present(__func__, param))
        return nullptr;
    return kyr::create(__func__, kyr::DecoderKind::HuffmanYuv, *param, true);
}

dec_info *kyr_dec_create_rgb(const kyr_dec_param_ext *param)
{
    if (!kyr::param_present(__func__, param))
        return nullptr;
    return kyr::create(__func__, kyr::DecoderKind::HuffmanRgb, *param, true);
}

dec_info *kyr_dec_create_v2(const kyr_dec_param_v2 *param)
{
    if (!kyr::param_present(__func__, param))
        return nullptr;
    const kyr_dec_param_ext p = {param->width, param->height, param->format, param->use_cpu,
                                 param->use_queue};
    if (p.use_queue && p.use_cpu) {
        KYR_DEBUG("[%s] Don't support queue mode when use cpu decode\n", __func__);
        return nullptr;
    }
    if (!kyr::valid_picture(__func__, kyr::DecoderKind::Cavlc, p.width, p.height, p.format))
        return nullptr;
    dec_info *handle =
        kyr::allocate_handle(__func__, p.width, p.height, p.format, p.use_cpu, p.use_queue);
    if (!handle)
        return nullptr;
    // The kind must be in place before finish_create, which would otherwise prepare Huffman tables
    // and stages.
    handle->kind = kyr::DecoderKind::Cavlc;
    handle->version = param->version;
    return kyr::finish_create(__func__, handle);
}

dec_info *kyr_dec_create_no_malloc(const kyr_dec_param_ext *param)
{
    if (!kyr::param_present(__func__, param))
        return nullptr;
    if (param->use_queue && param->use_cpu) {
        KYR_DEBUG("[%s] Don't support queue mode when use cpu decode\n", __func__);
        return nullptr;
    }
    if (!kyr::valid_picture(__func__, kyr::DecoderKind::HuffmanYuv, param->width, param->height,
                            param->format))
        return nullptr;
    dec_info *handle = kyr::allocate_handle(__func__, param->width, param->height, param->format,
                                            param->use_cpu, param->use_queue);
    if (handle) {
        // No tables, geometry or buffers exist yet. A mem-create call supplies them and may still
        // choose the 2.1 family, since the formats accepted above are valid for both.
        handle->buffers_absent = 1;
        handle->target.posinfo_len = 0;
    }
    return handle;
}

int kyr_dec_mem_create(dec_info *handle)
{
    // An RGB handle stays RGB, while any other kind, Cavlc included, becomes HuffmanYuv. A null
    // handle also yields HuffmanYuv, and mem_create then reports it.
    const kyr::DecoderKind kind = handle && handle->kind == kyr::DecoderKind::HuffmanRgb
                                      ? kyr::DecoderKind::HuffmanRgb
                                      : kyr::DecoderKind::HuffmanYuv;
    return kyr::mem_create(__func__, handle, kind);
}

int kyr_dec_mem_create_v2(dec_info *handle)
{
    return kyr::mem_create(__func__, handle, kyr::DecoderKind::Cavlc);
}

int kyr_dec_mem_destroy(dec_info *handle)
{
    if (!handle) {
        KYR_DEBUG("[%s] dec handle invalid\n", __func__);
        return -1;
    }
    kyr::report_handle(__func__, handle);
    int rc = 0;
    // The flag makes a second call a no-op that returns 0. Size, format and kind stay in the
    // handle, so mem-create can build the buffers again.
    if (handle->target.use_cpu && !handle->buffers_absent)
        rc = kyr::release_buffers(__func__, handle);
    handle->buffers_absent = 1;
    handle->target.posinfo_len = 0;
    return rc;
}

int kyr_dec_destroy(dec_info *handle)
{
    if (!handle) {
        KYR_DEBUG("[%s] dec handle invalid\n", __func__);
        return -1;
    }
    kyr::report_handle(__func__, handle);
    int rc = 0;
    if (handle->target.use_cpu)
        rc = kyr::release_buffers(__func__, handle); // also after a half-built mem-create
    // The sub-handle belongs to this one and goes through the same teardown. Its result is
    // dropped, so the return value speaks for the outer handle's buffers alone.
    if (handle->thumbnail)
        kyr_dec_destroy(handle->thumbnail);
    // Reached even when a release step failed. A nonzero result therefore still means the handle
    // is gone and must not be used or destroyed again.
    delete handle;
    return rc;
}

} // extern "C"
