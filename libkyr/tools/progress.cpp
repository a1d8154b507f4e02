#include "progress.h"

#include <cstdio>
#include <unistd.h>

namespace kyr_tool {

Progress::Progress(std::string verb, int64_t total, bool quiet)
    : verb_(std::move(verb)),
      total_(total),
      quiet_(quiet),
      terminal_(!quiet && isatty(STDERR_FILENO) == 1),
      start_(Clock::now()),
      last_shown_(start_)
{}

double Progress::seconds_since_start() const
{
    return std::chrono::duration<double>(Clock::now() - start_).count();
}

void Progress::show_line()
{
    const double seconds = seconds_since_start();
    const double fps = seconds > 0 ? frames_ / seconds : 0.0;
    // A total that turned out too small (a Y4M clip's is an estimate) gives way to the count.
    if (total_ >= frames_)
        std::fprintf(stderr, "\rkyr: %s %d/%lld frames (%.1f fps)", verb_.c_str(), frames_,
                     static_cast<long long>(total_), fps);
    else
        std::fprintf(stderr, "\rkyr: %s %d frame%s (%.1f fps)", verb_.c_str(), frames_,
                     frames_ == 1 ? "" : "s", fps);
    std::fflush(stderr);
    line_shown_ = true;
}

void Progress::frame_done()
{
    ++frames_;
    if (!terminal_)
        return;
    // The first frame at once, then four times a second, and the last one of a known total.
    const Clock::time_point now = Clock::now();
    if (frames_ > 1 && now - last_shown_ < std::chrono::milliseconds(250) && frames_ != total_)
        return;
    last_shown_ = now;
    show_line();
}

void Progress::finish()
{
    if (quiet_)
        return;
    if (line_shown_)
        std::fputc('\n', stderr);
    const double seconds = seconds_since_start();
    std::fprintf(stderr, "kyr: %s %d frame%s in %.3f s (%.1f fps)\n", verb_.c_str(), frames_,
                 frames_ == 1 ? "" : "s", seconds, seconds > 0 ? frames_ / seconds : 0.0);
}

} // namespace kyr_tool
