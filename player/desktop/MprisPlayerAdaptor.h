/*
 * Declares the bus view of playback: the Q_PROPERTY entries are what clients read, the public
 * slots are what they call, and the Seeked signal is relayed to them by the adaptor mechanism.
 * Property and slot names are therefore part of the bus interface and cannot be renamed freely.
 * Changes reach clients only through notifyChanged(), since no property has a NOTIFY signal.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QVariantMap>

class MprisService;

// The playback half of the media player interface, on the engine of the service. Times on the
// bus are microseconds, the engine's milliseconds.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ minimumRate)
    Q_PROPERTY(double MaximumRate READ maximumRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    explicit MprisPlayerAdaptor(MprisService *service);

    QString playbackStatus() const;
    double rate() const;
    void setRate(double rate);
    // These two limits are both published to clients and used by setRate() to clamp requests.
    double minimumRate() const { return 0.01; }
    double maximumRate() const { return 20.0; }
    QVariantMap metadata() const;
    double volume() const;
    void setVolume(double volume);
    qlonglong position() const;
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const;
    // Constant even while stopped; Pause() then simply does nothing.
    bool canPause() const { return true; }
    bool canSeek() const;
    bool canControl() const { return true; }

    // Announces changed properties with org.freedesktop.DBus.Properties.PropertiesChanged.
    void notifyChanged(const QStringList &names);

public slots:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong offsetUs);
    void SetPosition(const QDBusObjectPath &trackId, qlonglong positionUs);
    void OpenUri(const QString &uri);

signals:
    void Seeked(qlonglong positionUs);

private:
    QDBusObjectPath trackId() const;
    void connectEngine();

    // Also the QObject parent, so it owns this adaptor and must not be deleted from here.
    MprisService *m_service;
    // The status last sent to clients, kept to suppress repeats; empty until the first
    // announcement.
    QString m_lastStatus;
};
