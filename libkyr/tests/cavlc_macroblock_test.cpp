#include "bit_writer.h"

#include "entropy_decode/cavlc_bit_reader.h"
#include "entropy_decode/cavlc_macroblock.h"
#include "entropy_decode/cavlc_residual.h"
#include "kyr/kyr.h"
#include "kyr/tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using kyr_test::BitWriter;

// The canonical code of every pred_ad symbol, derived from the table's counts.
struct PredAdCodes {
    uint32_t code[256] = {};
    int length[256] = {};
    PredAdCodes()
    {
        uint32_t next = 0;
        int index = 0;
        for (int l = 1; l <= 16; ++l) {
            for (int i = 0; i < kyr::pred_ad_table.counts[l]; ++i) {
                const int symbol = kyr::pred_ad_table.symbols[index++];
                code[symbol] = next++;
                length[symbol] = l;
            }
            next <<= 1;
        }
    }
};

const PredAdCodes &pred_ad_codes()
{
    static const PredAdCodes codes;
    return codes;
}

bool on_cross(int b)
{
    return b / 8 == 3 || b % 8 == 3;
}

// Side information of one macroblock and the bits of the coefficient sets of its coded blocks.
struct Macroblock {
    uint8_t cbp[8] = {};
    uint8_t mode[64] = {};
    uint8_t pred_ad[64];
    std::string sets[64]; // the four sets of a coded block, as bits
    Macroblock() { std::memset(pred_ad, kyr::pred_ad_zero, sizeof pred_ad); }

    BitWriter intra_bits() const
    {
        BitWriter w;
        for (uint8_t byte : cbp)
            w.put(byte, 8);
        for (int b = 0; b < 64; ++b) {
            if (b == 8 * 3 + 3) {
                w.put(pred_ad[b], 8);
            } else {
                w.put(mode[b], on_cross(b) ? 1 : 2);
                w.put(pred_ad_codes().code[pred_ad[b]], pred_ad_codes().length[pred_ad[b]]);
            }
            w.put(sets[b]);
        }
        return w;
    }

    BitWriter predskip_bits() const
    {
        BitWriter w;
        for (uint8_t byte : cbp)
            w.put(byte, 8);
        for (int b = 0; b < 64; ++b)
            w.put(pred_ad[b], 8).put(sets[b]);
        return w;
    }
};

// What a macroblock reader left behind.
struct Parsed {
    int result = 0;
    int bits_read = 0;
    std::vector<int16_t> coefficients = std::vector<int16_t>(4096);
    uint8_t cbp[8];
    uint8_t mode[64];
    uint8_t pred_ad[64];
    Parsed()
    {
        std::memset(cbp, 0xEE, sizeof cbp);
        std::memset(mode, 0xEE, sizeof mode);
        std::memset(pred_ad, 0xEE, sizeof pred_ad);
    }
};

// stale: what the coefficient buffer holds before, as a previous frame leaves it.
Parsed parse(const BitWriter &w, bool predskip, const d_derived_tbl *table = nullptr,
             int16_t stale = 0)
{
    static d_derived_tbl standard;
    static huff_tbl record;
    static const bool built = (kyr_make_d_predad_huff_tbl(&standard, &record), true);
    (void)built;
    const std::vector<uint8_t> bytes = w.bytes();
    GetBitContext gb;
    kyr::init_get_bits(&gb, bytes.data(), int32_t(8 * bytes.size()));
    Parsed p;
    std::fill(p.coefficients.begin(), p.coefficients.end(), stale);
    p.result =
        predskip ? jdhuff_cpu_cavlc_predskip_decode_mb(p.coefficients.data(), &gb, p.cbp, p.pred_ad)
                 : jdhuff_cpu_cavlc_decode_mb(p.coefficients.data(), &gb, p.cbp, p.mode, p.pred_ad,
                                              table ? table : &standard);
    p.bits_read = gb.index;
    return p;
}

TEST(CavlcMacroblockTest, SideInformationWithoutCoefficientsTakes310Bits)
{
    Macroblock mb;
    mb.pred_ad[8 * 3 + 3] = 200;
    for (int b = 0; b < 64; ++b)
        mb.mode[b] = uint8_t(on_cross(b) ? b % 2 : b % 4);
    const BitWriter w = mb.intra_bits();
    ASSERT_EQ(w.bit_count(), 310u);

    const Parsed p = parse(w, false);
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(p.bits_read, 310);
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(p.cbp[j], 0);
    for (int b = 0; b < 64; ++b) {
        EXPECT_EQ(p.pred_ad[b], mb.pred_ad[b]) << b;
        if (b != 8 * 3 + 3) {
            EXPECT_EQ(p.mode[b], mb.mode[b]) << b;
        }
    }
    EXPECT_EQ(p.mode[8 * 3 + 3], 0xEE); // the centre has no mode
    for (int16_t c : p.coefficients)
        ASSERT_EQ(c, 0);
}

TEST(CavlcMacroblockTest, PredAdSymbolsOfEveryLengthDecode)
{
    Macroblock mb;
    const uint8_t symbols[] = {123, 122, 124, 121, 125, 0, 246, 245, 1, 60, 200};
    for (int b = 0; b < 64; ++b)
        if (b != 8 * 3 + 3)
            mb.pred_ad[b] = symbols[b % sizeof symbols];
    const Parsed p = parse(mb.intra_bits(), false);
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(p.bits_read, int(mb.intra_bits().bit_count()));
    for (int b = 0; b < 64; ++b)
        EXPECT_EQ(p.pred_ad[b], mb.pred_ad[b]) << b;
    EXPECT_EQ(pred_ad_codes().length[245], 16);
    EXPECT_EQ(pred_ad_codes().code[245], 0xFFFFu); // sixteen 1-bits
}

TEST(CavlcMacroblockTest, PredictionSkipWithoutCoefficientsTakes576Bits)
{
    Macroblock mb;
    for (int b = 0; b < 64; ++b)
        mb.pred_ad[b] = uint8_t(4 * b + 1);
    const BitWriter w = mb.predskip_bits();
    ASSERT_EQ(w.bit_count(), 576u);
    const Parsed p = parse(w, true);
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(p.bits_read, 576);
    for (int b = 0; b < 64; ++b)
        EXPECT_EQ(p.pred_ad[b], 4 * b + 1) << b;
    EXPECT_EQ(p.mode[0], 0xEE); // no modes in this syntax
}

// Block (0, 0) and (0, 1) coded: the counts of one block are the context of the next sets.
TEST(CavlcMacroblockTest, CodedBlocksReadFourSetsWithNeighbourContexts)
{
    for (bool predskip : {false, true}) {
        Macroblock mb;
        mb.cbp[0] = 0x03;
        // set 0: two +1 at scan 0 and 1 (count 2); set 1: the same; sets 2 and 3 see the
        // count 2 above them (column 2..3: empty code 11)
        mb.sets[0] = "001 00 111  001 00 111  11  11";
        // block (0, 1): sets 0 and 1 see set 1 of block (0, 0) on their left (2: code 11);
        // sets 2 and 3 see two zero counts (code 1)
        mb.sets[1] = "11 11 1 1";
        const BitWriter w = predskip ? mb.predskip_bits() : mb.intra_bits();
        EXPECT_EQ(w.bit_count(), (predskip ? 576u : 310u) + 20 + 6);
        const Parsed p = parse(w, predskip);
        EXPECT_EQ(p.result, 1);
        EXPECT_EQ(p.bits_read, int(w.bit_count()));
        EXPECT_EQ(p.cbp[0], 0x03);
        std::vector<int16_t> expected(4096);
        for (int n = 0; n < 2; ++n)
            for (int i = 0; i < 2; ++i)
                expected[kyr::cavlc_set_scan[n][i]] = 1;
        EXPECT_EQ(p.coefficients, expected) << "predskip " << predskip;
    }
}

TEST(CavlcMacroblockTest, InvalidPredAdCodeAbandonsTheMacroblock)
{
    // A table with the single code 0: every code starting with 1 is invalid.
    huff_tbl one_code = {};
    one_code.counts[1] = 1;
    one_code.symbols[0] = 7;
    d_derived_tbl table;
    kyr_make_d_predad_derived_tbl(&one_code, &table);

    BitWriter w;
    w.put(0, 32).put(0, 32); // cbp
    w.put("00 0");           // block (0, 0): mode 0, symbol 7
    w.put("01 1");           // block (0, 1): mode 1, an invalid code
    w.put(0xFFFF, 16);       // never read as side information
    const Parsed p = parse(w, false, &table);
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.pred_ad[0], 7);
    EXPECT_EQ(p.mode[1], 1);
    EXPECT_EQ(p.pred_ad[1], 0xEE);
    EXPECT_EQ(p.mode[2], 0xEE);
}

// Reconstruction reads every block whose cbp bit is set, the ones never reached too: none of
// them may keep a previous frame's coefficients.
TEST(CavlcMacroblockTest, CodedBlocksKeepNoStaleCoefficients)
{
    huff_tbl one_code = {};
    one_code.counts[1] = 1;
    one_code.symbols[0] = 7;
    d_derived_tbl table;
    kyr_make_d_predad_derived_tbl(&one_code, &table);

    BitWriter w;
    w.put(0xFFFFFFFFu, 32).put(0xFFFFFFFFu, 32); // every block coded
    w.put("00 0").put("1 1 1 1");                // block (0, 0): four empty sets
    w.put("01 1");                               // block (0, 1): an invalid code
    for (bool predskip : {false, true}) {
        const Parsed p = parse(w, predskip, &table, 0x3333);
        EXPECT_EQ(p.coefficients, std::vector<int16_t>(4096, 0)) << "predskip " << predskip;
    }
}

TEST(CavlcMacroblockTest, TruncatedDataReadsAsZeroBits)
{
    // Nothing at all: cbp 0, every mode 0 and every symbol 00 (123); the centre level 0.
    const Parsed p = parse(BitWriter(), false);
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(p.pred_ad[8 * 3 + 3], 0);
    EXPECT_EQ(p.pred_ad[0], 123);
    EXPECT_EQ(p.mode[63], 0);
}

} // namespace
