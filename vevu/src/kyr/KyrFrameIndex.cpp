/*
 * Builds the table of frame offsets and sizes for a kyr stream by hopping from header to header,
 * without decoding a picture. The constructor does all the work: add() checks one header and
 * appends its frame, and the first frame accepted fixes the version, size and format that later
 * ones must match. When add() refuses a later header, nextIntactFrame() scans a mapping of the
 * file for a place to resume, and the gap becomes an entry flagged as damaged. The remaining
 * methods turn the fixed format into names and byte counts for the raw video side.
 */
#include "KyrFrameIndex.h"

#include <kyr/kyr.h>
#include <kyr/kyr_frame_header.h>

#include <QDebug>
#include <QFile>

#include <cstring>

namespace VeVU {

namespace {
constexpr int kLabelSize = 4;

// Odd YUV sizes are refused: the library's chroma planes are width / 2 wide, the raw video
// demuxer would expect (width + 1) / 2 and show every row shifted.
bool isPlayable(int version, int format, int width, int height)
{
    // Version 1.2 is accepted with RGB only and has no parity rule, since packed pixels have no
    // chroma planes. The other versions must be YUV with an even width; 4:2:0 also halves the
    // height, so 1920x1081 passes as 4:2:2 but not as 4:2:0.
    if (width <= 0 || height <= 0)
        return false;
    if (version == KYR_VERSION_1_2)
        return format == KYR_FORMAT_RGB24 || format == KYR_FORMAT_RGB32;
    if (width % 2 != 0)
        return false;
    return format == KYR_FORMAT_YUV422 || (format == KYR_FORMAT_YUV420 && height % 2 == 0);
}
} // namespace

bool KyrFrameIndex::hasLabel(const QByteArray &data)
{
    return kyr_frame_has_label(reinterpret_cast<const uint8_t *>(data.constData()), data.size());
}

bool KyrFrameIndex::isKyrFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && hasLabel(file.read(kLabelSize));
}

KyrFrameIndex::KyrFrameIndex(const QString &path) : m_path(path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = file.errorString();
        return;
    }
    const qint64 fileSize = file.size();
    qint64 offset = 0;
    uint8_t header[KYR_FRAME_HEADER_SIZE_MAX];
    const uint8_t *mapped = nullptr; // for the search after damage only
    // On each pass the entries in m_frames cover the bytes [0, offset) without a gap, damaged
    // stretches included. Near the end of the file the read returns less than a full header
    // buffer, so the count got goes along to add().
    while (offset < fileSize) {
        const qint64 got =
            file.seek(offset) ? file.read(reinterpret_cast<char *>(header), sizeof header) : -1;
        if (got >= KYR_FRAME_LABEL_AND_VERSION && add(header, got, offset, fileSize)) {
            offset += m_frames.constLast().size;
            continue;
        }
        // Without a first frame there is nothing to compare a candidate with, so damage at the
        // very start ends the walk. The mapping is made once, at the first damage, and reused for
        // later ones.
        if (m_frames.isEmpty() || (!mapped && !(mapped = file.map(0, fileSize))))
            break;
        const qint64 next = nextIntactFrame(mapped, offset, fileSize);
        // Frame::size is a qint32, so a longer gap can't be stored as one entry.
        if (next < 0 || next - offset > INT32_MAX)
            break;
        qWarning().noquote() << QStringLiteral("VeVU: %1: frame %2 at offset %3 is damaged (%4): "
                                               "skipped, the stream goes on at offset %5")
                                    .arg(path)
                                    .arg(m_frames.size())
                                    .arg(offset)
                                    .arg(m_error)
                                    .arg(next);
        m_error.clear();
        // The gap takes up a frame number of its own: damage at offset 1000 with the next intact
        // frame at 1500 gives one entry of 500 bytes.
        m_frames.append(Frame{offset, qint32(next - offset), false, true});
        offset = next;
    }
    // Bytes are left over only when the loop was broken off. With frames already indexed the
    // stream still counts as valid, because isValid() looks at m_frames and not at m_error.
    if (offset < fileSize) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("truncated frame");
        const QString where = QStringLiteral("%1: frame %2 at offset %3: %4")
                                  .arg(path)
                                  .arg(m_frames.size())
                                  .arg(offset)
                                  .arg(m_error);
        if (m_frames.isEmpty())
            m_error = where;
        else
            qWarning().noquote() << "VeVU:" << where << "- the stream ends before it";
    }
}

bool KyrFrameIndex::add(const uint8_t *header, qint64 length, qint64 offset, qint64 fileSize)
{
    kyr_frame_header h;
    switch (kyr_read_frame_header(header, length, &h)) {
    case KYR_FRAME_HEADER_BAD_LABEL:
        m_error = QStringLiteral("no kyr frame label");
        return false;
    case KYR_FRAME_HEADER_BAD_VERSION:
        m_error =
            QStringLiteral("unsupported version 0x%1").arg(h.version, 2, 16, QLatin1Char('0'));
        return false;
    case KYR_FRAME_HEADER_TRUNCATED:
        m_error = QStringLiteral("truncated header");
        return false;
    case KYR_FRAME_HEADER_OK:
        break;
    }
    // Comparing with fileSize - offset makes sure the whole frame lies inside the file, so a
    // reader can use offset and size without checking again.
    const qint64 total = kyr_frame_size(&h);
    if (total > INT32_MAX || total > fileSize - offset) {
        m_error = QStringLiteral("damaged header (lengths beyond the file)");
        return false;
    }
    const int version = h.version;
    if (m_frames.isEmpty()) {
        if (!isPlayable(version, h.format, h.width, h.height)) {
            m_error = QStringLiteral("picture %1x%2 of format %3 cannot be played")
                          .arg(h.width)
                          .arg(h.height)
                          .arg(h.format);
            return false;
        }
        m_version = version;
        m_width = h.width;
        m_height = h.height;
        m_format = h.format;
    } else if (version != m_version || h.width != m_width || h.height != m_height
               || h.format != m_format) {
        m_error = QStringLiteral("the picture or version changes");
        return false;
    }
    m_frames.append(Frame{offset, qint32(total), h.thumbnail != 0});
    return true;
}

// Applies the tests add() makes on a later frame, but leaves m_frames and m_error alone, so the
// search can probe many offsets without side effects.
bool KyrFrameIndex::intactFrameAt(const uint8_t *file, qint64 offset, qint64 fileSize) const
{
    kyr_frame_header h;
    if (kyr_read_frame_header(file + offset, fileSize - offset, &h) != KYR_FRAME_HEADER_OK
        || h.version != m_version)
        return false;
    const qint64 total = kyr_frame_size(&h);
    return total <= INT32_MAX && total <= fileSize - offset && h.width == m_width
           && h.height == m_height && h.format == m_format;
}

qint64 KyrFrameIndex::nextIntactFrame(const uint8_t *file, qint64 from, qint64 fileSize) const
{
    // memchr jumps straight to the next possible label start. A 'k' that begins no intact frame is
    // passed over by the loop's ++at, so a false hit at 130 resumes the search at 131.
    for (qint64 at = from + 1; at + kLabelSize <= fileSize; ++at) {
        const void *label = memchr(file + at, 'k', size_t(fileSize - at));
        if (!label)
            return -1;
        at = static_cast<const uint8_t *>(label) - file;
        if (intactFrameAt(file, at, fileSize))
            return at;
    }
    return -1;
}

QString KyrFrameIndex::versionName() const
{
    // The version byte holds the major number in its high four bits and the minor in the low four:
    // 0x12 gives "1.2".
    return QStringLiteral("%1.%2").arg(m_version >> 4).arg(m_version & 15);
}

QString KyrFrameIndex::pixelFormatName() const
{
    switch (m_format) {
    case KYR_FORMAT_YUV422:
        return QStringLiteral("yuv422p");
    case KYR_FORMAT_RGB24:
        return QStringLiteral("rgb24");
    case KYR_FORMAT_RGB32:
        return QStringLiteral("rgba");
    default:
        return QStringLiteral("yuv420p");
    }
}

qint64 KyrFrameIndex::pictureSize() const
{
    // Computed in 64 bits so that large pictures don't overflow an int. At 1920x1080 the luma is
    // 2073600 bytes; 4:2:0 adds 2 * 960 * 540 for 3110400 in all, and 4:2:2 adds 2 * 960 * 1080
    // for 4147200.
    const qint64 luma = qint64(m_width) * m_height;
    switch (m_format) {
    case KYR_FORMAT_YUV422:
        return luma + 2 * qint64(m_width / 2) * m_height;
    case KYR_FORMAT_RGB24:
        return luma * 3;
    case KYR_FORMAT_RGB32:
        return luma * 4;
    default:
        return luma + 2 * qint64(m_width / 2) * (m_height / 2);
    }
}

} // namespace VeVU
