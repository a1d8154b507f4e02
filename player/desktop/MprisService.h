#pragma once

#include <QObject>
#include <QUrl>
#include <QVariantMap>

namespace VeVU {
class AVPlayer;
}

class MprisPlayerAdaptor;
class MprisRootAdaptor;

// Puts the player on the session bus as a media player that desktop media keys, applets and
// scripts can drive. Playback calls go straight to the engine; what needs the window (opening a
// file, moving through the play list, raising, quitting) is asked for through signals.
class MprisService : public QObject
{
    Q_OBJECT
public:
    explicit MprisService(VeVU::AVPlayer *player, QObject *parent = nullptr);
    ~MprisService() override;

    // Takes "org.mpris.MediaPlayer2.KYRPlayer" (with an instance suffix when that is taken) and
    // exports the object; false without a session bus.
    bool registerOnBus();
    QString serviceName() const { return m_serviceName; }
    static QStringList supportedUriSchemes();

    VeVU::AVPlayer *player() const { return m_player; }
    void setCanGoNext(bool can);
    void setCanGoPrevious(bool can);
    bool canGoNext() const { return m_canGoNext; }
    bool canGoPrevious() const { return m_canGoPrevious; }
    // The window's full-screen state as the window manager applied it.
    void setFullscreen(bool fullscreen);
    bool isFullscreen() const { return m_fullscreen; }

signals:
    void openUriRequested(const QUrl &url);
    void nextRequested();
    void previousRequested();
    void raiseRequested();
    void fullscreenRequested(bool fullscreen);
    void quitRequested();

private:
    VeVU::AVPlayer *m_player;
    MprisRootAdaptor *m_rootAdaptor;
    MprisPlayerAdaptor *m_playerAdaptor;
    QString m_serviceName;
    bool m_canGoNext = false;
    bool m_canGoPrevious = false;
    bool m_fullscreen = false;
};
