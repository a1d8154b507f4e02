// Little-endian field access on caller bytes: no struct punning, no alignment assumptions.
#ifndef KYR_BYTE_IO_H
#define KYR_BYTE_IO_H

#include <cstdint>

namespace kyr {

inline int16_t load_le16s(const uint8_t *p)
{
    // Combined as unsigned first, then reinterpreted as signed: bytes FE FF give 0xFFFE, which is
    // -2.
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

inline uint16_t load_le16u(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t load_le32u(const uint8_t *p)
{
    // Each byte is widened before shifting, since a top byte of 128 or more would overflow a
    // signed int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8)
           | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void store_le16(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void store_le32(uint8_t *p, uint32_t v)
{
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace kyr

#endif
