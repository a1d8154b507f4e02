// Counts frames: a progress line on standard error while it is a terminal, and the achieved
// frame rate at the end.
#ifndef KYR_TOOLS_PROGRESS_H
#define KYR_TOOLS_PROGRESS_H

#include <chrono>
#include <string>

namespace kyr_tool {

class Progress
{
public:
    explicit Progress(std::string verb); // "encoded", "decoded"
    void frame_done();
    int frames() const { return frames_; }
    // Ends the progress line and prints "kyr: <verb> N frames in T s (F fps)".
    void finish();

private:
    using Clock = std::chrono::steady_clock;
    double seconds_since_start() const;

    std::string verb_;
    bool terminal_;
    int frames_ = 0;
    Clock::time_point start_;
    Clock::time_point last_shown_;
    bool line_shown_ = false;
};

} // namespace kyr_tool

#endif
