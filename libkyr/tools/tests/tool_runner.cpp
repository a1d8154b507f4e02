#include "tool_runner.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace kyr_tool_test {
namespace {

std::string quoted(const std::string &arg)
{
    std::string text = "'";
    for (char c : arg)
        text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

int exit_status(int raw)
{
    return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string read_text(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct ScratchDir {
    ScratchDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kyr_tool_XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

} // namespace

const std::filesystem::path &scratch_dir()
{
    static ScratchDir dir;
    return dir.path;
}

RunResult run_kyr(const std::vector<std::string> &args)
{
    const std::filesystem::path out = scratch_dir() / "stdout.txt";
    const std::filesystem::path err = scratch_dir() / "stderr.txt";
    std::string command = quoted(KYR_TOOL_PATH);
    for (const std::string &arg : args)
        command += " " + quoted(arg);
    command += " >" + quoted(out.string()) + " 2>" + quoted(err.string()) + " </dev/null";
    RunResult result;
    result.status = exit_status(std::system(command.c_str()));
    result.out = read_text(out);
    result.err = read_text(err);
    return result;
}

bool run_ffmpeg(const std::string &args)
{
    const std::string command = "ffmpeg -nostdin -v error -y " + args;
    return exit_status(std::system(command.c_str())) == 0;
}

std::vector<uint8_t> read_bytes(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

void write_bytes(const std::filesystem::path &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace kyr_tool_test
