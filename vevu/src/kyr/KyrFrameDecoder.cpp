/*
 * Decodes Kyr frames through functions loaded from a library and converts the raw pictures to
 * QImage. The index supplies size, pixel format and version, and the version decides which create
 * and decode functions are used. One handle is made in the constructor, used by each decoding call
 * and destroyed with the object. If it could not be made, decode() returns -1 and the methods for
 * images return a null image.
 */
#include "KyrFrameDecoder.h"

#include "KyrLibrary.h"

#include <algorithm>

namespace VeVU {

namespace {
uint8_t clamp8(int v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

QRgb yuvToRgb(int y, int u, int v)
{
    // Integer conversion with factors scaled by 256, where 128 rounds and the shift by 8 scales
    // back. Luma runs from 16 to 235: with neutral chroma of 128, luma 16 gives 128 >> 8 = 0 and
    // luma 235 gives 65390 >> 8 = 255. Other inputs can leave the range, hence clamp8().
    const int c = 298 * (y - 16) + 128;
    const int d = u - 128, e = v - 128;
    return qRgb(clamp8((c + 409 * e) >> 8), clamp8((c - 100 * d - 208 * e) >> 8),
                clamp8((c + 516 * d) >> 8));
}
} // namespace

// The data must hold a whole picture in the given format, since its length is not known here. RGB
// rows are packed without padding.
QImage kyrPictureToImage(const uint8_t *data, int width, int height, int format)
{
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    if (format == KYR_FORMAT_RGB24 || format == KYR_FORMAT_RGB32) {
        const int channels = format == KYR_FORMAT_RGB24 ? 3 : 4;
        for (int row = 0; row < height; ++row) {
            const uint8_t *p = data + qint64(row) * width * channels;
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
            for (int x = 0; x < width; ++x, p += channels)
                line[x] = qRgb(p[0], p[1], p[2]);
        }
        return image;
    }
    // What is left is planar: full luma, then U, then V, with chroma at half width and, for
    // YUV420, half height. At 1920 x 1080 in YUV420, U starts at 2073600 and V 960 * 540 = 518400
    // bytes later.
    const int chromaWidth = width / 2;
    const int chromaHeight = format == KYR_FORMAT_YUV420 ? height / 2 : height;
    const uint8_t *planeU = data + qint64(width) * height;
    const uint8_t *planeV = planeU + qint64(chromaWidth) * chromaHeight;
    for (int row = 0; row < height; ++row) {
        // With an odd height the last row has no chroma row of its own and uses the one before:
        // for height 5 there are 2 chroma rows, and row 4 takes row 1 instead of 2. Columns are
        // limited in the same way below.
        const int chromaRow =
            std::min(format == KYR_FORMAT_YUV420 ? row / 2 : row, chromaHeight - 1);
        const uint8_t *y = data + qint64(row) * width;
        const uint8_t *u = planeU + qint64(chromaRow) * chromaWidth;
        const uint8_t *v = planeV + qint64(chromaRow) * chromaWidth;
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
        for (int x = 0; x < width; ++x) {
            const int cx = std::min(x / 2, chromaWidth - 1);
            line[x] = yuvToRgb(y[x], u[cx], v[cx]);
        }
    }
    return image;
}

KyrFrameDecoder::KyrFrameDecoder(const KyrLibrary &library, const KyrFrameIndex &index)
    : m_library(library), m_index(index)
{
    const int width = index.width(), height = index.height(), format = index.format();
    // Version 2.1 has its own parameter structure, which also carries the version. The others
    // share one structure, and isRgb() picks the function for it; m_index is already set at this
    // point.
    if (index.version() == KYR_VERSION_2_1) {
        kyr_dec_param_v2 param{width, height, format, 1, 0, uint8_t(index.version())};
        m_handle = library.createV2(&param);
    } else {
        kyr_dec_param_ext param{width, height, format, 1, 0};
        m_handle = isRgb() ? library.createRgb(&param) : library.createExt(&param);
    }
}

KyrFrameDecoder::~KyrFrameDecoder()
{
    if (m_handle)
        m_library.destroy(m_handle);
}

bool KyrFrameDecoder::isRgb() const
{
    return m_index.version() == KYR_VERSION_1_2;
}

int KyrFrameDecoder::decode(const uint8_t *frame, int size, uint8_t *dst)
{
    // A missing handle is reported like a decoding failure; picture() takes any result but 0 as
    // one.
    if (!m_handle)
        return -1;
    int outSize = 0;
    // The destination must have room for this many bytes, as the library is told that it has.
    const int capacity = int(m_index.pictureSize());
    return isRgb() ? m_library.decodeRgb(m_handle, frame, size, dst, &outSize, capacity)
                   : m_library.decode(m_handle, frame, size, dst, &outSize, capacity);
}

QImage KyrFrameDecoder::thumbnail(const uint8_t *frame, int size)
{
    // Thumbnails are asked for with version 1.1 and no other.
    if (!m_handle || m_index.version() != KYR_VERSION_1_1)
        return QImage();
    // A thumbnail is never larger than its picture.
    std::vector<uint8_t> pixels(size_t(m_index.pictureSize()));
    int outSize = 0, width = 0, height = 0;
    // The argument 1 asks for the thumbnail; picture() passes 0 for the whole picture.
    const int result = m_library.decodeThumbnail(m_handle, frame, size, pixels.data(), &outSize,
                                                 int(pixels.size()), 1, &width, &height);
    // A result as large as the picture counts as no thumbnail, so the caller gets a null image
    // instead of a full one.
    if (result != 0 || width <= 0 || height <= 0
        || (width == m_index.width() && height == m_index.height()))
        return QImage();
    // Here the size reported by the call is used, while picture() relies on the size in the index.
    return kyrPictureToImage(pixels.data(), width, height, m_index.format());
}

QImage KyrFrameDecoder::picture(const uint8_t *frame, int size)
{
    std::vector<uint8_t> pixels(size_t(m_index.pictureSize()));
    // Starts as a failure, so a null image is returned unless one of the calls below sets it to 0.
    int result = -1;
    if (m_handle
        && (m_index.version() == KYR_VERSION_1_0 || m_index.version() == KYR_VERSION_1_1)) {
        // Through the thumbnail call: after a thumbnail only it rebuilds the handle's buffers.
        int outSize = 0, width = 0, height = 0;
        result = m_library.decodeThumbnail(m_handle, frame, size, pixels.data(), &outSize,
                                           int(pixels.size()), 0, &width, &height);
    } else {
        result = decode(frame, size, pixels.data());
    }
    if (result != 0)
        return QImage();
    return kyrPictureToImage(pixels.data(), m_index.width(), m_index.height(), m_index.format());
}

} // namespace VeVU
