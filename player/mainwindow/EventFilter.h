#pragma once

#include <QObject>

class QKeyEvent;
class QMenu;
class QPoint;
class QWidget;

namespace VeVU {
class AVPlayer;
}

// The keyboard and mouse controls of the video: installed on the application, it acts only on
// events for the player's current renderer widget and drives the player directly.
class EventFilter : public QObject
{
    Q_OBJECT
public:
    explicit EventFilter(VeVU::AVPlayer *player);
    ~EventFilter() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void helpRequested();
    void showNextOSD();
    // N and P: the next or the previous entry of the play list.
    void nextRequested();
    void previousRequested();

public slots:
    void openLocalFile();
    void about();
    void aboutFFmpeg();
    void help();

private:
    VeVU::AVPlayer *player() const;
    QWidget *rendererWidget() const;
    bool handleKey(QKeyEvent *event);
    void showMenu(const QPoint &position);
    void changeVolume(bool up);
    void changeSpeed(bool up);

    QMenu *m_menu = nullptr;
};
