#pragma once

#include <QObject>

class QKeyEvent;
class QMenu;
class QPoint;
class QWidget;

namespace VeVU {
class AVPlayer;
}

// The keyboard and mouse controls of the video: installed on the application, it takes the
// keys of the player's window (whatever child has the focus, text entry aside) and the mouse
// events of the player's current renderer widget, and drives the player directly.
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
    QWidget *mainWindow() const;
    bool isKeyForWindow(QObject *watched) const;
    static bool isTextEntry(const QWidget *widget);
    bool handleKey(QKeyEvent *event);
    void showMenu(const QPoint &position);
    void changeVolume(bool up);
    void changeSpeed(bool up);

    QMenu *m_menu = nullptr;
};
