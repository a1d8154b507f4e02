// Every message the library reports in a test process lands here, formatted, through the one
// output callback the test main installs.
#ifndef KYR_TESTS_MESSAGE_SINK_H
#define KYR_TESTS_MESSAGE_SINK_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kyr_test {

void install_message_sink();
void clear_messages();
std::vector<std::string> messages();
// The only message since the last clear, or a description of what arrived instead.
std::string only_message();

// Base of tests that assert on messages: each test starts with an empty sink.
class MessageTest : public testing::Test
{
protected:
    void SetUp() override { clear_messages(); }
};

} // namespace kyr_test

#endif
