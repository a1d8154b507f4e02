// MainWindow: the slots behind the control bar and the options menu.
#include "MainWindow.h"

#include "ClickableMenu.h"
#include "Config.h"
#include "OSDFilter.h"
#include "Slider.h"
#include "StatisticsView.h"
#include "VideoEQConfigPage.h"

#include <VeVU/AVClock.h>
#include <VeVU/AVPlayer.h>
#include <VeVU/AudioOutput.h>
#include <VeVU/DynamicShaderObject.h>
#include <VeVU/GLSLFilter.h>
#include <VeVU/LibAVFilterAudio.h>
#include <VeVU/LibAVFilterVideo.h>
#include <VeVU/OpenGLVideo.h>
#include <VeVU/ShaderCheck.h>
#include <VeVU/SubtitleFilter.h>
#include <VeVU/VideoPreviewWidget.h>
#include <VeVU/VideoRenderer.h>

#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

// One volume slider step; the slider's 0..100 covers volume 0.0 to 4.0.
constexpr qreal kVolumeStep = 0.04;
constexpr int kFilterChainEnd = 0x7fffffff;

qint64 msSinceMidnight(const QTime &time)
{
    return QTime(0, 0, 0).msecsTo(time);
}

// The engines the colour adjustment can run on with a renderer, the first being selected.
QVector<VideoEQConfigPage::Engine> eqEnginesFor(VeVU::VideoRendererId id)
{
    switch (id) {
    case VeVU::VideoRendererId_GLWidget:
    case VeVU::VideoRendererId_GLWidget2:
    case VeVU::VideoRendererId_OpenGLWidget:
        return {VideoEQConfigPage::GLSL, VideoEQConfigPage::SWScale};
    case VeVU::VideoRendererId_XV:
        return {VideoEQConfigPage::XV};
    default:
        return {VideoEQConfigPage::SWScale};
    }
}

QAction *addTrackEntry(QMenu *menu, const QString &text, int track)
{
    QAction *action = menu->addAction(text);
    action->setData(track);
    action->setCheckable(true);
    return action;
}

} // namespace

void MainWindow::seek()
{
    // A press on the handle itself asks for nothing yet; a click on the groove has moved the
    // value before announcing the press.
    if (m_timeSlider->isSliderDown() || m_timeSlider->value() == m_sliderSeekTarget)
        return;
    seekFromSlider(m_timeSlider->value());
}

void MainWindow::seek(int value)
{
    if (!m_timeSlider->isSliderDown()) {
        seekFromSlider(value);
        return;
    }
    // Dragging: the first move seeks at once, later ones when the interval is over.
    if (!m_dragSeekTimer->isActive())
        sendDragSeek();
}

void MainWindow::sendDragSeek()
{
    if (!m_timeSlider->isSliderDown() || m_timeSlider->sliderPosition() == m_sliderSeekTarget)
        return;
    seekFromSlider(m_timeSlider->sliderPosition());
    m_dragSeekTimer->start();
}

void MainWindow::onTimeSliderReleased()
{
    // Always: playback went on from the last preview seek while the handle was held.
    m_dragSeekTimer->stop();
    seekFromSlider(m_timeSlider->value());
}

void MainWindow::seekFromSlider(int value)
{
    if (!m_player)
        return;
    m_sliderSeekTarget = value;
    m_player->setSeekType(VeVU::AVPlayer::AccurateSeek);
    m_player->seek(qint64(value));
    if (!m_preview || !Config::instance().previewEnabled())
        return;
    m_preview->setTimestamp(value);
    m_preview->preview();
    m_preview->setWindowFlags(m_preview->windowFlags() | Qt::FramelessWindowHint
                              | Qt::WindowStaysOnTopHint);
    m_preview->resize(Config::instance().previewWidth(), Config::instance().previewHeight());
    m_preview->show();
}

void MainWindow::onPositionChange(qint64 pos)
{
    // A report while the handle is held or before a slider seek is done names a position the
    // user has left: moving the handle there would undo the drag (and, while it is held, the
    // slider would announce the move as the user's and seek back).
    const bool sliderBusy = m_timeSlider->isSliderDown() || m_sliderSeekTarget >= 0;
    if (m_player->isSeekable() && !sliderBusy)
        m_timeSlider->setValue(int(pos));
    m_currentLabel->setText(QTime(0, 0, 0).addMSecs(int(pos)).toString(QStringLiteral("HH:mm:ss")));
}

void MainWindow::setVolume()
{
    const qreal v = m_volumeSlider->value() * kVolumeStep;
    VeVU::AudioOutput *audio = m_player ? m_player->audio() : nullptr;
    if (audio && qAbs(int(audio->volume() / kVolumeStep) - m_volumeSlider->value()) >= 2)
        audio->setVolume(v);
    const QString text = QString::number(v);
    m_volumeSlider->setToolTip(text);
    m_volumeButton->setToolTip(text);
}

void MainWindow::syncVolumeUi(qreal volume)
{
    const int value = int(volume / kVolumeStep);
    if (m_volumeSlider->value() != value)
        m_volumeSlider->setValue(value);
}

void MainWindow::showHideVolumeBar()
{
    m_volumeSlider->setVisible(m_volumeSlider->isHidden());
}

void MainWindow::onSpinBoxChanged(double speed)
{
    if (m_player)
        m_player->setSpeed(speed);
}

void MainWindow::onSpeedChange(qreal speed)
{
    m_speedLabel->setText(QStringLiteral("%1").arg(speed, 4, 'f', 2, QLatin1Char('0')));
}

void MainWindow::toggleRepeat(bool on)
{
    m_repeatEnableAction->setChecked(on);
    m_repeatAction->defaultWidget()->setEnabled(on);
    m_repeatMax = on ? m_repeatBox->value() : 0;
    if (!m_player)
        return;
    m_player->setRepeat(m_repeatMax);
    if (!on) {
        m_player->setTimeRange(0, VeVU::AVPlayer::noStopPosition);
        return;
    }
    m_player->setStartPosition(msSinceMidnight(m_repeatA->time()));
    if (m_repeatB->time() > m_repeatA->time())
        m_player->setStopPosition(msSinceMidnight(m_repeatB->time()));
}

void MainWindow::setRepeateMax(int count)
{
    m_repeatMax = count;
    if (m_player)
        m_player->setRepeat(count);
}

void MainWindow::repeatAChanged(const QTime &time)
{
    if (m_player)
        m_player->setStartPosition(msSinceMidnight(time));
}

void MainWindow::repeatBChanged(const QTime &time)
{
    if (m_player && time > m_repeatA->time())
        m_player->setStopPosition(msSinceMidnight(time));
}

void MainWindow::switchAspectRatio(QAction *action)
{
    double ratio = action->data().toDouble();
    if (ratio != -2 && action == m_aspectRatioAction) {
        action->setChecked(true);
        return;
    }
    if (m_renderer) {
        if (ratio == 0) {
            m_renderer->setOutAspectRatioMode(VeVU::VideoOutput::VideoAspectRatio);
        } else if (ratio == -1) {
            m_renderer->setOutAspectRatioMode(VeVU::VideoOutput::RendererAspectRatio);
        } else {
            if (ratio == -2)
                ratio = QInputDialog::getDouble(nullptr, tr("Aspect ratio"), QString(), 1.0,
                                                -2147483647, 2147483647, 1);
            m_renderer->setOutAspectRatioMode(VeVU::VideoOutput::CustomAspectRatio);
            m_renderer->setOutAspectRatio(ratio);
        }
    }
    if (m_aspectRatioAction && m_aspectRatioAction != action)
        m_aspectRatioAction->setChecked(false);
    m_aspectRatioAction = action;
    action->setChecked(true);
}

void MainWindow::initAudioTrackMenu()
{
    if (!m_player) {
        if (m_audioTrackMenu->actions().isEmpty())
            addTrackEntry(m_audioTrackMenu, tr("External"), -1);
        m_audioTrackAction = nullptr;
        return;
    }
    const int current = m_player->currentAudioStream();
    const int count = m_player->audioStreamCount();
    QList<QAction *> actions = m_audioTrackMenu->actions();
    if (!(m_audioTrackAction && actions.size() == count + 1
          && m_audioTrackAction->data().toInt() == current)) {
        while (m_audioTrackMenu->actions().size() > count + 1) {
            QAction *last = m_audioTrackMenu->actions().last();
            m_audioTrackMenu->removeAction(last);
            if (last == m_audioTrackAction)
                m_audioTrackAction = nullptr;
            delete last;
        }
        if (m_audioTrackMenu->actions().isEmpty())
            addTrackEntry(m_audioTrackMenu, tr("External"), -1);
        while (m_audioTrackMenu->actions().size() <= count) {
            const int k = m_audioTrackMenu->actions().size() - 1;
            addTrackEntry(m_audioTrackMenu, QString::number(k), k);
        }
    }
    const bool external = !m_player->externalAudio().isEmpty();
    for (QAction *action : m_audioTrackMenu->actions()) {
        if (current < 0 || action->data().toInt() != current) {
            action->setChecked(false);
        } else if (!external) {
            qDebug("track found!!!!!");
            m_audioTrackAction = action;
            action->setChecked(true);
        }
    }
    if (external)
        m_audioTrackAction = m_audioTrackMenu->actions().first();
    if (m_audioTrackAction)
        m_audioTrackAction->setChecked(true);
}

void MainWindow::changeAudioTrack(QAction *action)
{
    const int track = action->data().toInt();
    if (track >= 0 && action == m_audioTrackAction) {
        action->setChecked(true);
        return;
    }
    // A refused choice leaves the entry as it was before the click.
    const auto refuse = [this, action] { action->setChecked(action == m_audioTrackAction); };
    if (!m_player) {
        refuse();
        return;
    }
    if (track < 0) {
        const QString file =
            QFileDialog::getOpenFileName(nullptr, tr("Open an external audio track"));
        if (file.isEmpty()) {
            refuse();
            return;
        }
        m_player->setExternalAudio(file);
    } else {
        m_player->setExternalAudio(QString());
        if (!m_player->setAudioStream(track)) {
            refuse();
            return;
        }
    }
    if (m_audioTrackAction && m_audioTrackAction != action)
        m_audioTrackAction->setChecked(false);
    m_audioTrackAction = action;
    action->setChecked(true);
    if (m_statisticsView && m_statisticsView->isVisible())
        m_statisticsView->setStatistics(m_player->statistics());
}

void MainWindow::updateChannelMenu()
{
    if (m_channelAction)
        m_channelAction->setChecked(false);
    m_channelAction = nullptr;
    VeVU::AudioOutput *audio = m_player ? m_player->audio() : nullptr;
    if (!audio)
        return;
    const int layout = audio->audioFormat().channelLayout();
    for (QAction *action : m_channelMenu->actions()) {
        if (action->data().toInt() == layout) {
            m_channelAction = action;
            action->setChecked(true);
            return;
        }
    }
}

void MainWindow::changeChannel(QAction *action)
{
    if (action == m_channelAction) {
        action->setChecked(true);
        return;
    }
    VeVU::AudioOutput *audio = m_player ? m_player->audio() : nullptr;
    if (!audio) {
        qWarning("No audio output!");
        return;
    }
    if (m_channelAction)
        m_channelAction->setChecked(false);
    m_channelAction = action;
    action->setChecked(true);
    if (!audio->close()) {
        qWarning("close audio failed");
        return;
    }
    VeVU::AudioFormat format = audio->audioFormat();
    format.setChannelLayout(VeVU::AudioFormat::ChannelLayout(action->data().toInt()));
    audio->setAudioFormat(format);
    if (!audio->open())
        qWarning("open audio failed");
}

void MainWindow::changeClockType(QAction *action)
{
    action->setChecked(true);
    if (!m_player)
        return;
    const int type = action->data().toInt();
    VeVU::AVClock *clock = m_player->masterClock();
    if (type < 0) {
        clock->setClockAuto(true);
    } else {
        clock->setClockAuto(false);
        clock->setClockType(VeVU::AVClock::ClockType(type));
    }
}

void MainWindow::changeVO(QAction *action)
{
    if (action == m_rendererAction) {
        action->setChecked(true);
        return;
    }
    VeVU::VideoRenderer *renderer = VeVU::VideoRenderer::create(action->data().toInt());
    if (!renderer || !renderer->isAvailable()) {
        const QString problem = unavailableRendererText(renderer);
        delete renderer;
        action->setChecked(false);
        QMessageBox::critical(nullptr, QStringLiteral("VeVU"), problem);
        return;
    }
    if (!setRenderer(renderer)) {
        action->setChecked(false);
        delete renderer;
    }
}

QString MainWindow::unavailableRendererText(const VeVU::VideoRenderer *renderer)
{
    const QString problem = renderer ? renderer->availabilityProblem() : QString();
    if (problem.isEmpty())
        return tr("not availabe on your platform!");
    //: %1 the renderer's name, %2 why it cannot draw here
    return tr("not availabe on your platform!") + QLatin1Char('\n')
           + tr("%1: %2.").arg(QString::fromLatin1(VeVU::VideoRenderer::name(renderer->id())),
                               problem);
}

bool MainWindow::setRenderer(VeVU::VideoRenderer *renderer)
{
    if (!renderer || !m_player)
        return false;
    if (!renderer->widget()) {
        QMessageBox::warning(nullptr, QStringLiteral("VeVU"), tr("Can not use this renderer"));
        return false;
    }
    m_osdFilter->uninstall();
    m_subtitleFilter->uninstall();
    renderer->widget()->setMouseTracking(true);
    m_player->setRenderer(renderer);
    if (m_renderer) {
        QWidget *old = m_renderer->widget();
        m_playerLayout->removeWidget(old);
        const bool deletesItself = old->testAttribute(Qt::WA_DeleteOnClose);
        old->close();
        if (!deletesItself)
            delete m_renderer;
    }
    m_renderer = renderer;
    m_playerLayout->addWidget(renderer->widget());
    // The key shortcuts act on the video widget only: it takes the keyboard focus, and takes it
    // back when clicked.
    renderer->widget()->setFocusPolicy(Qt::StrongFocus);
    renderer->widget()->show(); // a hidden widget does not take the focus
    renderer->widget()->setFocus();

    if (m_rendererAction)
        m_rendererAction->setChecked(false);
    m_rendererAction = nullptr;
    for (QAction *action : qAsConst(m_rendererActions)) {
        if (action->data().toInt() == renderer->id()) {
            m_rendererAction = action;
            action->setChecked(true);
            break;
        }
    }

    const QVector<VideoEQConfigPage::Engine> engines = eqEnginesFor(renderer->id());
    QVector<VideoEQConfigPage::Engine> sorted = engines;
    std::sort(sorted.begin(), sorted.end());
    m_videoEQ->setEngines(sorted);
    m_videoEQ->setEngine(engines.first());
    renderer->forcePreferredPixelFormat(engines.first() != VideoEQConfigPage::SWScale);

    onVideoEQEngineChanged();
    m_osdFilter->installTo(renderer);
    m_subtitleFilter->installTo(renderer);
    onUserShaderChanged();
    return true;
}

void MainWindow::onVideoEQEngineChanged()
{
    if (!m_renderer)
        return;
    if (m_videoEQ->engine() == VideoEQConfigPage::SWScale
        && m_renderer->id() != VeVU::VideoRendererId_X11) {
        m_renderer->forcePreferredPixelFormat(true);
        m_renderer->setPreferredPixelFormat(VeVU::VideoFormat::PixelFormat(4));
    } else {
        m_renderer->forcePreferredPixelFormat(false);
    }
    onBrightnessChanged(int(m_videoEQ->brightness() * 100.0));
    onContrastChanged(int(m_videoEQ->contrast() * 100.0));
    onHueChanged(int(m_videoEQ->hue() * 100.0));
    onSaturationChanged(int(m_videoEQ->saturation() * 100.0));
}

// Applies one colour value either in the renderer or in the player's software path, never both.
template <typename RendererSet, typename PlayerSet>
static void applyAdjustment(VeVU::VideoRenderer *renderer, VeVU::AVPlayer *player, bool useRenderer,
                            qreal rendererValue, int playerValue, RendererSet setInRenderer,
                            PlayerSet setInPlayer)
{
    if (!renderer || !player)
        return;
    if (useRenderer && (renderer->*setInRenderer)(rendererValue)) {
        (player->*setInPlayer)(0);
        return;
    }
    (renderer->*setInRenderer)(0.0);
    (player->*setInPlayer)(playerValue);
}

void MainWindow::onBrightnessChanged(int brightness)
{
    applyAdjustment(m_renderer, m_player, m_videoEQ->engine() != VideoEQConfigPage::SWScale,
                    m_videoEQ->brightness(), brightness, &VeVU::VideoOutput::setBrightness,
                    &VeVU::AVPlayer::setBrightness);
}

void MainWindow::onContrastChanged(int contrast)
{
    applyAdjustment(m_renderer, m_player, m_videoEQ->engine() != VideoEQConfigPage::SWScale,
                    m_videoEQ->contrast(), contrast, &VeVU::VideoOutput::setContrast,
                    &VeVU::AVPlayer::setContrast);
}

void MainWindow::onHueChanged(int hue)
{
    applyAdjustment(m_renderer, m_player, m_videoEQ->engine() != VideoEQConfigPage::SWScale,
                    m_videoEQ->hue(), hue, &VeVU::VideoOutput::setHue, &VeVU::AVPlayer::setHue);
}

void MainWindow::onSaturationChanged(int saturation)
{
    applyAdjustment(m_renderer, m_player, m_videoEQ->engine() != VideoEQConfigPage::SWScale,
                    m_videoEQ->saturation(), saturation, &VeVU::VideoOutput::setSaturation,
                    &VeVU::AVPlayer::setSaturation);
}

void MainWindow::onUserShaderChanged()
{
    VeVU::OpenGLVideo *gl = m_renderer ? m_renderer->opengl() : nullptr;
    if (!gl)
        return;
    const Config &config = Config::instance();
    if (!config.userShaderEnabled()) {
        gl->setUserShader(nullptr);
        return;
    }
    if (config.intermediateFBO()) {
        if (!m_glslFilter)
            m_glslFilter = new VeVU::GLSLFilter(this);
        m_glslFilter->installTo(m_renderer);
    } else if (m_glslFilter) {
        m_glslFilter->uninstall();
    }
    if (!m_shader)
        m_shader = new VeVU::DynamicShaderObject(this);
    m_shader->setHeader(config.fragHeader());
    m_shader->setSample(config.fragSample());
    m_shader->setPostProcess(config.fragPostProcess());
    // A shader that does not build would leave the engine a blank picture: play without it.
    const QString error = VeVU::userShaderCompileError(*m_shader);
    if (!error.isEmpty()) {
        qWarning("the user shader does not compile, playing without it: %s", qUtf8Printable(error));
        gl->setUserShader(nullptr);
        showOSDMessage(tr("The shader does not compile; playing without it"));
        return;
    }
    gl->setUserShader(m_shader);
}

void MainWindow::onAVFilterVideoConfigChanged()
{
    if (m_avfilterVideo) {
        m_avfilterVideo->uninstall();
        delete m_avfilterVideo;
    }
    const Config &config = Config::instance();
    m_avfilterVideo = new VeVU::LibAVFilterVideo(this);
    m_avfilterVideo->setEnabled(config.avfilterVideoEnable());
    m_player->installFilter(m_avfilterVideo, kFilterChainEnd);
    m_avfilterVideo->setOptions(config.avfilterVideoOptions());
}

void MainWindow::onAVFilterAudioConfigChanged()
{
    if (m_avfilterAudio) {
        m_avfilterAudio->uninstall();
        delete m_avfilterAudio;
    }
    const Config &config = Config::instance();
    m_avfilterAudio = new VeVU::LibAVFilterAudio(this);
    m_avfilterAudio->setEnabled(config.avfilterAudioEnable());
    m_avfilterAudio->installTo(m_player);
    m_avfilterAudio->setOptions(config.avfilterAudioOptions());
}

void MainWindow::toggoleSubtitleEnabled(bool enabled)
{
    m_subtitleFilter->setEnabled(enabled);
}

void MainWindow::toggleSubtitleAutoLoad(bool autoLoad)
{
    m_subtitleFilter->setAutoLoad(autoLoad);
}

void MainWindow::openSubtitle()
{
    const QString file = QFileDialog::getOpenFileName(nullptr, tr("Open a subtitle file"));
    if (!file.isEmpty())
        m_subtitleFilter->setFile(file);
}

void MainWindow::setSubtitleCharset(const QString &charset)
{
    Q_UNUSED(charset);
    auto *box = qobject_cast<QComboBox *>(sender());
    if (box)
        m_subtitleFilter->setCodec(box->currentData().toByteArray());
}

void MainWindow::setSubtitleEngine(const QString &engine)
{
    Q_UNUSED(engine);
    auto *box = qobject_cast<QComboBox *>(sender());
    if (box)
        m_subtitleFilter->setEngines({box->currentData().toString()});
}
