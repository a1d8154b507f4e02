// Working buffers of the forward transform stage: the padded sample planes, the coefficient
// planes and the divisors, allocated once per handle.
#include "kyr/buffers.h"
#include "kyr/enc_info.h"
#include "kyr/kyr.h"
#include "kyr/messages.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// Planes lie back to back in both buffers, in the geometry's order.
void split_planes(enc_info_t *h)
{
    size_t offset = 0;
    for (int i = 0; i < h->geometry.plane_count; ++i) {
        const kyr::PlaneGeometry &p = h->geometry.planes[i];
        h->plane_samples[i] = h->inputbuf + offset;
        h->plane_coefficients[i] = h->outputbuf + offset;
        offset += size_t(p.padded_width) * size_t(p.padded_height);
    }
}

int fdct_init(enc_info_t *h, const char *func)
{
    if (h == nullptr) {
        kyr::report_null_handle(func);
        return -1;
    }
    h->qual = kyr::allocate_zeroed<divisor_table>(1);
    if (h->qual == nullptr) {
        KYR_DEBUG("[%s] malloc qual failed\n", func);
        return -1;
    }
    *h->qual = h->divisors;
    const size_t samples = size_t(h->geometry.padded_samples);
    h->inputbuf = kyr::allocate_zeroed<uint8_t>(samples);
    if (h->inputbuf == nullptr) {
        KYR_DEBUG("[%s] malloc inputbuf failed\n", func);
        return -1;
    }
    h->inputbuf_size = samples;
    h->outputbuf = kyr::allocate_zeroed<int16_t>(samples);
    if (h->outputbuf == nullptr) {
        KYR_DEBUG("[%s] malloc outputbuf failed\n", func);
        return -1;
    }
    h->outputbuf_size = samples;
    split_planes(h);
    return 0;
}

} // namespace

extern "C" {

// The geometry (planar or one plane per channel) was fixed by the create call; both set-ups
// size the planes from it.
int jpeg_cpu_fdct_int_init(enc_info_t *h)
{
    return fdct_init(h, "jpeg_cpu_fdct_int_init");
}

int jpeg_cpu_fdct_int_init_rgb(enc_info_t *h)
{
    return fdct_init(h, "jpeg_cpu_fdct_int_init_rgb");
}

int jpeg_cpu_fdct_int_uninit(enc_info_t *h)
{
    if (h == nullptr) {
        kyr::report_null_handle("jpeg_cpu_fdct_int_uninit");
        return -1;
    }
    kyr::release_buffer(h->inputbuf);
    kyr::release_buffer(h->outputbuf);
    kyr::release_buffer(h->qual);
    kyr::release_buffer(h->pred_mod_buf);
    kyr::release_buffer(h->cbp_buf);
    kyr::release_buffer(h->pred_ad_buf);
    h->inputbuf_size = h->outputbuf_size = 0;
    h->pred_mod_buf_size = h->cbp_buf_size = h->pred_ad_buf_size = 0;
    for (int i = 0; i < 4; ++i) {
        h->plane_samples[i] = nullptr;
        h->plane_coefficients[i] = nullptr;
    }
    return 0;
}

} // extern "C"
