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

#ifdef __cplusplus
}
#endif

#endif /* KYR_KYR_H */
