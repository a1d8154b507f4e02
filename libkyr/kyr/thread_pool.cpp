/*
 * Runs jobs split into ranges on a fixed set of threads. A caller queues its job, wakes the
 * workers and takes ranges of that job itself, then waits for those the workers took. Workers
 * serve the oldest pending job. One mutex guards the queue and every job's counters, and is
 * released only while a range's body runs or a thread waits.
 */
#include "kyr/thread_pool.h"

#include "kyr/cpu_budget.h"

#include <cstdlib>

namespace kyr {

int configured_threads(const char *environment_value, unsigned cpus)
{
    // The whole string must be a number in range: "0" or "8x" falls through to the CPU count.
    if (environment_value && *environment_value) {
        char *end = nullptr;
        const long value = std::strtol(environment_value, &end, 10);
        if (*end == '\0' && value >= 1 && value <= max_pool_threads)
            return int(value);
    }
    if (cpus < 1)
        return 1;
    return cpus > unsigned(max_pool_threads) ? max_pool_threads : int(cpus);
}

ThreadPool &ThreadPool::instance()
{
    static ThreadPool pool(
        configured_threads(std::getenv("KYR_THREADS"), unsigned(available_cpus())));
    return pool;
}

int pool_threads()
{
    return ThreadPool::instance().size();
}

ThreadPool::ThreadPool(int threads)
{
    workers_.reserve(size_t(threads - 1));
    for (int i = 1; i < threads; ++i)
        workers_.emplace_back([this] { work(); });
}

ThreadPool::~ThreadPool()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex, so a worker about to wait cannot miss it.
        stopping_ = true;
    }
    work_ready_.notify_all();
    for (std::thread &worker : workers_)
        worker.join();
}

void ThreadPool::run(Job &job)
{
    std::unique_lock<std::mutex> lock(mutex_);
    Job **tail = &pending_;
    while (*tail)
        tail = &(*tail)->link;
    *tail = &job;
    work_ready_.notify_all();
    while (take_range(job, lock))
        ;
    // The job's memory stays valid until every range taken by a worker has been finished.
    range_done_.wait(lock, [&job] { return job.done == job.ranges; });
}

// Runs the next untaken range of `job`, if any; the lock is held on entry and on return.
bool ThreadPool::take_range(Job &job, std::unique_lock<std::mutex> &lock)
{
    if (job.next == job.ranges)
        return false;
    const int range = job.next++;
    // The last range has been handed out, so the job leaves the queue; work() relies on queued
    // jobs having a range to take.
    if (job.next == job.ranges) {
        Job **link = &pending_;
        while (*link != &job)
            link = &(*link)->link;
        *link = job.link;
    }
    lock.unlock();
    // Neighbouring ranges share their bounds, leaving no gap: 10 units in 4 ranges split at 0, 2,
    // 5, 7 and 10.
    const int64_t begin = job.count * range / job.ranges;
    const int64_t end = job.count * (range + 1) / job.ranges;
    job.run(job.body, begin, end);
    lock.lock();
    if (++job.done == job.ranges)
        range_done_.notify_all();
    return true;
}

void ThreadPool::work()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_ready_.wait(lock, [this] { return stopping_ || pending_; });
        if (stopping_)
            return;
        take_range(*pending_, lock);
    }
}

} // namespace kyr
