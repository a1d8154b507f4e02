// Encoder handles: the create checks and their messages in order, the version check, padded
// geometry, buffers, the thumbnail size search and the owned thumbnail handle.
#include "encoder_test_util.h"
#include "message_sink.h"

#include "kyr/enc_info.h"
#include "kyr/kyr.h"
#include "kyr/thumbnail.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using kyr_test::Encoder;
using kyr_test::messages_without_traces;
using Messages = std::vector<std::string>;

class EncoderCreate : public kyr_test::MessageTest
{
protected:
    // The selected version is library state and not part of a handle, so it outlives the test that
    // set it. With 0.0 selected again, the later tests can create handles of each version.
    void TearDown() override { kyr_enc_set_version(0, 0); }
};

// Only the size has to be given. Quality is fixed at 75, and the optional arguments follow the
// order of the record with quality left out.
kyr_enc_param_ext2 record(int width, int height, int format = 0, int use_cpu = 1,
                          uint32_t dctmode = 0, int thumbnail = 0, int use_queue = 0)
{
    return {width, height, format, 75, use_cpu, dctmode, thumbnail, use_queue};
}

// Drops use_queue, the one field the narrower record lacks.
kyr_enc_param_ext narrow(const kyr_enc_param_ext2 &p)
{
    return {p.width, p.height, p.format, p.quality, p.use_cpu, p.dctmode, p.thumbnail};
}

// The create calls under test. Base makes handles of version 16 (1.0), Ext and Ext2 of 17 (1.1)
// and Rgb of 18 (1.2).
enum class Create { Base, Ext, Ext2, Rgb };

// Lets the tables drive all the create calls from the widest record. Fields that a variant's own
// record lacks are dropped without notice: Base ignores dctmode, thumbnail and use_queue, and Ext
// ignores use_queue. The caller owns the returned handle, which is null on refusal.
enc_info_t *create(Create variant, const kyr_enc_param_ext2 &p)
{
    switch (variant) {
    case Create::Base: {
        const kyr_enc_param base{p.width, p.height, p.format, p.quality, p.use_cpu};
        return kyr_enc_create(&base);
    }
    case Create::Ext: {
        const kyr_enc_param_ext ext = narrow(p);
        return kyr_enc_create_ext(&ext);
    }
    case Create::Ext2:
        return kyr_enc_create_ext2(&p);
    case Create::Rgb:
        return kyr_enc_create_rgb(&p);
    }
    return nullptr;
}

TEST_F(EncoderCreate, RefusesInvalidRecordsWithTheirMessageInOrder)
{
    // Some rows break one rule and some two, which fixes the order of the checks: the first has
    // both queue mode and transform 7 wrong, yet only the queue message may appear. The message
    // prints dctmode as a signed number, so 0xFFFFFFFF reads as -1. The last row has 32767*200 =
    // 6553400 pixels, enough to start the thumbnail search, which then ends at a height of 0.
    const struct {
        Create variant;
        kyr_enc_param_ext2 param;
        Messages expected; // besides the create and destroy traces
    } cases[] = {
        // queue mode is refused for RGB before the transform is looked at
        {Create::Rgb,
         record(16, 16, 5, 1, 7, 0, 1),
         {"kyr_enc_create_rgb set para invalid, is_rgb:1, use_queue:1\n"}},
        {Create::Ext,
         record(16, 16, 0, 1, 3),
         {"kyr_enc_create_ext set para invalid, dctmode:3, use_cpu:1\n"}},
        {Create::Ext2,
         record(16, 16, 0, 1, 2),
         {"kyr_enc_create_ext2 set para invalid, dctmode:2, use_cpu:1\n"}},
        {Create::Rgb,
         record(16, 16, 6, 1, 0xFFFFFFFFu),
         {"kyr_enc_create_rgb set para invalid, dctmode:-1, use_cpu:1\n"}},
        {Create::Ext, record(16, 16, 0, 0, 2), {"kyr_enc_create_ext dctmode invalid:2\n"}},
        {Create::Ext2, record(16, 16, 0, 0, 4), {"kyr_enc_create_ext2 dctmode invalid:4\n"}},
        {Create::Ext, record(0, 16), {"kyr_enc_create_ext set para invalid, width:0, height:16\n"}},
        {Create::Base, record(16, -1), {"kyr_enc_create set para invalid, width:16, height:-1\n"}},
        {Create::Rgb,
         record(32768, 8, 5),
         {"kyr_enc_create_rgb set para invalid, width:32768, height:8\n"}},
        // a long thin picture has no thumbnail of about 1280x720
        {Create::Ext, record(32767, 200, 0, 0, 0, 1), {"thrumbwidth:1280, thrumbheight:0\n"}},
    };
    for (const auto &c : cases) {
        kyr_test::clear_messages();
        EXPECT_EQ(create(c.variant, c.param), nullptr);
        // The whole list is compared, so a second complaint after the first one would fail as
        // well.
        EXPECT_EQ(messages_without_traces(), c.expected);
        // the half-built handle was destroyed again
        const Messages all = kyr_test::messages();
        // Guards front and back below, and demands two separate traces, one for the create and one
        // for the destroy.
        ASSERT_GE(all.size(), 2u);
        // This only looks for the handle text somewhere in the message, as the create name before
        // it differs by variant. The next check passes 0 as the search position, which makes rfind
        // a test for a prefix.
        EXPECT_EQ(all.front().rfind(",handle:0x") != std::string::npos, true);
        EXPECT_EQ(all.back().rfind("kyr_enc_destroy,handle:0x", 0), 0u);
    }
}

TEST_F(EncoderCreate, AcceptsTheTableVariantOnlyWithoutThisLibrarysTransforms)
{
    // Transform 3 is the value refused above when use_cpu is 1. With use_cpu 0 it is accepted and
    // kept, while 2 and 4 stay refused either way they are tried.
    Encoder h(create(Create::Ext, record(16, 16, 0, 0, 3)));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->dctmode, 3u);
    EXPECT_EQ(h->inputbuf, nullptr); // no working buffers without use_cpu
    EXPECT_EQ(h->slotbuf, nullptr);
    EXPECT_EQ(h->posinfo_len, 0);
}

TEST_F(EncoderCreate, ChecksTheSelectedStreamVersion)
{
    // In the messages, need is the selected version as major*16 + minor and cur is the version of
    // the create call: 1.1 gives 17 and 2.1 gives 33. The RGB call passes under 1.1 although its
    // own number is 18, but not under 2.1. Selecting 0.0 lets the base call through again.
    const struct {
        int major, minor;
        Create variant;
        const char *refusal; // null: created
    } cases[] = {
        {1, 1, Create::Base, "[kyr_enc_create] Version don't match, need:17,cur:16\n"},
        {1, 1, Create::Rgb, nullptr},
        {1, 1, Create::Ext, nullptr},
        {1, 0, Create::Base, nullptr},
        {1, 0, Create::Ext2, "[kyr_enc_create_ext2] Version don't match, need:16,cur:17\n"},
        {1, 2, Create::Ext, "[kyr_enc_create_ext] Version don't match, need:18,cur:17\n"},
        {1, 2, Create::Rgb, nullptr},
        {2, 1, Create::Rgb, "[kyr_enc_create_rgb] Version don't match, need:33,cur:18\n"},
        {0, 0, Create::Base, nullptr},
    };
    for (const auto &c : cases) {
        // Selecting a version succeeds even where a later create call will refuse it, as with 2.1,
        // so the mismatch shows only at create.
        ASSERT_EQ(kyr_enc_set_version(c.major, c.minor), 0);
        kyr_test::clear_messages();
        Encoder h(create(c.variant, record(16, 16)));
        if (c.refusal == nullptr) {
            EXPECT_NE(h, nullptr) << c.major << "." << c.minor;
            EXPECT_EQ(messages_without_traces(), Messages{});
        } else {
            EXPECT_EQ(h, nullptr);
            EXPECT_EQ(messages_without_traces(), Messages{c.refusal});
        }
    }
}

TEST_F(EncoderCreate, TracesTheHandleAddressAtCreateAndDestroy)
{
    // The handle is held as a plain pointer because the test destroys it itself and checks the
    // result. An owning Encoder would destroy it a second time.
    const kyr_enc_param p{16, 16, 0, 50, 1};
    enc_info_t *h = kyr_enc_create(&p);
    ASSERT_NE(h, nullptr);
    char address[32];
    // The expected text keeps only the low bits of the address that fit an unsigned, so on a
    // 64-bit platform the upper half is not part of the trace. It is built while the handle is
    // alive and reused after the destroy.
    snprintf(address, sizeof address, "0x%x",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(h)));
    EXPECT_EQ(kyr_test::only_message(), std::string("kyr_enc_create,handle:") + address + "\n");
    kyr_test::clear_messages();
    EXPECT_EQ(kyr_enc_destroy(h), 0);
    EXPECT_EQ(kyr_test::only_message(), std::string("kyr_enc_destroy,handle:") + address + "\n");

    kyr_test::clear_messages();
    // A null handle is an error with its own message here, unlike delete or free, which accept
    // null.
    EXPECT_EQ(kyr_enc_destroy(nullptr), -1);
    EXPECT_EQ(kyr_test::only_message(), "[kyr_enc_destroy] handle invalid\n");
}

TEST_F(EncoderCreate, FixesVersionAndFieldsByVariant)
{
    // The same record gives different handles by variant. With transform, thumbnail and queue all
    // set to 1, Base keeps none of them, Ext keeps the transform and Ext2 keeps the queue flag
    // too. Formats 5 and 6 count as RGB only through the Rgb call, and only 6 has alpha.
    const struct {
        Create variant;
        kyr_enc_param_ext2 param;
        int version, is_rgb, has_alpha, use_queue;
        uint32_t dctmode;
    } cases[] = {
        {Create::Base, record(16, 16, 4, 1, 1, 1, 1), 16, 0, 0, 0, 0},
        {Create::Ext, record(16, 16, 4, 1, 1, 1, 1), 17, 0, 0, 0, 1},
        {Create::Ext2, record(16, 16, 4, 1, 1, 0, 1), 17, 0, 0, 1, 1},
        {Create::Rgb, record(16, 16, 4, 1, 0, 0, 1), 18, 0, 0, 1, 0}, // planar queue is allowed
        {Create::Rgb, record(16, 16, 5), 18, 1, 0, 0, 0},
        {Create::Rgb, record(16, 16, 6), 18, 1, 1, 0, 0},
        {Create::Ext, record(16, 16, 6), 17, 0, 0, 0, 0}, // packed formats elsewhere: planar
    };
    for (const auto &c : cases) {
        Encoder h(create(c.variant, c.param));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->version, c.version);
        EXPECT_EQ(h->is_rgb, c.is_rgb);
        EXPECT_EQ(h->has_alpha, c.has_alpha);
        EXPECT_EQ(h->use_queue, c.use_queue);
        EXPECT_EQ(h->dctmode, c.dctmode);
        EXPECT_EQ(h->thumbnail, 0); // a 16x16 picture is far too small for a thumbnail
        EXPECT_EQ(h->Se, 63);
    }

    // The create calls ending in unif must give the same versions as their plain counterparts: 16,
    // 17 and 18.
    const kyr_enc_param base{24, 8, 0, 75, 1};
    const kyr_enc_param_ext2 ext2 = record(24, 8, 4);
    Encoder a(kyr_enc_create_unif(&base)), b(kyr_enc_create_ext2_unif(&ext2)),
        c(kyr_enc_create_rgb_unif(&ext2));
    // Stops here if one of the three is missing, since all are dereferenced next.
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->version, 16);
    EXPECT_EQ(b->version, 17);
    EXPECT_EQ(c->version, 18);
    EXPECT_EQ(b->format, 4);
}

TEST_F(EncoderCreate, PadsEveryPlaneToBlocksAndSizesTheBuffers)
{
    // Chroma sizes are halved rounding down and then padded up to a multiple of 8. A 17x9 picture
    // in format 0 has 8x4 chroma, padded to 8x8, and 24x16 luma: 6 + 1 + 1 = 8 blocks. At 1x1 the
    // chroma halves to 0 and stays 0, leaving a single luma block. Format 4 halves the width only,
    // and the packed formats keep each plane at full size.
    const struct {
        Create variant;
        int width, height, format;
        int planes;
        int padded[4][2];
        int blocks;
    } cases[] = {
        {Create::Ext, 17, 9, 0, 3, {{24, 16}, {8, 8}, {8, 8}}, 6 + 1 + 1},
        {Create::Ext, 101, 51, 4, 3, {{104, 56}, {56, 56}, {56, 56}}, 13 * 7 + 2 * 49},
        {Create::Ext, 16, 16, 0, 3, {{16, 16}, {8, 8}, {8, 8}}, 6},
        {Create::Ext, 1, 1, 0, 3, {{8, 8}, {0, 0}, {0, 0}}, 1},
        {Create::Rgb, 9, 17, 5, 3, {{16, 24}, {16, 24}, {16, 24}}, 18},
        {Create::Rgb, 9, 17, 6, 4, {{16, 24}, {16, 24}, {16, 24}, {16, 24}}, 24},
        {Create::Rgb, 17, 9, 0, 3, {{24, 16}, {8, 8}, {8, 8}}, 8},
    };
    for (const auto &c : cases) {
        Encoder h(create(c.variant, record(c.width, c.height, c.format)));
        ASSERT_NE(h, nullptr);
        // A wrong plane count ends the test before the loop reads planes by index.
        ASSERT_EQ(h->geometry.plane_count, c.planes);
        size_t samples = 0;
        for (int i = 0; i < c.planes; ++i) {
            EXPECT_EQ(h->geometry.planes[i].padded_width, c.padded[i][0]) << i;
            EXPECT_EQ(h->geometry.planes[i].padded_height, c.padded[i][1]) << i;
            samples += size_t(c.padded[i][0]) * c.padded[i][1];
        }
        // Lengths, offsets and position bytes have one entry a block, the slots 256 for each
        // block, and the input and output buffers one for each padded sample. For 17x9 in format 0
        // that is 8 entries, 2048 slot bytes and 384 + 64 + 64 = 512 samples.
        EXPECT_EQ(h->posinfo_len, c.blocks);
        EXPECT_EQ(h->inputbuf_size, samples);
        EXPECT_EQ(h->outputbuf_size, samples);
        EXPECT_EQ(h->lenbuf_size, size_t(c.blocks));
        EXPECT_EQ(h->offsetbuf_size, size_t(c.blocks));
        EXPECT_EQ(h->slotbuf_size, size_t(c.blocks) * 256);
        // The entries of plane_samples are running offsets, so the difference of the first two is
        // the padded luma size, 24*16 = 384 for 17x9.
        EXPECT_EQ(h->plane_samples[1] - h->plane_samples[0], c.padded[0][0] * c.padded[0][1]);
    }
}

TEST_F(EncoderCreate, BufferSetUpAndTeardownCheckTheHandle)
{
    // Each function puts its own name in the message, so the table pairs pointer and name to catch
    // one that reports another's.
    const struct {
        int (*f)(enc_info_t *);
        const char *name;
    } cases[] = {
        {jpeg_cpu_fdct_int_init, "jpeg_cpu_fdct_int_init"},
        {jpeg_cpu_fdct_int_init_rgb, "jpeg_cpu_fdct_int_init_rgb"},
        {jpeg_cpu_fdct_int_uninit, "jpeg_cpu_fdct_int_uninit"},
        {jpeg_cpu_huff_encode_init, "jpeg_cpu_huff_encode_init"},
        {jpeg_cpu_huff_encode_init_rgb, "jpeg_cpu_huff_encode_init_rgb"},
        {jpeg_cpu_huff_encode_uninit, "jpeg_cpu_huff_encode_uninit"},
    };
    for (const auto &c : cases) {
        kyr_test::clear_messages();
        EXPECT_EQ(c.f(nullptr), -1);
        EXPECT_EQ(kyr_test::only_message(), std::string("[") + c.name + "] handle is null\n");
    }

    // Teardown accepts handles without buffers and can be repeated.
    Encoder h(create(Create::Ext, record(16, 16)));
    ASSERT_NE(h, nullptr);
    // The first round releases the buffers of a live handle and the second meets the cleared
    // pointers. Teardown must therefore null what it releases, or the repeat would free it twice.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(jpeg_cpu_fdct_int_uninit(h.get()), 0);
        EXPECT_EQ(jpeg_cpu_huff_encode_uninit(h.get()), 0);
        EXPECT_EQ(h->inputbuf, nullptr);
        EXPECT_EQ(h->outputbuf, nullptr);
        EXPECT_EQ(h->qual, nullptr);
        EXPECT_EQ(h->slotbuf, nullptr);
        EXPECT_EQ(h->lenbuf, nullptr);
        EXPECT_EQ(h->offsetbuf, nullptr);
    }
}

TEST(ThumbnailSize, FindsAboutTwelveEightyBySevenTwentyWithTheAspectRatio)
{
    using kyr::ThumbnailSize;
    // A search starts only above 6220800 pixels, so 2880x2160, which is exactly that, gives None.
    // The result keeps the aspect ratio roughly, in multiples of 8: 4096x2160 becomes 1360x712.
    // Failed still reports the size it ended on, with one side at 0. The widest row lies beyond
    // what the create calls accept, but the search takes it.
    const struct {
        int width, height;
        ThumbnailSize result;
        int tw, th;
    } cases[] = {
        {3840, 2160, ThumbnailSize::Found, 1280, 720},
        {4096, 2160, ThumbnailSize::Found, 1360, 712},
        {2160, 3840, ThumbnailSize::Found, 760, 1344},
        {3000, 3000, ThumbnailSize::Found, 984, 984},
        {7680, 4320, ThumbnailSize::Found, 1280, 720},
        {2880, 2160, ThumbnailSize::None, 0, 0}, // 6220800 pixels: none
        {1920, 1080, ThumbnailSize::None, 0, 0},
        {6220801, 1, ThumbnailSize::Failed, 1280, 0}, // first size searched, then too thin
        {32767, 200, ThumbnailSize::Failed, 1280, 0},
        {200, 32767, ThumbnailSize::Failed, 0, 720},
    };
    for (const auto &c : cases) {
        kyr_test::clear_messages();
        // Starting from -1 means that an output left unset cannot match an expected value, all of
        // which are 0 or more.
        int32_t tw = -1, th = -1;
        EXPECT_EQ(kyr::find_thumbnail_size(c.width, c.height, &tw, &th), c.result)
            << c.width << "x" << c.height;
        // With None the search has not run, so nothing is printed and the outputs are not
        // compared.
        if (c.result == ThumbnailSize::None) {
            EXPECT_EQ(kyr_test::messages(), Messages{});
            continue;
        }
        EXPECT_EQ(tw, c.tw) << c.width << "x" << c.height;
        EXPECT_EQ(th, c.th) << c.width << "x" << c.height;
        EXPECT_EQ(kyr_test::only_message(), "thrumbwidth:" + std::to_string(c.tw)
                                                + ", thrumbheight:" + std::to_string(c.th) + "\n");
    }
}

TEST(ThumbnailSize, EverySearchEndsAndFoundSizesAreBlocksOfTheRightArea)
{
    for (int width = 2000; width <= 32767; width += 997) {
        // The first height is the smallest that puts the product above 6220801: for width 2000 it
        // is 3110 + 1 = 3111, or 6222000 pixels. Each pair is therefore large enough to be
        // searched. The largest product, 32767*32767, still fits an int.
        for (int height = 6220801 / width + 1; height <= 32767; height += 1499) {
            int32_t tw = 0, th = 0;
            // Thin pictures may fail to get a size, which is allowed here; for them the test only
            // shows that the search returns.
            if (kyr::find_thumbnail_size(width, height, &tw, &th) != kyr::ThumbnailSize::Found)
                continue;
            EXPECT_EQ(tw % 8, 0);
            EXPECT_EQ(th % 8, 0);
            // The allowed area runs from 921600, which is 1280*720, to 1036800, an eighth more.
            EXPECT_GT(tw * th, 921599) << width << "x" << height;
            EXPECT_LT(tw * th, 1036801) << width << "x" << height;
        }
    }
}

TEST_F(EncoderCreate, OwnsAThumbnailHandleOnlyForLargePictures)
{
    // The second and third rows sit on either side of the limit: 2880x2160 is exactly 6220800
    // pixels and gets none, 2881x2160 has 6222960 and gets one. The thumbnail keeps the chroma
    // layout of the format: half both ways for 0, half the width for 4, full size for 6.
    const struct {
        Create variant;
        int width, height, format;
        int thumbnail, tw, th;
        int chroma_w, chroma_h; // of the thumbnail
    } cases[] = {
        {Create::Ext, 1920, 1080, 0, 0, 0, 0, 0, 0},
        {Create::Ext, 2880, 2160, 0, 0, 0, 0, 0, 0},
        {Create::Ext, 2881, 2160, 0, 1, 1120, 832, 560, 416},
        {Create::Ext2, 4096, 2160, 4, 1, 1360, 712, 680, 712},
        {Create::Rgb, 3840, 2160, 6, 1, 1280, 720, 1280, 720},
        {Create::Base, 3840, 2160, 0, 0, 0, 0, 0, 0}, // version 1.0 has no thumbnail
    };
    for (const auto &c : cases) {
        // With use_cpu 0 no working buffers are made, so these large handles stay cheap to create.
        Encoder h(create(c.variant, record(c.width, c.height, c.format, 0, 0, 1)));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->thumbnail, c.thumbnail) << c.width << "x" << c.height;
        if (c.thumbnail == 0) {
            EXPECT_EQ(h->thumbnail_handle, nullptr);
            continue;
        }
        const enc_info_t *t = h->thumbnail_handle;
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->width, c.tw);
        EXPECT_EQ(t->height, c.th);
        EXPECT_EQ(t->geometry.planes[1].width, c.chroma_w);
        EXPECT_EQ(t->geometry.planes[1].height, c.chroma_h);
        // The thumbnail handle has no thumbnail of its own, so ownership ends one level down.
        EXPECT_EQ(t->thumbnail, 0);
        EXPECT_EQ(t->thumbnail_handle, nullptr);
        // The thumbnail shares the version, format and quantisation tables of its owner, as both
        // pictures go into one frame.
        EXPECT_EQ(t->version, h->version);
        EXPECT_EQ(t->format, h->format);
        EXPECT_EQ(t->is_rgb, h->is_rgb);
        EXPECT_EQ(std::memcmp(t->qtbl, h->qtbl, sizeof h->qtbl), 0);
    }
}

} // namespace
