/*
 * Holds the process-wide stream version chosen through the C interface, and reports it apart from
 * the library's own fixed version. A successful set stores the pair for kyr_enc_get_version and
 * the combined number for selected_stream_version.
 */
#include "kyr/version.h"

#include "kyr/kyr.h"

#include <atomic>

namespace {

constexpr int newest_stream_version = KYR_VERSION_2_1;

std::atomic<int> g_major{0};
std::atomic<int> g_minor{0};
std::atomic<int> g_combined{0};

} // namespace

int kyr::selected_stream_version()
{
    return g_combined.load(std::memory_order_relaxed);
}

extern "C" {

int kyr_enc_set_version(int major, int minor)
{
    // Major 2 and minor 1 give 2 * 16 + 1 = 33, or 0x21.
    const int combined = major * 16 + minor;
    // Rejection returns before the stores, so the earlier selection stays.
    if (combined > newest_stream_version) {
        KYR_DEBUG("Set version invalid! major:%d, minor:%d, VERSION_CUR:0x%x\n", major, minor,
                  newest_stream_version);
        return -1;
    }
    g_major = major;
    g_minor = minor;
    g_combined = combined;
    KYR_DEBUG("%s,major:%d,minor:%d\n", __func__, major, minor);
    return 0;
}

int kyr_enc_get_version(int *major, int *minor)
{
    // One load each, so the outputs and the debug line agree.
    const int stored_major = g_major, stored_minor = g_minor;
    if (major)
        *major = stored_major;
    if (minor)
        *minor = stored_minor;
    KYR_DEBUG("%s,major:%d,minor:%d\n", __func__, stored_major, stored_minor);
    return 0;
}

int kyr_get_version(int *major, int *minor, int *micro)
{
    constexpr int library_major = 2, library_minor = 1, library_micro = 0;
    // A null pointer skips that part.
    if (major)
        *major = library_major;
    if (minor)
        *minor = library_minor;
    if (micro)
        *micro = library_micro;
    KYR_DEBUG("%s,major:%d,minor:%d,micro:%d\n", __func__, library_major, library_minor,
              library_micro);
    return 0;
}

} // extern "C"
