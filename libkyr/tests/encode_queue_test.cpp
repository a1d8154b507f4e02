// Queue mode: refusals, the coded data at the offsets of a 1.1 frame with nothing else written,
// and the completion that makes the output area a frame the decoder reads.
#include "encoder_test_util.h"
#include "message_sink.h"
#include "region_frames.h"

#include "kyr/frame_format.h"

#include <gtest/gtest.h>

namespace {

using kyr_test::Bytes;
using kyr_test::Encoder;

// Areas are filled with this value before a call, so a byte that still holds it afterwards counts
// as not written.
constexpr uint8_t untouched_byte = 0xA5;
// The position bytes of the main picture start right after these 296 bytes, and its coded data
// after them. The area size and the data offsets below are both counted from here.
constexpr int area_header_bytes = 296; // header and quant-table block of a 1.1 frame

// Quality is fixed at 80 and the transform at 0, so two encoders from here with the same picture
// arguments differ only in queue mode and their frames can be compared byte for byte. The
// thumbnail is requested by default, but small pictures still get none.
Encoder make_encoder(int width, int height, int format, int use_queue, int use_cpu = 1,
                     int thumbnail = 1)
{
    const kyr_enc_param_ext2 p{width, height, format, 80, use_cpu, 0, thumbnail, use_queue};
    return Encoder(kyr_enc_create_ext2(&p));
}

// The frame the ordinary entry point makes of the same picture.
Bytes ordinary_frame(int width, int height, int format, const Bytes &source)
{
    Encoder encoder = make_encoder(width, height, format, 0);
    // The buffer is deliberately larger than the frame: 72x40 in 4:2:2 has 5760 source bytes and
    // gets 128800. It is cut to the reported length afterwards, so that comparing two frames also
    // compares their lengths.
    Bytes frame(source.size() * 5 + 100000);
    int length = 0;
    EXPECT_EQ(kyr_enc_encode(encoder.get(), source.data(), int(source.size()), frame.data(),
                             &length, int(frame.size())),
              0);
    frame.resize(size_t(length));
    return frame;
}

class EncodeQueue : public kyr_test::MessageTest
{
protected:
    static int area_size(const enc_info_t *h)
    {
        int size = 0;
        EXPECT_EQ(kyr_enc_queue_area_size(h, &size), 0);
        return size;
    }

    // Queue-encodes source; checks that only the data ranges of expected were written, then
    // completes the area and returns the frame.
    static Bytes queue_frame(enc_info_t *h, const Bytes &source, const Bytes &expected)
    {
        // The area has the size the library asks for, not the size of the expected frame, so the
        // scan below also covers the unused tail behind the frame.
        Bytes area(size_t(area_size(h)), untouched_byte);
        EXPECT_EQ(kyr_enc_encode_queue(h, source.data(), int(source.size()), 0, 0, area.data()), 0);
        const kyr::FrameHeader header = kyr::read_frame_header(expected.data());
        // The offsets come from the header of the ordinary frame, because the queue call leaves
        // the header of its own area unwritten. The order is main positions, main data, thumbnail
        // positions, thumbnail data. For 72x40 in 4:2:2 there are 9*5 + 2*5*5 = 95 blocks with one
        // position byte each, so the data starts at 296 + 95 = 391.
        const size_t data_at = area_header_bytes + header.posinfo_len;
        const size_t thumb_pos_at = data_at + header.data_len;
        const size_t thumb_data_at = thumb_pos_at + header.thumbnail_posinfo_len;
        const size_t end = thumb_data_at + header.thumbnail_data_len;
        for (size_t i = 0; i < area.size(); ++i) {
            // Both position tables count as outside the data, since they too must stay unwritten
            // until completion. With thumbnail lengths of 0 the second range is empty.
            const bool data = (i >= data_at && i < thumb_pos_at) || (i >= thumb_data_at && i < end);
            if (data)
                EXPECT_EQ(area[i], expected[i]) << "data byte " << i;
            else if (area[i] != untouched_byte)
                ADD_FAILURE() << "byte " << i << " outside the coded data was written";
            // Stops at the first failure, as an area of several megabytes could otherwise report
            // one for each byte. HasFailure covers the whole running test, so an earlier failed
            // expectation ends the scan too.
            if (::testing::Test::HasFailure())
                return {};
        }
        int length = 0;
        // Completion works in place on the area the queue call filled, with the same handle, and
        // reports how much of the area the frame takes.
        EXPECT_EQ(kyr_enc_queue_complete(h, area.data(), int(area.size()), &length), 0);
        area.resize(size_t(length));
        return area;
    }
};

TEST_F(EncodeQueue, PlacesTheDataOfA11FrameAndCompletesIt)
{
    // The chroma planes are 36 samples wide and are padded to 40, so the offsets must count padded
    // blocks. At 2880 pixels no thumbnail is made, although make_encoder asks for one.
    const int width = 72, height = 40;
    const Bytes source = kyr_test::natural_picture(width, height, KYR_FORMAT_YUV422, false);
    const Bytes expected = ordinary_frame(width, height, KYR_FORMAT_YUV422, source);
    Encoder encoder = make_encoder(width, height, KYR_FORMAT_YUV422, 1);
    const Bytes frame = queue_frame(encoder.get(), source, expected);
    EXPECT_EQ(frame, expected);
    EXPECT_EQ(kyr_test::decode_whole(frame, width, height, KYR_FORMAT_YUV422),
              kyr_test::decode_whole(expected, width, height, KYR_FORMAT_YUV422));
}

TEST_F(EncodeQueue, PlacesAndCompletesTheThumbnail)
{
    // Pictures above 6220800 pixels carry a thumbnail.
    const int width = 3840, height = 2160;
    const Bytes source = kyr_test::natural_picture(width, height, KYR_FORMAT_YUV420, false);
    const Bytes expected = ordinary_frame(width, height, KYR_FORMAT_YUV420, source);
    // Without a thumbnail in the reference frame the second data range would be empty and the test
    // would show nothing about thumbnails.
    ASSERT_EQ(kyr::read_frame_header(expected.data()).thumbnail, 1);
    Encoder encoder = make_encoder(width, height, KYR_FORMAT_YUV420, 1);
    const Bytes frame = queue_frame(encoder.get(), source, expected);
    ASSERT_EQ(frame, expected);

    kyr_test::Decoder decoder = kyr_test::make_decoder(width, height, KYR_FORMAT_YUV420);
    // A 4:2:0 picture takes one and a half bytes a pixel, here 1382400 bytes.
    Bytes thumbnail(1280 * 720 * 3 / 2);
    int size = 0, w = 0, h = 0;
    EXPECT_EQ(kyr_dec_decode_thumbnail(decoder.get(), frame.data(), int(frame.size()),
                                       thumbnail.data(), &size, int(thumbnail.size()), 1, &w, &h),
              0);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    // The thumbnail is decoded along two paths, straight from the whole frame and as a detached
    // frame of its own, and both must give the same samples.
    EXPECT_EQ(thumbnail, kyr_test::decode_whole(kyr_test::detach_thumbnail(frame), 1280, 720,
                                                KYR_FORMAT_YUV420));
}

TEST_F(EncodeQueue, RefusesOtherHandles)
{
    const Bytes source = kyr_test::natural_picture(16, 16, KYR_FORMAT_YUV420, false);
    Bytes area(4096, untouched_byte);
    EXPECT_EQ(kyr_enc_encode_queue(nullptr, source.data(), int(source.size()), 0, 0, area.data()),
              -1);
    EXPECT_TRUE(kyr_test::matches_pattern(kyr_test::messages().back(),
                                          "[#:kyr_enc_encode_queue] handle invalid\n"));

    // This record has no queue field, so the handle it makes is an ordinary one.
    const kyr_enc_param_ext ext{16, 16, KYR_FORMAT_YUV420, 80, 1, 0, 0};
    Encoder plain(kyr_enc_create_ext(&ext));
    // Creating a handle leaves a message of its own, which has to go before only_message can be
    // used on the refusal.
    kyr_test::clear_messages();
    EXPECT_EQ(
        kyr_enc_encode_queue(plain.get(), source.data(), int(source.size()), 0, 0, area.data()),
        -1);
    EXPECT_TRUE(kyr_test::matches_pattern(
        kyr_test::only_message(), "[kyr_enc_encode_queue:#] Don't support non-queue mode\n"));

    // The format is planar, so the RGB create call accepts queue mode and the refusal can only
    // come from the encode call. Version 18 is 0x12, that is 1.2.
    const kyr_enc_param_ext2 rgb{16, 16, KYR_FORMAT_YUV420, 80, 1, 0, 0, 1};
    Encoder v12(kyr_enc_create_rgb(&rgb));
    ASSERT_NE(v12, nullptr);
    kyr_test::clear_messages();
    EXPECT_EQ(kyr_enc_encode_queue(v12.get(), source.data(), int(source.size()), 0, 0, area.data()),
              -1);
    EXPECT_TRUE(kyr_test::matches_pattern(
        kyr_test::only_message(), "[kyr:#:kyr_enc_encode_queue] Don't support the version:18\n"));

    // The reverse case: a queue handle is turned away by the ordinary entry point.
    Encoder queued = make_encoder(16, 16, KYR_FORMAT_YUV420, 1);
    int length = 0;
    kyr_test::clear_messages();
    EXPECT_EQ(kyr_enc_encode(queued.get(), source.data(), int(source.size()), area.data(), &length,
                             int(area.size())),
              -1);
    EXPECT_TRUE(kyr_test::matches_pattern(kyr_test::only_message(),
                                          "[kyr_enc_encode:#] Don't support queue mode\n"));
    // Nothing to complete before a frame was coded.
    kyr_test::clear_messages();
    EXPECT_EQ(kyr_enc_queue_complete(queued.get(), area.data(), int(area.size()), &length), -1);
    EXPECT_EQ(kyr_test::only_message(), "[kyr_enc_queue_complete] no queued frame to complete\n");
    // The one area was passed to all the refused calls, so this shows that none of them wrote to
    // it before returning.
    EXPECT_EQ(area, Bytes(4096, untouched_byte));
}

TEST_F(EncodeQueue, WithoutCpuCodesNothing)
{
    // The last argument turns use_cpu off. The queue call then succeeds without coding, which does
    // not count as a queued frame, so completion is refused afterwards.
    Encoder encoder = make_encoder(16, 16, KYR_FORMAT_YUV420, 1, 0);
    ASSERT_NE(encoder, nullptr);
    const Bytes source = kyr_test::natural_picture(16, 16, KYR_FORMAT_YUV420, false);
    Bytes area(4096, untouched_byte);
    EXPECT_EQ(
        kyr_enc_encode_queue(encoder.get(), source.data(), int(source.size()), 0, 0, area.data()),
        0);
    EXPECT_EQ(area, Bytes(4096, untouched_byte));
    int length = 0;
    EXPECT_EQ(kyr_enc_queue_complete(encoder.get(), area.data(), int(area.size()), &length), -1);
}

TEST_F(EncodeQueue, AreaCoversTheWorstCaseAndCompletionChecksCapacity)
{
    // Noise at the highest quality is close to the longest a block can be.
    const int width = 64, height = 32;
    const kyr_enc_param_ext2 p{width, height, KYR_FORMAT_YUV420, 100, 1, 0, 0, 1};
    Encoder encoder(kyr_enc_create_ext2(&p));
    const Bytes source = kyr_test::noise_picture(width, height, KYR_FORMAT_YUV420, false, 7);
    // Luma has 8*4 blocks and each 4:2:0 chroma plane 4*2, 48 in all. The area is then 296 + 48 +
    // 255*48 = 12584 bytes: the headers, one position byte a block and up to 255 data bytes a
    // block.
    const int blocks = 8 * 4 + 2 * 4 * 2;
    EXPECT_EQ(area_size(encoder.get()), area_header_bytes + blocks + 255 * blocks);
    Bytes area(size_t(area_size(encoder.get())));
    ASSERT_EQ(
        kyr_enc_encode_queue(encoder.get(), source.data(), int(source.size()), 0, 0, area.data()),
        0);
    int length = 0;
    ASSERT_EQ(kyr_enc_queue_complete(encoder.get(), area.data(), int(area.size()), &length), 0);
    // A block has 64 samples, so the length must exceed 296 + 48 + 64*48 = 3416 bytes.
    EXPECT_GT(length, area_header_bytes + blocks + 64 * blocks)
        << "noise takes more than a byte a sample";
    int short_length = 0;
    kyr_test::clear_messages();
    // The same frame is completed a second time with a capacity one byte too small. The call fails
    // but still reports the full length needed, which a caller can use to size its buffer.
    EXPECT_EQ(kyr_enc_queue_complete(encoder.get(), area.data(), length - 1, &short_length), -1);
    EXPECT_EQ(short_length, length);
    EXPECT_TRUE(kyr_test::matches_pattern(kyr_test::only_message(), "kyr:# kyr assert failed\n"));
}

} // namespace
