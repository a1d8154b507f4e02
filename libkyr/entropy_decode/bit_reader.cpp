// The bit reader of one Huffman-coded block: MSB first, 0xFF 0x00 unstuffing, a marker or the
// end of the block's bytes ends its data, and every bit after that reads as 0.
#include "entropy_decode/bit_reader.h"
#include "kyr/kyr.h"

namespace {

using kyr::refill_bits;
constexpr int max_code_length = 16;

bool take_byte(bitread_working_state *state, uint32_t *byte)
{
    if (state->data_ended || state->next_input_byte >= state->end)
        return false;
    uint32_t c = *state->next_input_byte++;
    if (c != 0xFF) {
        *byte = c;
        return true;
    }
    while (state->next_input_byte < state->end && *state->next_input_byte == 0xFF)
        ++state->next_input_byte;
    if (state->next_input_byte < state->end && *state->next_input_byte == 0x00) {
        ++state->next_input_byte;
        *byte = 0xFF;
        return true;
    }
    // A marker (or a lone 0xFF at the end): the block's data stops here.
    return false;
}

} // namespace

extern "C" {

int jdhuff_cpu_jpeg_fill_bit_buffer(bitread_working_state *state, int bits_needed)
{
    (void)bits_needed; // always refilled to the full width: the result is the same for any need
    while (state->bits_left < refill_bits) {
        uint32_t byte = 0;
        if (!take_byte(state, &byte))
            state->data_ended = 1; // from now on zero bits are shifted in
        state->get_buffer = (state->get_buffer << 8) | byte;
        state->bits_left += 8;
    }
    return state->bits_left;
}

int jdhuff_cpu_huff_decode(bitread_working_state *state, int min_bits, const d_derived_tbl *table)
{
    if (state->bits_left <= max_code_length)
        jdhuff_cpu_jpeg_fill_bit_buffer(state, max_code_length + 1);
    if (min_bits < 1)
        min_bits = 1;
    if (min_bits > max_code_length)
        return 0;
    int l = min_bits;
    int64_t code = int64_t((state->get_buffer >> (state->bits_left - l)) & ((1u << l) - 1));
    while (l <= max_code_length && code > table->max_code[l]) {
        ++l;
        code = int64_t((state->get_buffer >> (state->bits_left - l)) & ((1u << l) - 1));
    }
    state->bits_left -= l;
    if (l > max_code_length)
        return 0; // no code of up to 16 bits matches: decoded as symbol 0
    const int64_t index = code + table->value_offset[l];
    if (index < 0 || index > 255 || !table->pub)
        return 0;
    return table->pub->symbols[index];
}

} // extern "C"
