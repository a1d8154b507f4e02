/*
 * Collects libkyr's printf-style messages in one process-wide queue and turns them into the text
 * of a ToolError. The callback must be installed before the library calls whose messages are
 * wanted. Both library_failure() overloads append the whole queue, oldest message first, each on
 * its own line.
 */
#include "library_messages.h"

#include "tool_error.h"

#include <kyr/kyr.h>

#include <cstdio>
#include <deque>

namespace kyr_tool {
namespace {

std::deque<std::string> &recent_messages()
{
    static std::deque<std::string> messages;
    return messages;
}

void collect(const char *format, va_list args)
{
    // A message longer than 1023 characters is cut here; vsnprintf still terminates it.
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    std::string message = text;
    while (!message.empty() && message.back() == '\n')
        message.pop_back();
    std::deque<std::string> &messages = recent_messages();
    messages.push_back(message);
    if (messages.size() > 8) // the failing step's own message comes last
        messages.pop_front();
}

} // namespace

void install_library_messages()
{
    kyr_set_output_callback(collect);
}

void clear_library_messages()
{
    recent_messages().clear();
}

namespace {

[[noreturn]] void fail_with_messages(std::string text)
{
    for (const std::string &message : recent_messages())
        text += "\n  libkyr: " + message;
    throw ToolError(text);
}

} // namespace

void library_failure(const std::string &call, long result)
{
    fail_with_messages(call + " failed (" + std::to_string(result) + ")");
}

void library_failure(const std::string &call)
{
    fail_with_messages(call + " returned no handle");
}

} // namespace kyr_tool
