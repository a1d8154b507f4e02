// Conversions between planar YUV 4:2:0 and 32-bit RGB pictures, on libyuv. The arithmetic is
// libyuv's; these entry points only check the configuration and pick the channel order.
#include "kyr/kyr.h"
#include "kyr/messages.h"

#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>

namespace {

constexpr const char *source = "kyr";

using YuvToRgb = int (*)(const uint8_t *, int, const uint8_t *, int, const uint8_t *, int,
                         uint8_t *, int, int, int);
using RgbToYuv = int (*)(const uint8_t *, int, uint8_t *, int, uint8_t *, int, uint8_t *, int, int,
                         int);

// Indexed by the channel-order type of the _ext entry points.
constexpr YuvToRgb yuv_to_rgb_conversions[] = {libyuv::I420ToARGB, libyuv::I420ToBGRA,
                                               libyuv::I420ToABGR, libyuv::I420ToRGBA};
// Must keep the same channel orders at the same indexes as the table above, so that one type value
// describes a picture in both directions. The libyuv names read from the high byte of a
// little-endian word: ARGB lies in memory as B, G, R, A.
constexpr RgbToYuv rgb_to_yuv_conversions[] = {libyuv::ARGBToI420, libyuv::BGRAToI420,
                                               libyuv::ABGRToI420, libyuv::RGBAToI420};
// Highest valid index of both tables; it has to change together with them.
constexpr int last_type = 3;

// Only the CPU path and 4:2:0 pictures exist.
bool supported(const char *func, int use_cpu, int format)
{
    // Tested before the format, so a call wrong on both counts reports the GPU mode.
    if (use_cpu == 0) {
        KYR_DEBUG("[%s:%d:%s] Don't support gpu mode\n", source, __LINE__, func);
        return false;
    }
    if (format != KYR_FORMAT_YUV420) {
        KYR_DEBUG_AT(source, func, "Don't support format:%d\n", format);
        return false;
    }
    return true;
}

// Indexes the table without a check, so callers must pass a type within 0..last_type. Whatever
// nonzero code libyuv returns is logged and becomes -1.
int yuv_to_rgb(const char *func, int type, const uint8_t *y, int y_stride, const uint8_t *u,
               int u_stride, const uint8_t *v, int v_stride, uint8_t *dst, int dst_stride,
               int width, int height)
{
    // Sizes and pointers are left to libyuv, which takes a negative height as a request to flip
    // the picture vertically.
    const int rc = yuv_to_rgb_conversions[type](y, y_stride, u, u_stride, v, v_stride, dst,
                                                dst_stride, width, height);
    if (rc != 0) {
        KYR_DEBUG_AT(source, func, "kyr_yuv2rgb failed,ret:%d\n", rc);
        return -1;
    }
    return 0;
}

// Counterpart of yuv_to_rgb with the same demand on type. The chroma planes need half the width
// and height, rounded up: a 5x3 picture writes 3x2 samples to each of u and v.
int rgb_to_yuv(const char *func, int type, const uint8_t *src, int src_stride, uint8_t *y,
               int y_stride, uint8_t *u, int u_stride, uint8_t *v, int v_stride, int width,
               int height)
{
    const int rc = rgb_to_yuv_conversions[type](src, src_stride, y, y_stride, u, u_stride, v,
                                                v_stride, width, height);
    if (rc != 0) {
        KYR_DEBUG_AT(source, func, "kyr_rgb2yuv failed,ret:%d\n", rc);
        return -1;
    }
    return 0;
}

} // namespace

extern "C" {

int kyr_yuv2rgb(const uint8_t *y, int y_stride, const uint8_t *u, int u_stride, const uint8_t *v,
                int v_stride, uint8_t *dst, int dst_stride, int width, int height, int use_cpu,
                int format)
{
    if (!supported(__func__, use_cpu, format))
        return -1;
    // Type 0 fixes the order to libyuv's ARGB, the same result as the _ext form with type 0.
    return yuv_to_rgb(__func__, 0, y, y_stride, u, u_stride, v, v_stride, dst, dst_stride, width,
                      height);
}

int kyr_yuv2rgb_ext(const uint8_t *y, int y_stride, const uint8_t *u, int u_stride,
                    const uint8_t *v, int v_stride, uint8_t *dst, int dst_stride, int width,
                    int height, int use_cpu, int format, int type)
{
    if (!supported(__func__, use_cpu, format))
        return -1;
    // This test is what keeps a caller's type from reading past the conversion table; it must stay
    // ahead of the call below.
    if (type < 0 || type > last_type) {
        KYR_DEBUG_AT(source, __func__, "kyr_yuv2rgb_ext invalid type,type:%d\n", type);
        return -1;
    }
    return yuv_to_rgb(__func__, type, y, y_stride, u, u_stride, v, v_stride, dst, dst_stride, width,
                      height);
}

int kyr_rgb2yuv(const uint8_t *src, int src_stride, uint8_t *y, int y_stride, uint8_t *u,
                int u_stride, uint8_t *v, int v_stride, int width, int height, int use_cpu,
                int format)
{
    if (!supported(__func__, use_cpu, format))
        return -1;
    // Uses type 0 like kyr_yuv2rgb, so the output of one can be fed to the other without swapping
    // channels.
    return rgb_to_yuv(__func__, 0, src, src_stride, y, y_stride, u, u_stride, v, v_stride, width,
                      height);
}

int kyr_rgb2yuv_ext(const uint8_t *src, int src_stride, uint8_t *y, int y_stride, uint8_t *u,
                    int u_stride, uint8_t *v, int v_stride, int width, int height, int use_cpu,
                    int format, int type)
{
    if (!supported(__func__, use_cpu, format))
        return -1;
    // Rejected before any plane is written, so y, u and v are untouched on this path.
    if (type < 0 || type > last_type) {
        KYR_DEBUG_AT(source, __func__, "kyr_rgb2yuv invalid type,type:%d\n", type);
        return -1;
    }
    // Strides are in bytes and passed on as given; a packed source row takes 4 * width of them.
    return rgb_to_yuv(__func__, type, src, src_stride, y, y_stride, u, u_stride, v, v_stride, width,
                      height);
}

} // extern "C"
