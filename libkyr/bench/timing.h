// Timing of coding calls. Calls that are compared run interleaved: each run times every call
// once (a batch of repetitions long enough to time), and each call's figure is the median of its
// runs. Load from other work on a shared machine then falls on both sides of a ratio alike.
#ifndef KYR_BENCH_TIMING_H
#define KYR_BENCH_TIMING_H

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace bench {

constexpr int timing_runs = 7;

// Seconds per call of each of `calls`, the median of `runs` interleaved runs after one warm-up.
inline std::vector<double>
interleaved_median_seconds(const std::vector<std::function<void()>> &calls, int runs = timing_runs,
                           double min_batch_seconds = 0.02)
{
    using Clock = std::chrono::steady_clock;
    const auto seconds_of = [](const std::function<void()> &call, int repetitions) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < repetitions; ++i)
            call();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    std::vector<int> repetitions;
    for (const std::function<void()> &call : calls) {
        const double once = seconds_of(call, 1); // the warm-up
        repetitions.push_back(std::max(1, int(min_batch_seconds / std::max(once, 1e-6))));
    }
    std::vector<std::vector<double>> times(calls.size());
    for (int run = 0; run < runs; ++run)
        for (size_t i = 0; i < calls.size(); ++i)
            times[i].push_back(seconds_of(calls[i], repetitions[i]) / repetitions[i]);
    std::vector<double> medians;
    for (std::vector<double> &t : times) {
        std::sort(t.begin(), t.end());
        medians.push_back(t[t.size() / 2]);
    }
    return medians;
}

inline double median_seconds(const std::function<void()> &call, int runs = timing_runs)
{
    return interleaved_median_seconds({call}, runs)[0];
}

} // namespace bench

#endif
