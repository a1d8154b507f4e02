#pragma once

#include <VeVU/AVError.h>
#include <VeVU/VideoOutput.h>

#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QStringList>
#include <QTime>
#include <QUrl>
#include <QWidget>

class QAction;
class QTimer;
class QVBoxLayout;

class ControlBar;
class MprisService;
class DecoderConfigPage;
class OptionsMenu;
class OSDFilter;
class PlayList;
class Slider;
class StatisticsView;
class VideoEQConfigPage;

namespace VeVU {
class AVPlayer;
class DynamicShaderObject;
class GLSLFilter;
class LibAVFilterAudio;
class LibAVFilterVideo;
class SubtitleFilter;
class VideoPreviewWidget;
class VideoRenderer;
} // namespace VeVU

// The player's main window: the video area, the time slider and the control bar with its options
// menu. It owns the playback engine, created once the window exists, and follows each media file
// from its start to its stop. The control bar and the options menu are widgets of their own;
// the window wires what they report to the engine.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Audio output back ends for the next play; empty means the framework's default.
    void setAudioBackends(const QStringList &backends);
    // The registered decoders among `names` (any case) become the decoder priority of this run
    // (the command line's -vd); the stored priority stays as it is.
    void setVideoDecoderNames(const QStringList &names);
    // The socket name (in the user's runtime folder) on which the engine takes JSON IPC commands
    // once the player exists; refused names are logged and leave the engine without one.
    void setEngineIpcName(const QString &name) { m_engineIpcName = name; }

    // Installs `renderer` as the video output; false when it cannot be used.
    bool setRenderer(VeVU::VideoRenderer *renderer);
    // The message for a renderer that cannot draw here (nullptr: none was made).
    static QString unavailableRendererText(const VeVU::VideoRenderer *renderer);

signals:
    void ready();

public slots:
    void play(const QString &name);
    void play(const QUrl &url);
    // Several media at once (command line, drops): all go to the end of the play list in
    // their order and the first plays.
    void openFiles(const QStringList &files);
    void openFile();
    void togglePlayPause();
    void showNextOSD();

private slots:
    void stopUnload();
    void about();
    void help();
    void donate();
    void setup();
    void showInfo();
    void onTVMenuClick();
    void onPlayListClick(const QString &key, const QString &value);
    void playOnlineVideo(QAction *action);

    void processPendingActions();
    void initPlayer();
    void onStartPlay();
    void onStopPlay();
    void onPaused(bool paused);
    void onMediaStatusChanged();
    void handleError(const VeVU::AVError &error);
    void onBufferProgress(qreal fraction);
    void onSeekFinished(qint64 pos);
    void onBufferValueChanged();
    void onAbortOnTimeoutChanged();
    void setFrameRate();

    void seek();
    void seek(int value);
    void onTimeSliderReleased();
    void sendDragSeek();
    void onPositionChange(qint64 pos);
    void setVolume();
    void syncVolumeUi(qreal volume);
    void showHideVolumeBar();
    void onSpinBoxChanged(double speed);
    void onSpeedChange(qreal speed);
    void toggleRepeat(bool on);
    void setRepeateMax(int count);
    void repeatAChanged(const QTime &time);
    void repeatBChanged(const QTime &time);
    void switchAspectRatio(QAction *action);
    void initAudioTrackMenu();
    void changeAudioTrack(QAction *action);
    void updateChannelMenu();
    void changeChannel(QAction *action);
    void changeClockType(int type);
    void changeVO(QAction *action);
    void onVideoEQEngineChanged();
    void onBrightnessChanged(int brightness);
    void onContrastChanged(int contrast);
    void onHueChanged(int hue);
    void onSaturationChanged(int saturation);
    void onUserShaderChanged();
    void onAVFilterVideoConfigChanged();
    void onAVFilterAudioConfigChanged();
    void toggoleSubtitleEnabled(bool enabled);
    void toggleSubtitleAutoLoad(bool autoLoad);
    void openSubtitle();
    void setSubtitleCharset(const QByteArray &charset);
    void setSubtitleEngine(const QString &engine);

    void tryHideControlBar();
    void tryShowControlBar();
    void handleFullscreenChange();
    void onTimeSliderHover(int pos, int value);
    void onTimeSliderLeave();

protected:
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setupUi();
    void setupPlayLists();
    void setupMenu();
    void startEngineIpc();
    void applyPlaySettings();
    void applyCaptureSettings();
    // Tells on the on-screen display what became of a capture: its file, or why it failed.
    void reportCaptures();
    void showOSDMessage(const QString &message);
    void repaintVideo();
    QStringList decoderNamesForPlay() const;
    // What titles call a file or URL; the one place that turns a media name into title text.
    QString titleOf(const QString &file) const;
    // The window title: the status text (if any), a space and the media's title.
    void showTitle(const QString &status);
    void followPlayerSource();
    void showControls();
    // Holds the screen saver off exactly while a video plays (not paused, not audio alone).
    void updateScreenSaver();
    // Keeps where the playback stopped in its history entry, when resuming is on.
    void recordResumePosition();
    // The session bus interface of media keys and desktop players; next and previous move
    // through the play list.
    void startMediaPlayerService();
    // The row `step` away from the entry playing, round the list when it repeats; -1 for none.
    int neighbourRow(int step) const;
    void playNeighbour(int step);
    void updateNeighbours();
    // At the end of an entry of the play list the next one plays; after the last one the
    // playback ends, unless the list repeats.
    void playOn();
    void recordInHistory();
    void recordDuration();
    void workaroundRendererSize();
    void seekFromSlider(int value);
    void panPicture(const QPointF &mouse);

    // Life cycle
    VeVU::AVPlayer *m_player = nullptr;
    bool m_ready = false;
    bool m_pendingPlay = false;
    bool m_resuming = false;
    MprisService *m_mpris = nullptr;
    QString m_file;
    QString m_title;
    QStringList m_audioBackends;
    QStringList m_runDecoderNames; // empty: the stored priority
    QSet<QString> m_reportedSettingProblems;
    QString m_engineIpcName;
    int m_repeatMax = 0;
    int m_cursorTimer = 0;
    int m_controlHold = 2;
    QMetaObject::Connection m_rendererReadyWait;

    // Seeking from the time slider: while its handle is held, position reports leave it alone
    // and seeks go out at a bounded rate; the handle then keeps the target until the engine
    // reports the seek done.
    QTimer *m_dragSeekTimer = nullptr;
    int m_sliderSeekTarget = -1; // -1: no slider seek under way

    // Window interaction
    QPointF m_panFrom; // where the last Ctrl+drag step of the picture ended (window pixels)

    // Widgets
    QVBoxLayout *m_playerLayout = nullptr;
    Slider *m_timeSlider = nullptr;
    ControlBar *m_controlBar = nullptr;
    OptionsMenu *m_menu = nullptr;
    PlayList *m_playList = nullptr;
    PlayList *m_history = nullptr;
    VideoEQConfigPage *m_videoEQ = nullptr;     // in the options menu
    DecoderConfigPage *m_decoderPage = nullptr; // in the options menu
    QPointer<QWidget> m_tvView;

    // Playback framework objects
    VeVU::VideoRenderer *m_renderer = nullptr;
    OSDFilter *m_osdFilter = nullptr;
    QTimer *m_osdMessageTimer = nullptr;
    VeVU::SubtitleFilter *m_subtitleFilter = nullptr;
    VeVU::LibAVFilterVideo *m_avfilterVideo = nullptr;
    VeVU::LibAVFilterAudio *m_avfilterAudio = nullptr;
    VeVU::GLSLFilter *m_glslFilter = nullptr;
    VeVU::DynamicShaderObject *m_shader = nullptr;
    StatisticsView *m_statisticsView = nullptr;
    VeVU::VideoPreviewWidget *m_preview = nullptr;
};
