#include "progress.h"

#include <cstdio>
#include <unistd.h>

namespace kyr_tool {

Progress::Progress(std::string verb)
    : verb_(std::move(verb)),
      terminal_(isatty(STDERR_FILENO) == 1),
      start_(Clock::now()),
      last_shown_(start_)
{}

double Progress::seconds_since_start() const
{
    return std::chrono::duration<double>(Clock::now() - start_).count();
}

void Progress::frame_done()
{
    ++frames_;
    if (!terminal_)
        return;
    const Clock::time_point now = Clock::now();
    if (now - last_shown_ < std::chrono::milliseconds(250))
        return;
    last_shown_ = now;
    const double seconds = seconds_since_start();
    std::fprintf(stderr, "\rkyr: %s %d frame%s (%.1f fps)", verb_.c_str(), frames_,
                 frames_ == 1 ? "" : "s", seconds > 0 ? frames_ / seconds : 0.0);
    std::fflush(stderr);
    line_shown_ = true;
}

void Progress::finish()
{
    if (line_shown_)
        std::fputc('\n', stderr);
    const double seconds = seconds_since_start();
    std::fprintf(stderr, "kyr: %s %d frame%s in %.3f s (%.1f fps)\n", verb_.c_str(), frames_,
                 frames_ == 1 ? "" : "s", seconds, seconds > 0 ? frames_ / seconds : 0.0);
}

} // namespace kyr_tool
