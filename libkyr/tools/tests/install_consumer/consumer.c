/* A consumer of the installed libkyr: codes a small picture, reads the frame's header, decodes
 * the frame and checks it. */
#include <kyr/kyr.h>
#include <kyr/kyr_frame_header.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* 4:2:0 layout: 256 luma bytes and two 8x8 chroma planes make 384. */
enum { WIDTH = 16, HEIGHT = 16, PICTURE = WIDTH * HEIGHT + 2 * (WIDTH / 2) * (HEIGHT / 2) };

static void quiet(const char *format, va_list args)
{
    (void)format;
    (void)args;
}

int main(void)
{
    int major = 0, minor = 0, micro = 0;
    uint8_t source[PICTURE], decoded[PICTURE], frame[8192];
    int frame_len = 0, decoded_len = 0, i;
    kyr_frame_header header;

    kyr_set_output_callback(quiet);
    kyr_get_version(&major, &minor, &micro);
    /* Luma rows ramp from 64 to 124 in steps of 4, a smooth pattern that loses little at quality
       95. */
    for (i = 0; i < PICTURE; ++i)
        source[i] = (uint8_t)(64 + (i % WIDTH) * 4);

    kyr_enc_param enc_param = {WIDTH, HEIGHT, KYR_FORMAT_YUV420, 95, 1};
    enc_info_t *encoder = kyr_enc_create(&enc_param);
    if (!encoder || kyr_enc_encode(encoder, source, PICTURE, frame, &frame_len, sizeof frame) != 0)
        return 1;
    kyr_enc_destroy(encoder);
    /* The header must give back the coded size, and the length computed from it must equal the one
       the encoder reported. */
    if (kyr_read_frame_header(frame, frame_len, &header) != KYR_FRAME_HEADER_OK
        || header.width != WIDTH || header.height != HEIGHT || kyr_frame_size(&header) != frame_len)
        return 1;

    kyr_dec_param dec_param = {WIDTH, HEIGHT, KYR_FORMAT_YUV420, 1};
    dec_info *decoder = kyr_dec_create(&dec_param);
    if (!decoder || kyr_dec_decode(decoder, frame, frame_len, decoded, &decoded_len, PICTURE) != 0)
        return 1;
    kyr_dec_destroy(decoder);

    /* Coding is lossy, so a sample may be off by up to 8. */
    for (i = 0; i < PICTURE; ++i)
        if (abs(decoded[i] - source[i]) > 8)
            return 1;
    printf("libkyr %d.%d.%d: a %d-byte frame decoded\n", major, minor, micro, frame_len);
    /* A good round trip is not enough for status 0: the library must also report version 2.1, with
       any micro number. */
    return major == 2 && minor == 1 ? 0 : 1;
}
