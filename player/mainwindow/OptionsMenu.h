#pragma once

#include "MenuChoice.h"

#include <VeVU/VideoOutput.h>

#include <QMenu>
#include <QTime>

class ClickableMenu;
class DecoderConfigPage;
class PlayList;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
class QTimeEdit;
class QWidgetAction;
class VideoEQConfigPage;

// The control bar's options menu, in this order: the play list and the history, the program's
// own entries (about, help, donate, setup), then the playback's choices: speed, A-B repeat,
// clock, subtitles, audio track, channel layout, aspect ratio, colour adjustment, decoders and
// renderer. It builds the entries and keeps their check marks; what a choice does to the
// playback is the window's part, told through the signals and the menus' triggered().
class OptionsMenu : public QMenu
{
    Q_OBJECT
public:
    // The play lists become entries of their submenus.
    OptionsMenu(PlayList *playList, PlayList *history, QWidget *parent = nullptr);

    bool repeatsAll() const;
    void setDonateVisible(bool visible);

    // A-B repeat: the Enable entry, the count (-1 for ever) and the two points.
    bool isRepeatEnabled() const;
    // Checks or clears Enable and makes the panel follow it.
    void setRepeatEnabled(bool enabled);
    int repeatCount() const;
    QTime repeatFrom() const;
    QTime repeatTo() const;
    // The range both points can take (the media's) and where they are.
    void setRepeatRange(const QTime &start, const QTime &stop);
    void setRepeatPoints(const QTime &from, const QTime &to);

    // The subtitle engine and the charset chosen in the subtitle panel.
    QString subtitleEngine() const;
    QByteArray subtitleCharset() const;
    void setSubtitleChecks(bool enabled, bool autoLoad);

    // The audio track entries: "External" and one for each of `count` streams, `current` (or,
    // with an external track, "External") checked.
    void showAudioTracks(int count, int current, bool external);
    // Without a player: "External" only, nothing current.
    void showNoAudioTracks();

    ClickableMenu *audioTrackMenu() const { return m_audioTrackMenu; }
    ClickableMenu *channelMenu() const { return m_channelMenu; }
    QMenu *aspectRatioMenu() const { return m_aspectRatioMenu; }
    ClickableMenu *rendererMenu() const { return m_rendererMenu; }
    MenuChoice &audioTrack() { return m_audioTrack; }
    MenuChoice &channel() { return m_channel; }
    MenuChoice &aspectRatio() { return m_aspectRatio; }
    MenuChoice &renderer() { return m_renderer; }
    // Checks the entry of the renderer `id` (none when it has no entry).
    void showRenderer(VeVU::VideoRendererId id);
    // Checks the entry of the channel layout (none when it has no entry).
    void showChannelLayout(int layout);

    VideoEQConfigPage *videoEQ() const { return m_videoEQ; }
    DecoderConfigPage *decoderPage() const { return m_decoderPage; }

signals:
    void repeatAllToggled(bool on);
    void aboutRequested();
    void helpRequested();
    void donateRequested();
    void setupRequested();
    void speedChanged(double speed);
    void repeatToggled(bool on);
    void repeatCountChanged(int count);
    void repeatFromChanged(const QTime &time);
    void repeatToChanged(const QTime &time);
    // The data of a clock entry: -1 automatic, else a VeVU::AVClock::ClockType.
    void clockChosen(int type);
    void subtitleEnabledToggled(bool enabled);
    void subtitleAutoLoadToggled(bool autoLoad);
    void subtitleOpenRequested();
    void subtitleEngineChosen(const QString &engine);
    void subtitleCharsetChosen(const QByteArray &charset);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addPlayListMenus(PlayList *playList, PlayList *history);
    void addProgramEntries();
    QMenu *addSpeedMenu();
    ClickableMenu *addRepeatMenu();
    ClickableMenu *addClockMenu();
    ClickableMenu *addSubtitleMenu();
    ClickableMenu *addChannelMenu();
    QMenu *addAspectRatioMenu();
    ClickableMenu *addRendererMenu();
    // Started for a renderer without OpenGL, the window cannot switch to one that composes
    // into an OpenGL window.
    static bool canSwitchTo(VeVU::VideoRendererId id);
    static void markNeedsRestart(QAction *action);

    QAction *m_repeatAllAction = nullptr;
    QAction *m_donateAction = nullptr;
    QAction *m_repeatEnableAction = nullptr;
    QWidgetAction *m_repeatAction = nullptr;
    QSpinBox *m_repeatBox = nullptr;
    QTimeEdit *m_repeatA = nullptr;
    QTimeEdit *m_repeatB = nullptr;
    QAction *m_subtitleEnableAction = nullptr;
    QAction *m_subtitleAutoLoadAction = nullptr;
    QComboBox *m_subtitleEngineBox = nullptr;
    QComboBox *m_subtitleCharsetBox = nullptr;
    ClickableMenu *m_audioTrackMenu = nullptr;
    ClickableMenu *m_channelMenu = nullptr;
    QMenu *m_aspectRatioMenu = nullptr;
    ClickableMenu *m_rendererMenu = nullptr;
    QList<QAction *> m_rendererActions;
    MenuChoice m_audioTrack;
    MenuChoice m_channel;
    MenuChoice m_aspectRatio;
    MenuChoice m_renderer;
    VideoEQConfigPage *m_videoEQ = nullptr;
    DecoderConfigPage *m_decoderPage = nullptr;
};
