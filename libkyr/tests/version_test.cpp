/*
 * Checks the library's version calls through their return values, output arguments and logged
 * messages, and expects zero from the hardware and statistics queries. The stream version chosen
 * with kyr_enc_set_version lives outside the test objects, so the fixture resets it after each
 * test. Where a test compares several messages, it clears the captured ones first, because
 * only_message is matched against one whole text.
 */
#include "message_sink.h"

#include "kyr/kyr.h"
#include "kyr/version.h"

#include <gtest/gtest.h>

namespace {

using kyr_test::only_message;

class Versions : public kyr_test::MessageTest
{
protected:
    // A selection outlives the test that made it; 0,0 brings back the state of no selection for
    // whichever test runs next.
    void TearDown() override { kyr_enc_set_version(0, 0); }
};

TEST_F(Versions, LibraryVersionIsTwoOneZero)
{
    int major = -1, minor = -1, micro = -1;
    EXPECT_EQ(kyr_get_version(&major, &minor, &micro), 0);
    EXPECT_EQ(major, 2);
    EXPECT_EQ(minor, 1);
    EXPECT_EQ(micro, 0);
    EXPECT_EQ(only_message(), "kyr_get_version,major:2,minor:1,micro:0\n");
}

TEST_F(Versions, SelectionAboveTwoOneIsRefusedAndKeepsTheOldOne)
{
    ASSERT_EQ(kyr_enc_set_version(1, 1), 0);
    EXPECT_EQ(only_message(), "kyr_enc_set_version,major:1,minor:1\n");
    EXPECT_EQ(kyr::selected_stream_version(), 0x11);

    // A version packs as major * 16 + minor, so {2, 2} and {0, 34} both give 0x22, one above the
    // newest 0x21, and {3, 0} gives 0x30.
    const struct {
        int major, minor;
    } refused[] = {{2, 2}, {3, 0}, {0, 34}};
    for (const auto &r : refused) {
        kyr_test::clear_messages();
        EXPECT_EQ(kyr_enc_set_version(r.major, r.minor), -1);
        EXPECT_EQ(only_message(), "Set version invalid! major:" + std::to_string(r.major)
                                      + ", minor:" + std::to_string(r.minor)
                                      + ", VERSION_CUR:0x21\n");
    }
    // The pair accepted before the loop must have survived all three refusals.
    int major = -1, minor = -1;
    kyr_test::clear_messages();
    EXPECT_EQ(kyr_enc_get_version(&major, &minor), 0);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 1);
    EXPECT_EQ(only_message(), "kyr_enc_get_version,major:1,minor:1\n");
}

TEST_F(Versions, TwoOneIsTheNewestAndZeroZeroMeansNone)
{
    EXPECT_EQ(kyr_enc_set_version(2, 1), 0);
    // 33 is 0x21, that is 2 * 16 + 1.
    EXPECT_EQ(kyr::selected_stream_version(), 33);
    EXPECT_EQ(kyr_enc_set_version(0, 0), 0);
    EXPECT_EQ(kyr::selected_stream_version(), 0);
}

TEST(AcceleratorQueries, AnswerZero)
{
    EXPECT_EQ(kyr_getGpuInfo(), 0);
    EXPECT_EQ(getGpuInfo(), 0);
    EXPECT_EQ(get_cpu_core_num(), 0);
    // The two planes differ in every sample, so the zero expected below cannot be their real mean
    // squared error.
    const uint8_t a[4] = {0, 50, 100, 255}, b[4] = {255, 0, 0, 0};
    EXPECT_EQ(jstat_calculate_mse(a, b, 2, 2, 2), 0.0);
    EXPECT_EQ(jstat_calculate_psnr(12.5), 0.0);
    EXPECT_EQ(jstat_begin("dec:all"), 0);
    EXPECT_EQ(jstat_end("dec:all"), 0);
}

} // namespace
