/*
 * Expands two 6x6 scale tables into full 64-entry quantiser tables during compilation and
 * publishes them through references, so no start-up code has to run before a kernel uses them. The
 * remainder of qp mod 6 picks the row and the position class the column; in the forward direction
 * every further six qp steps halve the multiplier. The mode lists and the predictor table share
 * one numbering, so a listed mode indexes predict_8x8 directly.
 */
#include "intra_kernels/intra_tables.h"

#include "kyr/kyr.h"

namespace kyr {
namespace {

// H.264 8x8 forward scale rows (clause 8.5.9 normalisation inverted), by qp mod 6 and class.
constexpr uint16_t forward_scale[6][6] = {
    {13107, 11428, 20972, 12222, 16777, 15481}, {11916, 10826, 19174, 11058, 14980, 14290},
    {10082, 8943, 15978, 9675, 12710, 11985},   {9362, 8228, 14913, 8931, 11984, 11259},
    {8192, 7346, 13159, 7740, 10486, 9777},     {7282, 6428, 11570, 6830, 9118, 8640}};

// H.264 8x8 normalisation rows (clause 8.5.9), by qp mod 6 and class.
constexpr uint8_t inverse_scale[6][6] = {{20, 18, 32, 19, 25, 24}, {22, 19, 35, 21, 28, 26},
                                         {26, 23, 42, 24, 33, 31}, {28, 25, 45, 26, 35, 33},
                                         {32, 28, 51, 30, 40, 38}, {36, 32, 58, 34, 46, 43}};

// The six position classes of the 8x8 scaling; symmetric in the two frequencies.
constexpr int position_class(int index)
{
    const int x = index % 8, y = index / 8;
    if (x % 4 == 0 && y % 4 == 0)
        return 0;
    if (x % 2 == 1 && y % 2 == 1)
        return 1;
    if (x % 4 == 2 && y % 4 == 2)
        return 2;
    if ((x % 4 == 0 && y % 2 == 1) || (x % 2 == 1 && y % 4 == 0))
        return 3;
    if ((x % 4 == 0 && y % 4 == 2) || (x % 4 == 2 && y % 4 == 0))
        return 4;
    // What remains is one odd frequency with one that is 2 or 6, as at index 10 (x 2, y 1).
    return 5;
}

// Rounds numerator / denominator, halves up.
constexpr uint32_t round_div(uint32_t numerator, uint32_t denominator)
{
    // Both sides are doubled so that half the denominator stays an integer: 13107 / 2 becomes
    // 26216 / 4 = 6554.
    return (2 * numerator + denominator) / (2 * denominator);
}

struct IntraQuantTables {
    uint16_t mf[max_qp + 1][64] = {};
    uint16_t bias[max_qp + 1][64] = {};
    int32_t dequant_mf[6][64] = {};
};

constexpr IntraQuantTables make_tables()
{
    IntraQuantTables t;
    for (int qp = 0; qp <= max_qp; ++qp) {
        for (int i = 0; i < 64; ++i) {
            const uint32_t mf = round_div(forward_scale[qp % 6][position_class(i)], 1u << (qp / 6));
            const uint32_t bias = round_div(21504, mf);
            // The cap keeps mf * bias at or below 32768. At qp 0, index 0, mf is 13107 and both
            // bias and cap are 2. The smallest mf is 32 (8228 / 256 at qp 51), so neither division
            // meets a zero.
            const uint32_t bias_limit = 32768 / mf;
            t.mf[qp][i] = static_cast<uint16_t>(mf);
            t.bias[qp][i] = static_cast<uint16_t>(bias < bias_limit ? bias : bias_limit);
        }
    }
    for (int q = 0; q < 6; ++q)
        for (int i = 0; i < 64; ++i)
            t.dequant_mf[q][i] = 16 * inverse_scale[q][position_class(i)];
    return t;
}

constexpr IntraQuantTables intra_quant_tables = make_tables();

} // namespace

const uint16_t (&quant8_mf)[max_qp + 1][64] = intra_quant_tables.mf;
const uint16_t (&quant8_bias)[max_qp + 1][64] = intra_quant_tables.bias;
const int32_t (&dequant8_mf)[6][64] = intra_quant_tables.dequant_mf;

const int8_t i8x8_mode_available[16] = {0, 1, -1, -1, -1, 2, 3, -1, -1, -1, 0, 1, 2, 3, -1, 0};

// Modes 0 and 1 read the left edge, 2 and 3 the top edge; kyr_intra_sads_8x8_reference relies on
// this order when it picks the edge with mode / 2.
const Predict8x8 predict_8x8[4] = {kyr_predict_8x8_dc_left, kyr_predict_8x8_h,
                                   kyr_predict_8x8_dc_top, kyr_predict_8x8_v};

} // namespace kyr
