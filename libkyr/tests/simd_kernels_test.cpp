// Every vector kernel against the plain C++ reference, bit for bit, on random and extreme input:
// one table of kernels, one test body run for each instruction set this processor has.
#include "intra_kernels/intra_tables.h"
#include "simd/simd.h"
#include "transform_decode/idct.h"
#include "transform_encode/fdct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using kyr::KernelTable;
using kyr::SimdLevel;

using Bytes = std::vector<uint8_t>;
using Random = std::mt19937;

// Blocks sit in the left half of a 16-wide area so a kernel writing past its block shows.
constexpr int block_stride = 16;
constexpr int block_area = 8 * block_stride;

int uniform(Random &rng, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(rng);
}

template <typename T>
Bytes bytes_of(const std::vector<T> &v)
{
    Bytes b(v.size() * sizeof(T));
    std::memcpy(b.data(), v.data(), b.size());
    return b;
}

// The largest multiplier a stream's tables give: 65535 scaled by the fast transform's 22725/4096.
constexpr int stream_multiplier_max = 363595;

// Coefficients and multipliers of one inverse transform. The kinds reach both sides of the
// 32-bit fast paths' limits (|coefficient * multiplier| = 12680 accurate, 16384 fast;
// multiplier = 65535) and the full range of damaged frames.
Bytes run_idct(const KernelTable &k, unsigned seed, bool fast)
{
    const int limit = fast ? 16384 : 12680;
    Random rng(seed);
    std::vector<int16_t> coef(block_area);
    int32_t mult[64];
    const int kind = int(seed % 6);
    for (int i = 0; i < 64; ++i)
        mult[i] = kind == 3 ? 65535 + uniform(rng, 0, 1) : uniform(rng, 1, kind == 0 ? 99 : 255);
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            int16_t &v = coef[r * block_stride + c];
            const int i = 8 * r + c;
            const bool sparse = uniform(rng, 0, 3) != 0 && i > 0;
            switch (kind) {
            case 0: // natural: mostly zero, small AC
                v = int16_t(sparse ? 0 : uniform(rng, -40, 40));
                break;
            case 1: // a lone DC, or everything, at the limit
            case 2:
                mult[i] = 1;
                v = int16_t(kind == 1 && i > 0
                                ? 0
                                : (uniform(rng, 0, 1) ? 1 : -1) * (limit + uniform(rng, 0, 1)));
                break;
            case 3:
                v = int16_t(uniform(rng, -1, 1));
                break;
            default: // anything
                v = int16_t(uniform(rng, -32768, 32767));
                mult[i] = kind == 5 ? uniform(rng, 0, stream_multiplier_max) : mult[i];
            }
        }
    }
    std::vector<uint8_t> out(block_area, 0x5A);
    (fast ? k.idct_ifast : k.idct_islow)(coef.data(), out.data(), block_stride, mult,
                                         kyr::range_limit_table());
    return out;
}

Bytes run_idct_islow(const KernelTable &k, unsigned seed)
{
    return run_idct(k, seed, false);
}

Bytes run_idct_ifast(const KernelTable &k, unsigned seed)
{
    return run_idct(k, seed, true);
}

// A range-limit table other than the library's own must be honoured too.
Bytes run_idct_own_table(const KernelTable &k, unsigned seed)
{
    Random rng(seed);
    uint8_t table[kyr::range_limit_table_size];
    for (uint8_t &t : table)
        t = uint8_t(rng());
    std::vector<int16_t> coef(block_area);
    int32_t mult[64];
    for (int i = 0; i < 64; ++i) {
        mult[i] = uniform(rng, 1, 50);
        coef[(i / 8) * block_stride + i % 8] = int16_t(uniform(rng, -50, 50));
    }
    std::vector<uint8_t> out(block_area, 0x5A);
    (seed % 2 ? k.idct_ifast : k.idct_islow)(coef.data(), out.data(), block_stride, mult, table);
    return out;
}

// The samples, then the 64 coefficients the packed forms leave (all zero).
Bytes with_coefficients(Bytes samples, const int16_t coef[64])
{
    const Bytes after = bytes_of(std::vector<int16_t>(coef, coef + 64));
    samples.insert(samples.end(), after.begin(), after.end());
    return samples;
}

// The packed forms: 64 coefficients in a row, samples block_stride apart; natural, at the 32-bit
// limits, and anything with the multipliers of damaged frames.
Bytes run_idct_packed(const KernelTable &k, unsigned seed)
{
    Random rng(seed);
    const bool fast = seed % 2;
    const int kind = int(seed / 2 % 3);
    const int limit = fast ? 16384 : 12680;
    int16_t coef[64];
    int32_t mult[64];
    for (int i = 0; i < 64; ++i) {
        const bool sparse = i > 0 && uniform(rng, 0, 3) != 0;
        mult[i] = kind == 2 ? uniform(rng, 0, stream_multiplier_max) : uniform(rng, 1, 99);
        if (kind == 0)
            coef[i] = int16_t(sparse ? 0 : uniform(rng, -40, 40));
        else if (kind == 1)
            coef[i] = int16_t((sparse ? 0 : limit / 99) + uniform(rng, 0, 1));
        else
            coef[i] = int16_t(uniform(rng, -32768, 32767));
    }
    std::vector<uint8_t> out(block_area, 0x5A);
    (fast ? k.idct_ifast_packed : k.idct_islow_packed)(coef, out.data(), block_stride, mult,
                                                       kyr::range_limit_table());
    return with_coefficients(out, coef);
}

// The accurate transforms at their 16-bit limits: a column pass giving values on both sides of
// the limit (a DC of about 8192, times 4 in the workspace, in every column, small AC on top), or
// one product whose low 16 bits are small while the product is not (a multiple of 65536 plus a
// little) among small ones.
Bytes run_idct_islow_16_bit_limits(const KernelTable &k, unsigned seed)
{
    Random rng(seed);
    const bool wrapping = seed % 2;
    int16_t coef[64];
    int32_t mult[64];
    for (int i = 0; i < 64; ++i) {
        mult[i] = 1;
        if (i < 8 && !wrapping)
            coef[i] = int16_t((uniform(rng, 0, 1) ? 1 : -1) * uniform(rng, 8189, 8192));
        else
            coef[i] = int16_t(uniform(rng, 0, 3) == 0 ? uniform(rng, -3, 3) : 0);
    }
    if (wrapping) {
        const int i = uniform(rng, 0, 63);
        coef[i] = int16_t(256 * uniform(rng, -8, 8) + uniform(rng, -1, 1));
        mult[i] = 256 * uniform(rng, 1, 255);
    }
    std::vector<uint8_t> out(block_area, 0x5A);
    k.idct_islow_packed(coef, out.data(), block_stride, mult, kyr::range_limit_table());
    return with_coefficients(out, coef);
}

// Samples: random, flat black and white, and a full-swing checkerboard.
Bytes run_fdct(const KernelTable &k, unsigned seed, bool fast)
{
    Random rng(seed);
    std::vector<uint8_t> samples(block_area);
    for (int i = 0; i < block_area; ++i) {
        const int x = i % block_stride, y = i / block_stride;
        switch (seed % 4) {
        case 0:
            samples[i] = uint8_t(rng());
            break;
        case 1:
            samples[i] = 0;
            break;
        case 2:
            samples[i] = 255;
            break;
        default:
            samples[i] = (x + y) % 2 ? 255 : 0;
        }
    }
    std::vector<int16_t> coef(block_area, 0x1234);
    (fast ? k.fdct_ifast : k.fdct_islow)(samples.data(), coef.data(), block_stride);
    return bytes_of(coef);
}

Bytes run_fdct_islow(const KernelTable &k, unsigned seed)
{
    return run_fdct(k, seed, false);
}

Bytes run_fdct_ifast(const KernelTable &k, unsigned seed)
{
    return run_fdct(k, seed, true);
}

// Coefficients over the whole int16 range; divisors of the encoder's range, the smallest, and
// beyond the float-exact limit (2^22).
Bytes run_quantise(const KernelTable &k, unsigned seed)
{
    Random rng(seed);
    std::vector<int16_t> coef(block_area);
    for (int16_t &c : coef)
        c = int16_t(uniform(rng, 0, 9) == 0 ? (uniform(rng, 0, 1) ? -32768 : 32767)
                                            : uniform(rng, -32768, 32767));
    int32_t divisors[64];
    for (int32_t &d : divisors) {
        switch (seed % 4) {
        case 0:
            d = 8 * uniform(rng, 1, 255);
            break;
        case 1:
            d = uniform(rng, 1, 2);
            break;
        case 2:
            d = (1 << 22) - uniform(rng, 0, 1);
            break;
        default:
            d = uniform(rng, 1, 1 << 24);
        }
    }
    k.quantise(coef.data(), block_stride, divisors);
    return bytes_of(coef);
}

// The fused transform and quantisation of one to three blocks side by side (a pair and a single
// for AVX2) in front of a guard block, on the blocks that push the 16-bit lanes furthest: every
// basis function's sign pattern at full swing (each coefficient at its largest and smallest),
// random full-swing blocks, and divisors up to the vector limit (65535) and beyond it.
Bytes run_fdct_islow_quantise(const KernelTable &k, unsigned seed)
{
    constexpr int stride = 32;
    Random rng(seed);
    const int u = int(seed / 6) % 8, v = int(seed / 48) % 8;
    std::vector<uint8_t> samples(8 * stride);
    for (int i = 0; i < 8 * stride; ++i) {
        const int x = i % 8, y = i / stride;
        const bool positive =
            std::cos((2 * x + 1) * u * M_PI / 16) * std::cos((2 * y + 1) * v * M_PI / 16) >= 0;
        switch (seed % 4) {
        case 0:
            samples[i] = uint8_t(rng());
            break;
        case 1:
            samples[i] = rng() % 2 ? 255 : 0;
            break;
        default:
            samples[i] = positive == (seed % 4 == 2) ? 255 : 0;
        }
    }
    int32_t divisors[64];
    for (int32_t &d : divisors) {
        switch (seed % 5) {
        case 0:
            d = 8 * uniform(rng, 1, 255);
            break;
        case 1:
            d = uniform(rng, 1, 2);
            break;
        case 2:
            d = 65535 - uniform(rng, 0, 1);
            break;
        case 3:
            d = uniform(rng, 1, 65535);
            break;
        default:
            d = uniform(rng, 1, 1 << 20);
        }
    }
    kyr::QuantiserTable quantiser;
    kyr::make_quantiser_table(divisors, &quantiser);
    std::vector<int16_t> coef(8 * stride, 0x1234);
    k.fdct_islow_quantise(samples.data(), coef.data(), stride, &quantiser, 1 + int(seed % 3));
    return bytes_of(coef);
}

// Version 2.1 transform pair: residuals of random, flat and full-swing blocks forward, and
// coefficients of the whole int16 range (damaged streams) back onto random samples.
Bytes run_sub8x8_dct8(const KernelTable &k, unsigned seed)
{
    Random rng(seed);
    std::vector<uint8_t> src(block_area), pred(block_area);
    for (int i = 0; i < block_area; ++i) {
        const bool swing = seed % 3 == 0;
        src[i] = swing ? ((i + i / block_stride) % 2 ? 255 : 0) : uint8_t(rng());
        pred[i] = swing ? uint8_t(255 - src[i]) : seed % 3 == 1 ? src[i] : uint8_t(rng());
    }
    std::vector<int16_t> dct(64, 0x1234);
    k.sub8x8_dct8(dct.data(), src.data(), block_stride, pred.data(), block_stride);
    return bytes_of(dct);
}

Bytes run_add8x8_idct8(const KernelTable &k, unsigned seed)
{
    Random rng(seed);
    std::vector<int16_t> dct(64);
    for (int16_t &c : dct)
        c = int16_t(seed % 2 ? uniform(rng, -32768, 32767) : uniform(rng, -300, 300));
    std::vector<uint8_t> dst(block_area);
    for (uint8_t &d : dst)
        d = uint8_t(rng());
    k.add8x8_idct8(dst.data(), block_stride, dct.data());
    return dst;
}

// Quantisation with multipliers and biases of the whole uint16 range (the products wrap), and
// zero coefficients, whose bias alone can quantise to a non-zero level.
Bytes run_quant_8x8(const KernelTable &k, unsigned seed)
{
    Random rng(seed);
    std::vector<int16_t> dct(64);
    uint16_t mf[64], bias[64];
    for (int i = 0; i < 64; ++i) {
        dct[i] = int16_t(uniform(rng, 0, 3) == 0 ? 0 : uniform(rng, -32768, 32767));
        mf[i] = uint16_t(seed % 2 ? rng() : uniform(rng, 1, 40));
        bias[i] = uint16_t(seed % 2 ? rng() : uniform(rng, 0, 20000));
    }
    const int nonzero = k.quant_8x8(dct.data(), mf, bias);
    Bytes out = bytes_of(dct);
    out.push_back(uint8_t(nonzero));
    return out;
}

// Blocks of random samples, and of 0 against 255 (the largest sum).
Bytes run_sad_8x8(const KernelTable &k, unsigned seed)
{
    Random rng(seed);
    std::vector<uint8_t> a(block_area), b(block_area);
    for (int i = 0; i < block_area; ++i) {
        a[i] = seed % 3 == 0 ? 0 : uint8_t(rng());
        b[i] = seed % 3 == 0 ? 255 : uint8_t(rng());
    }
    const int sad = k.sad_8x8(a.data(), block_stride, b.data(), 8 + int(seed % 9));
    return bytes_of(std::vector<int>{sad});
}

// Coefficients that leave some sets all zero, and the cells of the non-zero grid around them.
Bytes run_zigzag_interleave(const KernelTable &k, unsigned seed)
{
    Random rng(seed);
    std::vector<int16_t> in(64), out(64, 0x1234);
    const int zero_sets = uniform(rng, 0, 15);
    for (int i = 0; i < 64; ++i)
        in[i] = int16_t(zero_sets & (1 << (i % 4)) ? 0 : uniform(rng, -3, 3) * (rng() % 2));
    Bytes nnz(2 * 17, 0x77);
    const uint64_t map = k.zigzag_interleave_8x8_cavlc(out.data(), in.data(), nnz.data());
    Bytes result = bytes_of(out);
    result.insert(result.end(), nnz.begin(), nnz.end());
    const Bytes positions = bytes_of(std::vector<uint64_t>{map});
    result.insert(result.end(), positions.begin(), positions.end());
    return result;
}

// Residuals of full swing shaped like one basis function of the transform (signs of its
// rows and columns), which drive the sums of both passes to their largest.
Bytes run_sub8x8_dct8_basis(const KernelTable &k, unsigned seed)
{
    static const int8_t sign[8][8] = {{1, 1, 1, 1, 1, 1, 1, 1},     {1, 1, 1, 1, -1, -1, -1, -1},
                                      {1, 1, -1, -1, -1, -1, 1, 1}, {1, -1, -1, -1, 1, 1, 1, -1},
                                      {1, -1, -1, 1, 1, -1, -1, 1}, {1, -1, 1, 1, -1, -1, 1, -1},
                                      {1, -1, 1, -1, -1, 1, -1, 1}, {1, -1, 1, -1, 1, -1, 1, -1}};
    const int u = int(seed % 8), v = int(seed / 8 % 8), flip = seed / 64 % 2 ? -1 : 1;
    std::vector<uint8_t> src(block_area), pred(block_area);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool up = sign[u][x] * sign[v][y] * flip > 0;
            src[y * block_stride + x] = up ? 255 : 0;
            pred[y * block_stride + x] = up ? 0 : 255;
        }
    }
    std::vector<int16_t> dct(64, 0x1234);
    k.sub8x8_dct8(dct.data(), src.data(), block_stride, pred.data(), block_stride);
    return bytes_of(dct);
}

// Coefficients on both sides of the limits of 16-bit inverse transforms: every coefficient
// near 9362, a lone DC whose first pass gives about 4160, and a few large ones.
Bytes run_add8x8_idct8_limits(const KernelTable &k, unsigned seed)
{
    Random rng(seed);
    std::vector<int16_t> dct(64, 0);
    const int sign = seed % 2 ? -1 : 1;
    switch (seed / 2 % 3) {
    case 0:
        for (int16_t &c : dct)
            c = int16_t((uniform(rng, 0, 1) ? 1 : -1) * uniform(rng, 9300, 9400));
        break;
    case 1:
        dct[0] = int16_t(sign * uniform(rng, 4080, 4200));
        break;
    default:
        for (int n = 0; n < 4; ++n)
            dct[uniform(rng, 0, 63)] = int16_t(sign * uniform(rng, 400, 1500));
    }
    std::vector<uint8_t> dst(block_area);
    for (uint8_t &d : dst)
        d = uint8_t(rng());
    k.add8x8_idct8(dst.data(), block_stride, dct.data());
    return dst;
}

// Coefficients of the whole int16 range and of decoded streams, every qp and ones outside
// 0..51, with the decoder's multipliers and random ones.
Bytes run_dequant_8x8(const KernelTable &k, unsigned seed)
{
    Random rng(seed);
    std::vector<int16_t> dct(64);
    for (int16_t &c : dct)
        c = int16_t(seed % 2 ? uniform(rng, -32768, 32767) : uniform(rng, -64, 64));
    int32_t mf[6][64];
    for (int q = 0; q < 6; ++q)
        for (int i = 0; i < 64; ++i)
            mf[q][i] = seed % 3 == 0 ? kyr::dequant8_mf[q][i] : uniform(rng, 0, 4000);
    const int qp = int(seed % 60) - 4;
    k.dequant_8x8(dct.data(), mf, qp);
    return bytes_of(dct);
}

// Random blocks and edges, flat and full-swing ones: corrections inside the clamp, at it and
// beyond it, predictions clipped at both ends.
Bytes run_intra_sads_8x8(const KernelTable &k, unsigned seed)
{
    Random rng(seed);
    std::vector<uint8_t> src(block_area);
    uint8_t column[8], row[8];
    const int kind = int(seed % 4);
    for (int i = 0; i < block_area; ++i)
        src[i] = kind == 0   ? ((i + i / block_stride) % 2 ? 255 : 0)
                 : kind == 1 ? 255
                             : uint8_t(rng());
    for (int i = 0; i < 8; ++i) {
        column[i] = kind == 0 ? 255 : uint8_t(rng());
        row[i] = kind == 1 ? 0 : kind == 2 ? uint8_t(uniform(rng, 100, 140)) : uint8_t(rng());
    }
    std::vector<int> out(6, -1000);
    k.intra_sads_8x8(src.data(), block_stride, column, row, out.data(), out.data() + 2);
    return bytes_of(out);
}

// Runs of one to nine blocks of every density from all zero to none zero, with -32768 and +-1
// among the values; the columns right of the run are never zero, so a kernel reading past a row
// shows. Seeds 2 mod 3 take one block of 64 coefficients in a row (stride 8).
Bytes run_nonzero_maps_8x8(const KernelTable &k, unsigned seed)
{
    Random rng(seed);
    const bool packed = seed % 3 == 2;
    const int count = packed ? 1 : uniform(rng, 1, 9);
    const int stride = packed ? 8 : 8 * count + 8;
    std::vector<int16_t> coef(8 * stride + 8);
    const int density = int(seed % 9); // eighths of the blocks that are not zero
    for (std::size_t i = 0; i < coef.size(); ++i) {
        const int kind = uniform(rng, 0, 2);
        const int value = kind == 0   ? -32768
                          : kind == 1 ? (uniform(rng, 0, 1) ? 1 : -1)
                                      : uniform(rng, 1, 32767) * (uniform(rng, 0, 1) ? 1 : -1);
        const bool outside = i >= 8 * std::size_t(stride) || int(i) % stride >= 8 * count;
        coef[i] = int16_t(outside || uniform(rng, 0, 7) < density ? value : 0);
    }
    std::vector<uint64_t> maps(count + 1, 0x5A5A5A5A5A5A5A5Au);
    k.nonzero_maps_8x8(coef.data(), stride, count, maps.data());
    return bytes_of(maps);
}

// Runs of every length up to a few vectors and beyond, from any alignment, of small, large and
// all-255 bytes; the bytes after the run are never zero, so a kernel reading past it shows.
Bytes run_sum_of_bytes(const KernelTable &k, unsigned seed)
{
    Random rng(seed);
    const size_t count =
        seed % 3 == 0 ? size_t(uniform(rng, 0, 100)) : size_t(uniform(rng, 0, 5000));
    const size_t start = size_t(uniform(rng, 0, 31));
    const int kind = int(seed / 3 % 3);
    Bytes bytes(start + count + 64, 0xFF);
    for (size_t i = start; i < start + count; ++i)
        bytes[i] = kind == 0 ? uint8_t(uniform(rng, 0, 3)) : kind == 1 ? uint8_t(rng()) : 0xFF;
    return bytes_of(std::vector<int64_t>{k.sum_of_bytes(bytes.data() + start, count)});
}

// A row names the table entries it runs, as offsets into KernelTable.
#define ENTRY(kernel) offsetof(KernelTable, kernel)

struct KernelCase {
    const char *name;
    Bytes (*run)(const KernelTable &, unsigned seed);
    std::vector<std::size_t> entries;
};

const KernelCase kernel_cases[] = {
    {"idct_islow", run_idct_islow, {ENTRY(idct_islow)}},
    {"idct_ifast", run_idct_ifast, {ENTRY(idct_ifast)}},
    {"idct with its own range table", run_idct_own_table, {ENTRY(idct_islow), ENTRY(idct_ifast)}},
    {"idct_islow_packed and idct_ifast_packed",
     run_idct_packed,
     {ENTRY(idct_islow_packed), ENTRY(idct_ifast_packed)}},
    {"idct_islow_packed at the 16-bit limits",
     run_idct_islow_16_bit_limits,
     {ENTRY(idct_islow_packed)}},
    {"fdct_islow", run_fdct_islow, {ENTRY(fdct_islow)}},
    {"fdct_ifast", run_fdct_ifast, {ENTRY(fdct_ifast)}},
    {"quantise", run_quantise, {ENTRY(quantise)}},
    {"fdct_islow_quantise", run_fdct_islow_quantise, {ENTRY(fdct_islow_quantise)}},
    {"sub8x8_dct8", run_sub8x8_dct8, {ENTRY(sub8x8_dct8)}},
    {"add8x8_idct8", run_add8x8_idct8, {ENTRY(add8x8_idct8)}},
    {"quant_8x8", run_quant_8x8, {ENTRY(quant_8x8)}},
    {"sad_8x8", run_sad_8x8, {ENTRY(sad_8x8)}},
    {"zigzag_interleave_8x8_cavlc", run_zigzag_interleave, {ENTRY(zigzag_interleave_8x8_cavlc)}},
    {"sub8x8_dct8 of basis-shaped residuals", run_sub8x8_dct8_basis, {ENTRY(sub8x8_dct8)}},
    {"add8x8_idct8 at the 16-bit limits", run_add8x8_idct8_limits, {ENTRY(add8x8_idct8)}},
    {"dequant_8x8", run_dequant_8x8, {ENTRY(dequant_8x8)}},
    {"intra_sads_8x8", run_intra_sads_8x8, {ENTRY(intra_sads_8x8)}},
    {"nonzero_maps_8x8", run_nonzero_maps_8x8, {ENTRY(nonzero_maps_8x8)}},
    {"sum_of_bytes", run_sum_of_bytes, {ENTRY(sum_of_bytes)}},
};

#undef ENTRY

constexpr std::size_t entry_size = sizeof(void (*)());
static_assert(sizeof(KernelTable) % entry_size == 0, "KernelTable holds function pointers only");
constexpr std::size_t entry_count = sizeof(KernelTable) / entry_size;

// An entry without a row would be compared at no level.
TEST(SimdKernelTable, EveryEntryHasARow)
{
    std::vector<bool> covered(entry_count, false);
    for (const KernelCase &kernel : kernel_cases)
        for (std::size_t entry : kernel.entries)
            covered[entry / entry_size] = true;
    for (std::size_t i = 0; i < entry_count; ++i)
        EXPECT_TRUE(covered[i]) << "entry " << i << " of KernelTable (simd/simd.h) has no row";
}

// A row really runs the entries it names: with one of them null it crashes on its first seeds.
TEST(SimdKernelTableDeathTest, EveryRowRunsTheEntriesItNames)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const KernelTable &reference = *kyr::simd_kernels_for(SimdLevel::None);
    for (const KernelCase &kernel : kernel_cases) {
        for (std::size_t entry : kernel.entries) {
            KernelTable missing = reference;
            std::memset(reinterpret_cast<char *>(&missing) + entry, 0, entry_size);
            EXPECT_DEATH(
                {
                    for (unsigned seed = 0; seed < 4; ++seed)
                        kernel.run(missing, seed);
                },
                "")
                << kernel.name << ", entry " << entry / entry_size;
        }
    }
}

struct LevelCase {
    const char *name;
    SimdLevel level;
};

void PrintTo(const LevelCase &c, std::ostream *os)
{
    *os << c.name;
}

class SimdKernelTest : public testing::TestWithParam<LevelCase>
{
};

TEST_P(SimdKernelTest, MatchesTheReferenceBitForBit)
{
    const KernelTable *vector = kyr::simd_kernels_for(GetParam().level);
    if (!vector)
        GTEST_SKIP() << "this processor has no " << GetParam().name;
    const KernelTable &reference = *kyr::simd_kernels_for(SimdLevel::None);
    for (const KernelCase &kernel : kernel_cases) {
        for (unsigned seed = 0; seed < 600; ++seed)
            ASSERT_EQ(kernel.run(*vector, seed), kernel.run(reference, seed))
                << kernel.name << ", seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, SimdKernelTest,
                         testing::Values(LevelCase{"SSE2", SimdLevel::Sse2},
                                         LevelCase{"AVX2", SimdLevel::Avx2}),
                         [](const testing::TestParamInfo<LevelCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
