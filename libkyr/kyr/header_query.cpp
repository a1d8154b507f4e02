// The header queries: what a frame holds, read without a handle.
#include "kyr/byte_io.h"
#include "kyr/frame_format.h"
#include "kyr/kyr.h"

namespace kyr {

namespace {

// What sets the queries apart: the name their messages carry and the versions they take. The
// checks themselves are shared in query.
struct QueryRules {
    const char *func;
    bool accepts_v12; // the extended query: 1.0, 1.1, 1.2 instead of 1.0, 1.1, 2.1
};

// Versions 1.2 and 2.1 exclude each other here: a query that takes one refuses the other with -2.
bool supported(const QueryRules &rules, int version)
{
    switch (version) {
    case KYR_VERSION_1_0:
    case KYR_VERSION_1_1:
        return true;
    case KYR_VERSION_1_2:
        return rules.accepts_v12;
    case KYR_VERSION_2_1:
        return !rules.accepts_v12;
    default:
        return false;
    }
}

bool valid_format(const QueryRules &rules, int version, int format)
{
    if (format == KYR_FORMAT_YUV420 || format == KYR_FORMAT_YUV422)
        return true;
    // The RGB formats need both the extended query and a 1.2 frame; format 5 in a 1.1 frame is
    // refused even there.
    return rules.accepts_v12 && version == KYR_VERSION_1_2
           && (format == KYR_FORMAT_RGB24 || format == KYR_FORMAT_RGB32);
}

// Lets a caller pass null for an output it does not want.
template <typename T>
void put(T *out, T value)
{
    if (out)
        *out = value;
}

// Steps shared by the three queries; version receives the version byte once it is non-zero.
int query(const QueryRules &rules, const uint8_t *frame, int size, FrameHeader *header,
          uint8_t *version)
{
    // The label and the version byte come first; the rest needs the version's whole header.
    if (!frame || size < 5) {
        KYR_DEBUG("[%s] dec header truncated, src_image_size:%d\n", rules.func, size);
        return -1;
    }
    if (!kyr_frame_has_label(frame, size)) {
        KYR_DEBUG("[%s] dec header label invalid\n", rules.func);
        return -1;
    }
    const int v = frame[4];
    if (v == 0) {
        KYR_DEBUG("[%s] dec header version invalid,ver:0x%x\n", rules.func, v);
        return -1;
    }
    // Stored before the support check, so that a caller refused with -2 still learns the version.
    // The failures above leave it untouched.
    put(version, uint8_t(v));
    if (!supported(rules, v)) {
        KYR_DEBUG("[%s] Don't support version:%d\n", rules.func, v);
        return -2;
    }
    // Must follow the support check: header_size gives 0 for an unknown version, and this test
    // would then let a short frame through.
    if (size < header_size(v)) {
        KYR_DEBUG("[%s] dec header truncated, src_image_size:%d\n", rules.func, size);
        return -1;
    }
    // Read into a local record, so that *header keeps its old contents when a check below fails.
    FrameHeader h;
    kyr_read_frame_header(frame, size, &h);
    if (h.width == 0 || h.height == 0) {
        KYR_DEBUG("[%s] dec header width/height invalid\n", rules.func);
        return -1;
    }
    if (!valid_format(rules, v, h.format)) {
        KYR_DEBUG("[%s] dec header format invalid,header.format:%d\n", rules.func, h.format);
        return -1;
    }
    if (h.depth != 8) {
        KYR_DEBUG("[%s] dec header bits depth invalid,depth:%d\n", rules.func, h.depth);
        return -1;
    }
    *header = h;
    return 0;
}

void put_picture(const FrameHeader &h, int *width, int *height, int *format, int *depth)
{
    put(width, int(h.width));
    put(height, int(h.height));
    put(format, int(h.format));
    // query has already refused other depths, so the constant equals the header's field.
    put(depth, 8);
}

} // namespace

} // namespace kyr

extern "C" {

int kyr_dec_get_info(const uint8_t *frame, int size, int *width, int *height, int *format,
                     int *depth)
{
    kyr::FrameHeader h;
    // __func__ is taken here, not inside query, so that messages name the entry point. The picture
    // outputs are written only on success; after -1 or -2 they keep what the caller had in them.
    const int rc = kyr::query({__func__, false}, frame, size, &h, nullptr);
    if (rc == 0)
        kyr::put_picture(h, width, height, format, depth);
    return rc;
}

int kyr_dec_get_info_v2(const uint8_t *frame, int size, int *width, int *height, int *format,
                        int *depth, uint8_t *version)
{
    kyr::FrameHeader h;
    const int rc = kyr::query({__func__, false}, frame, size, &h, version);
    if (rc == 0)
        kyr::put_picture(h, width, height, format, depth);
    return rc;
}

int kyr_dec_get_info_ext(const uint8_t *frame, int size, int *width, int *height, int *format,
                         int *depth, int *thumbnail, int *thumbnail_width, int *thumbnail_height)
{
    kyr::FrameHeader h;
    const int rc = kyr::query({__func__, true}, frame, size, &h, nullptr);
    // Returning here leaves the outputs untouched, the thumbnail fields included.
    if (rc != 0)
        return rc;
    kyr::put_picture(h, width, height, format, depth);
    // 1.0 headers have no thumbnail fields: kyr_read_frame_header left them 0.
    kyr::put(thumbnail, int(h.thumbnail));
    kyr::put(thumbnail_width, int(h.thumbnail_width));
    kyr::put(thumbnail_height, int(h.thumbnail_height));
    return 0;
}

} // extern "C"
