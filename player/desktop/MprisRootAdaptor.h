/*
 * Declares what clients can learn about the application and ask of it. The constant capabilities
 * are answered inline, while Raise(), Quit() and writes to Fullscreen lead to signals of the
 * service that the window has to act on.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QStringList>

class MprisService;

// The application half of the media player interface: identity, raise, quit and full screen.
class MprisRootAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(bool Fullscreen READ fullscreen WRITE setFullscreen)
    Q_PROPERTY(bool CanSetFullscreen READ canSetFullscreen)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    explicit MprisRootAdaptor(MprisService *service);

    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    // False because this interface comes without the optional TrackList one.
    bool hasTrackList() const { return false; }
    bool fullscreen() const;
    // Only passes on a request; fullscreen() keeps returning the old value until the service is
    // told the new one.
    void setFullscreen(bool fullscreen);
    bool canSetFullscreen() const { return true; }
    QString identity() const;
    QString desktopEntry() const;
    QStringList supportedUriSchemes() const;
    QStringList supportedMimeTypes() const;
    // Tells bus clients that the named properties of this interface changed.
    void notifyChanged(const QStringList &names);

public slots:
    void Raise();
    void Quit();

private:
    // Parent and owner of this adaptor.
    MprisService *m_service;
};
