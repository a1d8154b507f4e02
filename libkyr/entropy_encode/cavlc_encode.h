// CAVLC stage of version 2.1: the code tables of the writer and the residual and macroblock
// coders. The bit syntax is the one the decoder in entropy_decode/ reads.
#ifndef KYR_CAVLC_ENCODE_H
#define KYR_CAVLC_ENCODE_H

#include "entropy_encode/cavlc_bitstream.h"
#include "kyr/enc_info.h"
#include "kyr/kyr.h"
#include "kyr/macroblock.h"

#include <cstdint>

// A code of up to 16 bits.
struct vlc_s {
    uint16_t i_bits;
    uint8_t i_size;
};

// A level code of up to 28 bits and the suffix length that follows it.
struct vlc_large_s {
    uint16_t i_bits;
    uint8_t i_size;
    uint8_t i_next;
};

// The nonzero values of a set from the last one backwards, and where they sit.
struct x264_run_level_s {
    int32_t last;      // index of the last nonzero value
    uint32_t mask;     // bit i set for every nonzero value i
    int32_t level[18]; // two spare entries beyond 16 keep the trailing-ones count branch-free
};

namespace kyr {

constexpr int level_table_size = 128; // levels -64..63 have a precomputed code
// A macroblock is described by a 16-bit length. No macroblock of int16 coefficients comes near
// it: a level takes at most 36 bits (level_prefix 19 and 16 suffix bits for |level| 32768), so a
// set takes at most 16 + 3 + 16 x 36 + 9 + 27 = 631 bits, a block 2 + 16 + 4 x 631 bits and a
// macroblock 64 + 64 x 2542 + 8 bits = 20344 bytes. Each slot holds that bound; the writer is
// bounded by its slot all the same.
constexpr int32_t max_macroblock_bytes = 65535;
constexpr int64_t macroblock_slot_size = 20480;

// ITU-T H.264 Table 9-5 by nC class, TotalCoeff - 1 and TrailingOnes; the code of TotalCoeff 0.
extern const vlc_s kyr_coeff_token[4][16][4];
extern const vlc_s kyr_coeff0_token[4];
// ITU-T H.264 Tables 9-7 and 9-8 by TotalCoeff - 1 and total_zeros.
extern const vlc_s kyr_total_zeros[15][16];
// ITU-T H.264 Table 9-10 by min(zerosLeft, 7) - 1 and run_before.
extern const vlc_s kyr_run_before_code[7][16];
// nC class of a context value 0..16.
extern const uint8_t kyr_ct_index[17];

// Built once by x264_cavlc_init.
extern vlc_large_s x264_level_token[7][level_table_size];
extern uint32_t x264_run_before[1 << 16]; // (code bits << 5) + total size
extern vlc_s kyr_pred_ad[247];

// Builds the tables above once per process (under cavlc_tbl_init_mutex).
void cavlc_encode_tables();

// Whether the handle has the buffers of this stage.
bool cavlc_buffers_ready(const enc_info_t *h);
// x264_cavlc_block_residual_internal with the set's non-zero positions given (bit i: l[i] is
// not zero), as the block coder has them for its four sets from the interleaving kernel.
int cavlc_code_set(bs_s *s, const int16_t *l, uint32_t nonzero, int nc_class);
// Macroblock rows [first_row, end_row) of plane p into their slots, with the prediction-skip
// syntax or the intra one; false when a macroblock's code does not fit its length.
bool cavlc_code_rows(enc_info_t *h, int p, int32_t first_row, int32_t end_row, bool predskip);
// What jpeg_cpu_cavlc_encode_frame does once every macroblock is in its slot: failed_plane is
// the first plane with a macroblock too long (a message, -1), or -1; else the offsets, data_len
// and posinfo as that call gives them, 0.
int cavlc_finish_frame(enc_info_t *h, int failed_plane, int *data_len, uint16_t **posinfo);
// Copies the macroblocks the latest jpeg_cpu_cavlc_encode_frame coded, plane after plane, to
// dst, which holds at least the data length that call returned.
void cavlc_merge_frame(const enc_info_t *h, uint8_t *dst);

} // namespace kyr

extern "C" {

// One set of 16 coefficients, at least one nonzero; returns TotalCoeff.
KYR_API int x264_cavlc_block_residual_internal(bs_s *s, int ctx_block_cat, const int16_t *l,
                                               int nc_class);
// One level beyond the level table; returns the next suffix length.
KYR_API int x264_cavlc_block_residual_escape(bs_s *s, int suffix_length, int level);
KYR_API int x264_coeff_last16(const int16_t *l);
KYR_API int x264_coeff_level_run16(const int16_t *l, x264_run_level_s *runlevel);

// One macroblock: 4096 scanned coefficients, 8 cbp bytes, 64 mode and 64 pred_ad bytes.
KYR_API void jchuff_cpu_cavlc_encode_mb(bs_s *s, const int16_t *coefficients, const uint8_t *cbp,
                                        const uint8_t *pred_mod, const uint8_t *pred_ad);
KYR_API void jchuff_cpu_cavlc_predskip_encode_mb(bs_s *s, const int16_t *coefficients,
                                                 const uint8_t *cbp, const uint8_t *pred_ad);
// Every macroblock of a width x height plane (multiples of 64) into its slot; 0, or -1 when a
// macroblock needs more bytes than its 16-bit length describes.
KYR_API int jchuff_cpu_cavlc_encode_run(const int16_t *coefficients, uint8_t *slots,
                                        uint16_t *lengths, const uint8_t *cbp,
                                        const uint8_t *pred_mod, const uint8_t *pred_ad, int width,
                                        int height);
KYR_API int jchuff_cpu_cavlc_predskip_encode_run(const int16_t *coefficients, uint8_t *slots,
                                                 uint16_t *lengths, const uint8_t *cbp,
                                                 const uint8_t *pred_ad, int width, int height);
// Copies count macroblocks from their slots to their offsets in dst.
KYR_API void jchuff_cpu_merge_cavlc_data(const uint8_t *slots, const uint16_t *lengths,
                                         const int32_t *offsets, int count, uint8_t *dst);

} // extern "C"

#endif
