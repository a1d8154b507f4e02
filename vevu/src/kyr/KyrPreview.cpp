/*
 * Turns a time in a kyr stream into one still picture: the time becomes a frame number, that
 * frame's bytes are read from the file, and the decoder tries the thumbnail before the whole
 * picture.
 */
#include "KyrPreview.h"

#include "KyrFrameDecoder.h"
#include "KyrFrameIndex.h"
#include "KyrLibrary.h"

#include <QFile>

#include <cmath>

namespace VeVU {

QImage kyrPreviewImage(const QString &path, qint64 ms, double fps, const QSize &maxSize)
{
    return kyrPreviewImage(KyrFrameIndex(path), ms, fps, maxSize);
}

QImage kyrPreviewImage(const KyrFrameIndex &index, qint64 ms, double fps, const QSize &maxSize)
{
    const KyrLibrary *library = KyrLibrary::instance();
    if (!library || !index.isValid())
        return QImage();
    const double rate = fps > 0 ? fps : 25.0;
    // The small addend keeps a product that rounding left just under a whole number from falling
    // back one frame. 1000 ms at 25 fps gives frame 25; a time past the end gives the last frame.
    const int n = int(
        qBound<qint64>(0, qint64(std::floor(ms * rate / 1000.0 + 1e-6)), index.frameCount() - 1));
    const KyrFrameIndex::Frame &frame = index.frame(n);
    QFile file(index.path());
    if (!file.open(QIODevice::ReadOnly) || !file.seek(frame.offset))
        return QImage();
    const QByteArray bytes = file.read(frame.size);
    if (bytes.size() != frame.size)
        return QImage();
    KyrFrameDecoder decoder(*library, index);
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
    if (frame.thumbnail) {
        const QImage thumbnail = decoder.thumbnail(data, frame.size);
        // A thumbnail that does not decode is not final: the whole picture is tried from the same
        // bytes.
        if (!thumbnail.isNull())
            return thumbnail;
    }
    const QImage picture = decoder.picture(data, frame.size);
    if (picture.isNull() || maxSize.isEmpty())
        return picture;
    return picture.scaled(maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace VeVU
