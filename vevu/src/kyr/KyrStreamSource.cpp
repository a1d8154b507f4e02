/*
 * Serves the pictures of a kyr file as one long run of bytes. open() walks the frame headers, maps
 * the file and hands both to a parallel decoder; read() then turns the byte position into a
 * picture number and an offset in it. The decoder doubles as the mark of an open source, so size()
 * is 0 and read() fails without it.
 */
#include "KyrStreamSource.h"

#include "KyrLibrary.h"
#include "KyrParallelDecoder.h"

#include <QUrl>

namespace VeVU {

QString KyrStreamSource::protocol()
{
    return QStringLiteral("vevu-kyr");
}

QString KyrStreamSource::urlFor(const QString &path)
{
    // Percent encoding leaves ASCII only, so the Latin-1 conversion loses nothing of a path with
    // other letters.
    return protocol() + QLatin1String("://") + QString::fromLatin1(QUrl::toPercentEncoding(path));
}

QString KyrStreamSource::pathOf(const QString &url)
{
    const QString prefix = protocol() + QLatin1String("://");
    return url.startsWith(prefix) ? QUrl::fromPercentEncoding(url.mid(prefix.size()).toLatin1())
                                  : QString();
}

bool KyrStreamSource::installProtocol(MpvSession *session)
{
    return StreamProtocol::install(session, protocol(),
                                   [] { return std::make_unique<KyrStreamSource>(); });
}

KyrStreamSource::KyrStreamSource() = default;

// Defined here because deleting the decoder needs its full type, which the header only forward
// declares.
KyrStreamSource::~KyrStreamSource() = default;

bool KyrStreamSource::open(const QString &url)
{
    const QString path = pathOf(url);
    const KyrLibrary *library = KyrLibrary::instance();
    if (!library) {
        m_error = KyrLibrary::errorString();
        return false;
    }
    m_index = std::make_unique<KyrFrameIndex>(path);
    if (!m_index->isValid()) {
        m_error = m_index->errorString();
        return false;
    }
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly) || !(m_frames = m_file.map(0, m_file.size()))) {
        m_error = m_file.errorString();
        return false;
    }
    m_decoder = std::make_unique<KyrParallelDecoder>(*library, *m_index, m_frames);
    return true;
}

void KyrStreamSource::close()
{
    // The decoder's workers read the mapped frames: they stop before the file goes.
    m_decoder.reset();
    m_file.close();
    m_frames = nullptr;
}

qint64 KyrStreamSource::size() const
{
    return m_decoder ? qint64(m_index->frameCount()) * m_index->pictureSize() : 0;
}

qint64 KyrStreamSource::read(char *dst, qint64 count)
{
    if (!m_decoder)
        return -1;
    const qint64 pictureSize = m_index->pictureSize();
    qint64 done = 0;
    while (done < count && m_position < size()) {
        // A request may span pictures. With pictures of 1000 bytes, 1000 bytes from position 2500
        // are the last 500 of picture 2 and then the first 500 of picture 3.
        const int n = int(m_position / pictureSize);
        const qint64 offset = m_position % pictureSize;
        const qint64 chunk = qMin(count - done, pictureSize - offset);
        m_decoder->read(n, offset, chunk, reinterpret_cast<uint8_t *>(dst + done));
        done += chunk;
        m_position += chunk;
    }
    return done;
}

bool KyrStreamSource::seek(qint64 position)
{
    // The end itself is a valid position: a read there returns 0.
    if (position < 0 || position > size())
        return false;
    m_position = position;
    return true;
}

} // namespace VeVU
