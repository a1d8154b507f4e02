/*
 * Checks that many threads asking for the shared Huffman tables at the same moment all get the
 * same objects, and that their contents match tables built directly. Threads block on a gate,
 * store the addresses they receive, and are joined before anything is compared. The calls are
 * first uses only if nothing earlier in the process has fetched the tables.
 */
#include "kyr/shared_tables.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Releases all waiting threads at once, so that the first calls really overlap.
class StartingGate
{
public:
    void wait()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate lets a thread that arrives after open() pass straight through, and guards
        // against spurious wakeups.
        cv_.wait(lock, [this] { return open_; });
    }
    void open()
    {
        {
            // Setting the flag under the mutex keeps a waiter from missing the notification
            // between its check and its sleep.
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        cv_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

TEST(SharedTables, FirstUseFromManyThreadsBuildsOneCompleteSet)
{
    constexpr int thread_count = 16;
    StartingGate gate;
    // Sized up front so each thread writes only its own element and needs no lock.
    std::vector<const kyr::DecoderHuffmanTables *> decoders(thread_count);
    std::vector<const kyr::EncoderHuffmanTables *> encoders(thread_count);
    std::vector<std::thread> threads;
    threads.reserve(thread_count);
    for (int i = 0; i < thread_count; ++i) {
        threads.emplace_back([&, i] {
            gate.wait();
            decoders[i] = &kyr::decoder_huffman_tables();
            encoders[i] = &kyr::encoder_huffman_tables();
        });
    }
    gate.open();
    for (std::thread &t : threads)
        t.join();

    for (int i = 1; i < thread_count; ++i) {
        EXPECT_EQ(decoders[i], decoders[0]);
        EXPECT_EQ(encoders[i], encoders[0]);
    }

    kyr::DecoderHuffmanTables fresh;
    kyr_make_d_huff_tbl(fresh.dc, fresh.ac, fresh.dc_records, fresh.ac_records);
    const kyr::DecoderHuffmanTables &shared = *decoders[0];
    // Derived tables are compared by member because pub holds an address, which differs between
    // the two sets even when the contents agree.
    for (int n = 0; n < 2; ++n) {
        EXPECT_EQ(0, std::memcmp(&shared.dc_records[n], &fresh.dc_records[n], sizeof(huff_tbl)));
        EXPECT_EQ(0, std::memcmp(&shared.ac_records[n], &fresh.ac_records[n], sizeof(huff_tbl)));
        EXPECT_EQ(0, std::memcmp(shared.dc[n].peek_len, fresh.dc[n].peek_len,
                                 sizeof fresh.dc[n].peek_len));
        EXPECT_EQ(0, std::memcmp(shared.ac[n].max_code, fresh.ac[n].max_code,
                                 sizeof fresh.ac[n].max_code));
        // Each shared derived table points at its own shared record, not at a copy elsewhere.
        EXPECT_EQ(shared.dc[n].pub, &shared.dc_records[n]);
        EXPECT_EQ(shared.ac[n].pub, &shared.ac_records[n]);
    }

    kyr::EncoderHuffmanTables fresh_encoder;
    kyr_make_c_huff_tbl(fresh_encoder.dc, fresh_encoder.ac);
    EXPECT_EQ(0, std::memcmp(encoders[0], &fresh_encoder, sizeof fresh_encoder));
}

} // namespace
