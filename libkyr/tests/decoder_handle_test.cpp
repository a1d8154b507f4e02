// Decoder handles: create variants, the two-step life cycle, and the header queries.
#include "coded_frames.h"
#include "message_sink.h"
#include "test_frames.h"

#include "kyr/dec_info.h"
#include "kyr/kyr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace {

using kyr_test::clear_messages;
using kyr_test::messages;
using kyr_test::only_message;

// Takes decoder handles from creation to destruction and tries the functions that read facts from
// a frame header without decoding the picture. A table of parameter records runs through the
// create functions, and single tests then look at the sizes a handle derives, at taking away and
// restoring its buffers, and at null handles. Results are judged by return value, by the fields of
// dec_info and by the text in the message log. The log collects within a test, so it is cleared
// between calls whose messages are compared.
class DecoderHandle : public kyr_test::MessageTest
{
};

// Builds the line logged when a create, mem-create or destroy call succeeds on a handle. The
// pointer is narrowed to unsigned, so with 64-bit pointers just the low 32 bits are printed, and
// the expected text has to be cut in the same way as the logged one.
std::string handle_message(const char *func, const dec_info *handle)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s,handle:0x%x\n", func,
                  unsigned(reinterpret_cast<uintptr_t>(handle)));
    return text;
}

// One row of the create table. The last two numbers of param switch on cpu decoding and queue
// mode, in that order, as the rows that combine them show.
struct CreateCase {
    const char *what;
    kyr_dec_param_ext param;
    bool rgb;            // kyr_dec_create_rgb instead of kyr_dec_create_ext
    const char *message; // null: the handle is created
};

TEST_F(DecoderHandle, CreateRefusesWhatItCannotDecode)
{
    // The rows sit on both sides of each limit: 32767 is an accepted width while 32768 is a
    // refused height, format 4 passes on a YUV handle while 5 does not, and format 6 passes on an
    // RGB handle while 7 does not. Queue mode is refused together with cpu decoding and on RGB
    // handles.
    const CreateCase cases[] = {
        {"queue mode with cpu decoding",
         {16, 16, 0, 1, 1},
         false,
         "[kyr_dec_create_ext] Don't support queue mode when use cpu decode\n"},
        {"width 0",
         {0, 16, 0, 1, 0},
         false,
         "[kyr_dec_create_ext] dec param width/height invalid,width:0,height:16\n"},
        {"height 32768",
         {16, 32768, 0, 1, 0},
         false,
         "[kyr_dec_create_ext] dec param width/height invalid,width:16,height:32768\n"},
        {"negative width",
         {-8, 16, 0, 0, 0},
         false,
         "[kyr_dec_create_ext] dec param width/height invalid,width:-8,height:16\n"},
        {"format 1",
         {16, 16, 1, 1, 0},
         false,
         "[kyr_dec_create_ext] dec param format invalid,format:1\n"},
        {"an RGB format on a YUV handle",
         {16, 16, 5, 1, 0},
         false,
         "[kyr_dec_create_ext] dec param format invalid,format:5\n"},
        {"RGB queue mode", {16, 16, 6, 0, 1}, true, nullptr},
        {"format 7 on an RGB handle",
         {16, 16, 7, 1, 0},
         true,
         "[kyr_dec_create_rgb] dec param format invalid,format:7\n"},
        {"the largest picture", {32767, 8, 4, 0, 0}, false, nullptr},
        {"a 1 x 1 RGB picture", {1, 1, 6, 1, 0}, true, nullptr},
        {"queue mode without cpu decoding", {16, 16, 0, 0, 1}, false, nullptr},
    };
    for (const CreateCase &c : cases) {
        clear_messages();
        dec_info *h = c.rgb ? kyr_dec_create_rgb(&c.param) : kyr_dec_create_ext(&c.param);
        if (c.message) {
            EXPECT_EQ(h, nullptr) << c.what;
            EXPECT_EQ(only_message(), c.message) << c.what;
        } else if (std::string(c.what) == "RGB queue mode") {
            // This row has a null message and is still a refusal. It is picked out by its label
            // because two messages are logged and the second is the one compared, so renaming the
            // row would send it to the branch for created handles.
            EXPECT_EQ(h, nullptr) << c.what;
            ASSERT_EQ(messages().size(), 2u);
            EXPECT_EQ(messages()[1],
                      "[kyr_dec_create_rgb] Don't support queue mode when use rgb decode\n");
        } else {
            // Stops the test on a null handle, because the destroy call below must return 0 and
            // would be given that null.
            ASSERT_NE(h, nullptr) << c.what;
            EXPECT_EQ(only_message(),
                      handle_message(c.rgb ? "kyr_dec_create_rgb" : "kyr_dec_create_ext", h));
            EXPECT_EQ(kyr_dec_destroy(h), 0);
        }
    }
    EXPECT_EQ(kyr_dec_create(nullptr), nullptr);
}

// Checks the sizes worked out at creation. Planes are padded to whole 8 x 8 blocks and the
// position info has one entry per block.
TEST_F(DecoderHandle, PadsTheGeometryAndExpectsThePositionInfo)
{
    kyr_dec_param yuv = {1920, 1080, 0, 1};
    dec_info *h = kyr_dec_create(&yuv);
    ASSERT_NE(h, nullptr);
    // Luma has 240 x 135 = 32400 blocks. Each chroma plane is 960 x 540, its height is padded to
    // 544, and that gives 120 x 68 = 8160 blocks.
    EXPECT_EQ(h->target.posinfo_len, 32400 + 2 * 8160);
    EXPECT_EQ(h->geometry.planes[1].padded_height, 544);
    EXPECT_EQ(h->outputbuf_size, size_t(1920 * 1080 + 2 * 960 * 544));
    kyr_dec_destroy(h);

    kyr_dec_param_ext rgb = {17, 9, 6, 1, 0};
    h = kyr_dec_create_rgb(&rgb);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->is_rgb && h->has_alpha);
    // 17 x 9 is padded to 24 x 16, which is 3 x 2 blocks in each of four channels, so 24 entries.
    EXPECT_EQ(h->target.posinfo_len, 4 * 3 * 2);
    EXPECT_EQ(h->dev_outputbuf_size, size_t(4 * 24 * 16));
    kyr_dec_destroy(h);

    // The 16 bytes of kyr_dec_create_unif are read as a copy of the record.
    const int32_t raw[4] = {16, 16, 4, 0};
    h = kyr_dec_create_unif(raw);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->target.format, 4);
    EXPECT_EQ(h->outputbuf, nullptr); // use_cpu 0: no working buffers
    // Format 4 halves the chroma width and keeps its height: 2 x 2 luma blocks plus 1 x 2 blocks
    // in each of two 8 x 16 chroma planes make 8.
    EXPECT_EQ(h->target.posinfo_len, 4 + 2 * 2);
    kyr_dec_destroy(h);
}

// Decodes a flat 16 x 16 frame; 0 when the picture is the expected one.
int decode_flat(dec_info *h, uint16_t quant, std::vector<uint8_t> *out)
{
    kyr_test::HuffmanPicture p;
    p.quant[0] = p.quant[1] = quant;
    const std::vector<uint8_t> frame = kyr_test::flat_frame(p, [](int, int, int) { return 10; });
    // 384 is 16 x 16 luma samples plus two 8 x 8 chroma planes. Zeroing them before each decode
    // keeps an earlier picture from passing as the new result.
    out->assign(384, 0);
    int size = 0;
    // The return code of the decode is handed on as it is. Comparing the samples in out is left to
    // the caller.
    return kyr_dec_decode(h, frame.data(), int(frame.size()), out->data(), &size, int(out->size()));
}

TEST_F(DecoderHandle, LendsItsBuffersAndRebuildsThem)
{
    kyr_dec_param_ext p = {16, 16, 0, 1, 0};
    dec_info *h = kyr_dec_create_no_malloc(&p);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(only_message(), handle_message("kyr_dec_create_no_malloc", h));
    std::vector<uint8_t> picture;
    clear_messages();
    EXPECT_EQ(decode_flat(h, 8, &picture), -1); // no buffers: expects no position info
    // The frame carries 6 position entries, four luma blocks and two chroma blocks, while a handle
    // without buffers expects 0.
    EXPECT_EQ(only_message(), "[kyr_dec_decode] dec header posinfo lenght invalid, 6!=0\n");

    clear_messages();
    EXPECT_EQ(kyr_dec_mem_create(h), 0);
    EXPECT_EQ(only_message(), handle_message("kyr_dec_mem_create", h));
    ASSERT_EQ(decode_flat(h, 8, &picture), 0);
    // A block holding just a DC value has the flat level DC x quant / 8 + 128, here 10 x 8 / 8 +
    // 128 = 138. With quant 16 further down it is 148.
    EXPECT_EQ(picture, std::vector<uint8_t>(384, 138)); // DC 10, quant 8
    EXPECT_EQ(h->quant_loaded, 1);

    EXPECT_EQ(kyr_dec_mem_destroy(h), 0);
    EXPECT_EQ(h->outputbuf, nullptr);
    EXPECT_EQ(decode_flat(h, 8, &picture), -1);

    // Rebuilt buffers forget the tables: the next frame's quant 16 is taken.
    EXPECT_EQ(kyr_dec_mem_create(h), 0);
    // The flag has to drop back to 0 here. If the handle kept the tables with quant 8, the next
    // picture would come out as 138 and not 148.
    EXPECT_EQ(h->quant_loaded, 0);
    ASSERT_EQ(decode_flat(h, 16, &picture), 0);
    EXPECT_EQ(picture, std::vector<uint8_t>(384, 148));
    // A mem-create on a ready handle rebuilds instead of leaking the buffers.
    EXPECT_EQ(kyr_dec_mem_create(h), 0);
    clear_messages();
    EXPECT_EQ(kyr_dec_destroy(h), 0);
    EXPECT_EQ(only_message(), handle_message("kyr_dec_destroy", h));
}

// Each function returns -1 for a null handle and puts its own name in the message. The two
// jpeg_cpu functions word it differently from the kyr_dec ones.
TEST_F(DecoderHandle, NullHandlesAreReported)
{
    EXPECT_EQ(kyr_dec_destroy(nullptr), -1);
    EXPECT_EQ(only_message(), "[kyr_dec_destroy] dec handle invalid\n");
    clear_messages();
    EXPECT_EQ(kyr_dec_mem_create(nullptr), -1);
    EXPECT_EQ(only_message(), "[kyr_dec_mem_create] dec handle invalid\n");
    clear_messages();
    EXPECT_EQ(kyr_dec_mem_destroy(nullptr), -1);
    EXPECT_EQ(only_message(), "[kyr_dec_mem_destroy] dec handle invalid\n");
    clear_messages();
    EXPECT_EQ(jpeg_cpu_huff_decode_uninit(nullptr), -1);
    EXPECT_EQ(only_message(), "[jpeg_cpu_huff_decode_uninit] handle is null\n");
    clear_messages();
    EXPECT_EQ(jpeg_cpu_idct_int_uninit(nullptr), -1);
    EXPECT_EQ(only_message(), "[jpeg_cpu_idct_int_uninit] handle is null\n");
}

// ---- header queries ---------------------------------------------------------------------------

struct QueryCase {
    const char *what;
    std::vector<uint8_t> frame;
    int size; // -1: the whole frame
    // Expected return codes: 0 for success, -1 for a header that is damaged or too short, -2 for a
    // version the function does not support.
    int get_info, get_info_v2, get_info_ext;
    const char *message; // of kyr_dec_get_info, "" for none; the others differ in the name only
};

// Makes a frame with a valid layout and then overwrites version, format and depth in place, so
// that a header can hold values that do not belong together, such as format 5 in version 1.1.
std::vector<uint8_t> header(int version, int width, int height, int format, int depth = 8)
{
    const int known = version == 0x13 ? 0x11 : version; // an unknown version in a 1.1 layout
    std::vector<uint8_t> bytes = kyr_test::make_frame(known, width, height, 0, 0).bytes;
    bytes[4] = uint8_t(version);
    const bool v21 = version == KYR_VERSION_2_1;
    // Version 2.1 keeps format and depth at bytes 6 and 7, the other layouts at 10 and 11.
    bytes[v21 ? 6 : 10] = uint8_t(format);
    bytes[v21 ? 7 : 11] = uint8_t(depth);
    return bytes;
}

TEST_F(DecoderHandle, QueriesCheckTheHeaderLightly)
{
    std::vector<uint8_t> bad_label = header(0x10, 16, 16, 0);
    bad_label[3] = 'x';
    std::vector<uint8_t> version0 = header(0x10, 16, 16, 0);
    version0[4] = 0;
    // The short sizes are chosen by header length: 35 is one byte less than the 36 of version 1.1,
    // 22 is exactly the 1.0 header, and 4 ends just before the version byte. Version 0x13 appears
    // in the message as decimal 19.
    const QueryCase cases[] = {
        {"1.0", header(0x10, 16, 8, 4), -1, 0, 0, 0, ""},
        {"2.1", header(0x21, 65, 64, 0), -1, 0, 0, -2, ""},
        {"1.2", header(0x12, 16, 16, 6), -1, -2, -2, 0, ""},
        {"1.2 planar", header(0x12, 16, 16, 0), -1, -2, -2, 0, ""},
        {"label", bad_label, -1, -1, -1, -1, "[kyr_dec_get_info] dec header label invalid\n"},
        {"version 0", version0, -1, -1, -1, -1,
         "[kyr_dec_get_info] dec header version invalid,ver:0x0\n"},
        {"version 0x13", header(0x13, 16, 16, 0), -1, -2, -2, -2,
         "[kyr_dec_get_info] Don't support version:19\n"},
        {"height 0", header(0x11, 16, 0, 0), -1, -1, -1, -1,
         "[kyr_dec_get_info] dec header width/height invalid\n"},
        {"format 5 in 1.1", header(0x11, 16, 16, 5), -1, -1, -1, -1,
         "[kyr_dec_get_info] dec header format invalid,header.format:5\n"},
        {"depth 10", header(0x10, 16, 16, 0, 10), -1, -1, -1, -1,
         "[kyr_dec_get_info] dec header bits depth invalid,depth:10\n"},
        {"fewer bytes than the 1.1 header", header(0x11, 16, 16, 0), 35, -1, -1, -1,
         "[kyr_dec_get_info] dec header truncated, src_image_size:35\n"},
        {"the 1.0 header alone", header(0x10, 16, 16, 0), 22, 0, 0, 0, ""},
        {"four bytes", header(0x10, 16, 16, 0), 4, -1, -1, -1,
         "[kyr_dec_get_info] dec header truncated, src_image_size:4\n"},
    };
    for (const QueryCase &c : cases) {
        const int size = c.size < 0 ? int(c.frame.size()) : c.size;
        int w = -1, h = -1, f = -1, d = -1, thumb = -1, tw = -1, th = -1;
        uint8_t version = 0;
        clear_messages();
        EXPECT_EQ(kyr_dec_get_info(c.frame.data(), size, &w, &h, &f, &d), c.get_info) << c.what;
        // With an empty message the log is not looked at for this row.
        if (*c.message) {
            EXPECT_EQ(only_message(), c.message) << c.what;
        }
        if (c.get_info == 0) {
            // The width is stored low byte first, at byte 12 in version 2.1 and at byte 6
            // otherwise. For width 65 the bytes are 0x41 and 0, giving 65.
            EXPECT_EQ(w, int(int16_t(c.frame[c.frame[4] == 0x21 ? 12 : 6]
                                     | c.frame[c.frame[4] == 0x21 ? 13 : 7] << 8)))
                << c.what;
            EXPECT_EQ(d, 8);
        }
        EXPECT_EQ(
            kyr_dec_get_info_v2(c.frame.data(), size, nullptr, nullptr, nullptr, nullptr, &version),
            c.get_info_v2)
            << c.what;
        // Written as soon as the label is right and the version non-zero.
        const bool label_ok = c.frame[3] == 0 && c.size != 4;
        EXPECT_EQ(version, label_ok ? c.frame[4] : 0) << c.what;
        EXPECT_EQ(kyr_dec_get_info_ext(c.frame.data(), size, &w, &h, &f, &d, &thumb, &tw, &th),
                  c.get_info_ext)
            << c.what;
        if (c.get_info_ext == 0) {
            EXPECT_EQ(thumb, 0) << c.what;
        }
    }
}

TEST_F(DecoderHandle, ExtendedQueryReportsTheThumbnail)
{
    kyr_test::TestFrame f = kyr_test::make_frame(0x11, 64, 32, 0, 10, true);
    int w, h, format, depth, thumb, tw, th;
    ASSERT_EQ(
        kyr_dec_get_info_ext(f.bytes.data(), f.size(), &w, &h, &format, &depth, &thumb, &tw, &th),
        0);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 32);
    EXPECT_EQ(thumb, 1);
    EXPECT_EQ(tw, 8);
    EXPECT_EQ(th, 8);
}

} // namespace

namespace {

// Version 2.1 handles work in 64 x 64 blocks with two position entries per block, which changes
// every size derived from the geometry.
TEST_F(DecoderHandle, Version21HandlesPadTo64)
{
    kyr_dec_param_v2 p = {1920, 1080, 0, 1, 0, 0x21};
    dec_info *h = kyr_dec_create_v2(&p);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->version, 0x21);
    EXPECT_EQ(h->geometry.planes[0].padded_height, 1088);
    EXPECT_EQ(h->geometry.planes[1].padded_height, 576);
    // Luma is 30 x 17 = 510 blocks after padding 1080 to 1088. Chroma is 15 x 9 = 135 blocks after
    // padding 540 to 576.
    EXPECT_EQ(h->target.posinfo_len, 2 * (510 + 2 * 135));
    // The derived table points into the handle itself, so a bytewise copy of a dec_info would
    // still refer to the table of the first one.
    EXPECT_EQ(h->pred_ad_derived_tbl.pub, &h->pred_ad_huff_tbl);
    kyr_dec_destroy(h);

    p.format = 5;
    clear_messages();
    EXPECT_EQ(kyr_dec_create_v2(&p), nullptr);
    EXPECT_EQ(only_message(), "[kyr_dec_create_v2] dec param format invalid,format:5\n");

    // Two-step: a no-malloc handle becomes a 2.1 handle, and back to buffers-absent.
    kyr_dec_param_ext e = {65, 64, 0, 1, 0};
    h = kyr_dec_create_no_malloc(&e);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(kyr_dec_mem_create_v2(h), 0);
    // Width 65 needs two luma blocks, each chroma plane needs one, and two entries for each of
    // these four blocks make 8.
    EXPECT_EQ(h->target.posinfo_len, 8);
    EXPECT_NE(h->cbp_buf, nullptr);
    EXPECT_EQ(kyr_dec_mem_destroy(h), 0);
    EXPECT_EQ(h->cbp_buf, nullptr);
    EXPECT_EQ(h->target.posinfo_len, 0);
    // The same memory lent to a Huffman picture later.
    EXPECT_EQ(kyr_dec_mem_create(h), 0);
    // Back in 8 x 8 blocks, width 65 is padded to 72 for 9 x 8 luma blocks. The chroma width is 65
    // / 2 rounded down to 32, giving 4 x 4 blocks per plane.
    EXPECT_EQ(h->target.posinfo_len, 9 * 8 + 2 * 4 * 4);
    EXPECT_EQ(kyr_dec_destroy(h), 0);
}

} // namespace
