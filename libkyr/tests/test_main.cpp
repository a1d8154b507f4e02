#include "message_sink.h"
#include "simd/simd.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// What CTest takes for a skipped run (SKIP_RETURN_CODE in CMakeLists.txt).
constexpr int skipped_exit_code = 77;

// CTest runs the whole-frame tests once per KYR_SIMD level. A level this processor lacks would
// only repeat a lower one: the run skips. A level it has must be the one the library chose.
int check_simd_level()
{
    const char *name = std::getenv("KYR_SIMD");
    if (!name)
        return 0;
    static const struct {
        const char *name;
        kyr::SimdLevel level;
    } levels[] = {{"none", kyr::SimdLevel::None},
                  {"sse2", kyr::SimdLevel::Sse2},
                  {"avx2", kyr::SimdLevel::Avx2}};
    for (const auto &l : levels) {
        if (std::strcmp(name, l.name) != 0)
            continue;
        if (!kyr::simd_kernels_for(l.level)) {
            std::printf("skipped: this processor has no %s\n", name);
            return skipped_exit_code;
        }
        if (kyr::simd_level() != l.level) {
            std::printf("KYR_SIMD=%s was not the level the library chose\n", name);
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    kyr_test::install_message_sink();
    if (!GTEST_FLAG_GET(list_tests)) {
        const int level = check_simd_level();
        if (level != 0)
            return level;
    }
    return RUN_ALL_TESTS();
}
