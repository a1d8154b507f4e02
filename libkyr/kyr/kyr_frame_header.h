/*
 * The header of one kyr frame, read from bytes: header-only plain C, so that the library, the kyr
 * tool and programs that walk a stream without linking libkyr share one reading of the layout.
 * Every read is bounded by the length given; nothing is allocated.
 */
#ifndef KYR_KYR_FRAME_HEADER_H
#define KYR_KYR_FRAME_HEADER_H

#include "kyr.h"

#include <stdint.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    KYR_FRAME_LABEL = 0x0072796B,    /* "kyr" and a NUL, as a little-endian 32-bit word */
    KYR_FRAME_LABEL_AND_VERSION = 5, /* bytes needed before the header size is known */
    KYR_FRAME_HEADER_SIZE_V10 = 22,
    KYR_FRAME_HEADER_SIZE_V11 = 36, /* also 1.2 and 2.1 */
    KYR_FRAME_HEADER_SIZE_MAX = 36
};

/* Every field of any version's header, in host order. Fields a version lacks read as 0. */
typedef struct kyr_frame_header {
    uint32_t label;
    uint8_t version;
    uint8_t header_size; /* the header's own byte, as stored */
    int16_t width;
    int16_t height;
    uint8_t format;
    uint8_t depth;
    int16_t qtbl_len; /* versions 1.x */
    uint32_t posinfo_len;
    uint32_t data_len;
    uint8_t dctmode;
    uint8_t thumbnail;
    uint8_t qp;       /* version 2.1 */
    uint8_t predskip; /* version 2.1 */
    int16_t thumbnail_width;
    int16_t thumbnail_height;
    uint32_t thumbnail_posinfo_len;
    uint32_t thumbnail_data_len;
} kyr_frame_header;

typedef enum kyr_frame_header_status {
    KYR_FRAME_HEADER_OK = 0,
    KYR_FRAME_HEADER_TRUNCATED,  /* fewer bytes than the label and version, or than the header */
    KYR_FRAME_HEADER_BAD_LABEL,  /* the bytes do not start with the frame label */
    KYR_FRAME_HEADER_BAD_VERSION /* a version byte of no known stream version */
} kyr_frame_header_status;

/* Bytes of the version's header, 0 for unknown versions. */
static inline int32_t kyr_frame_header_size(int version)
{
    switch (version) {
    case KYR_VERSION_1_0:
        return KYR_FRAME_HEADER_SIZE_V10;
    case KYR_VERSION_1_1:
    case KYR_VERSION_1_2:
    case KYR_VERSION_2_1:
        return KYR_FRAME_HEADER_SIZE_V11;
    default:
        return 0;
    }
}

static inline uint16_t kyr_frame_load_le16_(const uint8_t *p)
{
    return (uint16_t)(p[0] | (p[1] << 8));
}

static inline uint32_t kyr_frame_load_le32_(const uint8_t *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

/* Whether bytes (length of them) start with the frame label. */
static inline int kyr_frame_has_label(const uint8_t *bytes, int64_t length)
{
    return bytes && length >= 4 && kyr_frame_load_le32_(bytes) == KYR_FRAME_LABEL;
}

/* Reads the header at bytes, of which length are readable. On any status but OK, header holds
 * what could be read: the label and the version once there are enough bytes for them. */
static inline kyr_frame_header_status kyr_read_frame_header(const uint8_t *bytes, int64_t length,
                                                            kyr_frame_header *header)
{
    const uint8_t *p = bytes;
    kyr_frame_header *h = header;
    memset(h, 0, sizeof *h);
    if (!p || length < KYR_FRAME_LABEL_AND_VERSION)
        return KYR_FRAME_HEADER_TRUNCATED;
    h->label = kyr_frame_load_le32_(p);
    h->version = p[4];
    if (h->label != KYR_FRAME_LABEL)
        return KYR_FRAME_HEADER_BAD_LABEL;
    if (kyr_frame_header_size(h->version) == 0)
        return KYR_FRAME_HEADER_BAD_VERSION;
    if (length < kyr_frame_header_size(h->version))
        return KYR_FRAME_HEADER_TRUNCATED;
    h->header_size = p[5];
    if (h->version == KYR_VERSION_2_1) {
        h->format = p[6];
        h->depth = p[7];
        h->qp = p[8];
        h->dctmode = p[9];
        h->thumbnail = p[10];
        h->predskip = p[11];
        h->width = (int16_t)kyr_frame_load_le16_(p + 12);
        h->height = (int16_t)kyr_frame_load_le16_(p + 14);
        h->posinfo_len = kyr_frame_load_le32_(p + 16);
        h->data_len = kyr_frame_load_le32_(p + 20);
    } else {
        h->width = (int16_t)kyr_frame_load_le16_(p + 6);
        h->height = (int16_t)kyr_frame_load_le16_(p + 8);
        h->format = p[10];
        h->depth = p[11];
        h->qtbl_len = (int16_t)kyr_frame_load_le16_(p + 12);
        h->posinfo_len = kyr_frame_load_le32_(p + 14);
        h->data_len = kyr_frame_load_le32_(p + 18);
        if (h->version == KYR_VERSION_1_0)
            return KYR_FRAME_HEADER_OK;
        h->dctmode = p[22];
        h->thumbnail = p[23];
    }
    h->thumbnail_width = (int16_t)kyr_frame_load_le16_(p + 24);
    h->thumbnail_height = (int16_t)kyr_frame_load_le16_(p + 26);
    h->thumbnail_posinfo_len = kyr_frame_load_le32_(p + 28);
    h->thumbnail_data_len = kyr_frame_load_le32_(p + 32);
    return KYR_FRAME_HEADER_OK;
}

/* Bytes of the whole frame by its header's lengths (the thumbnail's only when it has one). The
 * lengths are unsigned and summed in 64 bits, so no wrap-around makes a damaged header look
 * short; a frame longer than INT32_MAX bytes is beyond every interface that takes one. */
static inline int64_t kyr_frame_size(const kyr_frame_header *h)
{
    int64_t size = kyr_frame_header_size(h->version) + (int64_t)h->posinfo_len + h->data_len;
    if (h->version != KYR_VERSION_2_1)
        size += KYR_QTBL_BLOCK_SIZE;
    if (h->thumbnail)
        size += (int64_t)h->thumbnail_posinfo_len + h->thumbnail_data_len;
    return size;
}

#ifdef __cplusplus
}
#endif

#endif
