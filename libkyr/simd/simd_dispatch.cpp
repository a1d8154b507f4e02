// Processor detection and the kernel table of the process.
#include "simd/simd.h"

#include "entropy_encode/huff_encode.h"
#include "intra_kernels/intra_tables.h"
#include "kyr/byte_sum.h"

#include "transform_decode/idct.h"
#include "transform_encode/fdct.h"

#include <cstdlib>
#include <cstring>

namespace kyr {

namespace simd {

// Binds the kernel entries to their plain C++ references and picks the table the process runs
// with. The processor's level is detected, the environment may lower it, and function-local
// statics keep the result, so changing KYR_SIMD after first use has no effect. This initialiser is
// positional: its order must follow the members of KernelTable.
const KernelTable reference_kernels = {
    idct_islow_block_reference,    idct_ifast_block_reference,
    fdct_islow_block_reference,    fdct_ifast_block_reference,
    quantise_block_reference,      kyr_sub8x8_dct8_reference,
    kyr_add8x8_idct8_reference,    kyr_quant_8x8_reference,
    kyr_pixel_sad_8x8_reference,   kyr_zigzag_interleave_8x8_cavlc_reference,
    idct_islow_packed_reference,   idct_ifast_packed_reference,
    kyr_dequant_8x8_reference,     kyr_intra_sads_8x8_reference,
    fdct_islow_quantise_reference, nonzero_maps_8x8_reference,
    sum_of_bytes_reference};

} // namespace simd

namespace {

SimdLevel supported_level()
{
#if !defined(__x86_64__)
    return SimdLevel::None;
#else
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return SimdLevel::Avx2;
    if (__builtin_cpu_supports("sse2"))
        return SimdLevel::Sse2;
    return SimdLevel::None;
#endif
}

// Starts from the detected level, so "avx2" needs no branch: like an unknown value, it leaves that
// level.
SimdLevel requested_level(SimdLevel supported)
{
    const char *value = std::getenv("KYR_SIMD");
    if (!value)
        return supported;
    SimdLevel wanted = supported;
    if (std::strcmp(value, "none") == 0)
        wanted = SimdLevel::None;
    else if (std::strcmp(value, "sse2") == 0)
        wanted = SimdLevel::Sse2;
    // Relies on the enumerators ascending: "sse2" where only None is supported gives None.
    return wanted < supported ? wanted : supported;
}

} // namespace

SimdLevel simd_level()
{
    static const SimdLevel level = requested_level(supported_level());
    return level;
}

const KernelTable *simd_kernels_for(SimdLevel level)
{
    static const SimdLevel supported = supported_level();
    // Tested against the detected level, not the lowered one, so tests still reach AVX2 under
    // KYR_SIMD=none.
    if (level > supported)
        return nullptr;
#if defined(__x86_64__)
    switch (level) {
    case SimdLevel::Avx2:
        return &simd::avx2_kernels;
    case SimdLevel::Sse2:
        return &simd::sse2_kernels;
    case SimdLevel::None:
        break;
    }
#endif
    return &simd::reference_kernels;
}

const KernelTable &simd_kernels()
{
    // Never null: simd_level() cannot exceed the supported level.
    static const KernelTable &table = *simd_kernels_for(simd_level());
    return table;
}

} // namespace kyr
