/*
 * Engine signals become PropertiesChanged and Seeked messages here, and property reads and method
 * calls from the bus become engine calls or requests to the window. Values are read from the
 * engine or the service on demand, so the only cached state is the last announced status. Pause,
 * stop, seek, speed and volume act on the engine directly; opening a file and moving through the
 * play list are emitted as signals of the service.
 */
#include "MprisPlayerAdaptor.h"

#include "MprisService.h"

#include <VeVU/AVPlayer.h>
#include <VeVU/AudioOutput.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QUrl>

namespace {

const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

qlonglong toMicroseconds(qint64 ms)
{
    return qlonglong(ms) * 1000;
}

} // namespace

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService *service)
    : QDBusAbstractAdaptor(service), m_service(service)
{
    connectEngine();
}

void MprisPlayerAdaptor::connectEngine()
{
    VeVU::AVPlayer *player = m_service->player();
    // Shared by the started, stopped and paused connections, so engine signals that leave the
    // status unchanged announce it only once. m_lastStatus starts empty, so the first check always
    // announces.
    auto statusChanged = [this] {
        const QString status = playbackStatus();
        if (status == m_lastStatus)
            return;
        m_lastStatus = status;
        notifyChanged({QStringLiteral("PlaybackStatus"), QStringLiteral("CanPlay")});
    };
    connect(player, &VeVU::AVPlayer::started, this, [this, statusChanged] {
        statusChanged();
        // Seekability and the title both depend on isPlaying(), so they are sent even when the
        // status text stayed the same.
        notifyChanged({QStringLiteral("Metadata"), QStringLiteral("CanSeek")});
    });
    connect(player, &VeVU::AVPlayer::stopped, this, [this, statusChanged] {
        statusChanged();
        notifyChanged({QStringLiteral("Metadata"), QStringLiteral("CanSeek")});
    });
    connect(player, &VeVU::AVPlayer::paused, this, statusChanged);
    connect(player, &VeVU::AVPlayer::durationChanged, this,
            [this] { notifyChanged({QStringLiteral("Metadata")}); });
    connect(player, &VeVU::AVPlayer::speedChanged, this,
            [this] { notifyChanged({QStringLiteral("Rate")}); });
    // Position is not announced through notifyChanged(); clients work it out from the rate and
    // correct themselves on Seeked.
    connect(player, &VeVU::AVPlayer::seekFinished, this,
            [this](qint64 ms) { emit Seeked(toMicroseconds(ms)); });
    connect(player->audio(), &VeVU::AudioOutput::volumeReported, this,
            [this] { notifyChanged({QStringLiteral("Volume")}); });
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    const VeVU::AVPlayer *player = m_service->player();
    // A paused engine still counts as playing, so this test has to come before isPaused().
    if (!player->isPlaying())
        return QStringLiteral("Stopped");
    return player->isPaused() ? QStringLiteral("Paused") : QStringLiteral("Playing");
}

double MprisPlayerAdaptor::rate() const
{
    return m_service->player()->speed();
}

void MprisPlayerAdaptor::setRate(double rate)
{
    // A rate of 0 means pause; anything else is held to the range announced on the bus.
    if (rate <= 0) {
        Pause();
        return;
    }
    // For example, 0.001 becomes 0.01 and 30 becomes 20. The speedChanged connection announces the
    // result.
    m_service->player()->setSpeed(qBound(minimumRate(), rate, maximumRate()));
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    const VeVU::AVPlayer *player = m_service->player();
    if (player->file().isEmpty())
        return {};
    const QString file = player->file();
    const QUrl url = QUrl::fromUserInput(file, QString(), QUrl::AssumeLocalFile);
    // Tags are read only during playback. Before that, or without a title tag, a local
    // /videos/clip.mkv is shown as clip.mkv and a network address in full.
    QString title = player->isPlaying()
                        ? player->statistics().metadata.value(QStringLiteral("title"))
                        : QString();
    if (title.isEmpty())
        title = url.isLocalFile() ? QFileInfo(url.toLocalFile()).fileName() : url.toString();
    QVariantMap map;
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId()));
    // Without a known duration the key is left out, so clients don't see a length of zero.
    if (player->duration() > 0)
        map.insert(QStringLiteral("mpris:length"), toMicroseconds(player->duration()));
    map.insert(QStringLiteral("xesam:title"), title);
    map.insert(QStringLiteral("xesam:url"), QString::fromUtf8(url.toEncoded()));
    return map;
}

double MprisPlayerAdaptor::volume() const
{
    return m_service->player()->audio()->volume();
}

void MprisPlayerAdaptor::setVolume(double volume)
{
    // Out-of-range requests are clamped: -0.5 becomes 0 and 5 becomes 4.
    m_service->player()->audio()->setVolume(qBound(0.0, volume, 4.0));
}

qlonglong MprisPlayerAdaptor::position() const
{
    return toMicroseconds(m_service->player()->position());
}

bool MprisPlayerAdaptor::canGoNext() const
{
    return m_service->canGoNext();
}

bool MprisPlayerAdaptor::canGoPrevious() const
{
    return m_service->canGoPrevious();
}

bool MprisPlayerAdaptor::canPlay() const
{
    return !m_service->player()->file().isEmpty();
}

bool MprisPlayerAdaptor::canSeek() const
{
    return m_service->player()->isPlaying() && m_service->player()->isSeekable();
}

void MprisPlayerAdaptor::notifyChanged(const QStringList &names)
{
    QVariantMap changed;
    for (const QString &name : names) {
        const QByteArray property = name.toLatin1();
        // Read through Qt's property system, so each name must match a Q_PROPERTY of this class
        // exactly; a misspelt one would put an invalid variant into the map.
        changed.insert(name, this->property(property.constData()));
    }
    QDBusMessage signal =
        QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // The last argument names properties that changed without their value being sent; it is empty
    // because the values go along.
    signal << kInterface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

void MprisPlayerAdaptor::Next()
{
    if (canGoNext())
        emit m_service->nextRequested();
}

void MprisPlayerAdaptor::Previous()
{
    if (canGoPrevious())
        emit m_service->previousRequested();
}

void MprisPlayerAdaptor::Pause()
{
    if (m_service->player()->isPlaying())
        m_service->player()->pause(true);
}

void MprisPlayerAdaptor::PlayPause()
{
    VeVU::AVPlayer *player = m_service->player();
    if (player->isPlaying())
        player->pause(!player->isPaused());
    else
        Play();
}

void MprisPlayerAdaptor::Stop()
{
    if (m_service->player()->isPlaying())
        m_service->player()->stop();
}

void MprisPlayerAdaptor::Play()
{
    VeVU::AVPlayer *player = m_service->player();
    if (player->isPlaying()) {
        player->pause(false);
        return;
    }
    // A new start goes through the window, which configures the engine before every start.
    if (!player->file().isEmpty())
        emit m_service->openUriRequested(
            QUrl::fromUserInput(player->file(), QString(), QUrl::AssumeLocalFile));
}

void MprisPlayerAdaptor::Seek(qlonglong offsetUs)
{
    VeVU::AVPlayer *player = m_service->player();
    if (!canSeek())
        return;
    // At 5000 ms an offset of -8000000 gives -3000, which is raised to 0 below. A target past a
    // known end acts like Next(), which does nothing when there is no next entry. With a duration
    // of 0 the end is not checked.
    const qint64 target = player->position() + offsetUs / 1000;
    if (player->duration() > 0 && target > player->duration()) {
        Next();
        return;
    }
    player->seek(qMax<qint64>(0, target));
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &track, qlonglong positionUs)
{
    VeVU::AVPlayer *player = m_service->player();
    // Unlike Seek(), a position outside the track is ignored instead of being clamped or moving to
    // the next entry.
    if (!canSeek() || track != trackId() || positionUs < 0)
        return;
    if (player->duration() > 0 && positionUs / 1000 > player->duration())
        return;
    player->seek(positionUs / 1000);
}

void MprisPlayerAdaptor::OpenUri(const QString &uri)
{
    // A plain absolute path becomes a file: URL, so it passes the scheme check below. Anything
    // unsupported is dropped without an error to the caller.
    const QUrl url = QUrl::fromUserInput(uri, QString(), QUrl::AssumeLocalFile);
    if (!url.isValid() || !MprisService::supportedUriSchemes().contains(url.scheme()))
        return;
    emit m_service->openUriRequested(url);
}

QDBusObjectPath MprisPlayerAdaptor::trackId() const
{
    // One track at a time: the path only has to differ from the "no track" path.
    return QDBusObjectPath(QStringLiteral("/org/kyrplayer/CurrentTrack"));
}
