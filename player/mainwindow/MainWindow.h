#pragma once

#include <VeVU/AVError.h>

#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QTime>
#include <QUrl>
#include <QWidget>

class QAction;
class QActionGroup;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QMenu;
class QSpinBox;
class QTimeEdit;
class QToolButton;
class QVBoxLayout;
class QWidgetAction;

class ClickableMenu;
class MprisService;
class DecoderConfigPage;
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
// from its start to its stop.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Audio output back ends for the next play; empty means the framework's default.
    void setAudioBackends(const QStringList &backends);
    // Stores the registered decoders among `names` (any case) as the decoder priority.
    void setVideoDecoderNames(const QStringList &names);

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
    void changeClockType(QAction *action);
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
    void setSubtitleCharset(const QString &charset);
    void setSubtitleEngine(const QString &engine);

    void tryHideControlBar();
    void tryShowControlBar();
    void handleFullscreenChange();
    void onTimeSliderHover(int pos, int value);
    void onTimeSliderLeave();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupUi();
    void setupMenu();
    QMenu *addSpeedMenu();
    ClickableMenu *addRepeatMenu();
    ClickableMenu *addClockMenu();
    ClickableMenu *addSubtitleMenu();
    ClickableMenu *addChannelMenu();
    QMenu *addAspectRatioMenu();
    ClickableMenu *addRendererMenu();
    void applyPlaySettings();
    void applyCaptureSettings();
    QString titleOf(const QString &file) const;
    void showControls();
    // Keeps where the playback stopped in its history entry, when resuming is on.
    void recordResumePosition();
    // The session bus interface of media keys and desktop players; next and previous move
    // through the play list.
    void startMediaPlayerService();
    void playNeighbour(int step);
    void updateNeighbours();
    void workaroundRendererSize();

    // Life cycle
    VeVU::AVPlayer *m_player = nullptr;
    bool m_ready = false;
    bool m_pendingPlay = false;
    bool m_resuming = false;
    MprisService *m_mpris = nullptr;
    QString m_file;
    QString m_title;
    QStringList m_audioBackends;
    int m_repeatMax = 0;
    int m_cursorTimer = 0;
    int m_controlHold = 2;
    QMetaObject::Connection m_rendererReadyWait;

    // Window interaction
    bool m_ctrlHeld = false;
    qreal m_panX = 0;
    qreal m_panY = 0;
    QSize m_lastSize{0, 0};

    // Widgets
    QVBoxLayout *m_playerLayout = nullptr;
    QWidget *m_controlBar = nullptr;
    QLabel *m_currentLabel = nullptr;
    QLabel *m_durationLabel = nullptr;
    QLabel *m_speedLabel = nullptr;
    Slider *m_timeSlider = nullptr;
    Slider *m_volumeSlider = nullptr;
    QToolButton *m_volumeButton = nullptr;
    QToolButton *m_playPauseButton = nullptr;
    QToolButton *m_stopButton = nullptr;
    QToolButton *m_backwardButton = nullptr;
    QToolButton *m_forwardButton = nullptr;
    QToolButton *m_openButton = nullptr;
    QToolButton *m_infoButton = nullptr;
    QToolButton *m_menuButton = nullptr;
    QMenu *m_menu = nullptr;
    PlayList *m_playList = nullptr;
    PlayList *m_history = nullptr;
    QDoubleSpinBox *m_speedBox = nullptr;
    QAction *m_repeatEnableAction = nullptr;
    QWidgetAction *m_repeatAction = nullptr;
    QSpinBox *m_repeatBox = nullptr;
    QTimeEdit *m_repeatA = nullptr;
    QTimeEdit *m_repeatB = nullptr;
    QComboBox *m_subtitleEngineBox = nullptr;
    QComboBox *m_subtitleCharsetBox = nullptr;
    ClickableMenu *m_audioTrackMenu = nullptr;
    ClickableMenu *m_channelMenu = nullptr;
    QMenu *m_aspectRatioMenu = nullptr;
    ClickableMenu *m_rendererMenu = nullptr;
    QAction *m_aspectRatioAction = nullptr;
    QAction *m_audioTrackAction = nullptr;
    QAction *m_channelAction = nullptr;
    QList<QAction *> m_rendererActions;
    QAction *m_rendererAction = nullptr;
    VideoEQConfigPage *m_videoEQ = nullptr;
    DecoderConfigPage *m_decoderPage = nullptr;
    QPointer<QWidget> m_tvView;

    // Playback framework objects
    VeVU::VideoRenderer *m_renderer = nullptr;
    OSDFilter *m_osdFilter = nullptr;
    VeVU::SubtitleFilter *m_subtitleFilter = nullptr;
    VeVU::LibAVFilterVideo *m_avfilterVideo = nullptr;
    VeVU::LibAVFilterAudio *m_avfilterAudio = nullptr;
    VeVU::GLSLFilter *m_glslFilter = nullptr;
    VeVU::DynamicShaderObject *m_shader = nullptr;
    StatisticsView *m_statisticsView = nullptr;
    VeVU::VideoPreviewWidget *m_preview = nullptr;
};
