/*
 * Starts programs as child processes and collects their exit status, output and peak memory.
 * Output goes either to two files in the scratch directory or through a pseudo-terminal, and is
 * copied into the RunResult before returning. The scratch directory is made on first use and
 * shared by the whole test program. Since every redirected run reuses the same two files, such
 * runs must follow one another.
 */
#include "tool_runner.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <pty.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kyr_tool_test {
namespace {

// -1 stands for a command that could not be started or that a signal ended, so it cannot be
// mistaken for an exit code.
int exit_status(int raw)
{
    return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string read_text(const std::filesystem::path &path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct ScratchDir {
    ScratchDir()
    {
        // mkdtemp replaces the X characters in place, so it needs a writable buffer, and the path
        // is taken from it afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "kyr_tool_XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~ScratchDir()
    {
        // The error_code form does not throw on a failed removal, which in a destructor would end
        // the program.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

} // namespace

const std::filesystem::path &scratch_dir()
{
    // Built on the first call and destroyed at normal program exit, which removes the directory.
    static ScratchDir dir;
    return dir.path;
}

namespace {

// The pointers stay valid while program and args do.
std::vector<char *> argv_of(const std::vector<std::string> &args,
                            const char *program = KYR_TOOL_PATH)
{
    std::vector<char *> argv = {const_cast<char *>(program)};
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    return argv;
}

// Waits for the child; its exit status (-1 unless it exited) and its peak resident size.
int wait_for(pid_t child, long *max_rss_kb)
{
    int raw = 0;
    // wait4 reports the usage of this one child, so earlier runs do not affect the peak.
    struct rusage usage = {};
    if (child < 0 || wait4(child, &raw, 0, &usage) != child)
        return -1;
    *max_rss_kb = usage.ru_maxrss;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

} // namespace

RunResult run_kyr(const std::vector<std::string> &args)
{
    return run_program(KYR_TOOL_PATH, args);
}

RunResult run_program(const std::string &program, const std::vector<std::string> &args)
{
    const std::filesystem::path out = scratch_dir() / "stdout.txt";
    const std::filesystem::path err = scratch_dir() / "stderr.txt";
    std::vector<char *> argv = argv_of(args, program.c_str());
    // Named strings keep the c_str() pointers used in the child valid.
    const std::string out_path = out.string(), err_path = err.string();
    const pid_t child = fork();
    if (child == 0) {
        const int in_fd = open("/dev/null", O_RDONLY);
        const int out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in_fd < 0 || out_fd < 0 || err_fd < 0)
            _exit(126);
        dup2(in_fd, STDIN_FILENO);
        dup2(out_fd, STDOUT_FILENO);
        dup2(err_fd, STDERR_FILENO);
        execv(argv[0], argv.data());
        // _exit skips static destructors; a plain exit in the child would delete the parent's
        // scratch directory.
        _exit(127);
    }
    RunResult result;
    result.status = wait_for(child, &result.max_rss_kb);
    result.out = read_text(out);
    result.err = read_text(err);
    return result;
}

// Both output streams of the tool arrive mixed in out, and err stays empty.
RunResult run_kyr_on_terminal(const std::vector<std::string> &args)
{
    std::vector<char *> argv = argv_of(args);
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    RunResult result;
    if (child < 0)
        return result;
    // Read until the tool has closed its side of the terminal (EIO on Linux).
    char buffer[4096];
    // Reading comes before waiting, because a child that fills the terminal's buffer would block
    // and never exit.
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;)
        result.out.append(buffer, size_t(n));
    close(terminal);
    result.status = wait_for(child, &result.max_rss_kb);
    return result;
}

bool run_ffmpeg(const std::string &args)
{
    // The shell splits this line, so paths in args must not contain spaces or shell characters.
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
