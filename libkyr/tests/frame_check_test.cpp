/*
 * Checks what a frame must satisfy before it is decoded, by handing check_frame small hand-made
 * frames and comparing its return code, its message and the state it leaves in the handle. Most of
 * this is driven by a table whose rows build a fresh frame, often damage it in one chosen way, and
 * name the rules it is checked under. Separate tests cover missing arguments, the state taken from
 * the header, the parsed header handed back, and store_output_size. Messages gather in a sink, so
 * where several calls have their messages compared, the sink is cleared between them.
 */
#include "message_sink.h"
#include "test_frames.h"

#include "kyr/frame_check.h"
#include "kyr/kyr.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

namespace {

using kyr_test::make_frame;
using kyr_test::TestFrame;

// The string comes back in brackets at the head of the messages, and the second value is the set
// of versions accepted. 0x12 is not in this set, so a 1.2 frame is refused with -2.
const kyr::FrameRules decode_rules = {"kyr_dec_decode",
                                      kyr::accepts_v10 | kyr::accepts_v11 | kyr::accepts_v21};
// The table below shows where these rules differ from the plain ones: the handle must have use_cpu
// at 0, the format is compared for 1.0 frames but not for 1.1, and a wrong length is reported
// without the source line.
const kyr::FrameRules decode_pass_rules = {"kyr_dec_decode_pass",
                                           kyr::accepts_v10 | kyr::accepts_v11, true, true};
// Used below with version 0x13, which gets -2 even though 1.2 is accepted here.
const kyr::FrameRules decode_rgb_rules = {"kyr_dec_decode_rgb",
                                          kyr::accepts_v10 | kyr::accepts_v11 | kyr::accepts_v12};

// Source lines in "[kyr:%d:func]" messages are not part of what a test pins.
std::string without_line(const std::string &message)
{
    // The pattern is anchored at the start: "[kyr:412:kyr_dec_decode]" becomes
    // "[kyr:L:kyr_dec_decode]", while a message that begins with "[kyr_dec_decode]" has no number
    // to replace and passes through unchanged.
    return std::regex_replace(message, std::regex(R"(^\[kyr:\d+:)"), "[kyr:L:");
}

struct Case {
    const char *what;
    // A reference, so it must name rules that outlive the table, as the constants above do.
    const kyr::FrameRules &rules;
    // Builds the frame anew when called, so what one row does to its bytes or its handle cannot
    // reach another row.
    std::function<TestFrame()> frame;
    int result;
    std::string message; // empty: no message
};

class FrameCheck : public kyr_test::MessageTest
{
};

// The return code and the full text are both pinned, including the spelling of the messages, so
// rewording a message in the library means changing its row here.
TEST_F(FrameCheck, AppliesEveryStepWithItsMessage)
{
    auto v10 = [] { return make_frame(0x10, 16, 16, 0, 10); };
    // Wraps a frame maker so that a change is applied to each frame it makes. The inner lambda
    // copies both functions, because it is called long after the parameters of this one are gone.
    auto with = [](std::function<TestFrame()> base, std::function<void(TestFrame &)> change) {
        return [=] {
            TestFrame f = base();
            change(f);
            return f;
        };
    };
    // For changes to header fields: update() must follow the change, since setting f.header alone
    // leaves the encoded bytes as they were. Rows that need bytes and fields to disagree in a
    // special way write the bytes themselves instead.
    auto header = [&](std::function<void(kyr::FrameHeader &)> change) {
        return with(v10, [=](TestFrame &f) {
            change(f.header);
            f.update();
        });
    };
    // A row with result 0 expects no message. A refused row expects -2 when the version is one the
    // rules do not accept and -1 otherwise; version 0 counts as a broken header and gets -1, not
    // -2. Versions are printed in decimal in the -2 message, so 0x12 reads as 18.
    const Case cases[] = {
        {"a well-formed 1.0 frame", decode_rules, v10, 0, ""},
        {"a well-formed 1.1 frame with thumbnail", decode_rules,
         [] { return make_frame(0x11, 16, 16, 0, 10, true); }, 0, ""},
        {"thumbnail lengths without the thumbnail flag are ignored", decode_rules,
         [] {
             TestFrame f = make_frame(0x11, 16, 16, 0, 10);
             f.header.thumbnail_posinfo_len = 3;
             f.header.thumbnail_data_len = 9;
             // Only the header is rewritten, and the writer gets a bare pointer, so the byte count
             // stays at 36 + 260 + 6 + 10 = 312. Adding the stray 3 and 9 would ask for 324 and
             // refuse the frame.
             kyr::write_frame_header(f.header, f.bytes.data());
             return f;
         },
         0, ""},
        {"a 2.1 frame ignores its position-info field", decode_rules,
         [] {
             TestFrame f = make_frame(0x21, 65, 64, 0, 10);
             // The position info of a 65x64 picture takes 8 bytes here, giving 36 + 8 + 10 = 54 in
             // all. Trusting the field would ask for 36 + 999 + 10 = 1045, so the length has to
             // come from the picture size.
             f.header.posinfo_len = 999;
             kyr::write_frame_header(f.header, f.bytes.data());
             return f;
         },
         0, ""},
        {"queue-mode handle", decode_rules, with(v10, [](TestFrame &f) { f.target.use_queue = 1; }),
         -1, "[kyr_dec_decode] Don't support queue mode\n"},
        {"pass variant on a decoding handle", decode_pass_rules,
         with(v10, [](TestFrame &f) { f.target.use_queue = 1; }), -1,
         "[kyr_dec_decode_pass] config use_cpu invalid\n"},
        {"pass variant in queue mode", decode_pass_rules,
         with(v10,
              [](TestFrame &f) {
                  // use_cpu is tested before use_queue: the row above sets use_queue and still
                  // gets the use_cpu message. It has to be 0 here for the queue check to be
                  // reached.
                  f.target.use_cpu = 0;
                  f.target.use_queue = 1;
              }),
         -1, "[kyr_dec_decode_pass] Don't support queue mode\n"},
        {"wrong label", decode_rules, with(v10, [](TestFrame &f) { f.bytes[2] = 'R'; }), -1,
         "[kyr_dec_decode] dec header label invalid\n"},
        {"version 0", decode_rules, with(v10, [](TestFrame &f) { f.bytes[4] = 0; }), -1,
         "[kyr_dec_decode] dec header version invalid,ver:0x0\n"},
        {"version the entry point lacks", decode_rules,
         [] { return make_frame(0x12, 16, 16, 5, 10); }, -2,
         "[kyr_dec_decode] Don't support version:18\n"},
        {"unknown version", decode_rgb_rules, with(v10, [](TestFrame &f) { f.bytes[4] = 0x13; }),
         -2, "[kyr_dec_decode_rgb] Don't support version:19\n"},
        {"other width", decode_rules, header([](kyr::FrameHeader &h) { h.width = 24; }), -1,
         "[kyr_dec_decode] dec header width/height invalid\n"},
        {"width field 0x8000", decode_rules,
         with(v10,
              [](TestFrame &f) {
                  // The width is stored low byte first at offset 6 and read as a signed 16-bit
                  // value, so 00 80 is -32768. The handle asks for 32768, which has the same low
                  // 16 bits, and the two must still count as different.
                  f.bytes[7] = 0x80;
                  f.bytes[6] = 0;
                  f.target.width = 32768;
              }),
         -1, "[kyr_dec_decode] dec header width/height invalid\n"},
        {"other format", decode_rules, header([](kyr::FrameHeader &h) { h.format = 4; }), -1,
         "[kyr_dec_decode] dec header format invalid,header.format:4, decinfo->format:0\n"},
        {"pass variants compare the format of 1.0 frames", decode_pass_rules,
         with(header([](kyr::FrameHeader &h) { h.format = 4; }),
              [](TestFrame &f) { f.target.use_cpu = 0; }),
         -1,
         "[kyr_dec_decode_pass] dec header format invalid,header.format:4, decinfo->format:0\n"},
        {"pass variants ignore the format of 1.1 frames", decode_pass_rules,
         [] {
             TestFrame f = make_frame(0x11, 16, 16, 0, 10);
             // The same mismatch stops a 1.0 frame in the row above; under the pass rules a 1.1
             // frame gets through with it.
             f.header.format = 4;
             f.target.use_cpu = 0;
             f.update();
             return f;
         },
         0, ""},
        {"quant-table length", decode_rules, header([](kyr::FrameHeader &h) { h.qtbl_len = 259; }),
         -1, "[kyr_dec_decode] dec header qtbl lenght invalid, 259!=260\n"},
        {"position-info length", decode_rules,
         header([](kyr::FrameHeader &h) { h.posinfo_len = 7; }), -1,
         "[kyr_dec_decode] dec header posinfo lenght invalid, 7!=6\n"},
        {"one byte longer than the fields say", decode_rules,
         with(v10, [](TestFrame &f) { f.bytes.push_back(0); }), -1,
         "[kyr:L:kyr_dec_decode] dec header data lenght invalid, header.data_len:10, "
         "src_image_size:299, header.posinfo_len:6, header.qtbl_len:260, sizeof(header):22\n"},
        {"pass variants report lengths without file and line", decode_pass_rules,
         with(v10,
              [](TestFrame &f) {
                  f.target.use_cpu = 0;
                  // Leaves 297 of the 22 + 260 + 6 + 10 = 298 bytes that the fields add up to.
                  f.bytes.pop_back();
              }),
         -1,
         "[kyr_dec_decode_pass] dec header data lenght invalid, header.data_len:10, "
         "src_image_size:297, header.posinfo_len:6, header.qtbl_len:260, sizeof(header):22\n"},
        {"1.1 frame one byte short of its thumbnail", decode_rules,
         [] {
             TestFrame f = make_frame(0x11, 16, 16, 0, 10, true);
             // The full frame is 36 + 260 + 6 + 10 + 3 + 5 = 320 bytes. With the thumbnail flag
             // set, both thumbnail lengths join the sum and also appear in the message.
             f.bytes.pop_back();
             return f;
         },
         -1,
         "[kyr:L:kyr_dec_decode] dec header data lenght invalid, header.data_len:10, "
         "src_image_size:319, header.thumbnail_data_len:5, header.thumbnail_posinfo_len:3, "
         "header.posinfo_len:6, header.qtbl_len:260, sizeof(header):36\n"},
        {"2.1 frame one byte short", decode_rules,
         [] {
             TestFrame f = make_frame(0x21, 65, 64, 0, 10);
             // Version 2.1 has no 260-byte table block, so 36 + 8 + 10 = 54 bytes are due and the
             // message has no qtbl_len part.
             f.bytes.pop_back();
             return f;
         },
         -1,
         "[kyr:L:kyr_dec_decode] dec header data lenght invalid, header.data_len:10, "
         "src_image_size:53, header.posinfo_len:8, sizeof(header):36\n"},
        {"2.1 frame with thumbnail, one byte long", decode_rules,
         [] {
             TestFrame f = make_frame(0x21, 65, 64, 0, 10, true);
             // One more than 54 + 3 + 5 = 62: the size must match exactly, so surplus bytes are
             // refused like missing ones.
             f.bytes.push_back(0);
             return f;
         },
         -1,
         "[kyr:L:kyr_dec_decode] dec header data lenght invalid, header.data_len:10, "
         "src_image_size:63, header.thumbnail_data_len:5, header.thumbnail_posinfo_len:3, "
         "header.posinfo_len:8, sizeof(header):36\n"},
        {"thumbnail lengths that wrap around 32 bits", decode_rules,
         [] {
             TestFrame f = make_frame(0x11, 16, 16, 0, 10);
             f.header.thumbnail = 1;
             // The two lengths add up to 2^32, which is 0 in 32-bit arithmetic. The sum would then
             // be 312, exactly the bytes present, and the frame would pass; the lengths have to be
             // added in a wider type. The message prints them as signed ints.
             f.header.thumbnail_posinfo_len = 0x80000000u;
             f.header.thumbnail_data_len = 0x80000000u;
             kyr::write_frame_header(f.header, f.bytes.data());
             return f;
         },
         -1,
         "[kyr:L:kyr_dec_decode] dec header data lenght invalid, header.data_len:10, "
         "src_image_size:312, header.thumbnail_data_len:-2147483648, "
         "header.thumbnail_posinfo_len:-2147483648, header.posinfo_len:6, header.qtbl_len:260, "
         "sizeof(header):36\n"},
        {"a data length that points before the end of the position info", decode_rules,
         with(v10,
              [](TestFrame &f) {
                  // Read as a signed int this is -1, and 22 + 260 + 6 - 1 = 287 is just the size
                  // set below. The frame is refused only if the length is counted as unsigned.
                  f.header.data_len = 0xFFFFFFFFu;
                  kyr::write_frame_header(f.header, f.bytes.data());
                  f.bytes.resize(287);
              }),
         -1,
         "[kyr:L:kyr_dec_decode] dec header data lenght invalid, header.data_len:-1, "
         "src_image_size:287, header.posinfo_len:6, header.qtbl_len:260, sizeof(header):22\n"},
        {"fewer bytes than a label and version", decode_rules,
         with(v10, [](TestFrame &f) { f.bytes.resize(4); }), -1,
         "[kyr_dec_decode] dec header truncated, src_image_size:4\n"},
        {"fewer bytes than the version's header", decode_rules,
         [] {
             TestFrame f = make_frame(0x11, 16, 16, 0, 10);
             // Enough for the 22-byte header of version 1.0 but not for the 36 bytes of 1.1, so
             // the limit depends on the version byte, which must be read first.
             f.bytes.resize(30);
             return f;
         },
         -1, "[kyr_dec_decode] dec header truncated, src_image_size:30\n"},
    };
    for (const Case &c : cases) {
        kyr_test::clear_messages();
        // Kept in a local because check_frame gets a pointer to the handle inside it and may write
        // there.
        TestFrame f = c.frame();
        kyr::FrameHeader parsed;
        EXPECT_EQ(kyr::check_frame(c.rules, &f.target, f.bytes.data(), f.size(), &parsed), c.result)
            << c.what;
        const std::vector<std::string> messages = kyr_test::messages();
        // Without an expected text the sink must be empty, so an accepted frame that still logs
        // something fails the row.
        if (c.message.empty())
            EXPECT_TRUE(messages.empty()) << c.what << ": " << kyr_test::only_message();
        else
            EXPECT_EQ(without_line(kyr_test::only_message()), c.message) << c.what;
    }
}

// Passing nullptr for the last argument also shows that the parsed header is optional.
TEST_F(FrameCheck, MissingHandleOrBytesAreRefused)
{
    TestFrame f = make_frame(0x10, 16, 16, 0);
    EXPECT_EQ(kyr::check_frame(decode_rules, nullptr, f.bytes.data(), f.size(), nullptr), -1);
    EXPECT_EQ(kyr_test::only_message(), "[kyr_dec_decode] dec handle invalid\n");
    kyr_test::clear_messages();
    // Missing bytes are reported as a truncated header, with the size the caller claimed: 22 + 260
    // + 6 + 10 = 298.
    EXPECT_EQ(kyr::check_frame(decode_rules, &f.target, nullptr, f.size(), nullptr), -1);
    EXPECT_EQ(kyr_test::only_message(),
              "[kyr_dec_decode] dec header truncated, src_image_size:298\n");
}

TEST_F(FrameCheck, TakesTheFrameStateFromEveryHeaderPastTheSizeCheck)
{
    TestFrame v11 = make_frame(0x11, 16, 16, 0);
    v11.header.dctmode = 1;
    v11.update();
    ASSERT_EQ(kyr::check_frame(decode_rules, &v11.target, v11.bytes.data(), v11.size(), nullptr),
              0);
    EXPECT_EQ(v11.target.dctmode, 1);

    // 1.0 frames have no transform field: always the accurate transform.
    TestFrame v10 = make_frame(0x10, 16, 16, 0);
    // A leftover 1, as from an earlier 1.1 frame in the same handle, must be overwritten and not
    // merely left alone.
    v10.target.dctmode = 1;
    ASSERT_EQ(kyr::check_frame(decode_rules, &v10.target, v10.bytes.data(), v10.size(), nullptr),
              0);
    EXPECT_EQ(v10.target.dctmode, 0);

    TestFrame v21 = make_frame(0x21, 65, 64, 0);
    v21.header.qp = 30;
    v21.header.predskip = 1;
    v21.header.dctmode = 1;
    v21.header.format = 4; // refused after the state is taken
    v21.update();
    // The result is -1 because of the format, yet the three values below are already in the
    // handle. Moving the format check ahead of the copying would break this.
    EXPECT_EQ(kyr::check_frame(decode_rules, &v21.target, v21.bytes.data(), v21.size(), nullptr),
              -1);
    EXPECT_EQ(v21.target.qp, 30);
    EXPECT_EQ(v21.target.predskip, 1);
    EXPECT_EQ(v21.target.dctmode, 1);
}

TEST_F(FrameCheck, ReturnsTheParsedHeader)
{
    TestFrame f = make_frame(0x11, 16, 16, 0, 10, true);
    kyr::FrameHeader parsed;
    ASSERT_EQ(kyr::check_frame(decode_rules, &f.target, f.bytes.data(), f.size(), &parsed), 0);
    EXPECT_EQ(parsed.thumbnail_posinfo_len, 3u);
    // The thumbnail starts after the header and table block (36 + 260 = 296), 6 bytes of position
    // info and 10 of picture data.
    EXPECT_EQ(kyr::thumbnail_offset(parsed, parsed.posinfo_len), 296 + 6 + 10);
}

class OutputSize : public kyr_test::MessageTest
{
};

// With a capacity one byte short the call fails but still stores 7651, so a caller can learn the
// size it needs from the failed call.
TEST_F(OutputSize, IsStoredBeforeTheCapacityCheck)
{
    int32_t size = 0;
    EXPECT_EQ(kyr::store_output_size("kyr_dec_decode", 7651, &size, 7650), -1);
    EXPECT_EQ(size, 7651);
    EXPECT_EQ(kyr_test::only_message(), "[kyr_dec_decode] dst data lenght invalid\n");

    kyr_test::clear_messages();
    // Reset so that the 7651 below must come from the second call.
    size = 0;
    EXPECT_EQ(kyr::store_output_size("kyr_dec_decode", 7651, &size, 7651), 0);
    EXPECT_EQ(size, 7651);
    EXPECT_TRUE(kyr_test::messages().empty());

    // A picture larger than an int can say is never reported as fitting.
    EXPECT_EQ(
        kyr::store_output_size("kyr_dec_decode", int64_t(32767) * 32767 * 4, &size, INT32_MAX), -1);
    // 32767 * 32767 * 4 is 4294705156, so the stored size is capped at 2147483647. That equals the
    // capacity passed in, and the call must still fail: the comparison has to use the full 64-bit
    // size, not the capped one.
    EXPECT_EQ(size, INT32_MAX);
}

} // namespace
