#pragma once

#include <QWidget>

class QLabel;
class QMenu;
class QToolButton;
class Slider;

// The row of controls under the time slider: the current time, the volume, the playback and
// play list buttons, open, media information, the speed, the options menu's button and the
// duration. It shows what it is told and reports clicks; the window decides what they do.
class ControlBar : public QWidget
{
    Q_OBJECT
public:
    explicit ControlBar(QWidget *parent = nullptr);

    // The menu the menu button opens; the button is the menu's parent.
    QToolButton *menuButton() const { return m_menuButton; }
    void setMenu(QMenu *menu);

    void showPosition(qint64 ms);
    void showDuration(qint64 ms);
    // Both times back to zero, as with nothing loaded.
    void clearTimes();
    void showSpeed(qreal speed);
    // The play button's icon: pause while playing, play otherwise.
    void showPlaying(bool playing);

    // The volume the slider is at (1.0 unity, up to 4.0).
    qreal volume() const;
    // Whether the slider shows `volume` to within a step: a report of the engine that comes back
    // from the slider's own change must not be set again.
    bool showsVolume(qreal volume) const;
    void setVolume(qreal volume);
    void showVolumeToolTip();
    void toggleVolumeSlider();

signals:
    void openClicked();
    void playPauseClicked();
    void stopClicked();
    void backwardClicked();
    void forwardClicked();
    void previousClicked();
    void nextClicked();
    void infoClicked();
    void volumeButtonClicked();
    // The volume slider was pressed or moved.
    void volumeTouched();

private:
    QLabel *m_currentLabel = nullptr;
    QLabel *m_durationLabel = nullptr;
    QLabel *m_speedLabel = nullptr;
    Slider *m_volumeSlider = nullptr;
    QToolButton *m_volumeButton = nullptr;
    QToolButton *m_playPauseButton = nullptr;
    QToolButton *m_menuButton = nullptr;
};
