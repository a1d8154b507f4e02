/*
 * Formats every message handed to the output callback and appends it to one process-wide list,
 * which tests read back as a copy or empty. A single mutex guards the list, so a report from
 * another thread cannot corrupt it.
 */
#include "message_sink.h"

#include "kyr/kyr.h"

#include <cstdio>
#include <mutex>

namespace kyr_test {

namespace {

std::mutex g_mutex;
std::vector<std::string> g_messages;

void sink(const char *format, va_list args)
{
    // The sizing pass uses up its argument list, so it gets a copy and args is still unread when
    // the text is written.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? size_t(n) : 0, '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_messages.push_back(std::move(text));
}

} // namespace

void install_message_sink()
{
    kyr_set_output_callback(sink);
}

void clear_messages()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_messages.clear();
}

std::vector<std::string> messages()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_messages;
}

std::string only_message()
{
    const std::vector<std::string> all = messages();
    if (all.size() == 1)
        return all.front();
    std::string description = std::to_string(all.size()) + " messages:";
    for (const std::string &m : all)
        description += " <" + m + ">";
    return description;
}

} // namespace kyr_test
