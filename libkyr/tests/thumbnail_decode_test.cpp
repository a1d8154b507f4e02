// Thumbnail decoding: the embedded picture through the owned sub-handle, the main picture when
// it is not wanted or not there, buffers traded between the two, hostile thumbnail fields, and
// the accelerator variant's codes.
#include "coded_frames.h"
#include "message_sink.h"
#include "region_frames.h"

#include "kyr/dec_info.h"
#include "kyr/frame_format.h"

#include <gtest/gtest.h>

namespace {

using kyr_test::Bytes;
using kyr_test::Decoder;

// The thumbnail is smaller than the picture in both directions, so width and height alone tell
// which of the two a call returned.
constexpr int picture_width = 64, picture_height = 48, thumbnail_width = 24, thumbnail_height = 16;

struct Result {
    int rc = 0;
    int size = 0, width = 0, height = 0;
    Bytes picture;
};

// capacity is both the space allocated and the limit the decoder is told. On failure the picture
// is emptied, but size keeps what the call wrote, which ChecksCapacityAndHeader relies on.
Result thumbnail_call(dec_info *handle, const Bytes &frame, bool want, int capacity = 1 << 20)
{
    Result r;
    r.picture.resize(size_t(capacity));
    r.rc = kyr_dec_decode_thumbnail(handle, frame.data(), int(frame.size()), r.picture.data(),
                                    &r.size, capacity, want, &r.width, &r.height);
    r.picture.resize(r.rc == 0 ? size_t(r.size) : 0);
    return r;
}

class ThumbnailDecode : public kyr_test::MessageTest
{
protected:
    // Members are initialised in the order they are declared, so main_ and small_ must stay ahead
    // of frame_ and the two expected pictures. Those pictures come from decoding each frame on its
    // own, not from the call under test.
    const Bytes main_ = kyr_test::encode_frame(picture_width, picture_height, KYR_FORMAT_YUV420);
    const Bytes small_ =
        kyr_test::encode_frame(thumbnail_width, thumbnail_height, KYR_FORMAT_YUV420, false, 20);
    const Bytes frame_ = kyr_test::attach_thumbnail(main_, small_);
    const Bytes main_picture_ =
        kyr_test::decode_whole(main_, picture_width, picture_height, KYR_FORMAT_YUV420);
    const Bytes thumb_picture_ =
        kyr_test::decode_whole(small_, thumbnail_width, thumbnail_height, KYR_FORMAT_YUV420);
    Decoder decoder_ = kyr_test::make_decoder(picture_width, picture_height, KYR_FORMAT_YUV420);
};

// Each round lends the buffers to the thumbnail and takes them back. The later rounds start from a
// handle that already has its sub-handle, so both directions are tried more than once.
TEST_F(ThumbnailDecode, AlternatingRequestsEachGetTheirPicture)
{
    for (int round = 0; round < 3; ++round) {
        const Result t = thumbnail_call(decoder_.get(), frame_, true);
        ASSERT_EQ(t.rc, 0);
        EXPECT_EQ(t.width, thumbnail_width);
        EXPECT_EQ(t.height, thumbnail_height);
        EXPECT_EQ(t.picture, thumb_picture_);
        EXPECT_TRUE(decoder_->buffers_absent) << "the main buffers are lent to the thumbnail";

        const Result m = thumbnail_call(decoder_.get(), frame_, false);
        ASSERT_EQ(m.rc, 0);
        EXPECT_EQ(m.width, picture_width);
        EXPECT_EQ(m.height, picture_height);
        EXPECT_EQ(m.picture, main_picture_);
        // The sub-handle outlives the request for the main picture; it has only given up its
        // buffers.
        ASSERT_NE(decoder_->thumbnail, nullptr);
        EXPECT_TRUE(decoder_->thumbnail->buffers_absent);
    }
}

// Asking for a thumbnail that is not there is no error: the call succeeds and reports the size of
// the main picture.
TEST_F(ThumbnailDecode, WithoutAThumbnailTheMainPictureComes)
{
    const Result plain = thumbnail_call(decoder_.get(), main_, true);
    ASSERT_EQ(plain.rc, 0);
    EXPECT_EQ(plain.width, picture_width);
    EXPECT_EQ(plain.picture, main_picture_);

    // A 1.0 frame never has one, whatever is asked.
    const Bytes v10 =
        kyr_test::encode_frame(picture_width, picture_height, KYR_FORMAT_YUV420, true);
    Decoder decoder = kyr_test::make_decoder(picture_width, picture_height, KYR_FORMAT_YUV420);
    const Result r = thumbnail_call(decoder.get(), v10, true);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.width, picture_width);
    EXPECT_EQ(r.height, picture_height);
    EXPECT_EQ(r.picture,
              kyr_test::decode_whole(v10, picture_width, picture_height, KYR_FORMAT_YUV420));
    // This decoder has seen only the 1.0 frame, so a sub-handle here could only come from that
    // call.
    EXPECT_EQ(decoder->thumbnail, nullptr);
}

TEST_F(ThumbnailDecode, RefusesThumbnailFieldsThatDoNotFit)
{
    // offset and size give the header bytes to overwrite and value the number to put there, low
    // byte first.
    struct Field {
        int offset, size;
        uint32_t value;
    };
    const Field fields[] = {
        {24, 2, picture_width + 8},  // wider than the picture
        {26, 2, 0},                  // no rows
        {24, 2, 0x8000},             // negative
        {26, 2, picture_height + 1}, // taller
        {24, 2, 32},                 // a size whose position info is longer
    };
    for (const Field &f : fields) {
        Bytes frame = frame_;
        // For the first row, 64 + 8 = 72 is stored as 0x48, 0x00. 0x8000 becomes 0x00, 0x80, which
        // is -32768 when read as a signed 16-bit number.
        for (int i = 0; i < f.size; ++i)
            frame[size_t(f.offset) + i] = uint8_t(f.value >> (8 * i));
        // A new decoder for each row: one that had already decoded a thumbnail would own a
        // sub-handle, and the nullptr check below would say nothing about this row.
        Decoder decoder = kyr_test::make_decoder(picture_width, picture_height, KYR_FORMAT_YUV420);
        kyr_test::clear_messages();
        EXPECT_EQ(thumbnail_call(decoder.get(), frame, true).rc, -1) << f.offset << " " << f.value;
        // rfind with position 0 matches only at the start, so this compares the prefix and leaves
        // the rest of the message open.
        EXPECT_EQ(kyr_test::messages().back().rfind(
                      "[kyr_dec_decode_thumbnail] dec header thumbnail invalid", 0),
                  0u);
        EXPECT_EQ(decoder->thumbnail, nullptr) << "nothing is created for a hostile size";
        EXPECT_FALSE(decoder->buffers_absent);
    }
    // Lengths that do not add up to the frame size fail the header check.
    Bytes frame = frame_;
    // Flipping the lowest bit changes the length by one, enough for the sum to miss the frame
    // size.
    frame[32] ^= 1; // thumbnail_data_len
    EXPECT_EQ(thumbnail_call(decoder_.get(), frame, true).rc, -1);
    // A position-info sum that disagrees with the thumbnail's data length fails its decode.
    frame = frame_;
    // Changes the first byte of the thumbnail's own position info. The header lengths still add
    // up, so the call passes the header check and fails only in the Huffman stage, as the message
    // shows.
    frame[size_t(kyr::thumbnail_offset(kyr::read_frame_header(frame.data()),
                                       kyr::read_frame_header(frame.data()).posinfo_len))] ^= 1;
    kyr_test::clear_messages();
    EXPECT_EQ(thumbnail_call(decoder_.get(), frame, true).rc, -1);
    EXPECT_EQ(kyr_test::messages().back(), "[kyr_dec_decode_thumbnail] huff decode frame failed\n");
}

TEST_F(ThumbnailDecode, ChecksCapacityAndHeader)
{
    kyr_test::clear_messages();
    // 24 * 16 * 3 / 2 = 576 bytes in 4:2:0. One byte less is refused, yet size still reports 576,
    // so a caller can learn how much space to provide.
    const int needed = thumbnail_width * thumbnail_height * 3 / 2;
    Result r = thumbnail_call(decoder_.get(), frame_, true, needed - 1);
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(r.size, needed);
    EXPECT_EQ(kyr_test::messages().back(), "[kyr_dec_decode_thumbnail] dst data lenght invalid\n");

    Bytes v12 = frame_;
    // Byte 4 holds the version. The message prints it in decimal, so 0x12 appears as 18, and the
    // code is -2 where the other header faults give -1.
    v12[4] = KYR_VERSION_1_2;
    EXPECT_EQ(thumbnail_call(decoder_.get(), v12, true).rc, -2);
    EXPECT_EQ(kyr_test::messages().back(), "[kyr_dec_decode_thumbnail] Don't support version:18\n");
    Bytes label = frame_;
    label[0] = 'K';
    EXPECT_EQ(thumbnail_call(decoder_.get(), label, true).rc, -1);
    EXPECT_EQ(kyr_test::messages().back(), "[kyr_dec_decode_thumbnail] dec header label invalid\n");
    Decoder other = kyr_test::make_decoder(picture_width + 8, picture_height, KYR_FORMAT_YUV420);
    EXPECT_EQ(thumbnail_call(other.get(), frame_, true).rc, -1);
    EXPECT_EQ(kyr_test::messages().back(),
              "[kyr_dec_decode_thumbnail] dec header width/height invalid\n");
    // The null handle has to be refused before any of the null output pointers is used.
    EXPECT_EQ(kyr_dec_decode_thumbnail(nullptr, frame_.data(), int(frame_.size()), nullptr, nullptr,
                                       0, 1, nullptr, nullptr),
              -1);
}

TEST_F(ThumbnailDecode, PassVariantReportsDistinctCodes)
{
    Decoder accelerator =
        kyr_test::make_decoder(picture_width, picture_height, KYR_FORMAT_YUV420, 0);
    const kyr_dec_param_ext queued{picture_width, picture_height, KYR_FORMAT_YUV420, 0, 1};
    Decoder queue(kyr_dec_create_ext(&queued));
    Decoder narrow =
        kyr_test::make_decoder(picture_width - 8, picture_height, KYR_FORMAT_YUV420, 0);
    Decoder format422 = kyr_test::make_decoder(picture_width, picture_height, KYR_FORMAT_YUV422, 0);
    // Copies the good frame and changes a single byte, so the rows that use it have just one fault
    // each.
    auto with = [&](int offset, uint8_t value) {
        Bytes f = frame_;
        f[size_t(offset)] = value;
        return f;
    };
    Bytes v10 = kyr_test::encode_frame(picture_width, picture_height, KYR_FORMAT_YUV420, true);
    Bytes longer = frame_;
    longer.push_back(0);
    struct Case {
        dec_info *handle;
        Bytes frame;
        int want;
        int rc;
    };
    // For a picture that does not match the handle's format the code depends on the version: a 1.1
    // frame fails with -1 through its lengths, a 1.0 frame with -7. One byte too many also gives
    // -1.
    const Case cases[] = {
        {nullptr, frame_, 1, -1},
        {decoder_.get(), frame_, 1, -3},
        {queue.get(), frame_, 1, -4},
        {accelerator.get(), with(1, 'Y'), 1, -5},
        {accelerator.get(), with(4, 0), 1, -6},
        {accelerator.get(), with(4, 0x13), 1, -2},
        {format422.get(), frame_, 0, -1}, // 1.1: the lengths stand for the format
        {format422.get(), v10, 0, -7},
        {narrow.get(), frame_, 1, -8},
        {accelerator.get(), longer, 1, -1},
    };
    for (const Case &c : cases) {
        uint8_t *out = reinterpret_cast<uint8_t *>(&out);
        int size = 0;
        EXPECT_EQ(kyr_dec_decode_pass_thumbnail(c.handle, c.frame.data(), int(c.frame.size()), &out,
                                                &size, c.want, nullptr, nullptr),
                  c.rc);
    }
    // out starts as its own address, a value that is surely not null, so the check for nullptr
    // below proves that the call wrote to it.
    uint8_t *out = reinterpret_cast<uint8_t *>(&out);
    int size = 0, width = 0, height = 0;
    ASSERT_EQ(kyr_dec_decode_pass_thumbnail(accelerator.get(), frame_.data(), int(frame_.size()),
                                            &out, &size, 1, &width, &height),
              0);
    EXPECT_EQ(out, nullptr);
    // The same handle reports 576 bytes for the thumbnail and then, with want at 0, 64 * 48 * 3 /
    // 2 = 4608 for the main picture.
    EXPECT_EQ(size, thumbnail_width * thumbnail_height * 3 / 2);
    EXPECT_EQ(width, thumbnail_width);
    EXPECT_EQ(height, thumbnail_height);
    ASSERT_EQ(kyr_dec_decode_pass_thumbnail(accelerator.get(), frame_.data(), int(frame_.size()),
                                            &out, &size, 0, &width, &height),
              0);
    EXPECT_EQ(size, picture_width * picture_height * 3 / 2);
    EXPECT_EQ(width, picture_width);
}

// The thumbnail is asked for, but the size and width expected are those of the main picture.
TEST_F(ThumbnailDecode, PassVariantTakesVersion21Frames)
{
    const Bytes frame = kyr_test::predskip_frame(picture_width, picture_height, 20,
                                                 [](int, int, int) { return 3; });
    const kyr_dec_param_v2 p{picture_width,  picture_height, KYR_FORMAT_YUV420, 0, 0,
                             KYR_VERSION_2_1};
    Decoder decoder(kyr_dec_create_v2(&p));
    uint8_t *out = nullptr;
    int size = 0, width = 0, height = 0;
    ASSERT_EQ(kyr_dec_decode_pass_thumbnail(decoder.get(), frame.data(), int(frame.size()), &out,
                                            &size, 1, &width, &height),
              0);
    EXPECT_EQ(size, picture_width * picture_height * 3 / 2);
    EXPECT_EQ(width, picture_width);
    // A surplus byte gives -10 here, while the 1.1 frame in the test above gives -1 for the same
    // fault.
    Bytes longer = frame;
    longer.push_back(0);
    EXPECT_EQ(kyr_dec_decode_pass_thumbnail(decoder.get(), longer.data(), int(longer.size()), &out,
                                            &size, 1, &width, &height),
              -10);
    // A 2.1 frame is not for a Huffman handle, nor a 1.1 frame for a 2.1 handle.
    Decoder huffman = kyr_test::make_decoder(picture_width, picture_height, KYR_FORMAT_YUV420, 0);
    EXPECT_EQ(kyr_dec_decode_pass_thumbnail(huffman.get(), frame.data(), int(frame.size()), &out,
                                            &size, 1, &width, &height),
              -2);
    EXPECT_EQ(kyr_dec_decode_pass_thumbnail(decoder.get(), frame_.data(), int(frame_.size()), &out,
                                            &size, 1, &width, &height),
              -2);
}

} // namespace
