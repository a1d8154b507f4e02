// The decoder handle: its one definition, shared by the entry points in kyr/ and by every
// decoding stage (entropy_decode/, transform_decode/), which take it by pointer.
//
// A handle belongs to one picture size and format. Everything a frame needs is allocated by the
// create (or mem-create) call and freed by destroy (or mem-destroy): decoding never allocates.
#ifndef KYR_DEC_INFO_H
#define KYR_DEC_INFO_H

#include "kyr/frame_check.h"
#include "kyr/frame_format.h"
#include "kyr/kyr.h"
#include "kyr/region.h"
#include "kyr/shared_tables.h"

#include <cstddef>
#include <cstdint>

namespace kyr {

// Which frames a handle can decode, fixed by the function that created it.
enum class DecoderKind : int32_t {
    HuffmanYuv, // versions 1.0 and 1.1: kyr_dec_create, _unif, _ext, _no_malloc + mem_create
    HuffmanRgb, // also 1.2 RGB frames when its format is 5 or 6: kyr_dec_create_rgb
    Cavlc       // version 2.1: kyr_dec_create_v2, _no_malloc + mem_create_v2
};

constexpr int32_t last_zigzag_index = 63; // Se

} // namespace kyr

struct dec_info {
    // ---- Parameters and frame state --------------------------------------------------------
    // width, height, format, use_cpu, use_queue as created; posinfo_len is the expected
    // position-info length (0 while the buffers are absent); dctmode, qp and predskip are set by
    // the latest header that passed the size check.
    kyr::FrameTarget target;
    kyr::DecoderKind kind = kyr::DecoderKind::HuffmanYuv;
    int32_t is_rgb = 0;    // kyr_dec_create_rgb with format 5 or 6
    int32_t has_alpha = 0; // kyr_dec_create_rgb with format 6
    uint8_t version = 0;   // kyr_dec_param_v2::version: stored, never used by decoding
    int32_t Se = kyr::last_zigzag_index;

    // Padded planes (multiples of 8, or 64 for version 2.1), unit counts per plane and in total.
    // Plane i of every per-plane buffer starts at the sum of the sizes of planes 0..i-1.
    kyr::PictureGeometry geometry;

    // ---- Quantisation state (Huffman handles) ---------------------------------------------
    uint8_t qtbl[KYR_QTBL_BLOCK_SIZE] = {}; // copy of the first frame's quant-table block
    int32_t quant_loaded = 0;               // dev_qual holds the first frame's multipliers
    // Quality 75 from creation, then the first frame's: the table the transform installs.
    multiplier_table qual = {};

    // ---- Working buffers (use_cpu = 1 only, owned by the handle) ----------------------------
    int32_t buffers_absent = 0; // set by create_no_malloc and mem_destroy, cleared by mem_create

    int16_t *outputbuf = nullptr;     // coefficients, one per padded sample, planes back to back
    size_t outputbuf_size = 0;        // in coefficients
    int32_t *lenbuf = nullptr;        // byte offset of every unit inside its plane's data
    size_t lenbuf_size = 0;           // in entries (= geometry.unit_count)
    uint8_t *dev_outputbuf = nullptr; // reconstruction, one byte per padded sample
    size_t dev_outputbuf_size = 0;    // in bytes
    multiplier_table *dev_qual = nullptr; // the multipliers the transform uses (Huffman, RGB)

    // ---- Version 2.1 only (the CAVLC and intra stages) ---------------------------------------
    // Side information per macroblock, planes Y, Cb, Cr in order, macroblocks in raster order.
    uint8_t *pred_mod_buf = nullptr; // 64 bytes per macroblock: one predictor mode per block
    size_t pred_mod_buf_size = 0;
    uint8_t *cbp_buf = nullptr; // 8 bytes per macroblock: bit k of byte j codes block (j, k)
    size_t cbp_buf_size = 0;
    uint8_t *pred_ad_buf = nullptr; // 64 bytes per macroblock: pred_ad symbol or level per block
    size_t pred_ad_buf_size = 0;
    huff_tbl pred_ad_huff_tbl = {};         // the handle's own pred_ad table
    d_derived_tbl pred_ad_derived_tbl = {}; // and its decoding form
    // (fields added by the version 2.1 stages go here)

    // ---- Region decoding: the rectangle and windows of the current call ---------------------
    kyr::RegionState region;

    // ---- Thumbnail and queue ------------------------------------------------------------------
    dec_info *thumbnail = nullptr; // sub-handle for the embedded thumbnail, destroyed with this
    int32_t queue_slot = -1;       // queue bookkeeping: no decode path reads these
    int32_t queue_index = 0;
};

namespace kyr {

// First sample (or coefficient) of plane `plane` in the per-sample buffers.
inline size_t plane_sample_offset(const PictureGeometry &g, int plane)
{
    size_t offset = 0;
    for (int i = 0; i < plane; ++i)
        offset += size_t(g.planes[i].padded_width) * size_t(g.planes[i].padded_height);
    return offset;
}

// First unit of plane `plane` in the per-unit buffers (offsets, side information).
inline size_t plane_unit_offset(const PictureGeometry &g, int plane)
{
    size_t offset = 0;
    for (int i = 0; i < plane; ++i)
        offset += size_t(g.planes[i].units);
    return offset;
}

} // namespace kyr

#endif
