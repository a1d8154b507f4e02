/*
 * Lets the engine read URLs of a custom scheme through StreamSource objects, using libmpv's
 * read-only stream callbacks. install() ties a scheme to a factory kept in a Registration, and
 * openSource() asks that factory for a new source for each URL. The source's raw pointer then
 * serves as the cookie that the other callbacks cast back, until closeSource() deletes it.
 */
#include "StreamProtocol.h"

#include "MpvSession.h"

#include <QDebug>

#include <mpv/client.h>
#include <mpv/stream_cb.h>

namespace VeVU {

StreamSource::~StreamSource() = default;

namespace {

// One registered scheme; a child of the session, so it outlives the engine's handle (freed in
// the session's destructor, before its children).
class Registration : public QObject
{
public:
    Registration(const QString &scheme, StreamProtocol::SourceFactory factory, QObject *session)
        : QObject(session), factory(std::move(factory))
    {
        setObjectName(objectNameFor(scheme));
    }
    static QString objectNameFor(const QString &scheme)
    {
        return QStringLiteral("vevu-stream-protocol:") + scheme;
    }

    const StreamProtocol::SourceFactory factory;
};

StreamSource *sourceOf(void *cookie)
{
    return static_cast<StreamSource *>(cookie);
}

int64_t readSource(void *cookie, char *buffer, uint64_t count)
{
    return sourceOf(cookie)->read(buffer, qint64(count));
}

int64_t seekSource(void *cookie, int64_t offset)
{
    // Success answers with the new absolute position rather than a flag, so seeking to 4096
    // returns 4096; a failure returns a negative code.
    return sourceOf(cookie)->seek(offset) ? offset : int64_t(MPV_ERROR_GENERIC);
}

int64_t sizeOfSource(void *cookie)
{
    return sourceOf(cookie)->size();
}

void closeSource(void *cookie)
{
    sourceOf(cookie)->close();
    delete sourceOf(cookie);
}

// Runs on the engine's thread when it opens a URL of the scheme.
int openSource(void *registration, char *uri, mpv_stream_cb_info *info)
{
    std::unique_ptr<StreamSource> source = static_cast<Registration *>(registration)->factory();
    // A source that fails to open is destroyed on return, without a close(), because no cookie was
    // handed over.
    if (!source || !source->open(QString::fromUtf8(uri))) {
        qWarning().noquote() << "VeVU:" << uri
                             << (source ? source->errorString() : QStringLiteral("no source"));
        return MPV_ERROR_LOADING_FAILED;
    }
    // Ownership passes to the engine here; closeSource() gives the memory back.
    info->cookie = source.release();
    info->read_fn = readSource;
    info->seek_fn = seekSource;
    info->size_fn = sizeOfSource;
    info->close_fn = closeSource;
    return 0;
}

} // namespace

bool StreamProtocol::install(MpvSession *session, const QString &scheme, SourceFactory factory)
{
    if (!session->isValid())
        return false;
    // A repeated install for the same scheme keeps the first factory and drops the new one.
    if (session->findChild<QObject *>(Registration::objectNameFor(scheme),
                                      Qt::FindDirectChildrenOnly))
        return true;
    auto *registration = new Registration(scheme, std::move(factory), session);
    const QByteArray name = scheme.toLatin1();
    const int error =
        mpv_stream_cb_add_ro(session->handle(), name.constData(), registration, openSource);
    if (error < 0) {
        qWarning().noquote() << "VeVU: the stream protocol" << scheme
                             << "could not be registered:" << MpvSession::errorText(error);
        // Removing the child also removes its name, so a later install() tries again instead of
        // reporting success.
        delete registration;
        return false;
    }
    return true;
}

} // namespace VeVU
