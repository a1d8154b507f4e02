// Hand-built entropy data for decoder tests: fields are appended most significant bit first,
// the way both the Huffman blocks of versions 1.x and the CAVLC macroblocks of 2.1 are read.
// Shared by the Huffman and the CAVLC decoder tests: reuse it for any bit-level fixture.
#ifndef KYR_TESTS_BIT_WRITER_H
#define KYR_TESTS_BIT_WRITER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kyr_test {

class BitWriter
{
public:
    // Appends the low `bits` bits of value (bits = 0..32).
    BitWriter &put(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i)
            put_bit((value >> i) & 1u);
        return *this;
    }

    // Appends a string of '0' and '1' characters; any other character (spaces) is skipped.
    BitWriter &put(const std::string &bits)
    {
        for (char c : bits)
            if (c == '0' || c == '1')
                put_bit(c == '1');
        return *this;
    }

    std::size_t bit_count() const { return bits_; }

    // The bits so far, the last byte completed with `fill` bits (0 or 1).
    std::vector<uint8_t> bytes(int fill = 0) const
    {
        BitWriter copy = *this;
        while (copy.bits_ % 8)
            copy.put_bit(fill != 0);
        return copy.bytes_;
    }

    // The JPEG form of a byte string: every 0xFF data byte followed by a stuffed 0x00.
    static std::vector<uint8_t> stuffed(const std::vector<uint8_t> &data)
    {
        std::vector<uint8_t> out;
        for (uint8_t b : data) {
            out.push_back(b);
            if (b == 0xFF)
                out.push_back(0x00);
        }
        return out;
    }

private:
    void put_bit(bool bit)
    {
        if (bits_ % 8 == 0)
            bytes_.push_back(0);
        if (bit)
            bytes_.back() |= uint8_t(0x80u >> (bits_ % 8));
        ++bits_;
    }

    std::vector<uint8_t> bytes_;
    std::size_t bits_ = 0;
};

} // namespace kyr_test

#endif
