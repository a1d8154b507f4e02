#include "kyr/version.h"

#include "kyr/kyr.h"

#include <atomic>

namespace {

constexpr int kNewestStreamVersion = KYR_VERSION_2_1;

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
    const int combined = major * 16 + minor;
    if (combined > kNewestStreamVersion) {
        KYR_DEBUG("Set version invalid! major:%d, minor:%d, VERSION_CUR:0x%x\n", major, minor,
                  kNewestStreamVersion);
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
    constexpr int kMajor = 2, kMinor = 1, kMicro = 0;
    if (major)
        *major = kMajor;
    if (minor)
        *minor = kMinor;
    if (micro)
        *micro = kMicro;
    KYR_DEBUG("%s,major:%d,minor:%d,micro:%d\n", __func__, kMajor, kMinor, kMicro);
    return 0;
}

} // extern "C"
