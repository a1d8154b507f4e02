#include "MprisRootAdaptor.h"

#include "MprisService.h"

MprisRootAdaptor::MprisRootAdaptor(MprisService *service)
    : QDBusAbstractAdaptor(service), m_service(service)
{}

QString MprisRootAdaptor::identity() const
{
    return QStringLiteral("KYR Player");
}

QString MprisRootAdaptor::desktopEntry() const
{
    return QStringLiteral(PLAYER_DESKTOP_ID);
}

QStringList MprisRootAdaptor::supportedUriSchemes() const
{
    return MprisService::supportedUriSchemes();
}

QStringList MprisRootAdaptor::supportedMimeTypes() const
{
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
