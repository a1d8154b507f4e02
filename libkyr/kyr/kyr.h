/*
 * libkyr: encoder and decoder of single frames of the intra-only "kyr" video format.
 *
 * Plain C interface. Every buffer passed in belongs to the caller; every handle belongs to the
 * library from its create call to its destroy call. Functions report failures through the
 * message function (KYR_DEBUG) and return 0 for success, -1 for a failure and -2 for an
 * unsupported stream version.
 */
#ifndef KYR_KYR_H
#define KYR_KYR_H

#include <stdarg.h>
#include <stdint.h>

#if defined(KYR_BUILDING_LIBRARY)
#define KYR_API __attribute__((visibility("default")))
#else
#define KYR_API
#endif

#if defined(__GNUC__)
#define KYR_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define KYR_PRINTF(fmt, args)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Picture formats and stream versions ---------------------------------------------------- */

enum {
    KYR_FORMAT_YUV420 = 0, /* planar Y, Cb, Cr; chroma (width/2) x (height/2) */
    KYR_FORMAT_YUV422 = 4, /* planar Y, Cb, Cr; chroma (width/2) x height */
    KYR_FORMAT_RGB24 = 5,  /* three interleaved 8-bit channels per pixel */
    KYR_FORMAT_RGB32 = 6   /* four interleaved 8-bit channels per pixel */
};

enum {
    KYR_VERSION_1_0 = 0x10,
    KYR_VERSION_1_1 = 0x11,
    KYR_VERSION_1_2 = 0x12,
    KYR_VERSION_2_1 = 0x21
};

/* ---- Create records (layouts are part of the interface) ------------------------------------- */

typedef struct kyr_dec_param {
    int32_t width;
    int32_t height;
    int32_t format;
    int32_t use_cpu;
} kyr_dec_param; /* 16 bytes */

typedef struct kyr_dec_param_ext {
    int32_t width;
    int32_t height;
    int32_t format;
    int32_t use_cpu;
    int32_t use_queue;
} kyr_dec_param_ext; /* 20 bytes */

typedef struct kyr_dec_param_v2 {
    int32_t width;
    int32_t height;
    int32_t format;
    int32_t use_cpu;
    int32_t use_queue;
    uint8_t version; /* stream version the handle is meant for; stored only */
} kyr_dec_param_v2;

typedef struct kyr_enc_param {
    int32_t width;
    int32_t height;
    int32_t format;
    int32_t quality;
    int32_t use_cpu;
} kyr_enc_param; /* 20 bytes */

typedef struct kyr_enc_param_ext {
    int32_t width;
    int32_t height;
    int32_t format;
    int32_t quality;
    int32_t use_cpu;
    uint32_t dctmode;
    int32_t thumbnail;
} kyr_enc_param_ext; /* 28 bytes */

typedef struct kyr_enc_param_ext2 {
    int32_t width;
    int32_t height;
    int32_t format;
    int32_t quality;
    int32_t use_cpu;
    uint32_t dctmode;
    int32_t thumbnail;
    int32_t use_queue;
} kyr_enc_param_ext2; /* 32 bytes */

/* ---- Table records -------------------------------------------------------------------------- */

/* Huffman table: counts[l] codes of length l (l = 1..16), symbols in order of increasing code. */
typedef struct huff_tbl {
    uint8_t counts[17];
    uint8_t symbols[256];
    uint8_t sent_table;
} huff_tbl; /* 274 bytes */

/* Decoding form of a Huffman table, with an 8-bit lookahead. */
typedef struct d_derived_tbl {
    int64_t max_code[18];     /* largest code of each length, -1 if none; [17] is a sentinel */
    int64_t value_offset[17]; /* index into symbols minus the smallest code of each length */
    huff_tbl *pub;            /* the table this one was derived from */
    int32_t peek_len[256];    /* code length for an 8-bit prefix, 0 when the code is longer */
    uint8_t peek_symbol[256]; /* symbol for that prefix */
} d_derived_tbl;

/* Encoding form of a Huffman table, indexed by symbol; a size of 0 means no code. */
typedef struct c_derived_tbl {
    uint32_t enc_code[256];
    uint8_t enc_size[256];
} c_derived_tbl;

/* Decoder dequantisation multipliers and encoder quantisation divisors: [0] luminance,
 * [1] chrominance, natural (row-major) order. */
typedef struct multiplier_table {
    int32_t table[2][64];
} multiplier_table; /* 512 bytes */

typedef struct divisor_table {
    int32_t table[2][64];
} divisor_table; /* 512 bytes */

#define KYR_QTBL_BLOCK_SIZE 260 /* quant-table block of a version 1.x frame */

/* ---- Messages and versions ------------------------------------------------------------------ */

typedef void (*kyr_output_callback)(const char *format, va_list args);

KYR_API void KYR_DEBUG(const char *format, ...) KYR_PRINTF(1, 2);
KYR_API void KYR_DEBUG_NO_PREFIX(const char *format, ...) KYR_PRINTF(1, 2);
/* Installs the message callback; the first non-null callback stays for the life of the process. */
KYR_API void kyr_set_output_callback(kyr_output_callback callback);

/* Selects the stream version encoder creation must match (major x 16 + minor; 0.0 = none). */
KYR_API int kyr_enc_set_version(int major, int minor);
KYR_API int kyr_enc_get_version(int *major, int *minor);
/* The library's own version. */
KYR_API int kyr_get_version(int *major, int *minor, int *micro);

/* Accelerator queries: this library has no accelerator, they return 0. */
KYR_API int kyr_getGpuInfo(void);
KYR_API int getGpuInfo(void);
KYR_API int get_cpu_core_num(void);

/* Statistics hooks: kept for callers that bind them; they have no effect. */
KYR_API void jstat_init(void);
KYR_API void jstat_output(void);
KYR_API void jstat_output_now(void);
KYR_API void jstat_print_char(const char *name, const int8_t *data, int count);
KYR_API void jstat_print_uchar(const char *name, const uint8_t *data, int count);
KYR_API void jstat_print_short(const char *name, const int16_t *data, int count);
KYR_API void jstat_print_int(const char *name, const int32_t *data, int count);
KYR_API void jstat_print_plane_int(const char *name, const int32_t *data, int width, int height);
KYR_API void jstat_print_plane_short(const char *name, const int16_t *data, int width, int height);
KYR_API void jstat_print_plane_char(const char *name, const int8_t *data, int width, int height);
KYR_API int jstat_begin(const char *label);
KYR_API int jstat_end(const char *label);
KYR_API int jstat_write_file(const char *name, const void *data, int length);
KYR_API int jstat_read_file(const char *name, void *data, int length);
KYR_API int jstat_read_file_all(const char *name, void *data, int capacity);
KYR_API int jstat_write_gpumem_file(const char *name, const void *data, int length);
KYR_API int jstat_read_gpumem(void *dst, const void *src, int length);
KYR_API int jstat_malloc_gpumem(void **ptr, int length);
KYR_API int jstat_write_gpumem(void *dst, const void *src, int length);
KYR_API int jstat_write_idct_file(const char *name, const void *data, int length);
KYR_API int jstat_write_huffdec_file(const char *name, const void *data, int length);
KYR_API int jstat_write_src_file(const char *name, const void *data, int length);
KYR_API int jstat_write_hufftbl_file(const char *name, const void *data, int length);
KYR_API int jstat_write_hufftbl_all(void);
KYR_API int jstat_print_gpumem_uchar(const char *name, const void *data, int count);
KYR_API int jstat_print_gpumem_short(const char *name, const void *data, int count);
KYR_API double jstat_calculate_mse(const uint8_t *a, const uint8_t *b, int width, int height,
                                   int stride);
KYR_API double jstat_calculate_psnr(double mse);

/* ---- Quantisation tables -------------------------------------------------------------------- */

/* Scale factor in percent for a quality of 1..100 (clamped). */
KYR_API int kyr_quality_scaling(int quality);
/* tables[which] := basic scaled by scale_factor percent, clamped to 1..32767 (1..255 with
 * force_baseline). which must be 0..3. */
KYR_API void kyr_add_quant_table(uint16_t **tables, int which, const uint32_t *basic_table,
                                 int scale_factor, int force_baseline);
KYR_API void kyr_set_linear_quality(uint16_t *luminance, uint16_t *chrominance, int scale_factor,
                                    int force_baseline);
KYR_API void kyr_set_quality(uint16_t *luminance, uint16_t *chrominance, int quality,
                             int force_baseline);

/* Encoder: fill the 260-byte quant-table block and the divisors of the accurate (x8), fast (AAN)
 * or plain forward transform. */
KYR_API void kyr_make_c_qual_tbl(int32_t *luminance, int32_t *chrominance, int quality,
                                 uint8_t *qtbl_block);
KYR_API void kyr_make_c_qual_tbl_fast(int32_t *luminance, int32_t *chrominance, int quality,
                                      uint8_t *qtbl_block);
KYR_API void kyr_make_c_qual_tbl_nv(int32_t *luminance, int32_t *chrominance, int quality,
                                    uint8_t *qtbl_block);

/* Decoder: multipliers from a quality, or from a frame's quant-table block. */
KYR_API void kyr_make_d_qual_tbl(int32_t *luminance, int32_t *chrominance, int quality);
KYR_API void kyr_make_d_qual_tbl_fast(int32_t *luminance, int32_t *chrominance, int quality);
KYR_API void kyr_resume_d_qual_tbl(multiplier_table *table, const uint8_t *qtbl_block);
KYR_API void kyr_resume_d_qual_tbl_fast(multiplier_table *table, const uint8_t *qtbl_block);

/* Both tables of a quant-table block in zig-zag order, entries 0..last. */
KYR_API int get_dqt(const uint8_t *qtbl_block, int last, uint16_t *luminance,
                    uint16_t *chrominance);

/* ---- Huffman tables ------------------------------------------------------------------------- */

/* tables[0] and tables[1] are the luminance and chrominance records. */
KYR_API huff_tbl *kyr_std_huff_table(huff_tbl **tables, int is_dc, int table_number);
KYR_API void kyr_make_c_derived_tbl(huff_tbl **tables, int is_dc, int table_number,
                                    c_derived_tbl *derived);
/* dc[2] and ac[2]: luminance then chrominance. */
KYR_API void kyr_make_c_huff_tbl(c_derived_tbl *dc, c_derived_tbl *ac);
KYR_API void kyr_make_d_derived_tbl(huff_tbl **tables, int is_dc, int table_number,
                                    d_derived_tbl *derived);
KYR_API void kyr_make_d_huff_tbl(d_derived_tbl *dc, d_derived_tbl *ac, huff_tbl *dc_tables,
                                 huff_tbl *ac_tables);

/* The prediction-adjustment table of version 2.1 streams. */
KYR_API huff_tbl *kyr_predad_huff_table(huff_tbl *table);
KYR_API void kyr_make_d_predad_derived_tbl(huff_tbl *table, d_derived_tbl *derived);
KYR_API void kyr_make_d_predad_huff_tbl(d_derived_tbl *derived, huff_tbl *table);

/* ---- Intra 8x8 kernels (version 2.1) ------------------------------------------------------- */
/* Samples are 8-bit with explicit strides; coefficients are int16 in the transposed transform
 * layout (index 8 x horizontal frequency + vertical frequency). Results clip to 0..255. */

/* Predictors: reference edge (samples ref_step apart for the column forms), DC correction. */
KYR_API void kyr_predict_8x8_dc_left(const uint8_t *ref, int ref_step, int offset, uint8_t *dst,
                                     int dst_stride);
KYR_API void kyr_predict_8x8_h(const uint8_t *ref, int ref_step, int offset, uint8_t *dst,
                               int dst_stride);
KYR_API void kyr_predict_8x8_dc_top(const uint8_t *ref, int ref_step, int offset, uint8_t *dst,
                                    int dst_stride);
KYR_API void kyr_predict_8x8_v(const uint8_t *ref, int ref_step, int offset, uint8_t *dst,
                               int dst_stride);
KYR_API void kyr_predict_8x8_dc_average(uint8_t *dst, int stride, int value);
KYR_API int kyr_pixel_sad_8x8(const uint8_t *a, int stride_a, const uint8_t *b, int stride_b);

/* Forward transform of source - prediction (or source - value). */
KYR_API void sub8x8_dct8(int16_t dct[64], const uint8_t *src, int src_stride, const uint8_t *pred,
                         int pred_stride);
KYR_API void sub8x8_dct8_average(int16_t dct[64], const uint8_t *src, int stride, int value);
/* Inverse transform added to dst (or to a flat value), written to dst. */
KYR_API void add8x8_idct8(uint8_t *dst, int stride, const int16_t dct[64]);
KYR_API void add8x8_idct8_average(uint8_t *dst, int stride, const int16_t dct[64], int value);

/* Quantises in place with one qp's multipliers and biases; 1 if anything stays nonzero. */
KYR_API int quant_8x8(int16_t dct[64], const uint16_t mf[64], const uint16_t bias[64]);
/* Dequantises in place; qp outside 0..51 is held to the nearest valid value. */
KYR_API void dequant_8x8(int16_t dct[64], const int32_t dequant_mf[6][64], int qp);

/* out[k] = in[zig-zag k]. */
KYR_API void zigzag_scan_8x8(int16_t out[64], const int16_t in[64]);
/* Four sets of 16 (set g takes scan positions g, g + 4, ...); marks each set's cell of the
 * 17-wide non-zero-count grid at nnz (sets 0 and 1 on the first row, 2 and 3 on the next). */
KYR_API void zigzag_interleave_8x8_cavlc(int16_t out[64], const int16_t in[64], uint8_t *nnz);

/* ---- Decoder handles and header queries ----------------------------------------------------- */

typedef struct dec_info dec_info; /* opaque decoder handle */

/* Huffman YUV handles (versions 1.0 and 1.1). width and height 1..32767, format 0 or 4. */
KYR_API dec_info *kyr_dec_create(const kyr_dec_param *param);
KYR_API dec_info *kyr_dec_create_unif(const void *param); /* 16 bytes laid out as kyr_dec_param */
KYR_API dec_info *kyr_dec_create_ext(const kyr_dec_param_ext *param);
/* Also decodes version 1.2 frames of formats 5 and 6 through kyr_dec_decode_rgb. */
KYR_API dec_info *kyr_dec_create_rgb(const kyr_dec_param_ext *param);
/* Version 2.1 handles. */
KYR_API dec_info *kyr_dec_create_v2(const kyr_dec_param_v2 *param);
/* Two-step creation: a handle without working buffers, given them by a mem-create call; the
 * mem-destroy call takes them back and keeps the handle. */
KYR_API dec_info *kyr_dec_create_no_malloc(const kyr_dec_param_ext *param);
KYR_API int kyr_dec_mem_create(dec_info *handle);
KYR_API int kyr_dec_mem_create_v2(dec_info *handle);
KYR_API int kyr_dec_mem_destroy(dec_info *handle);
KYR_API int kyr_dec_destroy(dec_info *handle);

/* Header queries: frame holds size bytes (at least the version's header). Null outputs are
 * skipped, except version (always written) and thumbnail (always written). */
KYR_API int kyr_dec_get_info(const uint8_t *frame, int size, int *width, int *height, int *format,
                             int *depth);
KYR_API int kyr_dec_get_info_v2(const uint8_t *frame, int size, int *width, int *height,
                                int *format, int *depth, uint8_t *version);
KYR_API int kyr_dec_get_info_ext(const uint8_t *frame, int size, int *width, int *height,
                                 int *format, int *depth, int *thumbnail, int *thumbnail_width,
                                 int *thumbnail_height);

/* ---- Frame decoding ------------------------------------------------------------------------- */

/* Decodes a whole frame into dst (capacity bytes): planar YUV, or interleaved RGB for version 1.2
 * RGB frames in kyr_dec_decode_rgb. *out_size receives the needed size, also when it does not
 * fit. 0, -1, -2 for an unsupported version, or the code of a failing stage. */
KYR_API int kyr_dec_decode(dec_info *handle, const uint8_t *frame, int src_image_size, uint8_t *dst,
                           int *out_size, int capacity);
KYR_API int kyr_dec_decode_rgb(dec_info *handle, const uint8_t *frame, int src_image_size,
                               uint8_t *dst, int *out_size, int capacity);
/* Accelerator configuration (use_cpu = 0): validates only; *out receives null. */
KYR_API int kyr_dec_decode_pass(dec_info *handle, const uint8_t *frame, int src_image_size,
                                uint8_t **out, int *out_size);
KYR_API int kyr_dec_decode_pass_rgb(dec_info *handle, const uint8_t *frame, int src_image_size,
                                    uint8_t **out, int *out_size);

/* ---- Huffman block decoding (versions 1.x) ------------------------------------------------- */

/* Bit reader of one block's bytes [next_input_byte, end). */
typedef struct bitread_working_state {
    const uint8_t *next_input_byte;
    const uint8_t *end;
    uint64_t get_buffer; /* the low bits_left bits are unread, most significant first */
    int32_t bits_left;
    int32_t data_ended; /* a marker or the end of the bytes was reached: zero bits follow */
} bitread_working_state;

KYR_API int jpeg_cpu_huff_decode_init(dec_info *handle);
KYR_API int jpeg_cpu_huff_decode_init_rgb(dec_info *handle);
KYR_API int jpeg_cpu_huff_decode_frame(dec_info *handle, const uint8_t *data, int data_len,
                                       const uint8_t *posinfo, int posinfo_len);
KYR_API int jpeg_cpu_huff_decode_frame_rgb(dec_info *handle, const uint8_t *data, int data_len,
                                           const uint8_t *posinfo, int posinfo_len);
KYR_API int jpeg_cpu_huff_decode_uninit(dec_info *handle);
/* Every block of one padded plane; table 0 luminance, 1 chrominance. */
KYR_API void jdhuff_cpu_decode_run(const uint8_t *data, int16_t *coef, const uint8_t *position,
                                   const int32_t *offsets, int Se, int width, int height,
                                   int table);
/* The block at samples (block_x, block_y) from the bytes [cursor, end). */
KYR_API int jdhuff_cpu_decode_one_blcok(int16_t *coef, int stride, int block_x, int block_y, int Se,
                                        const uint8_t *cursor, const uint8_t *end, int table);
KYR_API int jdhuff_cpu_huff_decode(bitread_working_state *state, int min_bits,
                                   const d_derived_tbl *table);
KYR_API int jdhuff_cpu_jpeg_fill_bit_buffer(bitread_working_state *state, int bits_needed);

/* ---- Inverse DCT and reconstruction (versions 1.x) ----------------------------------------- */

KYR_API int jpeg_cpu_idct_int_init(dec_info *handle);
KYR_API int jpeg_cpu_idct_int_init_rgb(dec_info *handle);
KYR_API int jpeg_cpu_idct_int_frame(dec_info *handle, uint8_t *dst, int out_size);
KYR_API int jpeg_cpu_idct_int_frame_rgb(dec_info *handle, uint8_t *dst, int out_size);
KYR_API int jpeg_cpu_idct_int_uninit(dec_info *handle);
/* Every block of one padded plane (stride = width): accurate integer or fast AAN transform. */
KYR_API void jidctint_cpu_decode_run(const int16_t *coef, uint8_t *out,
                                     const multiplier_table *qual, const uint8_t *range_limit,
                                     int width, int height, int table);
KYR_API void jidctfast_cpu_decode_run(const int16_t *coef, uint8_t *out,
                                      const multiplier_table *qual, const uint8_t *range_limit,
                                      int width, int height, int table);
KYR_API void jidctint_cpu_decode_one_block(const int16_t *coef, uint8_t *out,
                                           const multiplier_table *qual, const uint8_t *range_limit,
                                           int block_x, int block_y, int stride, int unused,
                                           int table);
KYR_API void jidctfast_cpu_decode_one_block(const int16_t *coef, uint8_t *out,
                                            const multiplier_table *qual,
                                            const uint8_t *range_limit, int block_x, int block_y,
                                            int stride, int unused, int table);
/* Interleaves 3 (format 5) or 4 channel planes into rows of width pixels. */
KYR_API void jidctint_cpu_merge_rgb(uint8_t *dst, int format, int width, int height, int src_stride,
                                    const uint8_t *c0, const uint8_t *c1, const uint8_t *c2,
                                    const uint8_t *c3);
KYR_API int jidctint_cpu_copy_range(dec_info *handle);
KYR_API int jidctint_cpu_memcpy2D(uint8_t *dst, int dst_stride, const uint8_t *src, int src_stride,
                                  int row_length, int rows);

/* ---- Encoder handles (versions 1.0, 1.1, 1.2) ---------------------------------------------- */

typedef struct enc_info_t enc_info_t; /* opaque encoder handle */

/* Version 1.0 (kyr_enc_param), 1.1 (kyr_enc_param_ext, kyr_enc_param_ext2) and 1.2 handles
 * (kyr_enc_param_ext2; formats 5 and 6 code one plane per channel). width and height 1..32767.
 * Null on failure. The _unif variants take the record as plain bytes. */
KYR_API enc_info_t *kyr_enc_create(const kyr_enc_param *param);
KYR_API enc_info_t *kyr_enc_create_unif(const void *param); /* 20 bytes: kyr_enc_param */
KYR_API enc_info_t *kyr_enc_create_ext(const kyr_enc_param_ext *param);
KYR_API enc_info_t *kyr_enc_create_ext2(const kyr_enc_param_ext2 *param);
KYR_API enc_info_t *kyr_enc_create_ext2_unif(const void *param); /* 32 bytes: kyr_enc_param_ext2 */
KYR_API enc_info_t *kyr_enc_create_rgb(const kyr_enc_param_ext2 *param);
KYR_API enc_info_t *kyr_enc_create_rgb_unif(const void *param); /* 32 bytes: kyr_enc_param_ext2 */
KYR_API int kyr_enc_destroy(enc_info_t *handle);

/* Working buffers of the stages, set up by the create calls and freed by destroy. */
KYR_API int jpeg_cpu_fdct_int_init(enc_info_t *handle);
KYR_API int jpeg_cpu_fdct_int_init_rgb(enc_info_t *handle);
KYR_API int jpeg_cpu_fdct_int_uninit(enc_info_t *handle);
KYR_API int jpeg_cpu_huff_encode_init(enc_info_t *handle);
KYR_API int jpeg_cpu_huff_encode_init_rgb(enc_info_t *handle);
KYR_API int jpeg_cpu_huff_encode_uninit(enc_info_t *handle);

/* ---- Frame encoding (versions 1.x) ---------------------------------------------------------- */

/* Encodes one frame from src (src_len bytes, a whole picture) into dst (capacity bytes).
 * *out_len receives the frame's length, also when it does not fit or dst is null (then -1 and
 * nothing is written): a call with a null dst learns the size a frame needs. The pass
 * variants write the header of a frame coded elsewhere (use_cpu 0). */
KYR_API int kyr_enc_encode(enc_info_t *handle, const uint8_t *src, int src_len, uint8_t *dst,
                           int *out_len, int capacity);
KYR_API int kyr_enc_encode_rgb(enc_info_t *handle, const uint8_t *src, int src_len, uint8_t *dst,
                               int *out_len, int capacity);
KYR_API int kyr_enc_encode_pass_rgb(enc_info_t *handle, const uint8_t *src, int src_len,
                                    uint8_t *dst, int *out_len, int capacity);
KYR_API int kyr_enc_encode_pass(enc_info_t *handle, const uint8_t *src, int src_len, uint8_t *dst,
                                int *out_len, int capacity);
KYR_API int kyr_enc_encode_pass_adobe_rgb(enc_info_t *handle, const uint8_t *src, int src_len,
                                          uint8_t *dst, int *out_len, int capacity);

/* ---- Forward DCT and quantisation (versions 1.x) -------------------------------------------- */

/* Places a whole source frame (or, with src null, the planes already in place) into the padded
 * planes, replicates the edges, transforms and quantises every block. */
KYR_API int jpeg_cpu_fdct_int_frame(enc_info_t *handle, const uint8_t *src, int src_len,
                                    int reserved);
KYR_API int jpeg_cpu_fdct_int_frame_rgb(enc_info_t *handle, const uint8_t *src, int src_len,
                                        int reserved);
/* Every block of one padded plane (stride = width); component 0 luminance, 1 chrominance. */
KYR_API void jfdctint_cpu_encode_run(const uint8_t *samples, int16_t *coefficients,
                                     const divisor_table *qual, int width, int height,
                                     int component);
KYR_API void jfdctfast_cpu_encode_run(const uint8_t *samples, int16_t *coefficients,
                                      const divisor_table *qual, int width, int height,
                                      int component);
/* The block whose top-left sample is (x, y), transformed into the same positions. */
KYR_API void jfdctint_cpu_encode_one_block(const uint8_t *samples, int16_t *coefficients, int x,
                                           int y, int stride);
KYR_API void jfdctfast_cpu_encode_one_block(const uint8_t *samples, int16_t *coefficients, int x,
                                            int y, int stride);
KYR_API void jfdctint_cpu_qual_one_block(int16_t *coefficients, const divisor_table *qual, int x,
                                         int y, int stride, int component);
KYR_API void jfdctfast_cpu_qual_one_block(int16_t *coefficients, const divisor_table *qual, int x,
                                          int y, int stride, int component);
/* Fills the padding right of width and below height with the last true sample and row. */
KYR_API void jfdctint_cpu_expand_edge(uint8_t *plane, int width, int height, int stride,
                                      int padded_height);
/* Rows of width packed pixels of channels bytes into channel planes of the given stride. */
KYR_API void jfdctint_cpu_split_rgb(const uint8_t *src, int width, int height, int channels,
                                    uint8_t *const *planes, int stride);

/* ---- Huffman block encoding and merge (versions 1.x) ---------------------------------------- */

/* Codes every block into its slot and computes the position info and offsets. With dst set the
 * data is also merged into dst when it fits dst_capacity bytes. -1 when a block needs more than
 * the 255 bytes its length byte describes. */
KYR_API int jpeg_cpu_huff_encode_frame(enc_info_t *handle, uint8_t *dst, int dst_capacity,
                                       int *data_len, uint8_t **posinfo, int *posinfo_len);
KYR_API int jpeg_cpu_huff_encode_frame_rgb(enc_info_t *handle, uint8_t *dst, int dst_capacity,
                                           int *data_len, uint8_t **posinfo, int *posinfo_len);
/* One plane: a 256-byte slot and a length byte per block; 0, or -1 for a block beyond 255
 * bytes. */
KYR_API int jchuff_cpu_encode_run(const int16_t *coefficients, uint8_t *slots, uint8_t *lengths,
                                  int Se, int width, int height, int component);
/* One block into out (room for 255 bytes): 1 complete, 0 stopped at a value without a code,
 * -1 when the code would exceed 255 bytes. */
KYR_API int jchuff_cpu_encode_one_block(const int16_t *coefficients, int width, int x, int y,
                                        int Se, uint32_t *bit_buffer, int *bit_count, uint8_t *out,
                                        int *byte_count, int component);
KYR_API void jchuff_cpu_merge_data(const uint8_t *slots, uint8_t *dst, const uint8_t *lengths,
                                   const int32_t *offsets, int width, int height);

/* ---- Encoder of version 2.1: intra and prediction-skip coding, CAVLC ------------------------ */

/* A version 2.1 handle (kyr_enc_param_ext; quality is the quantiser parameter 0..51). Returns
 * the handle, or -1 (no memory), -2 (another version selected), -3 (invalid parameters), -4
 * (transform set-up failed), -5 (CAVLC set-up failed), -6 (no thumbnail size), -7 (thumbnail
 * handle failed). Frames are encoded with kyr_enc_encode. */
KYR_API intptr_t kyr_enc_create_v2(const kyr_enc_param_ext *param);
KYR_API int jpeg_cpu_intra_fdct_int_init(enc_info_t *handle);
KYR_API int jpeg_cpu_cavlc_encode_init(enc_info_t *handle);

/* Places a whole source frame (or, with src null, the planes already in place) into the padded
 * planes, replicates the edges and codes every macroblock, choosing intra or prediction-skip
 * coding for the frame. */
KYR_API int jpeg_cpu_intra_fdct_int_frame(enc_info_t *handle, const uint8_t *src, int src_len);
/* Every macroblock of one padded plane (stride = width); counter counts coded blocks. */
KYR_API void jfdctint_cpu_intra_encode_run(const uint8_t *plane, int16_t *coefficients,
                                           uint8_t *pred_mod, uint8_t *cbp, uint8_t *pred_ad,
                                           int width, int height, int qp, int32_t *counter);
KYR_API void jfdctint_cpu_predskip_encode_run(const uint8_t *plane, int16_t *coefficients,
                                              uint8_t *cbp, uint8_t *pred_ad, int width, int height,
                                              int qp, int32_t *counter);
/* One macroblock: 4096 scanned coefficients (64 per block, only coded blocks written), 64 mode
 * bytes, 8 cbp bytes, 64 pred_ad bytes. */
KYR_API void jfdctint_cpu_intra_encode_mb(const uint8_t *src, int stride, int16_t *coefficients,
                                          uint8_t *pred_mod, uint8_t *cbp, uint8_t *pred_ad, int qp,
                                          int32_t *counter);
KYR_API void jfdctint_cpu_predskip_encode_mb(const uint8_t *src, int stride, int16_t *coefficients,
                                             uint8_t *cbp, uint8_t *pred_ad, int qp,
                                             int32_t *counter);

/* Codes every macroblock into its slot and computes the 16-bit position info and the offsets.
 * With dst set the data is also merged into dst when it fits dst_capacity bytes. -1 when a
 * macroblock needs more than the 65535 bytes its length describes. */
KYR_API int jpeg_cpu_cavlc_encode_frame(enc_info_t *handle, uint8_t *dst, int dst_capacity,
                                        int *data_len, uint16_t **posinfo);
/* Builds the process-wide CAVLC code tables of the encoder once. */
KYR_API void x264_cavlc_init(void);

/* ---- Region and thumbnail decoding (versions 1.0 and 1.1) ------------------------------------ */

/* Decodes the rectangle (rect_x, rect_y, rect_w, rect_h), which must lie inside the picture, into
 * dst: rect_h rows of rect_w Y bytes, then (rect_h / d) rows of rect_w / 2 bytes of Cb and of Cr
 * (d = 2 for 4:2:0, else 1), tightly packed. Only the blocks covering the rectangle are decoded;
 * the bytes equal the same rectangle cut from a whole-frame decode. *out_size receives the size,
 * also when it does not fit. 0, -1, -2 for an unsupported version, or a failing stage's code. */
KYR_API int kyr_dec_decode_pos(dec_info *handle, const uint8_t *frame, int src_image_size,
                               uint8_t *dst, int *out_size, int capacity, int rect_x, int rect_y,
                               int rect_w, int rect_h);
/* Accelerator configuration (use_cpu = 0): validates frame and rectangle, stores the size. */
KYR_API int kyr_dec_decode_pos_pass(dec_info *handle, const uint8_t *frame, int src_image_size,
                                    uint8_t *dst, int *out_size, int capacity, int rect_x,
                                    int rect_y, int rect_w, int rect_h);
/* With want_thumbnail set and a 1.1 frame that carries a thumbnail, decodes the thumbnail
 * (planar, the main picture's format) through a sub-handle the handle owns; otherwise the main
 * picture. *width and *height receive the decoded picture's size. The handle and its sub-handle
 * lend each other their working buffers: after a thumbnail the handle's own buffers are rebuilt
 * by the next main-picture request here (or by kyr_dec_mem_create), not by kyr_dec_decode. A
 * thumbnail whose size does not fit the picture or whose lengths do not match is refused (-1). */
KYR_API int kyr_dec_decode_thumbnail(dec_info *handle, const uint8_t *frame, int src_image_size,
                                     uint8_t *dst, int *out_size, int capacity, int want_thumbnail,
                                     int *width, int *height);
/* Accelerator configuration: validates, stores size and picture size, *out receives null. Also
 * takes 2.1 frames on 2.1 handles. -1 null handle or a 1.x length mismatch, -2 version, -3
 * use_cpu set, -4 queue mode, -5 label, -6 version 0, -7 format, -8 width/height, -9 buffers
 * could not be rebuilt, -10 a 2.1 length mismatch. */
KYR_API int kyr_dec_decode_pass_thumbnail(dec_info *handle, const uint8_t *frame,
                                          int src_image_size, uint8_t **out, int *out_size,
                                          int want_thumbnail, int *width, int *height);

/* Region stages: the entropy data of the blocks of the current region's windows, and their
 * reconstruction into dst; the window runs work on one padded plane (stride = width) and take a
 * window of multiples of 8 samples inside it. */
KYR_API int jpeg_cpu_huff_decode_pos(dec_info *handle, const uint8_t *data, int data_len,
                                     const uint8_t *posinfo, int posinfo_len);
KYR_API void jdhuff_cpu_decode_pos_run(const uint8_t *data, int16_t *coef, const uint8_t *position,
                                       const int32_t *offsets, int Se, int width, int height,
                                       int table, int window_x, int window_y, int window_width,
                                       int window_height);
KYR_API int jpeg_cpu_idct_int_pos(dec_info *handle, uint8_t *dst, int out_size);
KYR_API void jidctint_cpu_decode_pos_run(const int16_t *coef, uint8_t *out,
                                         const multiplier_table *qual, const uint8_t *range_limit,
                                         int width, int height, int table, int window_x,
                                         int window_y, int window_width, int window_height);
KYR_API void jidctfast_cpu_decode_pos_run(const int16_t *coef, uint8_t *out,
                                          const multiplier_table *qual, const uint8_t *range_limit,
                                          int width, int height, int table, int window_x,
                                          int window_y, int window_width, int window_height);

/* ---- Encode queue (version 1.1 handles of kyr_enc_create_ext2 with use_queue set) ----------- */

/* Codes a frame (and its thumbnail) like kyr_enc_encode, but writes only the coded data, at the
 * offsets it has in a 1.1 frame starting at base; reserved goes to the transform stage, unused
 * is ignored. There is no capacity argument: base must hold kyr_enc_queue_area_size bytes, the
 * worst case of any frame. Then kyr_enc_queue_complete makes the area a whole frame. */
KYR_API int kyr_enc_encode_queue(enc_info_t *handle, const uint8_t *src, int src_len, int reserved,
                                 int unused, uint8_t *base);
/* The bytes an output area of the queue-mode handle needs. 0, or -1. */
KYR_API int kyr_enc_queue_area_size(const enc_info_t *handle, int *area_size);
/* Writes the header, the quant-table block and the position info (the thumbnail's too) of the
 * latest frame kyr_enc_encode_queue coded into the same area (capacity bytes at base), which
 * then holds a decodable 1.1 frame of *out_len bytes. -1 when no frame was coded since the
 * handle was created or the last call failed, or when the frame does not fit capacity. */
KYR_API int kyr_enc_queue_complete(enc_info_t *handle, uint8_t *base, int capacity, int *out_len);

/* ---- Colour conversion (planar YUV 4:2:0 and 32-bit RGB, on libyuv) ------------------------- */

/* use_cpu must be set and format 0. type selects the channel order: 0 ARGB, 1 BGRA, 2 ABGR,
 * 3 RGBA (libyuv names, little-endian words); the plain variants use 0. 0, or -1. */
KYR_API int kyr_yuv2rgb(const uint8_t *y, int y_stride, const uint8_t *u, int u_stride,
                        const uint8_t *v, int v_stride, uint8_t *dst, int dst_stride, int width,
                        int height, int use_cpu, int format);
KYR_API int kyr_yuv2rgb_ext(const uint8_t *y, int y_stride, const uint8_t *u, int u_stride,
                            const uint8_t *v, int v_stride, uint8_t *dst, int dst_stride, int width,
                            int height, int use_cpu, int format, int type);
KYR_API int kyr_rgb2yuv(const uint8_t *src, int src_stride, uint8_t *y, int y_stride, uint8_t *u,
                        int u_stride, uint8_t *v, int v_stride, int width, int height, int use_cpu,
                        int format);
KYR_API int kyr_rgb2yuv_ext(const uint8_t *src, int src_stride, uint8_t *y, int y_stride,
                            uint8_t *u, int u_stride, uint8_t *v, int v_stride, int width,
                            int height, int use_cpu, int format, int type);

#ifdef __cplusplus
}
#endif

#endif /* KYR_KYR_H */
