// Forward transforms and quantisation: edge replication, the flat blocks, and both transforms
// against references written from the published descriptions.
#include "kyr/enc_info.h"
#include "kyr/kyr.h"
#include "kyr/tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using Block = std::vector<int16_t>; // 64 coefficients, natural order

// Accurate transform in matrix form: the release 9 constants folded into one integer weight
// per input of each odd output, rounding added once, one shift per pass.
void accurate_1d(const int32_t s[8], int32_t out[8], bool rows)
{
    // Sums of mirrored inputs feed the even outputs and differences the odd ones, so a constant
    // offset cancels everywhere except in out[0].
    const int32_t t0 = s[0] + s[7], t1 = s[1] + s[6], t2 = s[2] + s[5], t3 = s[3] + s[4];
    const int32_t d[4] = {s[0] - s[7], s[1] - s[6], s[2] - s[5], s[3] - s[4]};
    const int32_t e10 = t0 + t3, e12 = t0 - t3, e11 = t1 + t2, e13 = t1 - t2;
    // The weights carry 13 fractional bits. The row pass shifts by 11 and so keeps two extra bits
    // of precision; the column pass shifts by 15 and removes them.
    const int shift = rows ? 11 : 15;
    const int32_t round = 1 << (shift - 1);
    if (rows) {
        // 1024 is the level shift of 128 for eight samples, needed in this output of the row pass
        // alone. A row of 255 gives (2040 - 1024) * 4 = 4064, and eight of those in the column
        // pass give (32512 + 2) >> 2 = 8128.
        out[0] = (e10 + e11 - 1024) * 4;
        out[4] = (e10 - e11) * 4;
    } else {
        out[0] = (e10 + e11 + 2) >> 2;
        out[4] = (e10 - e11 + 2) >> 2;
    }
    out[2] = (e12 * 10703 + e13 * 4433 + round) >> shift;
    // 10704 is not a slip for the 10703 above, nor are -2259, 2260 and 2261 below. Making the
    // weights symmetric could change the last bit and break the exact comparison.
    out[6] = (e12 * 4433 - e13 * 10704 + round) >> shift;
    // odd[k][i] is the weight of difference d[i] in output 2 * k + 1.
    static const int32_t odd[4][4] = {{11363, 9633, 6437, 2260},
                                      {9633, -2259, -11362, -6436},
                                      {6437, -11362, 2261, 9633},
                                      {2260, -6436, 9633, -11363}};
    for (int k = 0; k < 4; ++k) {
        int32_t sum = round;
        for (int i = 0; i < 4; ++i)
            sum += odd[k][i] * d[i];
        out[2 * k + 1] = sum >> shift;
    }
}

Block accurate_reference(const uint8_t *samples, int stride)
{
    // Rows go first and columns second, as each pass rounds its results and the reverse order
    // could end in different low bits.
    int32_t rows[64];
    for (int v = 0; v < 8; ++v) {
        int32_t in[8];
        for (int u = 0; u < 8; ++u)
            in[u] = samples[v * stride + u];
        accurate_1d(in, rows + 8 * v, true);
    }
    Block out(64);
    for (int u = 0; u < 8; ++u) {
        int32_t in[8], col[8];
        for (int v = 0; v < 8; ++v)
            in[v] = int16_t(rows[8 * v + u]); // the row results are stored as 16 bits
        accurate_1d(in, col, false);
        for (int v = 0; v < 8; ++v)
            out[8 * v + u] = int16_t(col[v]);
    }
    return out;
}

// Fast transform as the AAN flow graph: 8 fractional bits, every product truncated.
void fast_1d(const int32_t s[8], int32_t o[8], int32_t level_shift)
{
    // The shift rounds towards minus infinity, so mul(-1, 181) is -1 and not 0. The factors are
    // 256ths: 181 stands for 0.707, 98 for 0.383, 139 for 0.543 and 334 for 1.305.
    auto mul = [](int32_t v, int32_t c) { return (v * c) >> 8; };
    const int32_t a0 = s[0] + s[7], a7 = s[0] - s[7], a1 = s[1] + s[6], a6 = s[1] - s[6];
    const int32_t a2 = s[2] + s[5], a5 = s[2] - s[5], a3 = s[3] + s[4], a4 = s[3] - s[4];
    const int32_t b0 = a0 + a3, b3 = a0 - a3, b1 = a1 + a2, b2 = a1 - a2;
    o[0] = b0 + b1 - level_shift;
    o[4] = b0 - b1;
    const int32_t c4 = mul(b2 + b3, 181);
    o[2] = b3 + c4;
    o[6] = b3 - c4;
    const int32_t p = a4 + a5, q = a5 + a6, r = a6 + a7;
    // z2 and z4 share this product, which is truncated once. Multiplying it out into each of them
    // would truncate differently and lose bit exactness.
    const int32_t rot = mul(p - r, 98);
    const int32_t z2 = mul(p, 139) + rot, z4 = mul(r, 334) + rot, z3 = mul(q, 181);
    o[5] = (a7 - z3) + z2;
    o[3] = (a7 - z3) - z2;
    o[1] = (a7 + z3) + z4;
    o[7] = (a7 + z3) - z4;
}

Block fast_reference(const uint8_t *samples, int stride)
{
    int32_t rows[64];
    for (int v = 0; v < 8; ++v) {
        int32_t in[8];
        for (int u = 0; u < 8; ++u)
            in[u] = samples[v * stride + u];
        // The level shift is taken off in the row pass and the column pass gets 0. Without extra
        // precision bits a row of 255 gives 2040 - 1024 = 1016, and eight rows give 8128, the same
        // DC as the accurate transform.
        fast_1d(in, rows + 8 * v, 1024);
    }
    Block out(64);
    for (int u = 0; u < 8; ++u) {
        int32_t in[8], col[8];
        for (int v = 0; v < 8; ++v)
            in[v] = int16_t(rows[8 * v + u]);
        fast_1d(in, col, 0);
        for (int v = 0; v < 8; ++v)
            out[8 * v + u] = int16_t(col[v]);
    }
    return out;
}

// The orthonormal DCT of the level-shifted samples, times 8 (the scale of both transforms).
double float_dct(const uint8_t *samples, int stride, int u, int v)
{
    const double pi = std::acos(-1.0);
    double sum = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            sum += (samples[y * stride + x] - 128.0) * std::cos((2 * x + 1) * u * pi / 16)
                   * std::cos((2 * y + 1) * v * pi / 16);
    // For a flat block of 255 the sum is 64 * 127 = 8128 and cu * cv is 0.5, so the result is 8 *
    // 0.25 * 0.5 * 8128 = 8128, in line with the integer transforms.
    const double cu = u == 0 ? std::sqrt(0.5) : 1.0, cv = v == 0 ? std::sqrt(0.5) : 1.0;
    return 8 * 0.25 * cu * cv * sum;
}

using OneBlock = void (*)(const uint8_t *, int16_t *, int, int, int);

Block transform(OneBlock f, const std::vector<uint8_t> &plane, int stride, int x, int y)
{
    // The 0x5555 fill stands out in the returned block if the transform leaves a coefficient
    // unwritten.
    std::vector<int16_t> coefficients(plane.size(), int16_t(0x5555));
    f(plane.data(), coefficients.data(), x, y, stride);
    Block out(64);
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u)
            out[8 * v + u] = coefficients[(y + v) * stride + x + u];
    return out;
}

struct BlockSource {
    const char *name;
    int kind; // 0 random, 1 extremes, 2 flat 128, 3 flat 255, 4 flat 0
};

// The seed matters for kinds 0 and 1 alone; the flat kinds give the same plane for any seed.
std::vector<uint8_t> make_plane(int kind, int stride, int rows, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> plane(size_t(stride) * rows);
    for (auto &s : plane) {
        switch (kind) {
        case 0:
            s = uint8_t(rng());
            break;
        case 1:
            s = (rng() & 1) ? 255 : 0;
            break;
        case 2:
            s = 128;
            break;
        case 3:
            s = 255;
            break;
        default:
            s = 0;
        }
    }
    return plane;
}

TEST(ForwardTransforms, AgreeBitExactlyWithTheReferencesOnRandomAndExtremeBlocks)
{
    // The block sits in the middle of a 24 x 24 plane with other samples on all sides, so a wrong
    // stride or offset shows up in the random kinds.
    const int stride = 24, x = 8, y = 8;
    for (int kind = 0; kind < 5; ++kind) {
        for (uint32_t seed = 1; seed <= 200; ++seed) {
            const auto plane = make_plane(kind, stride, 24, seed);
            const uint8_t *block = plane.data() + y * stride + x;
            ASSERT_EQ(transform(jfdctint_cpu_encode_one_block, plane, stride, x, y),
                      accurate_reference(block, stride))
                << "kind " << kind << " seed " << seed;
            ASSERT_EQ(transform(jfdctfast_cpu_encode_one_block, plane, stride, x, y),
                      fast_reference(block, stride))
                << "kind " << kind << " seed " << seed;
            // Flat planes do not change with the seed, so one round is enough for them.
            if (kind > 1)
                break;
        }
    }
}

TEST(ForwardTransforms, StayCloseToTheExactDct)
{
    const auto plane = make_plane(0, 8, 8, 7);
    const Block accurate = transform(jfdctint_cpu_encode_one_block, plane, 8, 0, 0);
    const Block fast = transform(jfdctfast_cpu_encode_one_block, plane, 8, 0, 0);
    for (int v = 0; v < 8; ++v) {
        for (int u = 0; u < 8; ++u) {
            const double exact = float_dct(plane.data(), 8, u, v);
            EXPECT_NEAR(accurate[8 * v + u], exact, 2.0) << u << "," << v;
            // The fast transform leaves the AAN scale factors (14 fractional bits) in.
            const double scaled = exact * kyr::aanscales[8 * v + u] / 16384.0;
            // The wider tolerance allows for the 8 bit factors and truncated products of the fast
            // transform, against 2.0 for the accurate one.
            EXPECT_NEAR(fast[8 * v + u], scaled, 24.0) << u << "," << v;
        }
    }
}

TEST(ForwardTransforms, FlatBlocksGiveOnlyTheDcTerm)
{
    // The expected values are 64 * (sample - 128): 64 * 127 = 8128 and 64 * -128 = -8192.
    const struct {
        uint8_t sample;
        int16_t dc;
    } cases[] = {{128, 0}, {255, 8128}, {0, -8192}};
    for (const auto &c : cases) {
        const std::vector<uint8_t> plane(64, c.sample);
        for (OneBlock f : {jfdctint_cpu_encode_one_block, jfdctfast_cpu_encode_one_block}) {
            Block expected(64, 0);
            expected[0] = c.dc;
            EXPECT_EQ(transform(f, plane, 8, 0, 0), expected) << int(c.sample);
        }
    }
}

TEST(Quantisation, RoundsHalfAwayFromZeroWithTheComponentsDivisor)
{
    // 12 / 8 is exactly 1.5 and goes to 2, -12 / 8 goes to -2, while 11 / 8 stays at 1. 32767 with
    // divisor 1 has to pass through unchanged.
    const struct {
        int16_t coefficient;
        int32_t divisor;
        int16_t expected;
    } cases[] = {{8128, 8, 1016}, {-8128, 8, -1016}, {11, 8, 1}, {12, 8, 2}, {-12, 8, -2},
                 {-11, 8, -1},    {3, 7, 0},         {4, 7, 1},  {0, 5, 0},  {32767, 1, 32767}};
    for (const auto &c : cases) {
        for (int component = 0; component < 2; ++component) {
            divisor_table qual{};
            for (auto &row : qual.table)
                for (auto &d : row)
                    d = 1000;
            // The other entries stay at 1000, so reading the wrong component or index shows: 8128
            // would come out as 8 instead of 1016.
            qual.table[component][9] = c.divisor;
            std::vector<int16_t> plane(16 * 16, 0);
            plane[(8 + 1) * 16 + 8 + 1] = c.coefficient; // natural index 9 of block (8, 8)
            jfdctint_cpu_qual_one_block(plane.data(), &qual, 8, 8, 16, component);
            EXPECT_EQ(plane[(8 + 1) * 16 + 9], c.expected) << c.coefficient << "/" << c.divisor;
            // Quantisation works in place, so the coefficient is put back before the second
            // function gets the same input.
            plane[(8 + 1) * 16 + 9] = c.coefficient;
            jfdctfast_cpu_qual_one_block(plane.data(), &qual, 8, 8, 16, component);
            EXPECT_EQ(plane[(8 + 1) * 16 + 9], c.expected) << c.coefficient << "/" << c.divisor;
        }
    }
}

} // namespace
