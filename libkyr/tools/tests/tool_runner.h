// Runs the kyr tool and the ffmpeg tool for the tool tests, and small file helpers.
#ifndef KYR_TOOLS_TESTS_TOOL_RUNNER_H
#define KYR_TOOLS_TESTS_TOOL_RUNNER_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kyr_tool_test {

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
    long max_rss_kb = 0; // the largest resident size the tool reached
};

// The kyr tool with these arguments; standard output and error are captured.
RunResult run_kyr(const std::vector<std::string> &args);
// The same for the program at path.
RunResult run_program(const std::string &path, const std::vector<std::string> &args);
// The kyr tool on a pseudo-terminal of its own (standard input, output and error): what the
// terminal showed goes to out.
RunResult run_kyr_on_terminal(const std::vector<std::string> &args);
// The ffmpeg tool, quietly, overwriting outputs; true when it succeeded.
bool run_ffmpeg(const std::string &args);

std::vector<uint8_t> read_bytes(const std::filesystem::path &path);
void write_bytes(const std::filesystem::path &path, const std::vector<uint8_t> &bytes);

// A directory removed with everything in it at the end of the test program.
const std::filesystem::path &scratch_dir();

} // namespace kyr_tool_test

#endif
