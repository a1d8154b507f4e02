// libkyr reports through one message callback, also for routine traces of its create and destroy
// calls. The tool keeps the messages and shows them only when a call fails.
#ifndef KYR_TOOLS_LIBRARY_MESSAGES_H
#define KYR_TOOLS_LIBRARY_MESSAGES_H

#include <string>

namespace kyr_tool {

void install_library_messages();
// Forgets what earlier calls reported.
void clear_library_messages();
// Throws ToolError naming the failed call, its result and what the library said since the
// last clear.
[[noreturn]] void library_failure(const std::string &call, long result);
// The same for a create call that returned no handle.
[[noreturn]] void library_failure(const std::string &call);

} // namespace kyr_tool

#endif
