// The encoder handle: its one definition, shared by the entry points in kyr/ and by every
// encoding stage (transform_encode/, entropy_encode/), which take it by pointer.
//
// A handle belongs to one picture size, format, quality and stream version. Its working buffers
// are allocated by the create call and freed by destroy: encoding a frame never allocates.
#ifndef KYR_ENC_INFO_H
#define KYR_ENC_INFO_H

#include "kyr/frame_format.h"
#include "kyr/kyr.h"
#include "kyr/shared_tables.h"

#include <cstddef>
#include <cstdint>

namespace kyr {

constexpr int32_t encoder_last_zigzag_index = 63;

// A coded 8x8 block is described by one length byte, so it may take up to 255 bytes; each block
// gets a slot of 256 bytes and the bit writer never goes beyond the 255th.
constexpr int32_t max_block_bytes = 255;
constexpr int32_t block_slot_size = 256;

} // namespace kyr

struct enc_info_t {
    // ---- Parameters, fixed at creation -------------------------------------------------------
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 0;
    int32_t depth = 8;
    int32_t use_cpu = 0;
    int32_t thumbnail = 0; // cleared at creation when the picture is too small for a thumbnail
    int32_t use_queue = 0;
    uint32_t dctmode = 0;
    int32_t version = 0;   // stream version written: 16, 17, 18 (or 33)
    int32_t is_rgb = 0;    // kyr_enc_create_rgb with format 5 or 6: one plane per channel
    int32_t has_alpha = 0; // format 6 there: a fourth channel plane
    int32_t Se = kyr::encoder_last_zigzag_index;

    // Version 2.1: the quantiser parameter (header qp) and the prediction-skip choice of the
    // latest frame.
    int32_t quality = 0;
    int32_t predskip = 0;

    // Quantisation: the block every version 1.x frame carries, and the divisors built with it.
    uint8_t qtbl[KYR_QTBL_BLOCK_SIZE] = {};
    divisor_table divisors = {};

    // Padded planes (multiples of 8, or 64 for version 2.1) and unit counts. Plane i of every
    // per-plane buffer starts behind planes 0..i-1 (kyr::plane_sample_offset, plane_unit_offset).
    kyr::PictureGeometry geometry;
    int32_t posinfo_len = 0; // bytes of position info of a frame; 0 without working buffers

    // ---- Transform side (use_cpu only) -------------------------------------------------------
    divisor_table *qual = nullptr; // the divisors the quantiser reads
    uint8_t *inputbuf = nullptr;   // padded sample planes, row stride = padded plane width
    size_t inputbuf_size = 0;      // bytes
    int16_t *outputbuf = nullptr;  // coefficients, laid out like the sample planes
    size_t outputbuf_size = 0;     // coefficients
    uint8_t *plane_samples[4] = {};
    int16_t *plane_coefficients[4] = {};

    // Version 2.1 side information (allocated by its own set-up, freed with the transform side).
    uint8_t *pred_mod_buf = nullptr; // intra mode of every 8x8 block
    size_t pred_mod_buf_size = 0;
    uint8_t *cbp_buf = nullptr; // one bit per 8x8 block, 8 bytes per macroblock
    size_t cbp_buf_size = 0;
    uint8_t *pred_ad_buf = nullptr; // DC correction of every 8x8 block
    size_t pred_ad_buf_size = 0;

    // ---- Entropy side (use_cpu only) ---------------------------------------------------------
    const kyr::EncoderHuffmanTables *huff_tables = nullptr; // process-wide, read-only
    const int16_t *huff_coefficients[4] = {}; // the transform side's coefficient planes
    uint8_t *slotbuf = nullptr;               // one slot per coding unit, units in stream order
    size_t slotbuf_size = 0;                  // bytes
    uint8_t *lenbuf = nullptr;                // 1.x position info: one length byte per block
    size_t lenbuf_size = 0;                   // entries
    uint16_t *lenbuf16 = nullptr;             // 2.1 position info: one length per macroblock
    size_t lenbuf16_size = 0;
    int32_t *offsetbuf = nullptr; // byte offset of every unit inside its plane's data
    size_t offsetbuf_size = 0;    // entries
    uint8_t *plane_slots[4] = {}; // per-plane views of the three buffers above
    uint8_t *plane_lengths[4] = {};
    int32_t *plane_offsets[4] = {};
    uint8_t *mergebuf = nullptr; // 2.1 merged macroblock data (1.x merges into the output)
    size_t mergebuf_size = 0;
    int64_t plane_data_len[4] = {}; // coded bytes of every plane of the latest frame

    // ---- Thumbnail ---------------------------------------------------------------------------
    enc_info_t *thumbnail_handle = nullptr; // owned: created and destroyed with this handle

    // ---- Queue mode --------------------------------------------------------------------------
    // The latest kyr_enc_encode_queue call coded a whole frame: lenbuf and plane_data_len (and
    // the thumbnail handle's) describe it until the next call.
    int32_t queued_frame = 0;
};

#endif
