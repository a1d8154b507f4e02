// Repetitions of one coding call: the fastest, after one warm-up call. On a machine that also
// runs other work the fastest repetition is the one least disturbed by it.
#ifndef KYR_BENCH_TIMING_H
#define KYR_BENCH_TIMING_H

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

template <typename Call>
double fastest_seconds(Call &&call, int min_repetitions = 7, double min_total = 0.5)
{
    using Clock = std::chrono::steady_clock;
    call();
    std::vector<double> times;
    double total = 0;
    while (int(times.size()) < min_repetitions || (total < min_total && times.size() < 200)) {
        const Clock::time_point start = Clock::now();
        call();
        const double t = std::chrono::duration<double>(Clock::now() - start).count();
        times.push_back(t);
        total += t;
    }
    return *std::min_element(times.begin(), times.end());
}

} // namespace bench

#endif
