// MainWindow: the playback engine's life cycle, from creation through every start and stop.
#include "MainWindow.h"

#include "Config.h"
#include "ControlBar.h"
#include "DecoderConfigPage.h"
#include "ElidedText.h"
#include "EngineIpcPath.h"
#include "EventFilter.h"
#include "FrameTimeReporter.h"
#include "MprisService.h"
#include "OSDFilter.h"
#include "OptionsMenu.h"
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
#include <QMessageBox>
#include <QTimer>

namespace {

// The limits are exclusive and the number is padded to six characters: 1536 gives "   1.5K/s",
// while exactly 1024 still reads "1024.0B/s".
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

// Only stored here; play() hands the list to the audio output before it loads a file, and leaves
// the output's back ends alone when the list is empty.
void MainWindow::setAudioBackends(const QStringList &backends)
{
    m_audioBackends = backends;
}

void MainWindow::setVideoDecoderNames(const QStringList &names)
{
    // The order given is the priority; names this platform has no decoder for are dropped.
    m_runDecoderNames.clear();
    // Each name is turned into a decoder id and back, so that different spellings of one decoder
    // end up as the same registered name and the duplicate test catches them. If nothing is left,
    // decoderNamesForPlay() uses the stored priority.
    for (const QString &name : names) {
        const QString trimmed = name.trimmed();
        const VeVU::VideoDecoderId id = VeVU::VideoDecoder::id(trimmed.toLatin1().constData());
        QString known = id ? QString::fromLatin1(VeVU::VideoDecoder::name(id)) : QString();
        // "HW" stands for a group rather than one decoder, so it is accepted whatever the lookup
        // found and stored in the spelling "HW".
        if (trimmed.compare(QLatin1String("HW"), Qt::CaseInsensitive) == 0)
            known = QStringLiteral("HW"); // every hardware decoder, see idsFromNames()
        if (!known.isEmpty() && !m_runDecoderNames.contains(known))
            m_runDecoderNames.append(known);
    }
    // A choice the user makes in the settings afterwards wins over the command line.
    connect(
        &Config::instance(), &Config::decoderPriorityNamesChanged, this,
        [this] { m_runDecoderNames.clear(); }, Qt::UniqueConnection);
}

// Read afresh at each play() and each stop, so a priority changed in the settings counts from the
// next load on.
QStringList MainWindow::decoderNamesForPlay() const
{
    return m_runDecoderNames.isEmpty() ? Config::instance().decoderPriorityNames()
                                       : m_runDecoderNames;
}

// Plays the file that play() put aside while there was no engine. It may be called repeatedly:
// without a waiting file it does nothing.
void MainWindow::processPendingActions()
{
    if (!m_pendingPlay)
        return;
    // A load before the renderer can take the engine's video (an OpenGL renderer before its
    // first show) would lose the video: the file waits until the renderer is ready.
    if (m_renderer && !m_renderer->isReadyForVideo()) {
        // A connection that still exists means a wait is already set up; a second one would call
        // back twice.
        if (!m_rendererReadyWait)
            m_rendererReadyWait = m_renderer->onReadyForVideo(this, [this] {
                // Ends this wait before trying again, so that the call below can set up a new one
                // if the renderer is still not ready.
                disconnect(m_rendererReadyWait);
                processPendingActions();
            });
        return;
    }
    // Cleared before playing, so that a later call does not load the same file again. It needs
    // m_ready to be true, or play() would put the file aside once more.
    m_pendingPlay = false;
    play(m_file);
}

// Creates the engine and then what depends on it: the renderer, the desktop service, the key
// filter, the stored settings and the signal connections. ready() comes after all of these, so
// that a playback it sets off finds them in place. It is meant to run once, with the widgets and
// the subtitle filter already there.
void MainWindow::initPlayer()
{
    m_player = new VeVU::AVPlayer(this);
    new FrameTimeReporter(m_player, m_player);
    // From here on play() loads files directly instead of putting them aside.
    m_ready = true;

    // A property that was never set reads as 0 here.
    VeVU::VideoRenderer *renderer = VeVU::VideoRenderer::create(property("rendererId").toInt());
    if (renderer && renderer->isAvailable() && renderer->widget()) {
        setRenderer(renderer);
    } else {
        // The text is made from the renderer, so it has to be built before the renderer is
        // deleted. Both calls cope with nullptr, which create() may return.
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
        // Nothing keeps a pointer to the box, so it deletes itself when closed.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
    }
    m_subtitleFilter->setPlayer(m_player);

    // Has to come before the first playback: onStartPlay() reaches updateNeighbours(), which uses
    // m_mpris without a test.
    startMediaPlayerService();

    auto *keys = new EventFilter(m_player);
    // Installed on the application, the filter sees the events of all its widgets, whichever one
    // has the focus.
    qApp->installEventFilter(keys);
    connect(keys, &EventFilter::helpRequested, this, &MainWindow::help);
    connect(keys, &EventFilter::showNextOSD, this, &MainWindow::showNextOSD);
    connect(keys, &EventFilter::nextRequested, this, [this] { playNeighbour(1); });
    connect(keys, &EventFilter::previousRequested, this, [this] { playNeighbour(-1); });

    // The stored settings are applied once by hand, because the change signals connected below
    // tell of later changes only.
    onAVFilterVideoConfigChanged();
    onAVFilterAudioConfigChanged();
    applyCaptureSettings();
    reportCaptures();

    Config &config = Config::instance();
    connect(&config, &Config::forceFrameRateChanged, this, &MainWindow::setFrameRate);
    connect(&config, &Config::avfilterVideoChanged, this,
            &MainWindow::onAVFilterVideoConfigChanged);
    connect(&config, &Config::avfilterAudioChanged, this,
            &MainWindow::onAVFilterAudioConfigChanged);
    connect(&config, &Config::bufferValueChanged, this, &MainWindow::onBufferValueChanged);
    // Both timeout settings lead to the same slot, which passes on both values whichever of them
    // changed.
    connect(&config, &Config::abortOnTimeoutChanged, this, &MainWindow::onAbortOnTimeoutChanged);
    connect(&config, &Config::timeoutChanged, this, &MainWindow::onAbortOnTimeoutChanged);
    connect(&config, &Config::captureDirChanged, this, &MainWindow::applyCaptureSettings);
    connect(&config, &Config::captureFormatChanged, this, &MainWindow::applyCaptureSettings);
    connect(&config, &Config::captureQualityChanged, this, &MainWindow::applyCaptureSettings);

    // These connections are made here rather than with the widgets because their slots, or the
    // receivers themselves, need the engine.
    connect(m_controlBar, &ControlBar::stopClicked, this, &MainWindow::stopUnload);
    connect(m_controlBar, &ControlBar::forwardClicked, m_player, &VeVU::AVPlayer::seekForward);
    connect(m_controlBar, &ControlBar::previousClicked, this, [this] { playNeighbour(-1); });
    connect(m_controlBar, &ControlBar::nextClicked, this, [this] { playNeighbour(1); });
    connect(m_controlBar, &ControlBar::backwardClicked, m_player, &VeVU::AVPlayer::seekBackward);
    connect(m_controlBar, &ControlBar::volumeButtonClicked, this, &MainWindow::showHideVolumeBar);
    connect(m_controlBar, &ControlBar::volumeTouched, this, &MainWindow::setVolume);

    connect(m_player, &VeVU::AVPlayer::seekFinished, this, &MainWindow::onSeekFinished);
    connect(m_player, &VeVU::AVPlayer::mediaStatusChanged, this, &MainWindow::onMediaStatusChanged);
    connect(m_player, &VeVU::AVPlayer::bufferProgressChanged, this, &MainWindow::onBufferProgress);
    connect(m_player, &VeVU::AVPlayer::error, this, &MainWindow::handleError);
    connect(m_player, &VeVU::AVPlayer::started, this, &MainWindow::onStartPlay);
    connect(m_player, &VeVU::AVPlayer::stopped, this, &MainWindow::onStopPlay);
    connect(m_player, &VeVU::AVPlayer::paused, this, &MainWindow::onPaused);
    connect(m_player, &VeVU::AVPlayer::speedChanged, this, &MainWindow::onSpeedChange);
    connect(m_player, &VeVU::AVPlayer::positionChanged, this, &MainWindow::onPositionChange);
    connect(m_player, &VeVU::AVPlayer::sourceChanged, this, &MainWindow::followPlayerSource);
    // What the engine learns later (the probe's figures, the decoder that works) shows at once.
    connect(m_player, &VeVU::AVPlayer::statisticsChanged, this, [this] {
        // A hidden view is not kept up to date from here, which saves filling it for nobody.
        if (m_statisticsView && m_statisticsView->isVisible())
            m_statisticsView->setStatistics(m_player->statistics());
    });
    // Joins the output that exists now to the volume slider; setVolume() is the way back, and its
    // comparison stops the two from answering each other.
    connect(m_player->audio(), &VeVU::AudioOutput::volumeReported, this, &MainWindow::syncVolumeUi);

    connect(m_videoEQ, &VideoEQConfigPage::brightnessChanged, this,
            &MainWindow::onBrightnessChanged);
    connect(m_videoEQ, &VideoEQConfigPage::contrastChanged, this, &MainWindow::onContrastChanged);
    connect(m_videoEQ, &VideoEQConfigPage::hueChanegd, this, &MainWindow::onHueChanged);
    connect(m_videoEQ, &VideoEQConfigPage::saturationChanged, this,
            &MainWindow::onSaturationChanged);

    // Started after the signals are connected, so that what a client sets off in the engine also
    // reaches the window.
    startEngineIpc();
    emit ready();
    // On the bus once the file given at start is loading: clients read the state then.
    m_mpris->registerOnBus();
}

// Without a name from setEngineIpcName() there is no socket. An empty path from engineIpcPath()
// means refusal, with the reason in `problem`; the player then goes on without one.
void MainWindow::startEngineIpc()
{
    if (m_engineIpcName.isEmpty())
        return;
    QString problem;
    const QString path = engineIpcPath(m_engineIpcName, &problem);
    if (path.isEmpty()) {
        qWarning("engine IPC socket refused: %s", qPrintable(problem));
        return;
    }
    m_player->setIpcServer(path);
    qDebug("engine IPC socket: %s", qPrintable(path));
}

void MainWindow::startMediaPlayerService()
{
    m_mpris = new MprisService(m_player, this);
    // play() is overloaded, so the variant taking a URL has to be named.
    connect(m_mpris, &MprisService::openUriRequested, this,
            qOverload<const QUrl &>(&MainWindow::play));
    connect(m_mpris, &MprisService::nextRequested, this, [this] { playNeighbour(1); });
    connect(m_mpris, &MprisService::previousRequested, this, [this] { playNeighbour(-1); });
    connect(m_mpris, &MprisService::raiseRequested, this, [this] {
        // showNormal() brings back a minimized window, but it also ends a maximized or full-screen
        // state.
        showNormal();
        raise();
        activateWindow();
    });
    connect(m_mpris, &MprisService::quitRequested, this, &QWidget::close);
    connect(m_mpris, &MprisService::fullscreenRequested, this, [this](bool fullscreen) {
        // Changes the full-screen bit alone, so that a maximized window is maximized again
        // afterwards.
        setWindowState(fullscreen ? windowState() | Qt::WindowFullScreen
                                  : windowState() & ~Qt::WindowFullScreen);
    });
    // Tells the service the state at the start; handleFullscreenChange() reports the later ones.
    m_mpris->setFullscreen(isFullScreen());
}

// Counts from the row of m_file, so a file outside the play list has no neighbours. In a repeating
// list of 5, step 1 from row 4 gives (5 + 5) % 5 = 0 and step -1 from row 0 gives (-1 + 5) % 5 =
// 4; adding the count keeps the remainder from being negative. A repeating list of one entry has
// itself as its neighbour.
int MainWindow::neighbourRow(int step) const
{
    const int row = m_playList->rowOf(m_file);
    const int count = m_playList->count();
    if (row < 0)
        return -1;
    const int neighbour = row + step;
    if (neighbour >= 0 && neighbour < count)
        return neighbour;
    // A list that repeats goes round from its end to its start and back.
    return m_menu->repeatsAll() ? (neighbour + count) % count : -1;
}

// Used by keys, buttons, the desktop service and the end of an entry alike. Where there is no
// neighbour, the current playback is left as it is.
void MainWindow::playNeighbour(int step)
{
    const int row = neighbourRow(step);
    if (row >= 0)
        play(m_playList->itemAt(row).url());
}

void MainWindow::playOn()
{
    playNeighbour(1);
}

// Asks neighbourRow() the same question as playNeighbour() does, so desktop players offer a step
// exactly when it would lead somewhere. The answer depends on m_file, which must be up to date.
void MainWindow::updateNeighbours()
{
    m_mpris->setCanGoNext(neighbourRow(1) >= 0);
    m_mpris->setCanGoPrevious(neighbourRow(-1) >= 0);
}

// Runs once at start and again when one of the three capture settings changes; it passes on all
// three each time.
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

// Belongs to the engine's setup and runs once: another call would connect the messages a second
// time.
void MainWindow::reportCaptures()
{
    VeVU::VideoCapture *capture = m_player->videoCapture();
    connect(capture, &VeVU::VideoCapture::saved, this, [this](const QString &path) {
        showOSDMessage(tr("Saved %1").arg(elidedText(QFileInfo(path).fileName())));
    });
    // A reason may be a whole sentence, so it gets its own limit of 200 rather than the default
    // used for file names.
    connect(capture, &VeVU::VideoCapture::failedWithReason, this,
            [this](const QString &reason) { showOSDMessage(elidedText(reason, 200)); });
}

void MainWindow::showOSDMessage(const QString &message)
{
    if (!m_osdFilter)
        return;
    m_osdFilter->showMessage(message);
    // One timer serves all messages and is created with the first of them.
    if (!m_osdMessageTimer) {
        m_osdMessageTimer = new QTimer(this);
        m_osdMessageTimer->setSingleShot(true);
        connect(m_osdMessageTimer, &QTimer::timeout, this, [this] {
            m_osdFilter->clearMessage();
            repaintVideo();
        });
    }
    // Starting a running timer sets it back, so each message gets its full 3 seconds: one that
    // replaces another after 2 seconds is cleared 5 seconds after the first appeared.
    m_osdMessageTimer->start(3000);
    // A paused picture shows no new frame: draw the message over the last one now.
    repaintVideo();
}

void MainWindow::repaintVideo()
{
    if (m_renderer && m_renderer->widget())
        m_renderer->widget()->update();
}

// A local file is called by its name without the folder, whether given as a path or as a file URL:
// a%20b.mkv in a URL reads "a b.mkv". Other URLs are shown whole. All three are shortened by
// elidedText().
QString MainWindow::titleOf(const QString &file) const
{
    // A file URL names its file with percent escapes: show the name as the file system has it.
    if (file.startsWith(QLatin1String("file://")))
        return elidedText(QUrl(file).fileName(QUrl::FullyDecoded));
    if (!file.contains(QLatin1String("://")))
        return elidedText(QFileInfo(file).fileName());
    return elidedText(file);
}

// With the status "Loaded" and the title film.mkv the window reads "Loaded film.mkv". The status
// is not stored, so the next call replaces it.
void MainWindow::showTitle(const QString &status)
{
    setWindowTitle(status.isEmpty() ? m_title : status + QLatin1Char(' ') + m_title);
}

void MainWindow::followPlayerSource()
{
    // Keys, the context menu and restarts hand files to the engine directly: the title
    // must name what the engine plays, not the window's last request.
    if (m_player->file() == m_file)
        return;
    // play() sets m_file before it calls the engine, so its own requests leave above and keep
    // their title. What gets here was started past the window.
    m_file = m_player->file();
    m_title = titleOf(m_file);
    showTitle(QString());
}

// Called by play() before a load and by onStopPlay() after one, so that a playback the engine
// starts without the window also finds current settings.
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
    // Stored even without an engine. Of several requests made before initPlayer() the last one
    // wins, as there is one name and one flag.
    m_file = name;
    if (!m_ready) {
        m_pendingPlay = true;
        return;
    }
    m_title = titleOf(m_file);
    showTitle(QString());
    // The old playback is stopped before the settings for the next one are made.
    m_player->stop();
    const Config &config = Config::instance();
    if (!m_audioBackends.isEmpty())
        m_player->audio()->setBackends(m_audioBackends);
    // setRepeateMax() stores a count even while repeating is switched off; such a count must not
    // apply to this playback.
    if (!m_menu->isRepeatEnabled())
        m_repeatMax = 0;
    m_player->setInterruptOnTimeout(config.abortOnTimeout());
    // Multiplied before the cut to a whole number, so a setting of 2.5 becomes 2500 and not 2000.
    m_player->setInterruptTimeout(qint64(config.timeout() * 1000.0));
    m_player->setBufferMode(VeVU::BufferPackets);
    m_player->setBufferValue(config.bufferValue());
    m_player->setRepeat(m_repeatMax);
    m_player->setPriority(idsFromNames(decoderNamesForPlay()));
    applyPlaySettings();

    // With resume on, an entry played before starts where its last playback stopped.
    const qint64 resumeAt =
        config.resumePlayback() ? m_history->itemAt(m_history->rowOf(m_file)).lastTime() : 0;
    // A resume point of a load that never started must not move the next one.
    if (resumeAt > 0 || m_resuming)
        m_player->setStartPosition(resumeAt);
    // Tells onStartPlay() to set the start position back to 0. If the load never starts, the flag
    // stays and the next play() sets the position anew, even to 0.
    m_resuming = resumeAt > 0;

    m_player->play(m_file);
}

void MainWindow::play(const QUrl &url)
{
    // Decodes the percent escapes, so that a%20b reaches the engine as "a b".
    play(QUrl::fromPercentEncoding(url.toEncoded()));
}

void MainWindow::openFiles(const QStringList &files)
{
    if (files.isEmpty())
        return;
    // The count is read again for each file, so each goes behind the one before and the given
    // order is kept.
    for (const QString &file : files)
        m_playList->insert(file, m_playList->count());
    play(files.first());
}

void MainWindow::openFile()
{
    const QString file = QFileDialog::getOpenFileName(nullptr, tr("Open a media file"),
                                                      Config::instance().lastFile());
    // A cancelled dialog gives an empty name: the playback and the remembered file stay as they
    // are.
    if (file.isEmpty())
        return;
    Config::instance().setLastFile(file);
    play(file);
}

// A paused playback still counts as playing for the engine, so the first branch both pauses and
// resumes. After a stop, the last file is loaded again; with no file yet, nothing happens.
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
    // Shows the playing state at once; onStartPlay() sets it again when the engine has really
    // started.
    m_controlBar->showPlaying(true);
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

// Brings the window in line with the media that has just started: title, slider, menus, lists and
// timers. The file name and the title are settled first, because the history, the play list and
// the neighbours all go by m_file.
void MainWindow::onStartPlay()
{
    // A zoomed or moved region belonged to the previous picture and is dropped.
    if (m_renderer)
        m_renderer->setRegionOfInterest(QRectF());
    // Taken from the engine, which may have been given a file without play() of this window.
    m_file = m_player->file();
    m_title = titleOf(m_file);
    showTitle(QString());
    m_controlBar->showPlaying(true);

    const qint64 start = m_player->mediaStartPosition();
    const qint64 stop = m_player->mediaStopPosition();
    // A target left over from the previous media would make onPositionChange() treat the slider as
    // busy and leave its handle standing still.
    m_sliderSeekTarget = -1;
    // The slider counts in milliseconds as int, which covers about 24 days.
    m_timeSlider->setRange(int(start), int(stop));
    m_timeSlider->setValue(0);
    m_timeSlider->setEnabled(m_player->isSeekable());
    m_controlBar->showDuration(stop);
    setVolume();
    // While this is above 0, as it is from the start, tryHideControlBar() does nothing. From the
    // first playback on the controls may be hidden.
    m_controlHold = 0;
    updateScreenSaver();
    initAudioTrackMenu();

    // The resume point served the first load only; repetitions start at the beginning.
    if (m_resuming) {
        m_resuming = false;
        // Has to precede the menu update below, which shows the engine's start position as point
        // A.
        m_player->setStartPosition(0);
    }
    const QTime origin(0, 0, 0);
    m_menu->setRepeatRange(origin.addMSecs(int(start)), origin.addMSecs(int(stop)));
    m_menu->setRepeatPoints(origin.addMSecs(int(m_player->startPosition())),
                            origin.addMSecs(int(m_player->stopPosition())));

    // Without this, each start would leave one more timer running whose id nobody knows any more.
    if (m_cursorTimer)
        killTimer(m_cursorTimer);
    // Every 3 seconds timerEvent() blanks the cursor if the control bar is hidden; moving the
    // mouse brings it back.
    m_cursorTimer = startTimer(3000, Qt::CoarseTimer);

    recordInHistory();
    recordDuration();
    m_playList->setNowPlaying(m_file);

    updateChannelMenu();
    updateNeighbours();
    if (m_statisticsView && m_statisticsView->isVisible())
        m_statisticsView->setStatistics(m_player->statistics());
    qDebug("Rect: (%d, %d)", width(), height());
}

// Only media that started playing go into the history, on top, with their duration; the
// resume point of an earlier playback stays with the entry.
void MainWindow::recordInHistory()
{
    const int row = m_history->rowOf(m_file);
    PlayListItem item = row >= 0 ? m_history->itemAt(row) : PlayListItem();
    if (row < 0)
        item.setLastTime(0);
    item.setUrl(m_file);
    item.setTitle(m_title);
    item.setDuration(m_player->duration());
    // Taking the old entry out first keeps one entry per file. Its resume time is not lost,
    // because `item` was read before.
    m_history->remove(m_file);
    m_history->insertItemAt(item, 0);
}

// The play list may hold a file without its length until it is played. A duration of 0 or less
// means it is unknown and is not written, and an equal one leaves the entry untouched.
void MainWindow::recordDuration()
{
    const int row = m_playList->rowOf(m_file);
    if (row < 0 || m_player->duration() <= 0)
        return;
    PlayListItem item = m_playList->itemAt(row);
    if (item.duration() == m_player->duration())
        return;
    item.setDuration(m_player->duration());
    m_playList->setItemAt(item, row);
}

// Reached from the engine's stop signal and from onMediaStatusChanged() at the end of media or an
// unknown status. One ending can therefore lead here twice, and each step must bear being
// repeated.
void MainWindow::onStopPlay()
{
    // Done before the test for repetitions, so that the next pass also gets the current decoder
    // order.
    m_player->setPriority(idsFromNames(decoderNamesForPlay()));
    // Between two passes of a repetition (a count of -1 repeats until switched off).
    const int passes = m_player->repeat();
    const int pass = m_player->currentRepeat();
    // With a count of 2, passes 0 and 1 leave here and pass 2 goes on to the cleanup; with -1,
    // each pass from 0 on leaves. A negative pass goes on to the cleanup.
    if (pass >= 0 && (passes < 0 || pass < passes))
        return;
    recordResumePosition();
    applyPlaySettings();

    m_controlBar->showPlaying(false);
    m_sliderSeekTarget = -1;
    // Ends the wait of a drag that was under way, as its target belonged to the stopped media.
    m_dragSeekTimer->stop();
    m_timeSlider->setValue(0);
    qDebug(">>>>>>>>>>>>>>disable slider");
    m_timeSlider->setDisabled(true);
    m_timeSlider->setRange(0, 0);
    m_controlBar->clearTimes();
    showControls();
    ScreenSaver::instance().enable();

    m_menu->setRepeatEnabled(false);
    m_repeatMax = 0;
    m_player->setRepeat(0);
    // Removes the A and B points, which would otherwise cut the next media to the range of this
    // one.
    m_player->setTimeRange(0, VeVU::AVPlayer::noStopPosition);

    if (m_cursorTimer) {
        killTimer(m_cursorTimer);
        // onStartPlay() takes a value other than 0 for a running timer, so the id must not outlive
        // it.
        m_cursorTimer = 0;
    }
    unsetCursor();
    if (m_preview)
        m_preview->setFile(QString());
    m_playList->setNowPlaying(QString());
}

void MainWindow::recordResumePosition()
{
    if (!Config::instance().resumePlayback())
        return;
    // Asks the engine for the file instead of using m_file: play() has already put the next name
    // there when it stops the old playback, and the position would go to the wrong entry.
    const int row = m_history->rowOf(m_player->file());
    if (row < 0)
        return;
    // A playback stopped in its last second is finished: it starts from the beginning again.
    const qint64 position = m_player->position();
    const qint64 duration = m_player->duration();
    // With a duration of 60000, a stop at 59001 counts as finished and stores 0, while one at
    // 59000 is resumed there. If the duration is unknown (0), the position is kept as it is.
    const bool finished = duration > 0 && position > duration - 1000;
    PlayListItem item = m_history->itemAt(row);
    item.setLastTime(finished ? 0 : position);
    m_history->setItemAt(item, row);
}

// The counterpart of tryHideControlBar(), and not subject to m_controlHold. It also brings back
// the cursor that timerEvent() may have blanked.
void MainWindow::showControls()
{
    unsetCursor();
    if (m_timeSlider->isHidden())
        m_timeSlider->show();
    if (m_controlBar->isHidden())
        m_controlBar->show();
}

// Has to be called again whenever one of its conditions changes, as onStartPlay() and onPaused()
// do; onStopPlay() enables the screen saver directly.
void MainWindow::updateScreenSaver()
{
    // Audio alone or a paused picture needs no awake screen.
    const bool videoPlays = m_player && m_player->isPlaying() && !m_player->isPaused()
                            && m_player->statistics().video.available;
    if (videoPlays)
        ScreenSaver::instance().disable();
    else
        ScreenSaver::instance().enable();
}

void MainWindow::onPaused(bool paused)
{
    updateScreenSaver();
    if (paused)
        qDebug("start pausing...");
    else
        qDebug("stop pausing...");
    m_controlBar->showPlaying(!paused);
}

void MainWindow::onMediaStatusChanged()
{
    // The player is taken from the signal, so this works as a connected slot only: a direct call
    // has no sender and leaves with a warning.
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
    case VeVU::EndOfMedia: {
        onStopPlay();
        // Once the engine has finished stopping, unless something else was asked to play.
        const QString ended = m_file;
        // A delay of 0 runs the lambda when control is back in the event loop. If m_file names
        // another file by then, that request stands and the list does not move on.
        QTimer::singleShot(0, this, [this, ended] {
            if (m_file == ended)
                playOn();
        });
        break;
    }
    // Cleaned up like an end, but without going on to the next entry. The status text stays empty,
    // so the title stands alone.
    case VeVU::UnknownMediaStatus:
        onStopPlay();
        break;
    }
    qDebug() << "status changed " << status;
    showTitle(status);
}

void MainWindow::onBufferProgress(qreal fraction)
{
    // Progress means something only while playback waits for data; a local file reports a
    // full buffer all along, and its title is that of its status.
    const VeVU::MediaStatus status = m_player->mediaStatus();
    if (status != VeVU::StalledMedia && status != VeVU::BufferingMedia)
        return;
    const QString speed = bufferSpeedText(m_player->bufferSpeed());
    // A fraction of 0.5 at 1536 bytes a second reads "Buffering...  50.0% @   1.5K/s"; the fixed
    // widths keep the text from jumping as the numbers change.
    showTitle(QStringLiteral("Buffering... %1% @%2").arg(fraction * 100.0, 5, 'f', 1).arg(speed));
}

void MainWindow::handleError(const VeVU::AVError &error)
{
    // A stored setting that cannot be used is left out of every playback: telling once is enough.
    const bool setting =
        error.error() == VeVU::AVError::FilterError || error.error() == VeVU::AVError::OptionError;
    // The full error text is the key, so the same setting failing for another reason is reported
    // again. Errors that do not come from a setting are shown each time.
    if (setting && m_reportedSettingProblems.contains(error.string()))
        return;
    QString text = elidedText(error.string(), 400);
    if (setting) {
        m_reportedSettingProblems.insert(error.string());
        text += QLatin1Char('\n') + tr("Playing without it; change it in the settings.");
    }
    // Not modal: the engine reports the error in the middle of its own notifications, and the
    // stop and status that follow must reach the window while the box is up.
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Player error"), text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

void MainWindow::onSeekFinished(qint64 pos)
{
    // While the handle is held the target stays, so that sendDragSeek() does not repeat a seek to
    // the same place. The seek sent on release sets its own target, which is cleared here when it
    // is done.
    if (!m_timeSlider->isSliderDown())
        m_sliderSeekTarget = -1;
    qDebug("seek finished at %lld/%lld", static_cast<long long>(pos),
           static_cast<long long>(m_player->position()));
}

// Takes a changed setting to the engine at once; applyPlaySettings() does the same around each
// playback.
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

// Ends the whole application, even if other windows such as a message box are still open. The
// engine is stopped first, while the window and its widgets still exist.
void MainWindow::closeEvent(QCloseEvent *event)
{
    Q_UNUSED(event);
    if (m_player)
        m_player->stop();
    qApp->quit();
}
