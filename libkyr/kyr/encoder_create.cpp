// Encoder handles: the create variants, their checks, tables and buffers, the owned thumbnail
// handle, and destroy.
#include "kyr/enc_info.h"
#include "kyr/frame_format.h"
#include "kyr/kyr.h"
#include "kyr/messages.h"
#include "kyr/thread_pool.h"
#include "kyr/thumbnail.h"
#include "kyr/version.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// What distinguishes the create variants.
enum class Variant { Base, Ext, Ext2, Rgb };

// One create call in the form all variants share. The thumbnail handle is built from a copy of it,
// so it gets the same variant, version, quality and transform mode as its owner.
struct CreateRequest {
    const char *func;
    Variant variant;
    int32_t version;          // the stream version the handle writes
    kyr_enc_param_ext2 param; // the caller's record, widened
};

// Frame headers carry 16-bit signed sizes.
constexpr int32_t max_picture_side = 32767;

// Keeps the low 32 bits so the value matches the %x in the log lines: on a 64-bit platform
// 0x7f0012345678 prints as 0x12345678. It identifies a handle in the log and can't be turned back
// into a pointer.
unsigned handle_address(const void *h)
{
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(h));
}

// A selected version of 0 accepts every variant. With 1.1 selected, the Ext, Ext2 and Rgb variants
// pass, while Base, which writes 1.0, is refused.
bool version_matches(const CreateRequest &r)
{
    const int selected = kyr::selected_stream_version();
    if (selected == 0 || selected == r.version)
        return true;
    // RGB handles also serve callers that selected 1.1.
    return r.variant == Variant::Rgb && selected == KYR_VERSION_1_1;
}

// Besides checking, this sets is_rgb and has_alpha, which store_fields and set_up_buffers read
// later, so it has to run before them. An Rgb request with any other format leaves both at 0 and
// continues as a YUV handle.
int check_parameters(const CreateRequest &r, enc_info_t *h)
{
    const kyr_enc_param_ext2 &p = r.param;
    if (r.variant == Variant::Rgb) {
        h->is_rgb = p.format == KYR_FORMAT_RGB24 || p.format == KYR_FORMAT_RGB32;
        h->has_alpha = p.format == KYR_FORMAT_RGB32;
        if (h->is_rgb && p.use_queue != 0) {
            KYR_DEBUG("%s set para invalid, is_rgb:%d, use_queue:%d\n", r.func, h->is_rgb,
                      p.use_queue);
            return -1;
        }
    }
    // Modes 2 and up are refused for CPU encoding. With use_cpu 0, mode 3 passes here and gets its
    // own tables in build_quant_tables, while mode 2 passes here and is refused there.
    if (r.variant != Variant::Base && p.use_cpu != 0 && p.dctmode >= 2) {
        KYR_DEBUG("%s set para invalid, dctmode:%d, use_cpu:%d\n", r.func,
                  static_cast<int>(p.dctmode), p.use_cpu);
        return -1;
    }
    if (p.width < 1 || p.width > max_picture_side || p.height < 1 || p.height > max_picture_side) {
        KYR_DEBUG("%s set para invalid, width:%d, height:%d\n", r.func, p.width, p.height);
        return -1;
    }
    return 0;
}

// Fills the handle's divisors and the quantisation block its frames carry, both from the same
// quality. A mode without a case fails the creation before any buffer exists.
int build_quant_tables(const CreateRequest &r, enc_info_t *h)
{
    int32_t *luminance = h->divisors.table[0];
    int32_t *chrominance = h->divisors.table[1];
    switch (r.param.dctmode) {
    case 0:
        kyr_make_c_qual_tbl(luminance, chrominance, r.param.quality, h->qtbl);
        return 0;
    case 1:
        kyr_make_c_qual_tbl_fast(luminance, chrominance, r.param.quality, h->qtbl);
        return 0;
    case 3:
        kyr_make_c_qual_tbl_nv(luminance, chrominance, r.param.quality, h->qtbl);
        return 0;
    default:
        KYR_DEBUG("%s dctmode invalid:%d\n", r.func, static_cast<int>(r.param.dctmode));
        return -1;
    }
}

// From here on use_cpu is set in the handle, and kyr_enc_destroy goes by it when deciding whether
// to run the uninit calls. A request refused earlier still has 0 there and skips them.
void store_fields(const CreateRequest &r, enc_info_t *h)
{
    const kyr_enc_param_ext2 &p = r.param;
    h->width = p.width;
    h->height = p.height;
    h->format = p.format;
    h->depth = 8;
    h->use_cpu = p.use_cpu;
    h->thumbnail = p.thumbnail;
    h->use_queue = p.use_queue;
    h->dctmode = p.dctmode;
    h->version = r.version;
    h->quality = p.quality;
    h->Se = kyr::encoder_last_zigzag_index;
    const kyr::Coding coding = h->is_rgb ? kyr::Coding::HuffmanRgb : kyr::Coding::HuffmanYuv;
    h->geometry = kyr::picture_geometry(p.width, p.height, p.format, coding);
}

// A failure undoes nothing here: create() hands the handle to kyr_enc_destroy, which then runs
// both uninit calls.
int set_up_buffers(const CreateRequest &r, enc_info_t *h)
{
    kyr::ThreadPool::instance(); // started with the first handle, never by a frame
    const int fdct = h->is_rgb ? jpeg_cpu_fdct_int_init_rgb(h) : jpeg_cpu_fdct_int_init(h);
    if (fdct != 0) {
        KYR_DEBUG("[%s] fdct init failed\n", r.func);
        return -1;
    }
    // The entropy side reads the transform side's coefficient planes, so it is set up second.
    const int huff = h->is_rgb ? jpeg_cpu_huff_encode_init_rgb(h) : jpeg_cpu_huff_encode_init(h);
    if (huff != 0) {
        KYR_DEBUG("[%s] huff encode init failed\n", r.func);
        return -1;
    }
    return 0;
}

enc_info_t *create(const CreateRequest &r);

int create_thumbnail(const CreateRequest &r, enc_info_t *h)
{
    int32_t width = 0, height = 0;
    switch (kyr::find_thumbnail_size(h->width, h->height, &width, &height)) {
    // A picture too small for a thumbnail is no error: the flag is cleared and the handle is
    // created without one.
    case kyr::ThumbnailSize::None:
        h->thumbnail = 0;
        return 0;
    case kyr::ThumbnailSize::Failed:
        return -1;
    case kyr::ThumbnailSize::Found:
        break;
    }
    CreateRequest child = r;
    child.param.width = width;
    child.param.height = height;
    // Ends the recursion: the child runs through create() too, and with the flag set it would look
    // for a thumbnail of its own.
    child.param.thumbnail = 0;
    h->thumbnail_handle = create(child);
    if (h->thumbnail_handle == nullptr) {
        KYR_DEBUG("kyr_enc_create failed\n");
        return -1;
    }
    return 0;
}

// The order matters: checks and tables come before the fields, the fields before the buffers sized
// from them, and the thumbnail last because it needs the stored width and height.
int complete(const CreateRequest &r, enc_info_t *h)
{
    if (!version_matches(r)) {
        KYR_DEBUG("[%s] Version don't match, need:%d,cur:%d\n", r.func,
                  kyr::selected_stream_version(), r.version);
        return -1;
    }
    if (check_parameters(r, h) != 0 || build_quant_tables(r, h) != 0)
        return -1;
    store_fields(r, h);
    if (h->use_cpu != 0 && set_up_buffers(r, h) != 0)
        return -1;
    if (h->thumbnail != 0 && create_thumbnail(r, h) != 0)
        return -1;
    return 0;
}

// The handle starts with its default member values, so kyr_enc_destroy can take it at whatever
// step complete() stopped. Callers get a finished handle or null.
enc_info_t *create(const CreateRequest &r)
{
    enc_info_t *h = new (std::nothrow) enc_info_t();
    if (h == nullptr) {
        KYR_DEBUG("[%s] jcodec malloc failed\n", r.func);
        return nullptr;
    }
    KYR_DEBUG("%s,handle:0x%x\n", r.func, handle_address(h));
    if (complete(r, h) != 0) {
        kyr_enc_destroy(h);
        return nullptr;
    }
    return h;
}

kyr_enc_param_ext2 widen(const kyr_enc_param_ext &p)
{
    // The last field is use_queue, which the smaller record lacks; 0 turns queue mode off.
    return {p.width, p.height, p.format, p.quality, p.use_cpu, p.dctmode, p.thumbnail, 0};
}

bool record_present(const void *param, const char *func)
{
    if (param != nullptr)
        return true;
    KYR_DEBUG("[%s] param invalid\n", func);
    return false;
}

} // namespace

extern "C" {

enc_info_t *kyr_enc_create(const kyr_enc_param *param)
{
    if (!record_present(param, "kyr_enc_create"))
        return nullptr;
    // The zeros stand for transform mode 0, no thumbnail and no queue mode.
    const kyr_enc_param_ext2 p = {
        param->width, param->height, param->format, param->quality, param->use_cpu, 0, 0, 0};
    return create({"kyr_enc_create", Variant::Base, KYR_VERSION_1_0, p});
}

enc_info_t *kyr_enc_create_unif(const void *param)
{
    if (!record_present(param, "kyr_enc_create_unif"))
        return nullptr;
    kyr_enc_param copy;
    // Copying the bytes puts no alignment demand on the caller's pointer, but a whole record must
    // be readable behind it.
    std::memcpy(&copy, param, sizeof copy);
    return kyr_enc_create(&copy);
}

enc_info_t *kyr_enc_create_ext(const kyr_enc_param_ext *param)
{
    if (!record_present(param, "kyr_enc_create_ext"))
        return nullptr;
    return create({"kyr_enc_create_ext", Variant::Ext, KYR_VERSION_1_1, widen(*param)});
}

enc_info_t *kyr_enc_create_ext2(const kyr_enc_param_ext2 *param)
{
    if (!record_present(param, "kyr_enc_create_ext2"))
        return nullptr;
    return create({"kyr_enc_create_ext2", Variant::Ext2, KYR_VERSION_1_1, *param});
}

enc_info_t *kyr_enc_create_ext2_unif(const void *param)
{
    if (!record_present(param, "kyr_enc_create_ext2_unif"))
        return nullptr;
    kyr_enc_param_ext2 copy;
    std::memcpy(&copy, param, sizeof copy);
    return kyr_enc_create_ext2(&copy);
}

enc_info_t *kyr_enc_create_rgb(const kyr_enc_param_ext2 *param)
{
    if (!record_present(param, "kyr_enc_create_rgb"))
        return nullptr;
    return create({"kyr_enc_create_rgb", Variant::Rgb, KYR_VERSION_1_2, *param});
}

enc_info_t *kyr_enc_create_rgb_unif(const void *param)
{
    if (!record_present(param, "kyr_enc_create_rgb_unif"))
        return nullptr;
    kyr_enc_param_ext2 copy;
    std::memcpy(&copy, param, sizeof copy);
    return kyr_enc_create_rgb(&copy);
}

// Returns -1 for null. Failures of the steps below are logged and the handle is still freed, so
// the result is 0 and the pointer must not be used again.
int kyr_enc_destroy(enc_info_t *h)
{
    if (h == nullptr) {
        KYR_DEBUG("[%s] handle invalid\n", "kyr_enc_destroy");
        return -1;
    }
    KYR_DEBUG("%s,handle:0x%x\n", "kyr_enc_destroy", handle_address(h));
    // The thumbnail handle belongs to this one; a caller must not destroy it separately.
    if (h->thumbnail_handle != nullptr) {
        if (kyr_enc_destroy(h->thumbnail_handle) != 0)
            KYR_DEBUG("[%s:%d:%s] kyr_enc_destroy thumbnail failed\n", "kyr", __LINE__,
                      "kyr_enc_destroy");
        h->thumbnail_handle = nullptr;
    }
    if (h->use_cpu != 0) {
        // The same uninit pair serves RGB and YUV handles, although their init functions differ.
        if (jpeg_cpu_fdct_int_uninit(h) != 0)
            KYR_DEBUG("[%s] fdct int uninit failed\n", "kyr_enc_destroy");
        if (jpeg_cpu_huff_encode_uninit(h) != 0)
            KYR_DEBUG("[%s] huff encode uninit failed\n", "kyr_enc_destroy");
    }
    delete h;
    return 0;
}

} // extern "C"
