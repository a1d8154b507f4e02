// Standard Huffman tables and their encoder and decoder derivations (canonical codes as in
// ITU T.81 Annex C).
#include "kyr/kyr.h"
#include "kyr/tables.h"

#include <cstring>

namespace {

constexpr int max_code_length = 16;
constexpr int lookahead_bits = 8;

// Number of symbols in use. counts[0] is skipped, as no code has length 0.
int code_count(const huff_tbl &table)
{
    int n = 0;
    for (int l = 1; l <= max_code_length; ++l)
        n += table.counts[l];
    return n;
}

// Code length and code of every symbol of a table, in symbol order.
struct CanonicalCode {
    int count = 0;
    // One entry more than the 256 possible symbols, for the 0 that ends the list of lengths.
    uint8_t size[257];
    uint32_t code[257];
};

// Annex C: lengths from the counts, then consecutive codes per length. A code space that is
// over-full at some length is bad; a complete one (the last code all ones) is allowed.
bool make_canonical_code(const huff_tbl &table, const char *func, CanonicalCode *out)
{
    int p = 0;
    for (int l = 1; l <= max_code_length; ++l) {
        const int n = table.counts[l];
        // Tested before the memset, so that counts adding up to more than 256 never write past the
        // arrays.
        if (p + n > 256) {
            KYR_DEBUG("%s JERR_BAD_HUFF_TABLE\n", func);
            return false;
        }
        std::memset(out->size + p, l, static_cast<size_t>(n));
        p += n;
    }
    out->size[p] = 0;
    out->count = p;

    uint32_t code = 0;
    p = 0;
    for (int l = 1; l <= max_code_length; ++l) {
        while (p < out->count && out->size[p] == l)
            out->code[p++] = code++;
        // code is now one past the last code of length l, so 1 << l means the space is exactly
        // used up. With one code of length 1 (0) and two of length 2 (10, 11), code ends at 4,
        // which is allowed; a third code of length 2 would make it 5 and fail.
        if (code > (1u << l)) {
            KYR_DEBUG("%s JERR_BAD_HUFF_TABLE\n", func);
            return false;
        }
        // The next length continues from the following code with a zero bit appended, which keeps
        // shorter codes from being prefixes of longer ones.
        code <<= 1;
    }
    return true;
}

void fill_from_standard(huff_tbl *table, const kyr::StandardHuffmanTable &standard)
{
    std::memcpy(table->counts, standard.counts, sizeof table->counts);
    std::memcpy(table->symbols, standard.symbols, sizeof table->symbols);
    table->sent_table = 0;
}

// Steps shared by the standard and the pred_ad decoding tables.
bool derive_decoding_table(huff_tbl *table, const char *func, d_derived_tbl *derived)
{
    CanonicalCode canonical;
    // Only the pointer is kept, so table must live as long as derived. It is set even when the
    // counts turn out bad; the other fields then keep their old contents.
    derived->pub = table;
    if (!make_canonical_code(*table, func, &canonical))
        return false;

    // Entries without codes get defined values too: derived tables compare equal byte for byte.
    derived->max_code[0] = -1;
    derived->value_offset[0] = 0;
    int p = 0;
    for (int l = 1; l <= max_code_length; ++l) {
        derived->value_offset[l] = 0;
        if (table->counts[l]) {
            // Adding this offset to a code of length l gives its index into symbols. With one code
            // of length 1 and two of length 2, length 2 starts at p = 1 with code 2, so the offset
            // is -1 and code 3 finds symbols[2].
            derived->value_offset[l] = static_cast<int64_t>(p) - canonical.code[p];
            p += table->counts[l];
            derived->max_code[l] = canonical.code[p - 1];
        } else {
            derived->max_code[l] = -1;
        }
    }
    // Larger than any 17-bit code, so a search that lengthens the code while it exceeds
    // max_code[l] ends at 17 even on invalid bits.
    derived->max_code[17] = 0xFFFFF;

    std::memset(derived->peek_len, 0, sizeof derived->peek_len);
    std::memset(derived->peek_symbol, 0, sizeof derived->peek_symbol);
    p = 0;
    for (int l = 1; l <= lookahead_bits; ++l) {
        for (int i = 0; i < table->counts[l]; ++i, ++p) {
            // A code shorter than 8 bits owns every prefix that begins with it. The 3-bit code 101
            // leaves 5 free bits and fills entries 160..191. The check in make_canonical_code
            // keeps first + k below 256.
            const uint32_t first = canonical.code[p] << (lookahead_bits - l);
            for (uint32_t k = 0; k < (1u << (lookahead_bits - l)); ++k) {
                derived->peek_len[first + k] = l;
                derived->peek_symbol[first + k] = table->symbols[p];
            }
        }
    }
    return true;
}

// The record a table number names in a caller's pair, or null.
huff_tbl *numbered_table(huff_tbl **tables, int table_number)
{
    // The result can also be null because the pair holds a null record, so callers test the
    // returned pointer.
    if (!tables || table_number < 0 || table_number > 1)
        return nullptr;
    return tables[table_number];
}

const kyr::StandardHuffmanTable &standard_table(bool is_dc, int table_number)
{
    if (is_dc)
        return table_number == 0 ? kyr::std_dc_luminance : kyr::std_dc_chrominance;
    return table_number == 0 ? kyr::std_ac_luminance : kyr::std_ac_chrominance;
}

} // namespace

extern "C" {

huff_tbl *kyr_std_huff_table(huff_tbl **tables, int is_dc, int table_number)
{
    huff_tbl *table = numbered_table(tables, table_number);
    if (!table) {
        KYR_DEBUG("%s JERR_NO_HUFF_TABLE\n", __func__);
        return nullptr;
    }
    fill_from_standard(table, standard_table(is_dc, table_number));
    // fill_from_standard has already overwritten the caller's record here, so a null return does
    // not mean it is unchanged.
    if (code_count(*table) > 256) {
        KYR_DEBUG("%s JERR_BAD_HUFF_TABLE\n", __func__);
        return nullptr;
    }
    return table;
}

void kyr_make_c_derived_tbl(huff_tbl **tables, int is_dc, int table_number, c_derived_tbl *derived)
{
    huff_tbl *table = numbered_table(tables, table_number);
    if (!table || !derived) {
        KYR_DEBUG("%s JERR_NO_HUFF_TABLE\n", __func__);
        return;
    }
    CanonicalCode canonical;
    // Failures show only as messages, as there is no return value. A bad code space leaves derived
    // untouched, while a bad symbol below leaves it partly filled.
    if (!make_canonical_code(*table, __func__, &canonical))
        return;

    std::memset(derived->enc_code, 0, sizeof derived->enc_code);
    std::memset(derived->enc_size, 0, sizeof derived->enc_size);
    // DC symbols are limited to 0..15, whereas AC symbols may use the whole byte.
    const int max_symbol = is_dc ? 15 : 255;
    for (int p = 0; p < canonical.count; ++p) {
        const int symbol = table->symbols[p];
        // A non-zero size means the symbol already has a code; a second one would silently replace
        // the first.
        if (symbol > max_symbol || derived->enc_size[symbol]) {
            KYR_DEBUG("%s JERR_BAD_HUFF_TABLE\n", __func__);
            return;
        }
        derived->enc_code[symbol] = canonical.code[p];
        derived->enc_size[symbol] = canonical.size[p];
    }
}

void kyr_make_c_huff_tbl(c_derived_tbl *dc, c_derived_tbl *ac)
{
    // Local records are enough, since the encoding form copies codes and sizes and keeps no
    // pointer to its source.
    huff_tbl dc_records[2], ac_records[2];
    huff_tbl *dc_tables[2] = {&dc_records[0], &dc_records[1]};
    huff_tbl *ac_tables[2] = {&ac_records[0], &ac_records[1]};
    for (int n = 0; n < 2; ++n) {
        kyr_std_huff_table(dc_tables, 1, n);
        kyr_std_huff_table(ac_tables, 0, n);
    }
    for (int n = 0; n < 2; ++n) {
        kyr_make_c_derived_tbl(dc_tables, 1, n, &dc[n]);
        kyr_make_c_derived_tbl(ac_tables, 0, n, &ac[n]);
    }
}

void kyr_make_d_derived_tbl(huff_tbl **tables, int is_dc, int table_number, d_derived_tbl *derived)
{
    huff_tbl *table = numbered_table(tables, table_number);
    if (!table || !derived) {
        KYR_DEBUG("%s JERR_NO_HUFF_TABLE\n", __func__);
        return;
    }
    if (!derive_decoding_table(table, __func__, derived))
        return;
    if (!is_dc)
        return;
    // Reached only for DC tables, after derived is complete: a symbol above 15 is reported, but
    // the derived table stays filled.
    const int count = code_count(*table);
    for (int p = 0; p < count; ++p) {
        if (table->symbols[p] > 15) {
            KYR_DEBUG("%s JERR_BAD_HUFF_TABLE\n", __func__);
            return;
        }
    }
}

// The caller supplies the records because dc and ac point into them through pub; they must outlive
// the derived tables. Both pairs are filled before anything is derived from them.
void kyr_make_d_huff_tbl(d_derived_tbl *dc, d_derived_tbl *ac, huff_tbl *dc_tables,
                         huff_tbl *ac_tables)
{
    huff_tbl *dc_pair[2] = {&dc_tables[0], &dc_tables[1]};
    huff_tbl *ac_pair[2] = {&ac_tables[0], &ac_tables[1]};
    for (int n = 0; n < 2; ++n) {
        kyr_std_huff_table(dc_pair, 1, n);
        kyr_std_huff_table(ac_pair, 0, n);
    }
    for (int n = 0; n < 2; ++n) {
        kyr_make_d_derived_tbl(dc_pair, 1, n, &dc[n]);
        kyr_make_d_derived_tbl(ac_pair, 0, n, &ac[n]);
    }
}

huff_tbl *kyr_predad_huff_table(huff_tbl *table)
{
    fill_from_standard(table, kyr::pred_ad_table);
    return table;
}

void kyr_make_d_predad_derived_tbl(huff_tbl *table, d_derived_tbl *derived)
{
    // Symbols get no range check as DC tables do, and a bad code space is reported by message
    // only.
    derive_decoding_table(table, __func__, derived);
}

void kyr_make_d_predad_huff_tbl(d_derived_tbl *derived, huff_tbl *table)
{
    // The table is filled first, then derived from; kyr_predad_huff_table returns its argument,
    // which allows the nesting. derived keeps pointing at table afterwards.
    kyr_make_d_predad_derived_tbl(kyr_predad_huff_table(table), derived);
}

} // extern "C"
