// Fuzz target of the header queries kyr_dec_get_info, _v2 and _ext: the input is the start of a
// frame. Each query runs with every output and with none; where two queries accept the same
// header they must agree on what it says.
#include "fuzz_handles.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kyr_set_output_callback(kyr_fuzz::quiet);
    if (size > kyr_fuzz::max_input)
        return 0;
    const int n = int(size);
    int w1 = 0, h1 = 0, f1 = 0, d1 = 0;
    int w2 = 0, h2 = 0, f2 = 0, d2 = 0;
    int w3 = 0, h3 = 0, f3 = 0, d3 = 0, thumb = 0, tw = 0, th = 0;
    uint8_t version = 0;
    const int r1 = kyr_dec_get_info(data, n, &w1, &h1, &f1, &d1);
    const int r2 = kyr_dec_get_info_v2(data, n, &w2, &h2, &f2, &d2, &version);
    const int r3 = kyr_dec_get_info_ext(data, n, &w3, &h3, &f3, &d3, &thumb, &tw, &th);
    kyr_dec_get_info(data, n, nullptr, nullptr, nullptr, nullptr);
    kyr_dec_get_info_v2(data, n, nullptr, nullptr, nullptr, nullptr, &version);
    kyr_dec_get_info_ext(data, n, nullptr, nullptr, nullptr, nullptr, &thumb, nullptr, nullptr);
    const bool same12 = w1 == w2 && h1 == h2 && f1 == f2 && d1 == d2;
    const bool same13 = w1 == w3 && h1 == h3 && f1 == f3 && d1 == d3;
    if ((r1 == 0 && r2 == 0 && !same12) || (r1 == 0 && r3 == 0 && !same13))
        std::abort();
    return 0;
}
