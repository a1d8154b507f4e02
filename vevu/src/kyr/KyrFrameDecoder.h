#pragma once

#include "KyrFrameIndex.h"

#include <QImage>

#include <cstdint>
#include <vector>

typedef struct dec_info dec_info;

namespace VeVU {

class KyrLibrary;

// Decodes frames of one stream on the calling thread with a handle of its own; one per thread.
class KyrFrameDecoder
{
public:
    KyrFrameDecoder(const KyrLibrary &library, const KyrFrameIndex &index);
    ~KyrFrameDecoder();
    KyrFrameDecoder(const KyrFrameDecoder &) = delete;
    KyrFrameDecoder &operator=(const KyrFrameDecoder &) = delete;

    bool isValid() const { return m_handle != nullptr; }
    // The whole picture into dst (index.pictureSize() bytes); the library's result code.
    int decode(const uint8_t *frame, int size, uint8_t *dst);
    // The embedded thumbnail of a 1.1 frame, or null when there is none or it is refused.
    QImage thumbnail(const uint8_t *frame, int size);
    // The whole picture as an image.
    QImage picture(const uint8_t *frame, int size);

private:
    bool isRgb() const;

    const KyrLibrary &m_library;
    const KyrFrameIndex &m_index;
    dec_info *m_handle = nullptr;
};

// Planar YUV (the library's layout) or packed RGB of a picture as an RGB32 image, with the
// studio-range BT.601 matrix.
QImage kyrPictureToImage(const uint8_t *data, int width, int height, int format);

} // namespace VeVU
