/*
 * Builds multi-level lookup tables for variable-length codes inside storage supplied by the
 * caller. The entry point validates the codes and collects them in a list; a recursive builder
 * then places codes that fit the index directly and gives longer ones subtables, appended behind
 * their parent.
 */
#include "entropy_decode/cavlc_vlc.h"

#include <vector>

namespace {

struct Code {
    uint32_t bits; // the len remaining bits of the code
    int len;
    int16_t symbol;
};

constexpr int max_code_length = 32;
constexpr int max_table_bits = 14; // subtable starts must fit a 16-bit entry

// Fills a table of table_bits at the end of the storage; returns its start or a negative error.
int build_table(VLC *vlc, int table_bits, const std::vector<Code> &codes)
{
    const int32_t size = 1 << table_bits;
    const int32_t start = vlc->table_size;
    if (start + size > vlc->table_allocated || start + size > 32767)
        return -2;
    // Space is claimed before recursing, so that subtables start after this table.
    vlc->table_size += size;
    for (int32_t i = 0; i < size; ++i)
        vlc->table[start + i] = VLCElem{0, 0};

    for (const Code &c : codes) {
        if (c.len > table_bits)
            continue;
        // A short code fills every index that begins with it: code 01 in an 8-bit table takes
        // entries 64 to 127.
        const int32_t first = int32_t(c.bits << (table_bits - c.len));
        const int32_t count = 1 << (table_bits - c.len);
        for (int32_t i = first; i < first + count; ++i) {
            // An occupied entry means that two codes are equal or one is a prefix of the other.
            if (vlc->table[start + i].len != 0)
                return -3;
            vlc->table[start + i] = VLCElem{c.symbol, int16_t(c.len)};
        }
    }

    for (int32_t prefix = 0; prefix < size; ++prefix) {
        std::vector<Code> longer;
        int longest = 0;
        for (const Code &c : codes) {
            if (c.len <= table_bits || int32_t(c.bits >> (c.len - table_bits)) != prefix)
                continue;
            const int rest = c.len - table_bits;
            longer.push_back(Code{c.bits & ((1u << rest) - 1u), rest, c.symbol});
            longest = rest > longest ? rest : longest;
        }
        if (longer.empty())
            continue;
        if (vlc->table[start + prefix].len != 0)
            return -3;
        const int sub_bits = longest < table_bits ? longest : table_bits;
        const int sub_start = build_table(vlc, sub_bits, longer);
        if (sub_start < 0)
            return sub_start;
        // A negative length marks a link: symbol holds the subtable's start and -len its index
        // width.
        vlc->table[start + prefix] = VLCElem{int16_t(sub_start), int16_t(-sub_bits)};
    }
    return start;
}

} // namespace

extern "C" int ff_init_vlc_sparse(VLC *vlc, int nb_bits, int nb_codes, const uint8_t *lengths,
                                  const uint32_t *codes, const int16_t *symbols)
{
    if (!vlc || !vlc->table || nb_bits < 1 || nb_bits > max_table_bits || nb_codes < 0
        || (nb_codes > 0 && (!lengths || !codes)))
        return -1;
    std::vector<Code> list;
    for (int i = 0; i < nb_codes; ++i) {
        if (lengths[i] == 0)
            continue;
        // The length check comes first because shifting a 32-bit value by 32 is undefined.
        if (lengths[i] > max_code_length || (lengths[i] < 32 && (codes[i] >> lengths[i]) != 0))
            return -1;
        list.push_back(Code{codes[i], lengths[i], symbols ? symbols[i] : int16_t(i)});
    }
    vlc->bits = nb_bits;
    // Restarting at 0 puts the first table at the start of the storage.
    vlc->table_size = 0;
    const int start = build_table(vlc, nb_bits, list);
    return start < 0 ? start : 0;
}
