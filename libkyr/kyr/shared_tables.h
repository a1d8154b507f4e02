// Working tables shared by every handle of the process: built once, read-only afterwards.
#ifndef KYR_SHARED_TABLES_H
#define KYR_SHARED_TABLES_H

#include "kyr/kyr.h"

#include <atomic>
#include <mutex>

namespace kyr {

extern std::mutex tbl_init_mutex;       // guards the Huffman-side sets
extern std::mutex cavlc_tbl_init_mutex; // guards the CAVLC set

// Runs build exactly once per process, however many threads ask at the same time.
template <typename Build>
void build_once(std::mutex &mutex, std::atomic<bool> &built, Build &&build)
{
    if (built.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(mutex);
    if (built.load(std::memory_order_relaxed))
        return;
    build();
    built.store(true, std::memory_order_release);
}

// The four standard decoding tables (index 0 luminance, 1 chrominance) and the records they
// point to.
struct DecoderHuffmanTables {
    huff_tbl dc_records[2];
    huff_tbl ac_records[2];
    d_derived_tbl dc[2];
    d_derived_tbl ac[2];
};

// The four standard encoding tables (index 0 luminance, 1 chrominance).
struct EncoderHuffmanTables {
    c_derived_tbl dc[2];
    c_derived_tbl ac[2];
};

const DecoderHuffmanTables &decoder_huffman_tables();
const EncoderHuffmanTables &encoder_huffman_tables();

} // namespace kyr

#endif
