// Helpers of the encoder tests: handle ownership, message patterns, generated pictures.
#ifndef KYR_TESTS_ENCODER_TEST_UTIL_H
#define KYR_TESTS_ENCODER_TEST_UTIL_H

#include "kyr/kyr.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kyr_test {

struct EncoderDeleter {
    void operator()(enc_info_t *h) const { kyr_enc_destroy(h); }
};
using Encoder = std::unique_ptr<enc_info_t, EncoderDeleter>;

// True when text equals pattern, a '#' of the pattern standing for a (line) number.
bool matches_pattern(const std::string &text, const std::string &pattern);

// The messages since the last clear without the "...,handle:0x..." traces of create/destroy.
std::vector<std::string> messages_without_traces();

// Bytes of a source frame: planar Y, U, V (chroma (w/2) x ch) or packed channels.
int64_t source_bytes(int width, int height, int format, bool rgb);

// A smooth picture with edges and a little texture, the same for the same arguments: gradients,
// two sine patterns and deterministic noise of amplitude noise.
std::vector<uint8_t> natural_picture(int width, int height, int format, bool rgb, int noise = 6);

// Uniformly random samples.
std::vector<uint8_t> noise_picture(int width, int height, int format, bool rgb, uint32_t seed);

} // namespace kyr_test

#endif
