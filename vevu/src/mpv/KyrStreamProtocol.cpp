/*
 * Connects libmpv's read-only stream callbacks to KyrStreamSource. install() registers the
 * protocol on a session's engine; the engine then calls openSource() for each URL and passes the
 * resulting source back as the cookie of every later callback. The engine holds the source until
 * closeSource() deletes it.
 */
#include "KyrStreamProtocol.h"

#include "MpvSession.h"
#include "kyr/KyrStreamSource.h"

#include <QDebug>

#include <mpv/client.h>
#include <mpv/stream_cb.h>

namespace VeVU {

namespace {
// Kept as a dynamic property on the session, so the mark lives exactly as long as the session
// object.
const char *const kInstalledProperty = "vevuKyrProtocol";

int64_t readSource(void *cookie, char *buffer, uint64_t count)
{
    return static_cast<KyrStreamSource *>(cookie)->read(buffer, qint64(count));
}

int64_t seekSource(void *cookie, int64_t offset)
{
    // The engine expects the new position on success and a negative error code otherwise.
    return static_cast<KyrStreamSource *>(cookie)->seek(offset) ? offset
                                                                : int64_t(MPV_ERROR_GENERIC);
}

int64_t sizeOfSource(void *cookie)
{
    return static_cast<KyrStreamSource *>(cookie)->size();
}

void closeSource(void *cookie)
{
    delete static_cast<KyrStreamSource *>(cookie);
}

// Runs on the engine's thread when it opens a vevu-kyr:// URL.
int openSource(void *, char *uri, mpv_stream_cb_info *info)
{
    auto *source = new KyrStreamSource(KyrStreamSource::pathOf(QString::fromUtf8(uri)));
    if (!source->isValid()) {
        qWarning().noquote() << "VeVU:" << uri << source->errorString();
        // The engine calls no close callback for a failed open, so the source has to be deleted
        // here.
        delete source;
        return MPV_ERROR_LOADING_FAILED;
    }
    info->cookie = source;
    info->read_fn = readSource;
    info->seek_fn = seekSource;
    info->size_fn = sizeOfSource;
    info->close_fn = closeSource;
    return 0;
}
} // namespace

bool KyrStreamProtocol::install(MpvSession *session)
{
    if (!session->isValid())
        return false;
    if (session->QObject::property(kInstalledProperty).toBool())
        return true;
    const QByteArray name = KyrStreamSource::protocol().toLatin1();
    const int error =
        mpv_stream_cb_add_ro(session->handle(), name.constData(), nullptr, openSource);
    if (error < 0) {
        qWarning() << "VeVU: the kyr stream protocol could not be registered:"
                   << MpvSession::errorText(error);
        return false;
    }
    // Qualified because MpvSession has a setProperty() of its own, which would send the name to
    // the engine.
    session->QObject::setProperty(kInstalledProperty, true);
    return true;
}

} // namespace VeVU
