#pragma once

#include <QString>
#include <QVector>

#include <cstdint>

namespace VeVU {

// Where each frame of a kyr stream lies: the frames are back to back and each header gives its
// frame's length, so the index comes from walking the headers alone. Every frame is a key frame.
class KyrFrameIndex
{
public:
    struct Frame {
        qint64 offset = 0;
        qint32 size = 0;
        bool thumbnail = false;
        bool damaged = false; // the bytes between two intact frames
    };

    // True when data starts with the frame label of a kyr stream.
    static bool hasLabel(const QByteArray &data);
    static bool isKyrFile(const QString &path);

    // Reads the headers of path. A header that is damaged or inconsistent with the first frame
    // makes the walk look for the next intact frame: the bytes up to it are indexed as one
    // damaged frame (which the decoder refuses, so the frame before it is shown in its place)
    // and the walk goes on from there (logged). Without a later intact frame the stream ends
    // before the damage; the frames before it stay playable.
    explicit KyrFrameIndex(const QString &path);

    bool isValid() const { return !m_frames.isEmpty(); }
    QString errorString() const { return m_error; }
    QString path() const { return m_path; }
    int frameCount() const { return m_frames.size(); }
    const Frame &frame(int i) const { return m_frames.at(i); }

    // The first frame's version (KYR_VERSION_*), picture size and format (KYR_FORMAT_*).
    int version() const { return m_version; }
    QString versionName() const;
    int width() const { return m_width; }
    int height() const { return m_height; }
    int format() const { return m_format; }
    // The raw picture format of the decoded frames, in libavutil's names ("yuv420p", "rgb24").
    QString pixelFormatName() const;
    // Bytes of one decoded picture.
    qint64 pictureSize() const;

private:
    // Indexes the frame whose header (length bytes of it read) starts at offset.
    bool add(const uint8_t *header, qint64 length, qint64 offset, qint64 fileSize);
    // Whether a frame consistent with the first one starts at offset.
    bool intactFrameAt(const uint8_t *file, qint64 offset, qint64 fileSize) const;
    // The offset of the next intact frame after `from`, or -1.
    qint64 nextIntactFrame(const uint8_t *file, qint64 from, qint64 fileSize) const;

    QString m_path;
    QString m_error;
    QVector<Frame> m_frames;
    int m_version = 0;
    int m_width = 0;
    int m_height = 0;
    int m_format = 0;
};

} // namespace VeVU
