// The three commands of the kyr tool. Each throws ToolError on failure.
#ifndef KYR_TOOLS_COMMANDS_H
#define KYR_TOOLS_COMMANDS_H

#include "options.h"

namespace kyr_tool {

void run_encode(const Options &options);
void run_decode(const Options &options);
void run_info(const Options &options);

} // namespace kyr_tool

#endif
