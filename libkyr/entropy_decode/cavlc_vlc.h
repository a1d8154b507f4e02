// Multi-level lookup tables for variable-length codes: the first `bits` bits index the root
// table; longer codes continue in subtables.
#ifndef KYR_CAVLC_VLC_H
#define KYR_CAVLC_VLC_H

#include "entropy_decode/cavlc_bit_reader.h"
#include "kyr/kyr.h"

#include <cstdint>

// len > 0: a code of len (remaining) bits for symbol; len < 0: a subtable of -len bits that
// starts at entry `symbol`; len 0: no code starts with these bits.
struct VLCElem {
    int16_t symbol;
    int16_t len;
};

// The entries live in caller-owned storage of table_allocated elements.
struct VLC {
    int32_t bits = 0;
    VLCElem *table = nullptr;
    int32_t table_size = 0;
    int32_t table_allocated = 0;
};

extern "C" {

// Builds vlc from nb_codes codes (lengths[i] bits of codes[i], symbol symbols[i] or i when
// symbols is null; length 0 skips the code), with a root lookup of nb_bits bits, into the
// storage already in vlc->table. 0, -1 for bad arguments, -2 when the storage is too small,
// -3 when the codes are not prefix-free.
KYR_API int ff_init_vlc_sparse(VLC *vlc, int nb_bits, int nb_codes, const uint8_t *lengths,
                               const uint32_t *codes, const int16_t *symbols);

} // extern "C"

namespace kyr {

// The symbol of the next code, or -1 (nothing consumed at the failing level) when no code
// matches.
inline int read_vlc(GetBitContext *gb, const VLC &vlc)
{
    int start = 0;
    int bits = vlc.bits;
    for (;;) {
        const VLCElem e = vlc.table[start + int(show_bits(gb, bits))];
        if (e.len > 0) {
            skip_bits(gb, e.len);
            return e.symbol;
        }
        if (e.len == 0)
            return -1;
        skip_bits(gb, bits);
        start = e.symbol;
        bits = -e.len;
    }
}

// read_vlc on a window after ensure32(): every code of at most 32 bits fits.
inline int read_vlc(BitWindow &bits, const VLC &vlc)
{
    int start = 0;
    int width = vlc.bits;
    for (;;) {
        const VLCElem e = vlc.table[start + int(bits.peek(width))];
        if (e.len > 0) {
            bits.skip(e.len);
            return e.symbol;
        }
        if (e.len == 0)
            return -1;
        bits.skip(width);
        start = e.symbol;
        width = -e.len;
    }
}

} // namespace kyr

#endif
