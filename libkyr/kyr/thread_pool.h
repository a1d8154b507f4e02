// The process-wide worker threads that the frame stages share. Every coding unit of a frame is
// independent, so a stage splits its units into contiguous ranges and runs them at once; the
// calling thread works on ranges too, and returns when all of them are done. Several threads may
// run stages of different handles at the same time: their ranges share the workers.
//
// The pool is created once, on first use (handle creation touches it, so a frame never does):
// one thread per CPU the process may use (its affinity mask, bounded by its cgroup's CPU quota),
// or KYR_THREADS from the environment (1 = no worker threads).
// Running a stage allocates nothing.
#ifndef KYR_THREAD_POOL_H
#define KYR_THREAD_POOL_H

#include "kyr/frame_format.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace kyr {

class ThreadPool
{
public:
    static ThreadPool &instance();

    ThreadPool(const ThreadPool &) = delete;
    ThreadPool &operator=(const ThreadPool &) = delete;
    ~ThreadPool();

    // Threads that run ranges, the caller included.
    int size() const { return int(workers_.size()) + 1; }

    // fn(begin, end) for contiguous ranges covering [0, count), each range exactly once.
    template <typename Fn>
    void parallel_for(int64_t count, Fn &&fn)
    {
        if (count <= 0)
            return;
        if (workers_.empty() || count == 1 || serial_on_this_thread()) {
            fn(int64_t(0), count);
            return;
        }
        using Body = std::remove_reference_t<Fn>;
        Job job;
        job.run = [](void *body, int64_t begin, int64_t end) {
            (*static_cast<Body *>(body))(begin, end);
        };
        job.body = &fn;
        job.count = count;
        job.ranges = int(count < ranges_per_call() ? count : ranges_per_call());
        run(job);
    }

    // While one lives, parallel_for on its thread runs every range on that thread: the
    // one-thread result, for comparing against it.
    class SerialScope
    {
    public:
        SerialScope() : previous_(serial_on_this_thread()) { serial_on_this_thread() = true; }
        ~SerialScope() { serial_on_this_thread() = previous_; }
        SerialScope(const SerialScope &) = delete;
        SerialScope &operator=(const SerialScope &) = delete;

    private:
        bool previous_;
    };

private:
    static bool &serial_on_this_thread()
    {
        static thread_local bool serial = false;
        return serial;
    }

    // One parallel_for call: lives on the caller's stack, linked into the pool while it has
    // ranges nobody has taken yet.
    struct Job {
        void (*run)(void *body, int64_t begin, int64_t end) = nullptr;
        void *body = nullptr;
        int64_t count = 0;
        int ranges = 0;
        int next = 0; // first range not yet taken
        int done = 0; // ranges finished
        Job *link = nullptr;
    };

    explicit ThreadPool(int threads);
    int64_t ranges_per_call() const { return 4 * int64_t(size()); }
    void run(Job &job);
    bool take_range(Job &job, std::unique_lock<std::mutex> &lock);
    void work();

    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable range_done_;
    Job *pending_ = nullptr; // jobs with untaken ranges, oldest first
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

// Threads the pool runs stages on (the pool is created by the first call).
int pool_threads();

// The thread count the pool takes from the environment and the machine: KYR_THREADS when it is
// a number from 1 to max_pool_threads, else the CPUs available to the process (available_cpus).
constexpr int max_pool_threads = 256;
int configured_threads(const char *environment_value, unsigned cpus);

// The unit rows of planes [first_plane, end_plane) as one range of rows, so that the planes of a
// frame share the threads: fn(plane, first_row, end_row) for each plane's part of every range.
template <typename Fn>
void parallel_plane_rows(const PictureGeometry &g, int first_plane, int end_plane, Fn &&fn)
{
    int32_t rows[4] = {};
    int64_t total = 0;
    for (int p = first_plane; p < end_plane && p < 4; ++p) {
        rows[p] = g.unit_size > 0 ? g.planes[p].padded_height / g.unit_size : 0;
        total += rows[p];
    }
    ThreadPool::instance().parallel_for(total, [&](int64_t begin, int64_t end) {
        int64_t first = 0;
        for (int p = first_plane; p < end_plane && p < 4; ++p) {
            const int64_t from = begin > first ? begin : first;
            const int64_t to = end < first + rows[p] ? end : first + rows[p];
            if (from < to)
                fn(p, int32_t(from - first), int32_t(to - first));
            first += rows[p];
        }
    });
}

} // namespace kyr

#endif
