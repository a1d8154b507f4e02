/*
 * Turns decoded coefficients and per-macroblock side data back into pixels, as the last stage of
 * decoding into the caller's buffer. The init call sizes four zeroed work buffers from the
 * handle's geometry, and the frame call checks them, rebuilds each plane at its padded size and
 * then copies the visible part to dst. Everything passes through the handle: coefficients are read
 * from outputbuf, which is neither allocated nor freed here, and samples land in dev_outputbuf.
 * Init has to succeed before a frame call, and the side buffers hold zeros until something fills
 * them.
 */
#include "jidctint/intra_idct.h"

#include "intra_kernels/intra_tables.h"
#include "jidctint/intra_reconstruct.h"
#include "kyr/dec_info.h"
#include "kyr/messages.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr const char *source = "jidctint";
constexpr size_t cbp_bytes = 8;   // per macroblock
constexpr size_t side_bytes = 64; // pred mod and pred_ad per macroblock

// Takes the pointer by reference so that the handle's own field becomes null; free accepts null,
// so releasing twice does no harm.
template <typename T>
void release_buffer(T *&buffer, size_t &size)
{
    std::free(buffer);
    buffer = nullptr;
    size = 0;
}

void release(dec_info *decinfo)
{
    release_buffer(decinfo->dev_outputbuf, decinfo->dev_outputbuf_size);
    release_buffer(decinfo->pred_mod_buf, decinfo->pred_mod_buf_size);
    release_buffer(decinfo->cbp_buf, decinfo->cbp_buf_size);
    release_buffer(decinfo->pred_ad_buf, decinfo->pred_ad_buf_size);
}

// A zeroed buffer of size bytes (one spare byte keeps empty planes allocatable).
bool allocate(uint8_t *&buffer, size_t &size, size_t bytes)
{
    buffer = static_cast<uint8_t *>(std::calloc(bytes + 1, 1));
    // The spare byte is left out of the recorded size, so later size checks compare against the
    // bytes that were asked for.
    size = buffer ? bytes : 0;
    return buffer != nullptr;
}

// True when the buffers can hold the whole geometry. The unit size must be 64 because the side
// data is laid out with fixed strides per unit: 6 units need 48 bytes of cbp and 384 bytes each of
// pred_mod and pred_ad.
bool buffers_ready(const dec_info *decinfo)
{
    const kyr::PictureGeometry &g = decinfo->geometry;
    const size_t units = size_t(g.unit_count);
    return g.unit_size == 64 && decinfo->outputbuf && decinfo->dev_outputbuf && decinfo->cbp_buf
           && decinfo->pred_mod_buf && decinfo->pred_ad_buf
           && decinfo->outputbuf_size >= size_t(g.padded_samples)
           && decinfo->dev_outputbuf_size >= size_t(g.padded_samples)
           && decinfo->cbp_buf_size >= cbp_bytes * units
           && decinfo->pred_mod_buf_size >= side_bytes * units
           && decinfo->pred_ad_buf_size >= side_bytes * units;
}

void rebuild_plane(dec_info *decinfo, int p)
{
    const kyr::PictureGeometry &g = decinfo->geometry;
    const kyr::PlaneGeometry &plane = g.planes[p];
    // Two offsets are needed because side data is counted in units and picture data in samples. A
    // plane starting at unit 4 has its cbp at byte 32 and its pred_ad at byte 256.
    const size_t unit = kyr::plane_unit_offset(g, p);
    const size_t sample = kyr::plane_sample_offset(g, p);
    const int16_t *coefficients = decinfo->outputbuf + sample;
    uint8_t *recon = decinfo->dev_outputbuf + sample;
    const uint8_t *cbp = decinfo->cbp_buf + cbp_bytes * unit;
    const uint8_t *pred_ad = decinfo->pred_ad_buf + side_bytes * unit;
    const int qp = decinfo->target.qp;
    // The predskip run takes no prediction modes, yet buffers_ready still demands pred_mod_buf in
    // both cases.
    if (decinfo->target.predskip)
        jidctint_cpu_predskip_decode_run(coefficients, recon, cbp, pred_ad, plane.padded_width,
                                         plane.padded_height, qp);
    else
        jidctint_cpu_intra_decode_run(coefficients, recon, cbp,
                                      decinfo->pred_mod_buf + side_bytes * unit, pred_ad,
                                      plane.padded_width, plane.padded_height, qp);
}

// The visible part of every plane, rows tightly packed, planes back to back.
void copy_out(const dec_info *decinfo, uint8_t *dst)
{
    const kyr::PictureGeometry &g = decinfo->geometry;
    for (int p = 0; p < g.plane_count && p < 3; ++p) {
        const kyr::PlaneGeometry &plane = g.planes[p];
        const uint8_t *src = decinfo->dev_outputbuf + kyr::plane_sample_offset(g, p);
        for (int32_t y = 0; y < plane.height; ++y) {
            // Steps over the source by padded width but over dst by visible width, which drops the
            // padding. Planes of 6x4, 3x2 and 3x2 fill 24 + 6 + 6 = 36 bytes.
            std::memcpy(dst, src + size_t(y) * plane.padded_width, size_t(plane.width));
            dst += plane.width;
        }
    }
}

// The exact number of bytes copy_out writes, so both loops must keep the same plane limit.
// Widening before the multiplication keeps large planes from overflowing 32 bits.
int64_t visible_bytes(const kyr::PictureGeometry &g)
{
    int64_t bytes = 0;
    for (int p = 0; p < g.plane_count && p < 3; ++p)
        bytes += int64_t(g.planes[p].width) * g.planes[p].height;
    return bytes;
}

} // namespace

extern "C" {

int jpeg_cpu_intra_idct_int_init(dec_info *decinfo)
{
    if (!decinfo) {
        KYR_DEBUG("[%s] handle is null\n", __func__);
        return -1;
    }
    const kyr::PictureGeometry &g = decinfo->geometry;
    const size_t units = size_t(g.unit_count);
    // Lets init run again on a used handle without leaking. The four pointers must therefore be
    // null or heap blocks on entry, never uninitialised.
    release(decinfo);
    if (!allocate(decinfo->dev_outputbuf, decinfo->dev_outputbuf_size, size_t(g.padded_samples))) {
        KYR_DEBUG("%s malloc dev_outputbuf failed\n", __func__);
        return -1;
    }
    if (!allocate(decinfo->pred_mod_buf, decinfo->pred_mod_buf_size, side_bytes * units)) {
        KYR_DEBUG("[%s] malloc pred mod buffer failed\n", __func__);
        // From here on a failure also frees what was already allocated, so the handle ends up with
        // all four buffers or none.
        release(decinfo);
        return -1;
    }
    if (!allocate(decinfo->cbp_buf, decinfo->cbp_buf_size, cbp_bytes * units)) {
        KYR_DEBUG("[%s] malloc cbp buffer failed\n", __func__);
        release(decinfo);
        return -1;
    }
    if (!allocate(decinfo->pred_ad_buf, decinfo->pred_ad_buf_size, side_bytes * units)) {
        KYR_DEBUG("[%s] malloc pred_ad buffer failed\n", __func__);
        release(decinfo);
        return -1;
    }
    return 0;
}

int jpeg_cpu_intra_idct_int_frame(dec_info *decinfo, uint8_t *dst, int32_t output_size)
{
    if (!decinfo) {
        KYR_DEBUG("[%s] handle is null\n", __func__);
        return -1;
    }
    const kyr::PictureGeometry &g = decinfo->geometry;
    // The picture must fit both the reconstruction and what the caller said dst holds; qp must
    // index the dequantisation tables.
    if (!buffers_ready(decinfo) || !dst || output_size < 0
        || decinfo->dev_outputbuf_size < size_t(output_size) || output_size < visible_bytes(g)
        || decinfo->target.qp < 0 || decinfo->target.qp > kyr::max_qp) {
        // An output_size above the reconstruction's size is refused too, even if dst is really
        // that large: it must lie between the visible byte count and dev_outputbuf_size.
        KYR_ASSERT_FAILED(source);
        return -1;
    }
    {
        // The braces end this timer before the next one starts, so rebuilding and copying are
        // timed apart.
        kyr::StageTimer timer("dec:idct");
        for (int p = 0; p < g.plane_count && p < 3; ++p)
            rebuild_plane(decinfo, p);
    }
    kyr::StageTimer timer("dec:gpu2dst");
    copy_out(decinfo, dst);
    return 0;
}

int jpeg_cpu_intra_idct_int_uninit(dec_info *decinfo)
{
    if (!decinfo) {
        KYR_DEBUG("[%s] handle is null\n", __func__);
        return -1;
    }
    // The handle itself and its outputbuf stay with their owner.
    release(decinfo);
    return 0;
}

} // extern "C"
