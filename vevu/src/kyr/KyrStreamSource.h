#pragma once

#include "KyrFrameIndex.h"
#include "mpv/StreamProtocol.h"

#include <QFile>
#include <QString>

#include <memory>

namespace VeVU {

class KyrParallelDecoder;
class MpvSession;

// A kyr stream seen as raw video: the decoded pictures back to back, read like a file. The
// engine's raw video demuxer reads and seeks it; picture n starts at n * pictureSize.
class KyrStreamSource : public StreamSource
{
public:
    // URLs of the engine protocol that plays a kyr file through this class.
    static QString protocol();
    static QString urlFor(const QString &path);
    static QString pathOf(const QString &url);
    // Lets the engine of a session open the protocol's URLs; true when it can.
    static bool installProtocol(MpvSession *session);

    KyrStreamSource();
    ~KyrStreamSource() override;

    bool open(const QString &url) override;
    QString errorString() const override { return m_error; }
    qint64 size() const override;
    // Up to count bytes at the current position; 0 at the end.
    qint64 read(char *dst, qint64 count) override;
    bool seek(qint64 position) override;
    void close() override;

private:
    std::unique_ptr<KyrFrameIndex> m_index;
    QFile m_file;
    const uchar *m_frames = nullptr;
    std::unique_ptr<KyrParallelDecoder> m_decoder;
    qint64 m_position = 0;
    QString m_error;
};

} // namespace VeVU
