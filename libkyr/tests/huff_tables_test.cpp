/*
 * Checks the Huffman table builders against each other: encoder tables must give known codes, and
 * decoder tables must turn those codes back into their symbols. bits_of() writes a code as text
 * and decode() reads it through a derived table. The error tests pass bad table numbers or damaged
 * tables and compare the message left behind. The last group derives a 247-symbol table and tries
 * it on every 16-bit input.
 */
#include "message_sink.h"

#include "kyr/kyr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using kyr_test::MessageTest;
using kyr_test::only_message;

// A code as a string of '0' and '1', most significant bit first.
std::string bits_of(uint32_t code, int length)
{
    std::string s;
    for (int b = length - 1; b >= 0; --b)
        s += (code >> b) & 1 ? '1' : '0';
    return s;
}

// Decodes one symbol from the front of bits with a derived table: the 8-bit lookahead first,
// then the code-length walk over max_code. Returns the symbol and its length, or -1.
struct Decoded {
    int symbol = -1;
    int length = 0;
};

Decoded decode(const d_derived_tbl &t, const std::string &bits)
{
    auto value = [&](int n) {
        int64_t v = 0;
        // Bits past the end of the string count as zeros, so "00" alone still fills the 8-bit
        // peek.
        for (int i = 0; i < n; ++i)
            v = v * 2 + (i < int(bits.size()) && bits[i] == '1');
        return v;
    };
    const int64_t peek = value(8);
    // A zero peek_len means that no code of 8 bits or fewer starts here, so the walk below can
    // begin at 9.
    if (t.peek_len[peek])
        return {t.peek_symbol[peek], t.peek_len[peek]};
    for (int l = 9; l <= 16; ++l) {
        const int64_t code = value(l);
        // Codes of one length are consecutive, so an offset per length turns a code into its index
        // in symbols. For 111111110 in dc[0], the peek of 255 finds nothing, value(9) is 510, and
        // an offset of -499 gives index 11.
        if (code <= t.max_code[l])
            return {t.pub->symbols[code + t.value_offset[l]], l};
    }
    return {};
}

// The pointers refer to the object's own records, so a copied HuffPair would still point into the
// original.
struct HuffPair {
    huff_tbl records[2];
    huff_tbl *tables[2] = {&records[0], &records[1]};
};

TEST(StandardHuffmanTables, HaveThePublishedCodes)
{
    c_derived_tbl dc[2], ac[2];
    kyr_make_c_huff_tbl(dc, ac);
    const struct {
        const c_derived_tbl &table;
        int symbol;
        const char *code;
    } cases[] = {
        {dc[0], 0, "00"},
        {dc[0], 1, "010"},
        {dc[0], 5, "110"},
        {dc[0], 11, "111111110"},
        {dc[1], 0, "00"},
        {dc[1], 11, "11111111110"},
        {ac[0], 0x00, "1010"},
        {ac[0], 0x01, "00"},
        {ac[0], 0xF0, "11111111001"},
        {ac[0], 0xFA, "1111111111111110"},
        {ac[1], 0x00, "00"},
        {ac[1], 0xF0, "1111111010"},
        {ac[1], 0xFA, "1111111111111110"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bits_of(c.table.enc_code[c.symbol], c.table.enc_size[c.symbol]), c.code)
            << "symbol " << c.symbol;
    EXPECT_EQ(dc[0].enc_size[12], 0); // no code beyond category 11
    EXPECT_EQ(ac[0].enc_size[0x0B], 0);
}

TEST(StandardHuffmanTables, DecodeEveryCodeTheEncoderWrites)
{
    c_derived_tbl enc_dc[2], enc_ac[2];
    kyr_make_c_huff_tbl(enc_dc, enc_ac);
    d_derived_tbl dec_dc[2], dec_ac[2];
    huff_tbl dc_records[2], ac_records[2];
    kyr_make_d_huff_tbl(dec_dc, dec_ac, dc_records, ac_records);

    // The AC tables have 162 codes: 16 run lengths times 10 sizes, plus end of block (0x00) and
    // the run of 16 zeros (0xF0).
    const struct {
        const c_derived_tbl &enc;
        const d_derived_tbl &dec;
        int codes;
    } tables[] = {{enc_dc[0], dec_dc[0], 12},
                  {enc_dc[1], dec_dc[1], 12},
                  {enc_ac[0], dec_ac[0], 162},
                  {enc_ac[1], dec_ac[1], 162}};
    for (const auto &t : tables) {
        int codes = 0;
        for (int symbol = 0; symbol < 256; ++symbol) {
            const int size = t.enc.enc_size[symbol];
            if (!size)
                continue;
            ++codes;
            // Trailing ones stand for the bits of whatever follows the code.
            const Decoded d = decode(t.dec, bits_of(t.enc.enc_code[symbol], size) + "11111111");
            EXPECT_EQ(d.symbol, symbol);
            EXPECT_EQ(d.length, size);
        }
        EXPECT_EQ(codes, t.codes);
        // A 17-bit value is at most 131071, so this entry ends any walk that gets past length 16.
        // decode() stops at 16 by itself.
        EXPECT_EQ(t.dec.max_code[17], 0xFFFFF);
    }
    // decode() fetches symbols through pub, so the records must outlive the tables derived from
    // them.
    EXPECT_EQ(dec_dc[0].pub, &dc_records[0]);
    EXPECT_EQ(dec_ac[1].pub, &ac_records[1]);
}

class HuffmanTableErrors : public MessageTest
{
};

TEST_F(HuffmanTableErrors, TableNumbersOtherThanZeroOrOneAreRefused)
{
    HuffPair pair;
    EXPECT_EQ(kyr_std_huff_table(pair.tables, 1, 2), nullptr);
    EXPECT_EQ(only_message(), "kyr_std_huff_table JERR_NO_HUFF_TABLE\n");
    EXPECT_EQ(kyr_std_huff_table(pair.tables, 0, 1), &pair.records[1]);

    for (int number : {2, 3, 4, -1}) {
        kyr_test::clear_messages();
        d_derived_tbl d;
        kyr_make_d_derived_tbl(pair.tables, 0, number, &d);
        EXPECT_EQ(only_message(), "kyr_make_d_derived_tbl JERR_NO_HUFF_TABLE\n");
        kyr_test::clear_messages();
        c_derived_tbl c;
        kyr_make_c_derived_tbl(pair.tables, 0, number, &c);
        EXPECT_EQ(only_message(), "kyr_make_c_derived_tbl JERR_NO_HUFF_TABLE\n");
    }
}

TEST_F(HuffmanTableErrors, BadTablesAreReported)
{
    // counts[l] is the number of codes of length l. One bit has room for two codes, not three; in
    // the second case code 0 leaves only 10 and 11 for three codes. The third case fits its code
    // space, so only symbol 16 is wrong.
    struct Case {
        const char *what;
        uint8_t counts[17];
        uint8_t symbols[8];
        bool is_dc;
    } cases[] = {
        {"three codes of length one", {0, 3}, {0, 1, 2}, false},
        {"over-full at length two", {0, 1, 3}, {0, 1, 2, 3}, false},
        {"a DC symbol above 15", {0, 0, 2}, {3, 16}, true},
    };
    for (const Case &c : cases) {
        HuffPair pair;
        std::memset(&pair.records[0], 0, sizeof(huff_tbl));
        std::memcpy(pair.records[0].counts, c.counts, sizeof c.counts);
        std::memcpy(pair.records[0].symbols, c.symbols, sizeof c.symbols);

        kyr_test::clear_messages();
        d_derived_tbl d;
        kyr_make_d_derived_tbl(pair.tables, c.is_dc, 0, &d);
        EXPECT_EQ(only_message(), "kyr_make_d_derived_tbl JERR_BAD_HUFF_TABLE\n") << c.what;
        kyr_test::clear_messages();
        c_derived_tbl e;
        kyr_make_c_derived_tbl(pair.tables, c.is_dc, 0, &e);
        EXPECT_EQ(only_message(), "kyr_make_c_derived_tbl JERR_BAD_HUFF_TABLE\n") << c.what;
    }
}

TEST_F(HuffmanTableErrors, MoreThan256CodesAreRefusedBeforeAnyCodeIsMade)
{
    HuffPair pair;
    std::memset(&pair.records[0], 0, sizeof(huff_tbl));
    // The total is 257, yet these codes would fit easily into 16 bits, so only the number of codes
    // can cause the error.
    pair.records[0].counts[16] = 255;
    pair.records[0].counts[15] = 2;
    d_derived_tbl d;
    kyr_make_d_derived_tbl(pair.tables, 0, 0, &d);
    EXPECT_EQ(only_message(), "kyr_make_d_derived_tbl JERR_BAD_HUFF_TABLE\n");
}

TEST_F(HuffmanTableErrors, EncoderRefusesASymbolWithTwoCodes)
{
    HuffPair pair;
    std::memset(&pair.records[1], 0, sizeof(huff_tbl));
    pair.records[1].counts[2] = 3;
    // Three codes of length two fit, but enc_code has one slot per symbol and cannot hold both
    // codes of 7.
    const uint8_t symbols[] = {7, 9, 7};
    std::memcpy(pair.records[1].symbols, symbols, sizeof symbols);
    c_derived_tbl e;
    kyr_make_c_derived_tbl(pair.tables, 0, 1, &e);
    EXPECT_EQ(only_message(), "kyr_make_c_derived_tbl JERR_BAD_HUFF_TABLE\n");
}

class PredAdTable : public MessageTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs before the table is derived, so that messages from the derivation
        // are still there for the first test.
        MessageTest::SetUp();
        kyr_make_d_predad_huff_tbl(&derived, &record);
    }
    huff_tbl record;
    d_derived_tbl derived;
};

TEST_F(PredAdTable, DerivesWithoutComplaintAndDecodesItsShortCodes)
{
    EXPECT_TRUE(kyr_test::messages().empty()); // the complete code space is valid
    EXPECT_EQ(derived.pub, &record);
    const Decoded zero = decode(derived, "00");
    EXPECT_EQ(zero.symbol, 123);
    EXPECT_EQ(zero.length, 2);
    EXPECT_EQ(decode(derived, "010").symbol, 122);
    EXPECT_EQ(decode(derived, "011").symbol, 124);
    const Decoded last = decode(derived, "1111111111111111");
    EXPECT_EQ(last.symbol, 245);
    EXPECT_EQ(last.length, 16);
}

TEST_F(PredAdTable, EverySixteenBitPatternStartsWithACode)
{
    int covered_by_lookahead = 0;
    for (uint32_t pattern = 0; pattern < 65536; ++pattern) {
        const Decoded d = decode(derived, bits_of(pattern, 16));
        ASSERT_GE(d.symbol, 0) << bits_of(pattern, 16);
        ASSERT_LE(d.symbol, 246);
        covered_by_lookahead += d.length <= 8;
    }
    // Codes of length l <= 8 cover 2^(16 - l) patterns each.
    const int counts[] = {0, 0, 1, 2, 2, 3, 6, 9, 12};
    // Length 2 gives 1 << 14 = 16384 patterns, length 3 gives 2 << 13 = 16384, and so on to 60928
    // in all. The other 4608 patterns need the walk over longer codes.
    int expected = 0;
    for (int l = 1; l <= 8; ++l)
        expected += counts[l] << (16 - l);
    EXPECT_EQ(covered_by_lookahead, expected);
}

TEST_F(PredAdTable, FillsEveryOffsetOnce)
{
    bool seen[247] = {};
    int total = 0;
    for (int l = 1; l <= 16; ++l)
        total += record.counts[l];
    // With exactly 247 entries, none above 246 and none repeated, each value from 0 to 246 must
    // occur. The assertions come first because they also keep the indexes into symbols and seen in
    // range.
    ASSERT_EQ(total, 247);
    for (int i = 0; i < total; ++i) {
        ASSERT_LE(record.symbols[i], 246);
        EXPECT_FALSE(seen[record.symbols[i]]) << int(record.symbols[i]);
        seen[record.symbols[i]] = true;
    }
}

} // namespace
