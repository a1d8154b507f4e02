// The two version 2.1 decoding stages on a handle: CAVLC parsing of a whole frame's entropy
// data, then reconstruction and copy-out.
#include "bit_writer.h"
#include "message_sink.h"

#include "entropy_decode/cavlc_decode.h"
#include "kyr/byte_io.h"
#include "kyr/dec_info.h"
#include "kyr/frame_format.h"
#include "transform_decode/intra_idct.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

using kyr_test::BitWriter;
using kyr_test::messages;
using kyr_test::MessageTest;
using kyr_test::only_message;

// A handle with the version 2.1 buffers of both stages, built the way the create call does.
class StageHandle
{
public:
    // The pred_ad decoding table is built before the two stages are set up, and the second init
    // runs only if the first returned 0. init_result therefore holds the first failure, or 0 when
    // both stages are ready.
    StageHandle(int width, int height, int format)
    {
        info.kind = kyr::DecoderKind::Cavlc;
        info.target.width = width;
        info.target.height = height;
        info.target.format = format;
        info.target.use_cpu = 1;
        // The geometry is worked out from the same width, height and format as target, so the two
        // have to agree before either init call sees the handle.
        info.geometry = kyr::picture_geometry(width, height, format, kyr::Coding::Cavlc);
        kyr_make_d_predad_huff_tbl(&info.pred_ad_derived_tbl, &info.pred_ad_huff_tbl);
        init_result = jpeg_cpu_cavlc_decode_init(&info);
        if (init_result == 0)
            init_result = jpeg_cpu_intra_idct_int_init(&info);
    }
    ~StageHandle()
    {
        // Both calls run whatever init_result says, so they also have to cope with a handle whose
        // init stopped half way.
        jpeg_cpu_cavlc_decode_uninit(&info);
        jpeg_cpu_intra_idct_int_uninit(&info);
    }
    // The uninit calls release buffers that info points to, so a copied handle would release them
    // a second time.
    StageHandle(const StageHandle &) = delete;
    StageHandle &operator=(const StageHandle &) = delete;

    // Bytes of the visible picture, without the padding to whole macroblocks: 65 x 64 in 4:2:2
    // gives 65 * 64 + 2 * 32 * 64 = 8256.
    int64_t picture_size() const
    {
        return kyr::picture_bytes(info.target.width, info.target.height, info.target.format, false);
    }

    dec_info info;
    int init_result = -1;
};

// Entropy data and 16-bit position info of a frame, macroblock by macroblock.
struct EntropyData {
    std::vector<uint8_t> data;
    // Two bytes per macroblock, low byte first, holding the length of its data and not an offset.
    // The start of a macroblock follows from the lengths before it.
    std::vector<uint8_t> posinfo;

    // Units go in plane order, Y then Cb then Cr, because an entry carries a length and nothing
    // that tells the planes apart.
    void add(const BitWriter &macroblock)
    {
        // The stop bit goes into a copy, so the caller's macroblock stays unterminated and can be
        // added again.
        BitWriter w = macroblock;
        w.put(1, 1); // stop bit, zero bits up to the byte boundary
        // The stop bit costs a whole byte when the fields already end on a byte boundary: 576 bits
        // fill 72 bytes and become 73, while 310 bits plus one still fit in 39.
        const std::vector<uint8_t> bytes = w.bytes();
        data.insert(data.end(), bytes.begin(), bytes.end());
        posinfo.push_back(uint8_t(bytes.size()));
        posinfo.push_back(uint8_t(bytes.size() >> 8));
    }
};

// Intra side information: modes 0 and pred_ad symbol 123 (code 00) everywhere, a centre level,
// optionally coded centre sets and one block with its own mode and pred_ad code.
struct IntraFields {
    uint8_t centre_level = 128;
    std::string centre_sets; // the centre block's four sets; empty: not coded
    // -1 matches no block, so every block other than the centre gets the default mode and code.
    // Block 27 has no effect here either, since the centre is handled first.
    int block = -1;
    // An index into the block's mode list, not a predictor number. It has to fit the field: 0 or 1
    // in row 3 and column 3, 0 to 3 elsewhere.
    uint8_t mode = 0;
    std::string pred_ad_code = "00";
};

// Writes the fields in the order the parser reads them: eight coded-block bytes, then the 64
// blocks in raster order. With the defaults that is 64 + 8 for the centre + 14 * 3 + 49 * 4 = 310
// bits.
BitWriter intra_mb(const IntraFields &fields)
{
    BitWriter w;
    // One byte per block row with bit c for column c, so 0x08 in byte 3 marks block (3, 3), the
    // centre, as coded. The flag must agree with centre_sets, or the parser would take the sets
    // for the fields of the next block.
    for (int j = 0; j < 8; ++j)
        w.put(j == 3 && !fields.centre_sets.empty() ? 0x08 : 0x00, 8);
    for (int b = 0; b < 64; ++b) {
        if (b == 8 * 3 + 3) {
            // The centre has no neighbour to predict from, so it sends a plain 8-bit level instead
            // of a mode and a pred_ad code.
            w.put(fields.centre_level, 8).put(fields.centre_sets);
            continue;
        }
        // Blocks in row 3 or column 3 choose between two predictors and need one bit; the others
        // choose among four and need two.
        const int mode_bits = b / 8 == 3 || b % 8 == 3 ? 1 : 2;
        if (b == fields.block)
            w.put(fields.mode, mode_bits).put(fields.pred_ad_code);
        else
            w.put(0, mode_bits).put("00");
    }
    return w;
}

BitWriter flat_intra(uint8_t centre_level)
{
    IntraFields fields;
    fields.centre_level = centre_level;
    return intra_mb(fields);
}

// Prediction skip syntax: 64 zero coded-block bits, then a plain level byte for each block with no
// modes at all, 64 + 512 = 576 bits.
BitWriter flat_predskip(uint8_t level)
{
    BitWriter w;
    w.put(0, 32).put(0, 32);
    for (int b = 0; b < 64; ++b)
        w.put(level, 8);
    return w;
}

// Runs the two stages in their required order, since reconstruction works on what parsing left in
// the handle. Callers set qp and predskip on the handle first. If parsing fails, its result is
// returned and the picture is left as it was.
int decode(StageHandle &h, const EntropyData &e, std::vector<uint8_t> *picture)
{
    const int result = jpeg_cpu_cavlc_decode_frame(&h.info, e.data.data(), int32_t(e.data.size()),
                                                   e.posinfo.data(), int32_t(e.posinfo.size()));
    if (result != 0)
        return result;
    picture->assign(size_t(h.picture_size()), 0);
    return jpeg_cpu_intra_idct_int_frame(&h.info, picture->data(), int32_t(picture->size()));
}

// The whole message has to match, so additional text around the assertion fails the check. The
// line number is left open, and a check may move within its source without breaking the tests.
bool is_assert(const std::string &message, const char *source)
{
    return std::regex_match(message,
                            std::regex(std::string(source) + ":[0-9]+ kyr assert failed\n"));
}

using IntraFrameTest = MessageTest;

TEST_F(IntraFrameTest, InitSetsTheExpectedPositionInfoLength)
{
    StageHandle h(65, 64, 0); // Y 128 x 64 (2 macroblocks), chroma 32 x 32 padded to 64 x 64
    ASSERT_EQ(h.init_result, 0);
    // Two bytes for each of four macroblocks: two for Y and one for each chroma plane.
    EXPECT_EQ(h.info.target.posinfo_len, 8);
    EXPECT_EQ(h.info.cbp_buf_size, 8u * 4);
    EXPECT_EQ(h.info.pred_ad_buf_size, 64u * 4);
    EXPECT_EQ(h.info.dev_outputbuf_size, size_t(128 * 64 + 2 * 64 * 64));

    StageHandle hd(1920, 1080, 0);
    // Y pads to 1920 x 1088, 30 x 17 = 510 macroblocks, and each 960 x 540 chroma plane to 15 x 9
    // = 135. That makes 780 entries of two bytes.
    EXPECT_EQ(hd.info.target.posinfo_len, 1560);
}

TEST_F(IntraFrameTest, FlatIntraFrameDecodesToItsCentreLevels)
{
    // Each chroma plane is 32 x 32 but takes a full macroblock, so the frame has three units and
    // just the top left quarter of the last two is copied out.
    StageHandle h(64, 64, 0);
    EntropyData e;
    e.add(flat_intra(200));
    e.add(flat_intra(50));
    e.add(flat_intra(90));
    EXPECT_EQ(e.posinfo[0], 39); // 310 bits + the stop bit
    h.info.target.qp = 30;
    std::vector<uint8_t> picture;
    ASSERT_EQ(decode(h, e, &picture), 0);
    ASSERT_EQ(picture.size(), 64u * 64 + 2 * 32 * 32);
    std::vector<uint8_t> expected(64 * 64, 200);
    expected.insert(expected.end(), 32 * 32, 50);
    expected.insert(expected.end(), 32 * 32, 90);
    EXPECT_EQ(picture, expected);
    EXPECT_TRUE(messages().empty());
}

TEST_F(IntraFrameTest, PredictionSkipFrameCopiesOutTheVisibleSamples)
{
    // 65 x 64 in 4:2:2: Y has two macroblocks (the second shows one column), chroma 32 x 64.
    StageHandle h(65, 64, 4);
    EntropyData e;
    e.add(flat_predskip(10));
    e.add(flat_predskip(20));
    e.add(flat_predskip(30));
    e.add(flat_predskip(40));
    EXPECT_EQ(e.posinfo[0], 73); // 576 bits + the stop byte
    // This flag selects the syntax to parse, so it has to be set before decoding and match what
    // flat_predskip wrote.
    h.info.target.predskip = 1;
    // The largest qp the reconstruction accepts. It leaves the levels alone because no block here
    // is coded.
    h.info.target.qp = 51;
    std::vector<uint8_t> picture;
    ASSERT_EQ(decode(h, e, &picture), 0);
    std::vector<uint8_t> expected;
    for (int y = 0; y < 64; ++y) {
        expected.insert(expected.end(), 64, 10);
        expected.push_back(20);
    }
    // The chroma width is 65 / 2 rounded down, so the odd last luma column adds no chroma column.
    expected.insert(expected.end(), 32 * 64, 30);
    expected.insert(expected.end(), 32 * 64, 40);
    EXPECT_EQ(picture, expected);
}

TEST_F(IntraFrameTest, MacroblocksStartAtTheirOwnOffsets)
{
    // A corrupt first macroblock does not disturb the next one.
    StageHandle h(64, 64, 0);
    EntropyData e;
    BitWriter junk;
    // All 64 coded-block flags are set but only four more bits and the stop bit follow, so the
    // parser runs out of data in the first macroblock.
    junk.put(0xFFFFFFFF, 32).put(0xFFFFFFFF, 32).put("0000");
    e.add(junk);
    e.add(flat_intra(77));
    e.add(flat_intra(88));
    h.info.target.qp = 10;
    std::vector<uint8_t> picture;
    // Parsing corrupt data may print to stdout; the text is captured and dropped because the test
    // judges the result alone.
    testing::internal::CaptureStdout();
    // Damage inside one macroblock does not fail the frame: the result is still 0, and the
    // recorded length of the first unit is what locates the second.
    ASSERT_EQ(decode(h, e, &picture), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(picture[64 * 64], 77);
    EXPECT_EQ(picture[64 * 64 + 32 * 32], 88);
}

struct FailureCase {
    const char *name;
    int posinfo_delta;  // bytes added to the position info length
    int data_len_delta; // added to data_len
    int qp;
    int output_delta; // added to the output size
    // The source name the assertion message starts with, which tells the stage that refused:
    // jdhuff for parsing, jidctint for reconstruction.
    const char *source;
};

class IntraFrameFailureTest : public MessageTest, public testing::WithParamInterface<FailureCase>
{
};

TEST_P(IntraFrameFailureTest, InconsistentInputFailsTheFrame)
{
    const FailureCase &c = GetParam();
    StageHandle h(64, 64, 0);
    EntropyData e;
    for (int i = 0; i < 3; ++i)
        e.add(flat_intra(100));
    // A spare zero entry, so the case that passes 8 bytes of position info instead of 6 stays
    // inside the vector.
    e.posinfo.resize(e.posinfo.size() + 2, 0);
    h.info.target.qp = c.qp;
    // The pattern and the 8 spare bytes make a write show up, whether inside the picture or just
    // past its end.
    std::vector<uint8_t> picture(size_t(h.picture_size()) + 8, 0xAB);
    const std::vector<uint8_t> untouched = picture;
    int result = jpeg_cpu_cavlc_decode_frame(&h.info, e.data.data(),
                                             int32_t(e.data.size()) + c.data_len_delta,
                                             e.posinfo.data(), 6 + c.posinfo_delta);
    // Reconstruction is reached only when parsing succeeded, so a case that expects jidctint also
    // shows that its entropy data was accepted.
    if (result == 0)
        result = jpeg_cpu_intra_idct_int_frame(&h.info, picture.data(),
                                               int32_t(h.picture_size()) + c.output_delta);
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(is_assert(only_message(), c.source)) << only_message();
    EXPECT_EQ(picture, untouched);
}

// The valid call has 6 bytes of position info and 3 * 39 = 117 bytes of data, and each case moves
// one value off. The picture takes 6144 bytes and the padded reconstruction 12288, so the last two
// cases ask for 18432 and 6143.
INSTANTIATE_TEST_SUITE_P(
    Checks, IntraFrameFailureTest,
    testing::Values(FailureCase{"posinfo_too_long", 2, 0, 20, 0, "jdhuff"},
                    FailureCase{"posinfo_too_short", -2, 0, 20, 0, "jdhuff"},
                    FailureCase{"data_longer_than_entries", 0, 1, 20, 0, "jdhuff"},
                    FailureCase{"data_shorter_than_entries", 0, -1, 20, 0, "jdhuff"},
                    FailureCase{"qp_above_51", 0, 0, 52, 0, "jidctint"},
                    FailureCase{"qp_negative", 0, 0, -1, 0, "jidctint"},
                    FailureCase{"output_beyond_reconstruction", 0, 0, 20, 64 * 64 * 3, "jidctint"},
                    FailureCase{"output_short_of_picture", 0, 0, 20, -1, "jidctint"}),
    [](const testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

TEST_F(IntraFrameTest, NullHandlesAreReported)
{
    EXPECT_EQ(jpeg_cpu_cavlc_decode_uninit(nullptr), -1);
    EXPECT_EQ(only_message(), "[jpeg_cpu_cavlc_decode_uninit] handle is null\n");
    // The first message has to go, or the next check would find two.
    kyr_test::clear_messages();
    EXPECT_EQ(jpeg_cpu_intra_idct_int_uninit(nullptr), -1);
    EXPECT_EQ(only_message(), "[jpeg_cpu_intra_idct_int_uninit] handle is null\n");
}

// Nothing here builds the pred_ad table again, so the uninit calls must leave it usable for the
// second init.
TEST_F(IntraFrameTest, UninitReleasesAndInitRebuilds)
{
    StageHandle h(64, 64, 0);
    jpeg_cpu_cavlc_decode_uninit(&h.info);
    jpeg_cpu_intra_idct_int_uninit(&h.info);
    EXPECT_EQ(h.info.outputbuf, nullptr);
    EXPECT_EQ(h.info.dev_outputbuf, nullptr);
    EXPECT_EQ(h.info.target.posinfo_len, 0);
    EntropyData e;
    for (int i = 0; i < 3; ++i)
        e.add(flat_intra(100));
    // A released handle has to refuse the same data that decodes below once both stages are set up
    // again.
    EXPECT_EQ(jpeg_cpu_cavlc_decode_frame(&h.info, e.data.data(), int32_t(e.data.size()),
                                          e.posinfo.data(), 6),
              -1);
    kyr_test::clear_messages();
    ASSERT_EQ(jpeg_cpu_cavlc_decode_init(&h.info), 0);
    ASSERT_EQ(jpeg_cpu_intra_idct_int_init(&h.info), 0);
    std::vector<uint8_t> picture;
    EXPECT_EQ(decode(h, e, &picture), 0);
    EXPECT_EQ(picture[0], 100);
}

// The stages wired behind the public entry point: a whole 2.1 frame in, the picture out.
TEST_F(IntraFrameTest, PublicDecodeRebuildsAnIntraFrame)
{
    IntraFields y; // a DC level 1 on the centre: at qp 36, (320 + 32) >> 6 = +5 on every sample
    y.centre_level = 200;
    // In CAVLC terms the first set reads 01 for one coefficient that is a trailing one, 0 for its
    // plus sign and 1 for no zeros before it. The three remaining 1 codes are empty sets.
    y.centre_sets = "01 0 1  1  1  1";
    IntraFields cb; // block (3, 0): h from the centre with pred_ad 125 (code 1001, offset +2)
    cb.centre_level = 50;
    cb.block = 8 * 3 + 0;
    cb.mode = 1;
    cb.pred_ad_code = "1001";
    EntropyData e;
    e.add(intra_mb(y));
    e.add(intra_mb(cb));
    e.add(flat_intra(90));

    kyr::FrameHeader header;
    header.version = KYR_VERSION_2_1;
    header.width = 64;
    header.height = 64;
    header.depth = 8;
    header.qp = 36;
    header.posinfo_len = uint32_t(e.posinfo.size());
    header.data_len = uint32_t(e.data.size());
    // The frame is laid out as header, position info, entropy data, and the two lengths in the
    // header are what separate the parts.
    std::vector<uint8_t> frame(kyr::header_size_v11);
    kyr::write_frame_header(header, frame.data());
    frame.insert(frame.end(), e.posinfo.begin(), e.posinfo.end());
    frame.insert(frame.end(), e.data.begin(), e.data.end());

    kyr_dec_param_v2 param = {64, 64, 0, 1, 0, KYR_VERSION_2_1};
    dec_info *handle = kyr_dec_create_v2(&param);
    ASSERT_NE(handle, nullptr);
    std::vector<uint8_t> picture(64 * 64 + 2 * 32 * 32);
    int out_size = 0;
    EXPECT_EQ(kyr_dec_decode(handle, frame.data(), int(frame.size()), picture.data(), &out_size,
                             int(picture.size())),
              0);
    kyr_dec_destroy(handle);
    EXPECT_EQ(out_size, int(picture.size()));

    // All 64 blocks show 205, not just the centre, because the others predict from the
    // reconstructed centre with its residual added.
    EXPECT_EQ(std::vector<uint8_t>(picture.begin(), picture.begin() + 64 * 64),
              std::vector<uint8_t>(64 * 64, 205));
    const uint8_t *cb_plane = picture.data() + 64 * 64;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // block (3, 0) covers rows 24..31, columns 0..7; its column 0 blocks in the
            // visible 32 x 32 corner predict from the centre's column (modes 0), not from it
            const int expected = y >= 24 && x < 8 ? 52 : 50;
            ASSERT_EQ(cb_plane[32 * y + x], expected) << x << "," << y;
        }
    }
    EXPECT_EQ(picture.back(), 90);
}

// Any bytes as entropy data decode without leaving the data or the handle's buffers, and a
// clean frame afterwards decodes as on a fresh handle.
TEST_F(IntraFrameTest, RandomEntropyDataIsSafe)
{
    StageHandle h(130, 70, 0); // Y 3 x 2 macroblocks, chroma 65 x 35: 2 x 1 each
    const int units = 10;
    // A fixed seed repeats the same frames on each run, so a reported trial number can be
    // reproduced.
    std::mt19937 random(2024);
    testing::internal::CaptureStdout();
    for (int trial = 0; trial < 40; ++trial) {
        EntropyData e;
        for (int m = 0; m < units; ++m) {
            // Lengths run from 0 to 599, so empty macroblocks occur as well as ones that end in
            // the middle of a field.
            const int length = int(random() % 600);
            for (int i = 0; i < length; ++i)
                e.data.push_back(uint8_t(trial % 4 == 0 ? 0 : random()));
            e.posinfo.push_back(uint8_t(length));
            e.posinfo.push_back(uint8_t(length >> 8));
        }
        h.info.target.predskip = trial % 2;
        // Kept within 0 to 51, because a larger qp would fail the frame before the noise is
        // reconstructed.
        h.info.target.qp = int(random() % 52);
        std::vector<uint8_t> picture;
        ASSERT_EQ(decode(h, e, &picture), 0) << trial;
    }
    testing::internal::GetCapturedStdout();

    EntropyData clean;
    for (int m = 0; m < units; ++m)
        clean.add(flat_intra(uint8_t(20 * m)));
    // The last trial, 39, left predskip at 1, while the clean macroblocks are written in the intra
    // syntax.
    h.info.target.predskip = 0;
    std::vector<uint8_t> after_noise, fresh;
    ASSERT_EQ(decode(h, clean, &after_noise), 0);
    StageHandle other(130, 70, 0);
    other.info.target.qp = h.info.target.qp;
    ASSERT_EQ(decode(other, clean, &fresh), 0);
    EXPECT_EQ(after_noise, fresh);
}

// Coefficients of an earlier frame never reach a later one: random data (coded blocks, corrupt
// sets, abandoned macroblocks) decodes on a used handle as on a fresh one.
TEST_F(IntraFrameTest, UsedHandleDecodesLikeAFreshOne)
{
    StageHandle used(130, 70, 0);
    const int units = 10;
    std::mt19937 random(77);
    std::vector<int> differing; // trials
    testing::internal::CaptureStdout();
    for (int trial = 0; trial < 30; ++trial) {
        EntropyData e;
        for (int m = 0; m < units; ++m) {
            // At least 8 bytes, enough for the coded-block flags that the 0xFF bytes below set for
            // all 64 blocks, so residual parsing starts in every macroblock.
            const int length = 8 + int(random() % 400);
            for (int i = 0; i < length; ++i)
                e.data.push_back(uint8_t(i < 8 ? 0xFF : random()));
            e.posinfo.push_back(uint8_t(length));
            e.posinfo.push_back(uint8_t(length >> 8));
        }
        StageHandle fresh(130, 70, 0);
        // Both handles get identical settings, which leaves the history of the used one as the
        // sole difference.
        for (StageHandle *h : {&used, &fresh}) {
            h->info.target.predskip = trial % 2;
            h->info.target.qp = 20 + trial % 12;
        }
        std::vector<uint8_t> on_used, on_fresh;
        // A failed decode counts as a difference too. Trials are collected rather than asserted,
        // so the final check lists all that differ.
        if (decode(used, e, &on_used) != 0 || decode(fresh, e, &on_fresh) != 0
            || on_used != on_fresh)
            differing.push_back(trial);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(differing, std::vector<int>{});
}

} // namespace
