// Counts frames: while standard error is a terminal, a progress line of the frames done (of the
// total, when it is known) and the frame rate; at the end, the frames and the rate achieved.
// A quiet progress prints nothing.
#ifndef KYR_TOOLS_PROGRESS_H
#define KYR_TOOLS_PROGRESS_H

#include <chrono>
#include <cstdint>
#include <string>

namespace kyr_tool {

class Progress
{
public:
    // verb: "encoded", "decoded"; total: the frames expected, or -1 when not known.
    Progress(std::string verb, int64_t total, bool quiet);
    void frame_done();
    int frames() const { return frames_; }
    // Ends the progress line and prints "kyr: <verb> N frames in T s (F fps)".
    void finish();

private:
    using Clock = std::chrono::steady_clock;
    double seconds_since_start() const;
    void show_line();

    std::string verb_;
    int64_t total_;
    bool quiet_;
    bool terminal_;
    int frames_ = 0;
    Clock::time_point start_;
    Clock::time_point last_shown_;
    bool line_shown_ = false;
};

} // namespace kyr_tool

#endif
