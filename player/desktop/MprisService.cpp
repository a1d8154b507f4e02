/*
 * Owns the two adaptors and the bus registration, and holds the navigation and full-screen state
 * that the adaptors report. The setters store a change first and then have the matching adaptor
 * announce it, because the announcement reads the value back from here. Nothing is visible on the
 * bus until registerOnBus() succeeds.
 */
#include "MprisService.h"

#include "MprisPlayerAdaptor.h"
#include "MprisRootAdaptor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace {

const QString kServiceBase = QStringLiteral("org.mpris.MediaPlayer2.KYRPlayer");
const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");

} // namespace

MprisService::MprisService(VeVU::AVPlayer *player, QObject *parent)
    : QObject(parent), m_player(player)
{
    // Adaptors are children of the object they export; Qt deletes them with it.
    m_rootAdaptor = new MprisRootAdaptor(this);
    // Connects to the engine in its constructor, so m_player must already be set and not null.
    m_playerAdaptor = new MprisPlayerAdaptor(this);
}

MprisService::~MprisService()
{
    // An empty name means that registration never succeeded, so there is nothing to undo.
    if (m_serviceName.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(kObjectPath);
    bus.unregisterService(m_serviceName);
}

bool MprisService::registerOnBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qDebug("MPRIS: no session bus");
        return false;
    }
    // The object is exported before the name is taken, so a client that sees the name appear finds
    // the object in place.
    if (!bus.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors)) {
        qWarning("MPRIS: cannot export %s", qPrintable(kObjectPath));
        return false;
    }
    // A second player process takes a name of its own, as media player clients expect.
    QString name = kServiceBase;
    // With process id 4321 the name ends in "KYRPlayer.instance4321".
    if (bus.interface()->isServiceRegistered(name))
        name += QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
    if (!bus.registerService(name)) {
        qWarning("MPRIS: cannot take the name %s: %s", qPrintable(name),
                 qPrintable(bus.lastError().message()));
        // Undoes the export; m_serviceName stays empty, so the destructor does nothing more.
        bus.unregisterObject(kObjectPath);
        return false;
    }
    m_serviceName = name;
    return true;
}

void MprisService::setCanGoNext(bool can)
{
    if (m_canGoNext == can)
        return;
    m_canGoNext = can;
    m_playerAdaptor->notifyChanged({QStringLiteral("CanGoNext")});
}

void MprisService::setCanGoPrevious(bool can)
{
    if (m_canGoPrevious == can)
        return;
    m_canGoPrevious = can;
    m_playerAdaptor->notifyChanged({QStringLiteral("CanGoPrevious")});
}

void MprisService::setFullscreen(bool fullscreen)
{
    if (m_fullscreen == fullscreen)
        return;
    m_fullscreen = fullscreen;
    m_rootAdaptor->notifyChanged({QStringLiteral("Fullscreen")});
}

QStringList MprisService::supportedUriSchemes()
{
    // Both published to clients and used by OpenUri() as its filter, so a scheme added here is
    // accepted there too.
    return {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https"),
            QStringLiteral("rtmp"), QStringLiteral("rtsp"), QStringLiteral("mms"),
            QStringLiteral("ftp")};
}
