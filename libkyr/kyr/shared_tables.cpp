/*
 * Builds the Huffman decoding and encoding tables on first request and hands out references to the
 * same static objects from then on. Both sets share one mutex but have a flag each, so asking for
 * one does not build the other.
 */
#include "kyr/shared_tables.h"

namespace kyr {

std::mutex tbl_init_mutex;
std::mutex cavlc_tbl_init_mutex;

namespace {

DecoderHuffmanTables cpu_dev_d_huff_tbls;
std::atomic<bool> cpu_dev_d_huff_tbls_built{false};

EncoderHuffmanTables cpu_dev_huff_tbls;
std::atomic<bool> cpu_dev_huff_tbls_built{false};

} // namespace

const DecoderHuffmanTables &decoder_huffman_tables()
{
    build_once(tbl_init_mutex, cpu_dev_d_huff_tbls_built, [] {
        DecoderHuffmanTables &t = cpu_dev_d_huff_tbls;
        kyr_make_d_huff_tbl(t.dc, t.ac, t.dc_records, t.ac_records);
    });
    return cpu_dev_d_huff_tbls;
}

const EncoderHuffmanTables &encoder_huffman_tables()
{
    build_once(tbl_init_mutex, cpu_dev_huff_tbls_built, [] {
        EncoderHuffmanTables &t = cpu_dev_huff_tbls;
        kyr_make_c_huff_tbl(t.dc, t.ac);
    });
    return cpu_dev_huff_tbls;
}

} // namespace kyr
