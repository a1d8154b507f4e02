#pragma once

#include <QImage>
#include <QString>

namespace VeVU {

class KyrFrameIndex;

// The picture of the frame shown at ms (frames at fps, 25 when fps <= 0) of a kyr stream, for
// seek previews: the embedded thumbnail when the frame has one, else the whole picture scaled
// to fit maxSize (unscaled when it is empty). Null when the library or the frame is missing or
// refused.
QImage kyrPreviewImage(const QString &path, qint64 ms, double fps = 25.0,
                       const QSize &maxSize = QSize(320, 180));
// The same on a stream whose headers were walked already.
QImage kyrPreviewImage(const KyrFrameIndex &index, qint64 ms, double fps, const QSize &maxSize);

} // namespace VeVU
