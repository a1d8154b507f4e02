#pragma once

#include "KyrFrameIndex.h"

#include <QFile>
#include <QString>

#include <memory>

namespace VeVU {

class KyrParallelDecoder;

// A kyr stream seen as raw video: the decoded pictures back to back, read like a file. The
// engine's raw video demuxer reads and seeks it; picture n starts at n * pictureSize.
class KyrStreamSource
{
public:
    // URLs of the engine protocol that plays a kyr file through this class.
    static QString protocol();
    static QString urlFor(const QString &path);
    static QString pathOf(const QString &url);

    explicit KyrStreamSource(const QString &path);
    ~KyrStreamSource();

    bool isValid() const { return m_decoder != nullptr; }
    QString errorString() const { return m_error; }
    const KyrFrameIndex &index() const { return m_index; }
    qint64 size() const;
    // Up to count bytes at the current position; 0 at the end.
    qint64 read(char *dst, qint64 count);
    bool seek(qint64 position);

private:
    KyrFrameIndex m_index;
    QFile m_file;
    const uchar *m_frames = nullptr;
    std::unique_ptr<KyrParallelDecoder> m_decoder;
    qint64 m_position = 0;
    QString m_error;
};

} // namespace VeVU
