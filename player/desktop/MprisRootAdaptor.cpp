/*
 * Answers clients' questions about the application and passes their raise, quit and full-screen
 * requests on as signals of the service. It changes no window state itself: the full-screen value
 * it reports is the one stored in the service.
 */
#include "MprisRootAdaptor.h"

#include "MprisService.h"

#include <QDBusConnection>
#include <QDBusMessage>

MprisRootAdaptor::MprisRootAdaptor(MprisService *service)
    : QDBusAbstractAdaptor(service), m_service(service)
{}

QString MprisRootAdaptor::identity() const
{
    return QStringLiteral("KYR Player");
}

QString MprisRootAdaptor::desktopEntry() const
{
    // The macro must expand to a string literal, because QStringLiteral works at compile time.
    return QStringLiteral(PLAYER_DESKTOP_ID);
}

QStringList MprisRootAdaptor::supportedUriSchemes() const
{
    return MprisService::supportedUriSchemes();
}

QStringList MprisRootAdaptor::supportedMimeTypes() const
{
    // Empty entries are skipped, so a list such as "video/mp4,,audio/ogg," yields two types.
    return QString::fromLatin1(PLAYER_MIME_TYPES).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

void MprisRootAdaptor::Raise()
{
    emit m_service->raiseRequested();
}

void MprisRootAdaptor::Quit()
{
    emit m_service->quitRequested();
}

bool MprisRootAdaptor::fullscreen() const
{
    return m_service->isFullscreen();
}

void MprisRootAdaptor::setFullscreen(bool fullscreen)
{
    // The window answers once the window manager has applied the state (see
    // MprisService::setFullscreen), so the property never claims what did not happen.
    emit m_service->fullscreenRequested(fullscreen);
}

void MprisRootAdaptor::notifyChanged(const QStringList &names)
{
    QVariantMap changed;
    // Values are looked up by name, so the service must store a new state before it calls this.
    for (const QString &name : names)
        changed.insert(name, property(name.toLatin1().constData()));
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/mpris/MediaPlayer2"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    signal << QStringLiteral("org.mpris.MediaPlayer2") << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}
