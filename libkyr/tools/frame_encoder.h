// One encoder handle of the chosen version, created for the first picture and reused for the
// rest of the clip.
#ifndef KYR_TOOLS_FRAME_ENCODER_H
#define KYR_TOOLS_FRAME_ENCODER_H

#include "picture.h"

#include <cstdint>
#include <vector>

typedef struct enc_info_t enc_info_t;

namespace kyr_tool {

struct EncoderSettings {
    int version = 0; // KYR_VERSION_*
    int quality = 0; // 1..100 for 1.x, quantiser 0..51 for 2.1
    bool fast_dct = false;
    bool thumbnail = false;
};

// Default quality or quantiser of a version.
int default_quality(int version);
// Throws UsageError for settings a version cannot take.
void check_settings(const EncoderSettings &settings);

class FrameEncoder
{
public:
    explicit FrameEncoder(const EncoderSettings &settings) : settings_(settings) {}
    ~FrameEncoder();
    FrameEncoder(const FrameEncoder &) = delete;
    FrameEncoder &operator=(const FrameEncoder &) = delete;

    // The coded frame of one picture; all pictures must share the first one's size and format.
    const std::vector<uint8_t> &encode(const Picture &picture);

private:
    void create(const Picture &picture);

    EncoderSettings settings_;
    enc_info_t *handle_ = nullptr;
    int width_ = 0, height_ = 0, format_ = 0;
    std::vector<uint8_t> buffer_; // the encoder's output capacity
    std::vector<uint8_t> frame_;
};

} // namespace kyr_tool

#endif
