#include "kyr/kyr.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<kyr_output_callback> g_output_callback{nullptr};

void emit(bool with_prefix, const char *format, va_list args)
{
    if (kyr_output_callback callback = g_output_callback.load(std::memory_order_acquire)) {
        callback(format, args);
        return;
    }
    // One lock over prefix and text, so that messages of two threads do not mix within a line.
    flockfile(stdout);
    if (with_prefix)
        std::printf("[%s %s] ", __DATE__, __TIME__);
    std::vprintf(format, args);
    std::fflush(stdout);
    funlockfile(stdout);
}

} // namespace

extern "C" {

void KYR_DEBUG(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    emit(true, format, args);
    va_end(args);
}

void KYR_DEBUG_NO_PREFIX(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    emit(false, format, args);
    va_end(args);
}

void kyr_set_output_callback(kyr_output_callback callback)
{
    kyr_output_callback none = nullptr;
    if (callback)
        g_output_callback.compare_exchange_strong(none, callback, std::memory_order_acq_rel);
}

} // extern "C"
