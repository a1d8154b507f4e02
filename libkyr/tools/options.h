// The command line of the kyr tool: one command, its flags and two file names.
#ifndef KYR_TOOLS_OPTIONS_H
#define KYR_TOOLS_OPTIONS_H

#include "tool_error.h"

#include <optional>
#include <string>

namespace kyr_tool {

// A mistake in the command line itself (exit code 2 instead of 1).
class UsageError : public ToolError
{
public:
    using ToolError::ToolError;
};

enum class Command { Help, Encode, Decode, Info };

struct Region {
    int x = 0, y = 0, width = 0, height = 0;
};

struct Options {
    Command command = Command::Help;
    std::string input;
    std::string output;
    // encode
    std::optional<int> version; // KYR_VERSION_*
    std::optional<int> quality;
    bool fast_dct = false;
    bool thumbnail = false; // encode: add one; decode: deliver it
    bool quiet = false;     // encode, decode: no progress line and no summary
    std::optional<int> raw_width, raw_height, raw_format;
    // decode
    int rate_num = 25, rate_den = 1;
    std::optional<Region> region;
};

// Throws UsageError for anything it does not understand.
Options parse_options(int argc, const char *const *argv);

const char *usage_text();

} // namespace kyr_tool

#endif
