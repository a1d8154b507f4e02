// MainWindow: the playback engine's life cycle, from creation through every start and stop.
#include "MainWindow.h"

#include "ClickableMenu.h"
#include "Config.h"
#include "DecoderConfigPage.h"
#include "EventFilter.h"
#include "FrameTimeReporter.h"
#include "MprisService.h"
#include "OSDFilter.h"
#include "PlayList.h"
#include "ScreenSaver.h"
#include "Slider.h"
#include "StatisticsView.h"
#include "VideoEQConfigPage.h"

#include <VeVU/AVPlayer.h>
#include <VeVU/AudioOutput.h>
#include <VeVU/SubtitleFilter.h>
#include <VeVU/VideoCapture.h>
#include <VeVU/VideoDecoder.h>
#include <VeVU/VideoPreviewWidget.h>
#include <VeVU/VideoRenderer.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QTimeEdit>
#include <QToolButton>
#include <QWidgetAction>

namespace {

QString hms(qint64 ms)
{
    return QTime(0, 0, 0).addMSecs(int(ms)).toString(QStringLiteral("HH:mm:ss"));
}

QString bufferSpeedText(qint64 bytesPerSecond)
{
    const double s = double(bytesPerSecond);
    if (s > 1073741824.0)
        return QStringLiteral("%1G/s").arg(s / 1073741824.0, 6, 'f', 1);
    if (s > 1048576.0)
        return QStringLiteral("%1M/s").arg(s / 1048576.0, 6, 'f', 1);
    if (s > 1024.0)
        return QStringLiteral("%1K/s").arg(s / 1024.0, 6, 'f', 1);
    return QStringLiteral("%1B/s").arg(s, 6, 'f', 1);
}

// The renderer the player falls back to when the one asked for cannot draw here.
constexpr VeVU::VideoRendererId kFallbackRendererId = VeVU::VideoRendererId_GLWidget2;

} // namespace

void MainWindow::setAudioBackends(const QStringList &backends)
{
    m_audioBackends = backends;
}

void MainWindow::setVideoDecoderNames(const QStringList &names)
{
    // The order given is the priority; names this platform has no decoder for are dropped.
    QStringList kept;
    for (const QString &name : names) {
        const QString trimmed = name.trimmed();
        const VeVU::VideoDecoderId id = VeVU::VideoDecoder::id(trimmed.toLatin1().constData());
        QString known = id ? QString::fromLatin1(VeVU::VideoDecoder::name(id)) : QString();
        if (trimmed.compare(QLatin1String("HW"), Qt::CaseInsensitive) == 0)
            known = QStringLiteral("HW"); // every hardware decoder, see idsFromNames()
        if (!known.isEmpty() && !kept.contains(known))
            kept.append(known);
    }
    Config::instance().setDecoderPriorityNames(kept);
}

void MainWindow::processPendingActions()
{
    if (!m_pendingPlay)
        return;
    // A load before the renderer can take the engine's video (an OpenGL renderer before its
    // first show) would lose the video: the file waits until the renderer is ready.
    if (m_renderer && !m_renderer->isReadyForVideo()) {
        if (!m_rendererReadyWait)
            m_rendererReadyWait = m_renderer->onReadyForVideo(this, [this] {
                disconnect(m_rendererReadyWait);
                processPendingActions();
            });
        return;
    }
    m_pendingPlay = false;
    play(m_file);
}

void MainWindow::initPlayer()
{
    m_player = new VeVU::AVPlayer(this);
    new FrameTimeReporter(m_player, m_player);
    m_ready = true;

    VeVU::VideoRenderer *renderer = VeVU::VideoRenderer::create(property("rendererId").toInt());
    if (renderer && renderer->isAvailable() && renderer->widget()) {
        setRenderer(renderer);
    } else {
        const QString problem = unavailableRendererText(renderer);
        delete renderer;
        // The player still shows video: on the default renderer when that one can.
        VeVU::VideoRenderer *fallback = VeVU::VideoRenderer::create(kFallbackRendererId);
        if (fallback && fallback->isAvailable() && fallback->widget()) {
            setRenderer(fallback);
            qWarning().noquote() << "Video renderer is" << problem << "- using"
                                 << VeVU::VideoRenderer::name(kFallbackRendererId);
        } else {
            delete fallback;
        }
        // Not waited for: the file asked for plays on meanwhile.
        auto *box = new QMessageBox(QMessageBox::Critical, QStringLiteral("VeVU"),
                                    tr("Video renderer is ") + problem, QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
    }
    m_subtitleFilter->setPlayer(m_player);

    startMediaPlayerService();

    auto *keys = new EventFilter(m_player);
    qApp->installEventFilter(keys);
    connect(keys, &EventFilter::helpRequested, this, &MainWindow::help);
    connect(keys, &EventFilter::showNextOSD, this, &MainWindow::showNextOSD);

    onAVFilterVideoConfigChanged();
    onAVFilterAudioConfigChanged();
    applyCaptureSettings();

    Config &config = Config::instance();
    connect(&config, &Config::forceFrameRateChanged, this, &MainWindow::setFrameRate);
    connect(&config, &Config::avfilterVideoChanged, this,
            &MainWindow::onAVFilterVideoConfigChanged);
    connect(&config, &Config::avfilterAudioChanged, this,
            &MainWindow::onAVFilterAudioConfigChanged);
    connect(&config, &Config::bufferValueChanged, this, &MainWindow::onBufferValueChanged);
    connect(&config, &Config::abortOnTimeoutChanged, this, &MainWindow::onAbortOnTimeoutChanged);
    connect(&config, &Config::timeoutChanged, this, &MainWindow::onAbortOnTimeoutChanged);
    connect(&config, &Config::captureDirChanged, this, &MainWindow::applyCaptureSettings);
    connect(&config, &Config::captureFormatChanged, this, &MainWindow::applyCaptureSettings);
    connect(&config, &Config::captureQualityChanged, this, &MainWindow::applyCaptureSettings);

    connect(m_stopButton, &QToolButton::clicked, this, &MainWindow::stopUnload);
    connect(m_forwardButton, &QToolButton::clicked, m_player, &VeVU::AVPlayer::seekForward);
    connect(m_backwardButton, &QToolButton::clicked, m_player, &VeVU::AVPlayer::seekBackward);
    connect(m_volumeButton, &QToolButton::clicked, this, &MainWindow::showHideVolumeBar);
    connect(m_volumeSlider, &Slider::sliderPressed, this, &MainWindow::setVolume);
    connect(m_volumeSlider, &Slider::valueChanged, this, &MainWindow::setVolume);

    connect(m_player, &VeVU::AVPlayer::seekFinished, this, &MainWindow::onSeekFinished);
    connect(m_player, &VeVU::AVPlayer::mediaStatusChanged, this, &MainWindow::onMediaStatusChanged);
    connect(m_player, &VeVU::AVPlayer::bufferProgressChanged, this, &MainWindow::onBufferProgress);
    connect(m_player, &VeVU::AVPlayer::error, this, &MainWindow::handleError);
    connect(m_player, &VeVU::AVPlayer::started, this, &MainWindow::onStartPlay);
    connect(m_player, &VeVU::AVPlayer::stopped, this, &MainWindow::onStopPlay);
    connect(m_player, &VeVU::AVPlayer::paused, this, &MainWindow::onPaused);
    connect(m_player, &VeVU::AVPlayer::speedChanged, this, &MainWindow::onSpeedChange);
    connect(m_player, &VeVU::AVPlayer::positionChanged, this, &MainWindow::onPositionChange);
    // What the engine learns later (the probe's figures, the decoder that works) shows at once.
    connect(m_player, &VeVU::AVPlayer::statisticsChanged, this, [this] {
        if (m_statisticsView && m_statisticsView->isVisible())
            m_statisticsView->setStatistics(m_player->statistics());
    });
    connect(m_player->audio(), &VeVU::AudioOutput::volumeReported, this, &MainWindow::syncVolumeUi);

    connect(m_videoEQ, &VideoEQConfigPage::brightnessChanged, this,
            &MainWindow::onBrightnessChanged);
    connect(m_videoEQ, &VideoEQConfigPage::contrastChanged, this, &MainWindow::onContrastChanged);
    connect(m_videoEQ, &VideoEQConfigPage::hueChanegd, this, &MainWindow::onHueChanged);
    connect(m_videoEQ, &VideoEQConfigPage::saturationChanged, this,
            &MainWindow::onSaturationChanged);

    emit ready();
}

void MainWindow::startMediaPlayerService()
{
    m_mpris = new MprisService(m_player, this);
    connect(m_mpris, &MprisService::openUriRequested, this,
            qOverload<const QUrl &>(&MainWindow::play));
    connect(m_mpris, &MprisService::nextRequested, this, [this] { playNeighbour(1); });
    connect(m_mpris, &MprisService::previousRequested, this, [this] { playNeighbour(-1); });
    connect(m_mpris, &MprisService::raiseRequested, this, [this] {
        showNormal();
        raise();
        activateWindow();
    });
    connect(m_mpris, &MprisService::quitRequested, this, &QWidget::close);
    m_mpris->registerOnBus();
}

void MainWindow::playNeighbour(int step)
{
    const int row = m_playList->rowOf(m_file);
    const QString url = row < 0 ? QString() : m_playList->itemAt(row + step).url();
    if (!url.isEmpty())
        play(url);
}

void MainWindow::updateNeighbours()
{
    const int row = m_playList->rowOf(m_file);
    m_mpris->setCanGoNext(row >= 0 && !m_playList->itemAt(row + 1).url().isEmpty());
    m_mpris->setCanGoPrevious(row > 0);
}

void MainWindow::applyCaptureSettings()
{
    if (!m_player)
        return;
    const Config &config = Config::instance();
    VeVU::VideoCapture *capture = m_player->videoCapture();
    capture->setCaptureDir(config.captureDir());
    capture->setSaveFormat(config.captureFormat());
    capture->setQuality(config.captureQuality());
}

QString MainWindow::titleOf(const QString &file) const
{
    if (!file.contains(QLatin1String("://")) || file.startsWith(QLatin1String("file://")))
        return QFileInfo(file).fileName();
    return file;
}

void MainWindow::applyPlaySettings()
{
    const Config &config = Config::instance();
    m_player->setFrameRate(config.forceFrameRate());
    m_player->setOptionsForAudioCodec(m_decoderPage->audioDecoderOptions());
    m_player->setOptionsForVideoCodec(m_decoderPage->videoDecoderOptions());
    const QVariantHash formatOptions = config.avformatOptions();
    if (config.avformatOptionsEnabled())
        m_player->setOptionsForFormat(formatOptions);
    qDebug() << "avformat options" << formatOptions;
}

void MainWindow::play(const QString &name)
{
    m_file = name;
    if (!m_ready) {
        m_pendingPlay = true;
        return;
    }
    m_title = titleOf(m_file);
    setWindowTitle(m_title);
    m_player->stop();
    const Config &config = Config::instance();
    if (!m_audioBackends.isEmpty())
        m_player->audio()->setBackends(m_audioBackends);
    if (!m_repeatEnableAction->isChecked())
        m_repeatMax = 0;
    m_player->setInterruptOnTimeout(config.abortOnTimeout());
    m_player->setInterruptTimeout(qint64(config.timeout() * 1000.0));
    m_player->setBufferMode(VeVU::BufferPackets);
    m_player->setBufferValue(config.bufferValue());
    m_player->setRepeat(m_repeatMax);
    m_player->setPriority(idsFromNames(config.decoderPriorityNames()));
    applyPlaySettings();

    // With resume on, an entry played before starts where its last playback stopped.
    const qint64 resumeAt =
        config.resumePlayback() ? m_history->itemAt(m_history->rowOf(m_file)).lastTime() : 0;
    // A resume point of a load that never started must not move the next one.
    if (resumeAt > 0 || m_resuming)
        m_player->setStartPosition(resumeAt);
    m_resuming = resumeAt > 0;

    PlayListItem item;
    item.setUrl(m_file);
    item.setTitle(m_title);
    item.setLastTime(resumeAt);
    m_history->remove(m_file);
    m_history->insertItemAt(item, 0);
    m_player->play(m_file);
}

void MainWindow::play(const QUrl &url)
{
    play(QUrl::fromPercentEncoding(url.toEncoded()));
}

void MainWindow::openFiles(const QStringList &files)
{
    if (files.isEmpty())
        return;
    for (const QString &file : files)
        m_playList->insert(file, m_playList->count());
    play(files.first());
}

void MainWindow::openFile()
{
    const QString file = QFileDialog::getOpenFileName(nullptr, tr("Open a media file"),
                                                      Config::instance().lastFile());
    if (file.isEmpty())
        return;
    Config::instance().setLastFile(file);
    play(file);
}

void MainWindow::togglePlayPause()
{
    if (m_player && m_player->isPlaying()) {
        qDebug("isPaused = %d", m_player->isPaused());
        m_player->pause(!m_player->isPaused());
        return;
    }
    if (m_file.isEmpty())
        return;
    play(m_file);
    m_playPauseButton->setIcon(QIcon(QStringLiteral(":/theme/dark/pause.svg")));
}

void MainWindow::showNextOSD()
{
    if (m_osdFilter)
        m_osdFilter->useNextShowType();
}

void MainWindow::stopUnload()
{
    m_player->stop();
}

void MainWindow::onStartPlay()
{
    if (m_renderer)
        m_renderer->setRegionOfInterest(QRectF());
    m_file = m_player->file();
    m_title = titleOf(m_file);
    setWindowTitle(m_title);
    m_playPauseButton->setIcon(QIcon(QStringLiteral(":/theme/dark/pause.svg")));

    const qint64 start = m_player->mediaStartPosition();
    const qint64 stop = m_player->mediaStopPosition();
    m_timeSlider->setRange(int(start), int(stop));
    m_timeSlider->setValue(0);
    m_timeSlider->setEnabled(m_player->isSeekable());
    m_durationLabel->setText(hms(stop));
    setVolume();
    m_controlHold = 0;
    ScreenSaver::instance().disable();
    initAudioTrackMenu();

    // The resume point served the first load only; repetitions start at the beginning.
    if (m_resuming) {
        m_resuming = false;
        m_player->setStartPosition(0);
    }
    const QTime origin(0, 0, 0);
    for (QTimeEdit *edit : {m_repeatA, m_repeatB})
        edit->setTimeRange(origin.addMSecs(int(start)), origin.addMSecs(int(stop)));
    m_repeatA->setTime(origin.addMSecs(int(m_player->startPosition())));
    m_repeatB->setTime(origin.addMSecs(int(m_player->stopPosition())));

    if (m_cursorTimer)
        killTimer(m_cursorTimer);
    m_cursorTimer = startTimer(3000, Qt::CoarseTimer);

    PlayListItem item = m_history->itemAt(0);
    item.setUrl(m_file);
    item.setTitle(m_title);
    item.setDuration(m_player->duration());
    m_history->setItemAt(item, 0);

    updateChannelMenu();
    updateNeighbours();
    if (m_statisticsView && m_statisticsView->isVisible())
        m_statisticsView->setStatistics(m_player->statistics());
    qDebug("Rect: (%d, %d)", width(), height());
}

void MainWindow::onStopPlay()
{
    m_player->setPriority(idsFromNames(Config::instance().decoderPriorityNames()));
    if (m_player->currentRepeat() >= 0 && m_player->currentRepeat() < m_player->repeat())
        return;
    recordResumePosition();
    applyPlaySettings();

    m_playPauseButton->setIcon(QIcon(QStringLiteral(":/theme/dark/play.svg")));
    m_timeSlider->setValue(0);
    qDebug(">>>>>>>>>>>>>>disable slider");
    m_timeSlider->setDisabled(true);
    m_timeSlider->setRange(0, 0);
    m_currentLabel->setText(QStringLiteral("00:00:00"));
    m_durationLabel->setText(QStringLiteral("00:00:00"));
    showControls();
    ScreenSaver::instance().enable();

    m_repeatEnableAction->setChecked(false);
    m_repeatAction->defaultWidget()->setEnabled(false);
    m_repeatMax = 0;
    m_player->setRepeat(0);
    m_player->setTimeRange(0, VeVU::AVPlayer::noStopPosition);

    if (m_cursorTimer) {
        killTimer(m_cursorTimer);
        m_cursorTimer = 0;
    }
    unsetCursor();
    if (m_preview)
        m_preview->setFile(QString());
}

void MainWindow::recordResumePosition()
{
    if (!Config::instance().resumePlayback())
        return;
    const int row = m_history->rowOf(m_player->file());
    if (row < 0)
        return;
    // A playback stopped in its last second is finished: it starts from the beginning again.
    const qint64 position = m_player->position();
    const qint64 duration = m_player->duration();
    const bool finished = duration > 0 && position > duration - 1000;
    PlayListItem item = m_history->itemAt(row);
    item.setLastTime(finished ? 0 : position);
    m_history->setItemAt(item, row);
}

void MainWindow::showControls()
{
    unsetCursor();
    if (m_timeSlider->isHidden())
        m_timeSlider->show();
    if (m_controlBar->isHidden())
        m_controlBar->show();
}

void MainWindow::onPaused(bool paused)
{
    if (paused) {
        qDebug("start pausing...");
        m_playPauseButton->setIcon(QIcon(QStringLiteral(":/theme/dark/play.svg")));
    } else {
        qDebug("stop pausing...");
        m_playPauseButton->setIcon(QIcon(QStringLiteral(":/theme/dark/pause.svg")));
    }
}

void MainWindow::onMediaStatusChanged()
{
    auto *player = qobject_cast<VeVU::AVPlayer *>(sender());
    if (!player) {
        qWarning() << "invalid sender() " << sender();
        return;
    }
    QString status;
    switch (player->mediaStatus()) {
    case VeVU::NoMedia:
        status = tr("No media");
        break;
    case VeVU::LoadingMedia:
        status = tr("Loading...");
        break;
    case VeVU::LoadedMedia:
        status = tr("Loaded");
        break;
    case VeVU::StalledMedia:
        status = tr("Stalled");
        break;
    case VeVU::BufferingMedia:
        status = tr("Buffering...");
        break;
    case VeVU::BufferedMedia:
        status = tr("Buffered");
        break;
    case VeVU::InvalidMedia:
        status = tr("Invalid meida");
        break;
    case VeVU::EndOfMedia:
    case VeVU::UnknownMediaStatus:
        onStopPlay();
        break;
    }
    qDebug() << "status changed " << status;
    setWindowTitle(status + QLatin1Char(' ') + m_title);
}

void MainWindow::onBufferProgress(qreal fraction)
{
    const QString speed = bufferSpeedText(m_player->bufferSpeed());
    setWindowTitle(
        QStringLiteral("Buffering... %1% @%2 ").arg(fraction * 100.0, 5, 'f', 1).arg(speed)
        + m_title);
}

void MainWindow::handleError(const VeVU::AVError &error)
{
    QMessageBox::warning(nullptr, tr("Player error"), error.string(), QMessageBox::Ok);
}

void MainWindow::onSeekFinished(qint64 pos)
{
    qDebug("seek finished at %lld/%lld", static_cast<long long>(pos),
           static_cast<long long>(m_player->position()));
}

void MainWindow::setFrameRate()
{
    if (m_player)
        m_player->setFrameRate(Config::instance().forceFrameRate());
}

void MainWindow::onBufferValueChanged()
{
    if (m_player)
        m_player->setBufferValue(Config::instance().bufferValue());
}

void MainWindow::onAbortOnTimeoutChanged()
{
    if (!m_player)
        return;
    // The load under way takes both at once.
    m_player->setInterruptTimeout(qint64(Config::instance().timeout() * 1000.0));
    m_player->setInterruptOnTimeout(Config::instance().abortOnTimeout());
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    Q_UNUSED(event);
    if (m_player)
        m_player->stop();
    qApp->quit();
}
