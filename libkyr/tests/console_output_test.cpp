// Runs in its own process without the test sink: what the library prints before any callback
// is installed, and which callback wins.
#include "kyr/kyr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

namespace {

// The callback signature has no user pointer, so the texts are collected in globals.
std::string g_first, g_second;

// Appends, so that several messages build up one string; a single message is cut at 255
// characters.
void format_into(std::string *out, const char *format, va_list args)
{
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    *out += text;
}

void first_callback(const char *format, va_list args)
{
    format_into(&g_first, format, args);
}
void second_callback(const char *format, va_list args)
{
    format_into(&g_second, format, args);
}

// One test holds both halves because their order matters: the console output has to be captured
// before a callback is installed.
TEST(ConsoleOutput, PrefixesTheBuildTimeUntilACallbackTakesOverAndTheFirstCallbackStays)
{
    testing::internal::CaptureStdout();
    KYR_DEBUG("[%s] Don't support queue mode when use cpu decode\n", "kyr_dec_create_ext");
    KYR_DEBUG_NO_PREFIX("plain %d\n", 7);
    const std::string printed = testing::internal::GetCapturedStdout();
    // The prefix has the shape of __DATE__ and __TIME__, where a day below 10 is padded with a
    // space. The second message must come without it.
    const std::regex expected(R"(\[[A-Z][a-z]{2} [ 0-9]\d \d{4} \d\d:\d\d:\d\d\] )"
                              R"(\[kyr_dec_create_ext\] Don't support queue mode when use cpu )"
                              "decode\nplain 7\n");
    EXPECT_TRUE(std::regex_match(printed, expected)) << printed;

    kyr_set_output_callback(nullptr); // ignored: null never counts as installed
    kyr_set_output_callback(first_callback);
    kyr_set_output_callback(second_callback);
    testing::internal::CaptureStdout();
    KYR_DEBUG("one %s\n", "message");
    KYR_DEBUG_NO_PREFIX("two\n");
    // Once a callback is installed, nothing may reach stdout as well.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(g_first, "one message\ntwo\n");
    EXPECT_EQ(g_second, "");
}

} // namespace
