// Statistics and accelerator entry points. This library measures nothing and drives no
// accelerator; the functions exist so that hosts that bind them keep working.
#include "kyr/kyr.h"

extern "C" {

int kyr_getGpuInfo(void)
{
    return 0;
}
int getGpuInfo(void)
{
    return 0;
}
int get_cpu_core_num(void)
{
    return 0;
}

// The parameters are unnamed and no pointer is followed, so these calls accept null and leave the
// data alone.
void jstat_init(void) {}
void jstat_output(void) {}
void jstat_output_now(void) {}
void jstat_print_char(const char *, const int8_t *, int) {}
void jstat_print_uchar(const char *, const uint8_t *, int) {}
void jstat_print_short(const char *, const int16_t *, int) {}
void jstat_print_int(const char *, const int32_t *, int) {}
void jstat_print_plane_int(const char *, const int32_t *, int, int) {}
void jstat_print_plane_short(const char *, const int16_t *, int, int) {}
void jstat_print_plane_char(const char *, const int8_t *, int, int) {}

// StageTimer calls this and jstat_end around every stage and ignores both results.
int jstat_begin(const char *)
{
    return 0;
}
int jstat_end(const char *)
{
    return 0;
}
int jstat_write_file(const char *, const void *, int)
{
    return 0;
}
// The buffer is not written: after the call it holds whatever the caller had put there, and the 0
// does not mean that data arrived.
int jstat_read_file(const char *, void *, int)
{
    return 0;
}
int jstat_read_file_all(const char *, void *, int)
{
    return 0;
}
int jstat_write_gpumem_file(const char *, const void *, int)
{
    return 0;
}
int jstat_read_gpumem(void *, const void *, int)
{
    return 0;
}
// The pointer behind the first argument is not set, so a caller that looks at it must initialise
// it beforehand.
int jstat_malloc_gpumem(void **, int)
{
    return 0;
}
int jstat_write_gpumem(void *, const void *, int)
{
    return 0;
}
int jstat_write_idct_file(const char *, const void *, int)
{
    return 0;
}
int jstat_write_huffdec_file(const char *, const void *, int)
{
    return 0;
}
int jstat_write_src_file(const char *, const void *, int)
{
    return 0;
}
int jstat_write_hufftbl_file(const char *, const void *, int)
{
    return 0;
}
int jstat_write_hufftbl_all(void)
{
    return 0;
}
int jstat_print_gpumem_uchar(const char *, const void *, int)
{
    return 0;
}
int jstat_print_gpumem_short(const char *, const void *, int)
{
    return 0;
}

// A constant, not a measurement: identical and different pictures both give 0.0, as does every
// input of jstat_calculate_psnr.
double jstat_calculate_mse(const uint8_t *, const uint8_t *, int, int, int)
{
    return 0.0;
}
double jstat_calculate_psnr(double)
{
    return 0.0;
}

} // extern "C"
