// The one error type of the kyr tool: its text is what the user reads after "kyr: ".
#ifndef KYR_TOOLS_TOOL_ERROR_H
#define KYR_TOOLS_TOOL_ERROR_H

#include <stdexcept>
#include <string>

namespace kyr_tool {

class ToolError : public std::runtime_error
{
public:
    explicit ToolError(const std::string &message) : std::runtime_error(message) {}
};

} // namespace kyr_tool

#endif
