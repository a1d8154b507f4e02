// MainWindow: the slots behind the time slider, the control bar and the options menu's playback
// choices, which tell them to the engine.
#include "MainWindow.h"

#include "ClickableMenu.h"
#include "Config.h"
#include "ControlBar.h"
#include "OptionsMenu.h"
#include "Slider.h"
#include "StatisticsView.h"

#include <VeVU/AVClock.h>
#include <VeVU/AVPlayer.h>
#include <VeVU/AudioOutput.h>
#include <VeVU/SubtitleFilter.h>
#include <VeVU/VideoPreviewWidget.h>
#include <VeVU/VideoRenderer.h>

#include <QFileDialog>
#include <QInputDialog>
#include <QTimer>

namespace {

// A QTime stands for an offset into the media here: 00:01:30 becomes 90000 ms. An invalid time
// gives 0.
qint64 msSinceMidnight(const QTime &time)
{
    return QTime(0, 0, 0).msecsTo(time);
}

} // namespace

// Takes its target from the slider, as the press signal brings none. A value equal to
// m_sliderSeekTarget was asked for already, so it starts no second seek.
void MainWindow::seek()
{
    // A press on the handle itself asks for nothing yet; a click on the groove has moved the
    // value before announcing the press.
    if (m_timeSlider->isSliderDown() || m_timeSlider->value() == m_sliderSeekTarget)
        return;
    seekFromSlider(m_timeSlider->value());
}

// While the handle is held the passed value is not used: sendDragSeek() reads the handle's
// position itself, so a delayed seek goes to where the handle is by then.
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

// Starts the timer after a seek has gone out, which makes seek(int) hold back further moves until
// the interval is over. A handle resting on the target already asked for sends nothing.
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

// Clicks, drags and the release all end here. It marks the slider as busy, asks the engine to seek
// and, when a preview exists, moves that to the same time.
void MainWindow::seekFromSlider(int value)
{
    if (!m_player)
        return;
    // Set before the engine is asked, so that a position report arriving meanwhile already finds
    // the slider busy in onPositionChange(). onSeekFinished(), onStartPlay() and onStopPlay()
    // clear it.
    m_sliderSeekTarget = value;
    m_player->setSeekType(VeVU::AVPlayer::AccurateSeek);
    m_player->seek(qint64(value));
    // The preview exists from the first hover until onTimeSliderLeave() deletes it, so having none
    // is an ordinary case here.
    if (!m_preview || !Config::instance().previewEnabled())
        return;
    m_preview->setTimestamp(value);
    m_preview->preview();
    m_preview->setWindowFlags(m_preview->windowFlags() | Qt::FramelessWindowHint
                              | Qt::WindowStaysOnTopHint);
    m_preview->resize(Config::instance().previewWidth(), Config::instance().previewHeight());
    // Changing the window flags of a widget hides it in Qt, so it has to be shown again each time.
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
    // The time text follows the engine even while the slider is left alone.
    m_controlBar->showPosition(pos);
}

// Pushes the control bar's volume to the engine; onStartPlay() also calls it so that a new
// playback takes the bar's value. The engine's own reports come back through syncVolumeUi(), and
// the comparison keeps such an echo from being sent out again.
void MainWindow::setVolume()
{
    VeVU::AudioOutput *audio = m_player ? m_player->audio() : nullptr;
    if (audio && !m_controlBar->showsVolume(audio->volume()))
        audio->setVolume(m_controlBar->volume());
    m_controlBar->showVolumeToolTip();
}

void MainWindow::syncVolumeUi(qreal volume)
{
    m_controlBar->setVolume(volume);
}

void MainWindow::showHideVolumeBar()
{
    m_controlBar->toggleVolumeSlider();
}

void MainWindow::onSpinBoxChanged(double speed)
{
    if (m_player)
        m_player->setSpeed(speed);
}

void MainWindow::onSpeedChange(qreal speed)
{
    m_controlBar->showSpeed(speed);
}

// Switching on hands the engine the count and the A and B points of the menu; switching off goes
// back to no repetition over the whole media. The menu is updated first because the count is then
// read from it.
void MainWindow::toggleRepeat(bool on)
{
    m_menu->setRepeatEnabled(on);
    m_repeatMax = on ? m_menu->repeatCount() : 0;
    if (!m_player)
        return;
    m_player->setRepeat(m_repeatMax);
    if (!on) {
        m_player->setTimeRange(0, VeVU::AVPlayer::noStopPosition);
        return;
    }
    m_player->setStartPosition(msSinceMidnight(m_menu->repeatFrom()));
    // An end that is not after the start is not passed on: with A at 00:00:10 and B at 00:00:05
    // the engine gets the start 10000 and keeps its stop position.
    if (m_menu->repeatTo() > m_menu->repeatFrom())
        m_player->setStopPosition(msSinceMidnight(m_menu->repeatTo()));
}

// The count is kept even without an engine; play() passes it on if repeating is enabled by then.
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

// As in toggleRepeat(), an end at or before point A is ignored and the engine keeps the stop
// position it has.
void MainWindow::repeatBChanged(const QTime &time)
{
    if (m_player && time > m_menu->repeatFrom())
        m_player->setStopPosition(msSinceMidnight(time));
}

// The action's data selects the mode: 0 is the video's own ratio, -1 the renderer's, -2 asks the
// user, and other values are the ratio itself.
void MainWindow::switchAspectRatio(QAction *action)
{
    double ratio = action->data().toDouble();
    // The entry that asks (-2) is exempt, so that picking it again opens the dialog for another
    // value. For the others, the click on the current entry may have unchecked it, and the check
    // mark is put back.
    if (ratio != -2 && m_menu->aspectRatio().isCurrent(action)) {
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
    m_menu->aspectRatio().accept(action);
}

// The tracks belong to the media, so onStartPlay() calls this to fill the menu anew. Without an
// engine the menu is told that there are none.
void MainWindow::initAudioTrackMenu()
{
    if (!m_player) {
        m_menu->showNoAudioTracks();
        return;
    }
    m_menu->showAudioTracks(m_player->audioStreamCount(), m_player->currentAudioStream(),
                            !m_player->externalAudio().isEmpty());
}

// Data of 0 or more is the number of a stream in the media; a negative value asks for an external
// audio file. The external entry can be picked again while current, to change the file.
void MainWindow::changeAudioTrack(QAction *action)
{
    MenuChoice &choice = m_menu->audioTrack();
    const int track = action->data().toInt();
    if (track >= 0 && choice.isCurrent(action)) {
        action->setChecked(true);
        return;
    }
    // A refused choice leaves the entry as it was before the click.
    const auto refuse = [&choice, action] { choice.refuse(action); };
    if (!m_player) {
        refuse();
        return;
    }
    if (track < 0) {
        const QString file =
            QFileDialog::getOpenFileName(nullptr, tr("Open an external audio track"));
        // A cancelled dialog gives an empty name, which counts as a refusal and leaves the
        // engine's audio alone.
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
    choice.accept(action);
    // The view shows figures of the audio in use, so a visible one is refreshed at once.
    if (m_statisticsView && m_statisticsView->isVisible())
        m_statisticsView->setStatistics(m_player->statistics());
}

// Without an audio output the menu gets -1 in place of a layout.
void MainWindow::updateChannelMenu()
{
    VeVU::AudioOutput *audio = m_player ? m_player->audio() : nullptr;
    m_menu->showChannelLayout(audio ? int(audio->audioFormat().channelLayout()) : -1);
}

void MainWindow::changeChannel(QAction *action)
{
    if (m_menu->channel().isCurrent(action)) {
        action->setChecked(true);
        return;
    }
    VeVU::AudioOutput *audio = m_player ? m_player->audio() : nullptr;
    if (!audio) {
        qWarning("No audio output!");
        return;
    }
    m_menu->channel().accept(action);
    // The format is changed while the output is closed, then the output is opened again with it.
    if (!audio->close()) {
        qWarning("close audio failed");
        return;
    }
    // Starts from the format in use, so that the layout is the one thing that changes.
    VeVU::AudioFormat format = audio->audioFormat();
    format.setChannelLayout(VeVU::AudioFormat::ChannelLayout(action->data().toInt()));
    audio->setAudioFormat(format);
    if (!audio->open())
        qWarning("open audio failed");
}

// A negative type leaves the choice of clock to the engine; any other value is a ClockType, set
// once the automatic choice is off.
void MainWindow::changeClockType(int type)
{
    if (!m_player)
        return;
    VeVU::AVClock *clock = m_player->masterClock();
    if (type < 0) {
        clock->setClockAuto(true);
    } else {
        clock->setClockAuto(false);
        clock->setClockType(VeVU::AVClock::ClockType(type));
    }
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
    // Cancelling the dialog gives an empty name and keeps the subtitles as they are.
    if (!file.isEmpty())
        m_subtitleFilter->setFile(file);
}

void MainWindow::setSubtitleCharset(const QByteArray &charset)
{
    m_subtitleFilter->setCodec(charset);
}

void MainWindow::setSubtitleEngine(const QString &engine)
{
    // The filter takes a list of engines; the user's choice goes in as its sole entry.
    m_subtitleFilter->setEngines({engine});
}
