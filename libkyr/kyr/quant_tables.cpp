// Quality scaling and the (de)quantisation tables built from it, both sides of the codec.
#include "kyr/quant_tables.h"

#include "kyr/byte_io.h"
#include "kyr/kyr.h"
#include "kyr/tables.h"

#include <cstring>

namespace {

using kyr::aanscales;

// How a quantiser step becomes a working table entry. The Aan cases also fold in the factor for
// position i, which has 14 fractional bits: the encoder's shift by 11 leaves 3 of them, the
// decoder's shift by 12 leaves 2. With step 16 and a factor of 16384 (1.0), the four cases give
// 16, 128, 128 and 64.
enum class Scaling { Plain, Times8, AanEncoder, AanDecoder };

int32_t scaled(uint16_t value, int i, Scaling scaling)
{
    // Widened first, so the product with the scale factor is formed in 64 bits; the added 1024 or
    // 2048 is half the divisor and rounds to nearest.
    const int64_t v = value;
    switch (scaling) {
    case Scaling::Plain:
        return static_cast<int32_t>(v);
    case Scaling::Times8:
        return static_cast<int32_t>(v << 3);
    case Scaling::AanEncoder:
        return static_cast<int32_t>((v * aanscales[i] + 1024) >> 11);
    case Scaling::AanDecoder:
        return static_cast<int32_t>((v * aanscales[i] + 2048) >> 12);
    }
    return 0;
}

struct QuantPair {
    uint16_t table[2][64];
};

QuantPair baseline_tables(int quality)
{
    QuantPair q;
    kyr_set_quality(q.table[0], q.table[1], quality, 1);
    return q;
}

void write_block(const QuantPair &q, uint8_t *block)
{
    // The loops fill 128 bytes of each 130-byte entry, so the two zero bytes that close an entry
    // come from this.
    std::memset(block, 0, KYR_QTBL_BLOCK_SIZE);
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < 64; ++i)
            kyr::store_le16(block + t * kyr::qtbl_entry_size + 2 * i, q.table[t][i]);
}

void make_scaled(const QuantPair &q, int32_t *luminance, int32_t *chrominance, Scaling scaling)
{
    int32_t *out[2] = {luminance, chrominance};
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < 64; ++i)
            out[t][i] = scaled(q.table[t][i], i, scaling);
}

void make_encoder_tables(int32_t *luminance, int32_t *chrominance, int quality, uint8_t *block,
                         Scaling scaling)
{
    // Block and working tables come from the same unscaled steps, so a reader of the block can
    // rebuild matching tables with its own scaling.
    const QuantPair q = baseline_tables(quality);
    write_block(q, block);
    make_scaled(q, luminance, chrominance, scaling);
}

void resume_from_block(multiplier_table *table, const uint8_t *block, Scaling scaling)
{
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < 64; ++i)
            table->table[t][i] = scaled(kyr::qtbl_value(block, t, i), i, scaling);
}

} // namespace

uint16_t kyr::qtbl_value(const uint8_t *block, int table, int i)
{
    return load_le16u(qtbl_entry(block, table) + 2 * i);
}

extern "C" {

int kyr_quality_scaling(int quality)
{
    if (quality <= 0)
        quality = 1;
    if (quality > 100)
        quality = 100;
    // Percentage applied to the basic tables: quality 25 gives 200, 50 gives 100, 75 gives 50, and
    // 100 gives 0, which the lower clamp in kyr_add_quant_table turns into steps of 1.
    return quality < 50 ? 5000 / quality : 200 - quality * 2;
}

void kyr_add_quant_table(uint16_t **tables, int which, const uint32_t *basic_table,
                         int scale_factor, int force_baseline)
{
    if (which < 0 || which > 3) {
        KYR_DEBUG("%s JERR_DQT_INDEX\n", __func__);
        return;
    }
    uint16_t *table = tables[which];
    for (int i = 0; i < 64; ++i) {
        // Percentage with rounding: 16 at scale 50 is (800 + 50) / 100 = 8. The signed 64-bit cast
        // keeps the product from wrapping in 32 bits.
        int64_t value = (static_cast<int64_t>(basic_table[i]) * scale_factor + 50) / 100;
        if (value <= 0)
            value = 1;
        if (value > 32767)
            value = 32767;
        // Keeps steps within 8 bits: 99 at scale 500 comes to 495 and is stored as 255.
        if (force_baseline && value > 255)
            value = 255;
        table[i] = static_cast<uint16_t>(value);
    }
}

void kyr_set_linear_quality(uint16_t *luminance, uint16_t *chrominance, int scale_factor,
                            int force_baseline)
{
    uint16_t *tables[2] = {luminance, chrominance};
    kyr_add_quant_table(tables, 0, kyr::std_luminance_quant_tbl, scale_factor, force_baseline);
    kyr_add_quant_table(tables, 1, kyr::std_chrominance_quant_tbl, scale_factor, force_baseline);
}

void kyr_set_quality(uint16_t *luminance, uint16_t *chrominance, int quality, int force_baseline)
{
    kyr_set_linear_quality(luminance, chrominance, kyr_quality_scaling(quality), force_baseline);
}

void kyr_make_c_qual_tbl(int32_t *luminance, int32_t *chrominance, int quality, uint8_t *qtbl_block)
{
    make_encoder_tables(luminance, chrominance, quality, qtbl_block, Scaling::Times8);
}

void kyr_make_c_qual_tbl_fast(int32_t *luminance, int32_t *chrominance, int quality,
                              uint8_t *qtbl_block)
{
    make_encoder_tables(luminance, chrominance, quality, qtbl_block, Scaling::AanEncoder);
}

void kyr_make_c_qual_tbl_nv(int32_t *luminance, int32_t *chrominance, int quality,
                            uint8_t *qtbl_block)
{
    make_encoder_tables(luminance, chrominance, quality, qtbl_block, Scaling::Plain);
}

void kyr_make_d_qual_tbl(int32_t *luminance, int32_t *chrominance, int quality)
{
    // Same quality, same steps as on the encoder side, since both start from baseline_tables; no
    // block is needed.
    make_scaled(baseline_tables(quality), luminance, chrominance, Scaling::Plain);
}

void kyr_make_d_qual_tbl_fast(int32_t *luminance, int32_t *chrominance, int quality)
{
    make_scaled(baseline_tables(quality), luminance, chrominance, Scaling::AanDecoder);
}

void kyr_resume_d_qual_tbl(multiplier_table *table, const uint8_t *qtbl_block)
{
    resume_from_block(table, qtbl_block, Scaling::Plain);
}

void kyr_resume_d_qual_tbl_fast(multiplier_table *table, const uint8_t *qtbl_block)
{
    resume_from_block(table, qtbl_block, Scaling::AanDecoder);
}

// Copies entries 0 to last inclusive, in zig-zag order, into both outputs, which need room for
// last + 1 values (at most 80). Indices 64 to 79 repeat natural entry 63, and a negative last
// copies nothing but still returns 0.
int get_dqt(const uint8_t *qtbl_block, int last, uint16_t *luminance, uint16_t *chrominance)
{
    if (!qtbl_block) {
        KYR_DEBUG("%s JERR_NO_QUANT_TABLE\n", __func__);
        return -1;
    }
    // The order table has 80 entries: a larger index would read past it.
    constexpr int last_index = 79;
    if (last > last_index)
        last = last_index;
    uint16_t *out[2] = {luminance, chrominance};
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k <= last; ++k)
            out[t][k] = kyr::qtbl_value(qtbl_block, t, kyr::jpeg_natural_order[k]);
    return 0;
}

} // extern "C"
