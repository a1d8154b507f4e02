/*
 * Turns key presses and mouse events into calls on the player, its renderer and its audio output,
 * or into signals where the play list, help or on-screen display is concerned. eventFilter() is
 * the entry: it looks up the current renderer widget, sends keys through isKeyForWindow() to
 * handleKey(), and handles double clicks and context menus on the picture itself. The player is
 * this object's parent and the main window is the player's parent, so both are found through the
 * object tree and not stored.
 */
#include "EventFilter.h"

#include <VeVU/AVPlayer.h>
#include <VeVU/AboutBoxes.h>
#include <VeVU/AudioOutput.h>
#include <VeVU/VideoCapture.h>
#include <VeVU/VideoOutput.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QGraphicsSceneContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace {

// Clears one bit of the state, so a window that was maximized before full screen is maximized
// again.
void clearFullScreen(QWidget *window)
{
    window->setWindowState(window->windowState() & ~Qt::WindowFullScreen);
}

void toggleFullScreen(QWidget *window)
{
    window->setWindowState(window->windowState() ^ Qt::WindowFullScreen);
}

// Setting window flags on a shown window makes the toolkit destroy and create its native window
// and those of its native children, which the renderers draw into. The window manager only needs
// the new state of the window that exists: the flag is changed in place.
void toggleStaysOnTop(QWidget *window)
{
    const Qt::WindowFlags flags = window->windowFlags() ^ Qt::WindowStaysOnTopHint;
    QWindow *handle = window->windowHandle();
    // Without a native window there is nothing to preserve, so the ordinary way is taken.
    // setWindowFlags() hides the widget, hence the show().
    if (!handle || !window->testAttribute(Qt::WA_WState_Created)) {
        window->setWindowFlags(flags);
        window->show();
        return;
    }
    // This only records the flags in the widget, and the next line passes them to the native
    // window. Both are needed: the next toggle starts from windowFlags(), which would otherwise
    // still hold the old state.
    window->overrideWindowFlags(flags);
    handle->setFlags(flags);
    window->show();
}

// The step grows with the volume so that quiet levels can be set finely.
double volumeStep(double volume)
{
    // The limits belong to the finer step: 0.5 moves by 0.05 and 0.1 by 0.025.
    if (volume > 0.5)
        return 0.1;
    if (volume > 0.1)
        return 0.05;
    return 0.025;
}

double speedStep(double speed)
{
    return speed < 1.4 ? 0.02 : 0.05;
}

} // namespace

EventFilter::EventFilter(VeVU::AVPlayer *player) : QObject(player) {}

EventFilter::~EventFilter()
{
    // The menu has no parent, so it is deleted here; it is null if it was never opened.
    delete m_menu;
}

VeVU::AVPlayer *EventFilter::player() const
{
    return qobject_cast<VeVU::AVPlayer *>(parent());
}

// Asked anew for each event, so the filter follows the player when its renderer is replaced. Null
// when there is no player or no renderer.
QWidget *EventFilter::rendererWidget() const
{
    VeVU::AVPlayer *avPlayer = player();
    if (!avPlayer || !avPlayer->renderer())
        return nullptr;
    return avPlayer->renderer()->widget();
}

void EventFilter::openLocalFile()
{
    const QString file = QFileDialog::getOpenFileName(nullptr, tr("Open a video"));
    // The name is empty when the dialog was cancelled.
    if (!file.isEmpty() && player())
        player()->play(file);
}

void EventFilter::about()
{
    VeVU::about();
}

void EventFilter::aboutFFmpeg()
{
    VeVU::aboutFFmpeg();
}

void EventFilter::help()
{
    emit helpRequested();
}

QWidget *EventFilter::mainWindow() const
{
    // Null if the player's parent is not a widget. The player itself must exist; eventFilter()
    // makes sure of that through rendererWidget() before it gets here.
    return qobject_cast<QWidget *>(player()->parent());
}

bool EventFilter::isKeyForWindow(QObject *watched) const
{
    auto *widget = qobject_cast<QWidget *>(watched);
    QWidget *window = mainWindow();
    // Dialogs and open menus are windows of their own, so their keys are left alone.
    if (!widget || !window || widget->window() != window)
        return false;
    // Text entry keeps its keys, also those it passes on to its parents unused.
    QWidget *focus = QApplication::focusWidget();
    // The ancestors are checked too, because the focus can be on an inner child of an entry
    // widget.
    for (QWidget *w = focus; w; w = w->parentWidget()) {
        if (isTextEntry(w))
            return false;
    }
    return !isTextEntry(widget);
}

bool EventFilter::isTextEntry(const QWidget *widget)
{
    if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
        || qobject_cast<const QTextEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget))
        return true;
    const auto *combo = qobject_cast<const QComboBox *>(widget);
    // A combo box that only offers a choice takes no text, so the shortcuts stay active on it.
    return combo && combo->isEditable();
}

bool EventFilter::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *widget = rendererWidget();
    // With no picture widget neither keys nor mouse events are handled, so handleKey() may use the
    // renderer without a check.
    if (!widget)
        return false;
    // The shortcuts hold in the whole window, whichever child has the focus (a button or the
    // time slider after a click); the mouse gestures belong to the picture.
    if (event->type() == QEvent::KeyPress)
        return isKeyForWindow(watched) && handleKey(static_cast<QKeyEvent *>(event));
    if (watched != widget)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            if (auto *window = mainWindow())
                toggleFullScreen(window);
        }
        // Double clicks of the other buttons are consumed as well, without any action.
        return true;
    case QEvent::ContextMenu:
        showMenu(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    case QEvent::GraphicsSceneContextMenu:
        showMenu(static_cast<QGraphicsSceneContextMenuEvent *>(event)->screenPos());
        return true;
    default:
        return false;
    }
}

// Returns whether the key was used. True stops the event, so Space pauses and does not also press
// a button that has the focus.
bool EventFilter::handleKey(QKeyEvent *event)
{
    VeVU::AVPlayer *avPlayer = player();
    VeVU::VideoOutput *renderer = avPlayer->renderer();
    // An exact comparison: Ctrl together with Shift does not count as Ctrl.
    const bool ctrl = event->modifiers() == Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Space:
        qDebug("isPaused = %d", avPlayer->isPaused());
        avPlayer->togglePause();
        return true;
    case Qt::Key_0:
        avPlayer->seek(0);
        return true;
    case Qt::Key_A:
        // Alternates between the mode values 0 and 1.
        renderer->setOutAspectRatioMode(
            VeVU::VideoOutput::OutAspectRatioMode((renderer->outAspectRatioMode() + 1) % 2));
        return true;
    case Qt::Key_B:
        avPlayer->stepBackward();
        return true;
    case Qt::Key_C:
        if (avPlayer->videoCapture())
            avPlayer->videoCapture()->capture();
        return true;
    case Qt::Key_D:
        avPlayer->setNotifyInterval(avPlayer->notifyInterval() - 100);
        return true;
    case Qt::Key_U:
        avPlayer->setNotifyInterval(avPlayer->notifyInterval() + 100);
        return true;
    case Qt::Key_F: {
        QWidget *window = QApplication::activeWindow();
        // The key was not used, so it goes on to the widget.
        if (!window)
            return false;
        toggleFullScreen(window);
        return true;
    }
    case Qt::Key_M:
        if (VeVU::AudioOutput *audio = avPlayer->audio())
            audio->setMute(!audio->isMute());
        return true;
    case Qt::Key_N:
        emit nextRequested();
        return true;
    case Qt::Key_O:
        if (ctrl)
            openLocalFile();
        else
            emit showNextOSD();
        return true;
    case Qt::Key_P:
        emit previousRequested();
        return true;
    // Leaves full screen and never enters it; the key is consumed in either case.
    case Qt::Key_Q:
    case Qt::Key_Escape:
        if (auto *window = mainWindow()) {
            if (window->isFullScreen())
                clearFullScreen(window);
        }
        return true;
    case Qt::Key_R:
        renderer->setOrientation(renderer->orientation() + 90);
        qDebug("orientation: %d", renderer->orientation());
        return true;
    case Qt::Key_S:
        avPlayer->stop();
        return true;
    case Qt::Key_T: {
        QWidget *active = QApplication::activeWindow();
        if (!active)
            return false;
        toggleStaysOnTop(active->window());
        return true;
    }
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool forward = event->key() == Qt::Key_Right;
        qDebug(forward ? "->" : "<-");
        // A held key repeats quickly, so its seeks go to key frames, while a single press seeks
        // accurately. The type must be set first because the seek calls below take no mode.
        avPlayer->setSeekType(event->isAutoRepeat() ? VeVU::AVPlayer::KeyFrameSeek
                                                    : VeVU::AVPlayer::AccurateSeek);
        if (forward)
            avPlayer->seekForward();
        else
            avPlayer->seekBackward();
        return true;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (ctrl)
            changeSpeed(event->key() == Qt::Key_Up);
        else
            changeVolume(event->key() == Qt::Key_Up);
        return true;
    case Qt::Key_F1:
        emit helpRequested();
        return true;
    default:
        return false;
    }
}

// The step depends on the speed before the change: 1.3 goes up to 1.32, 1.5 to 1.55. Going down
// stops at 0.
void EventFilter::changeSpeed(bool up)
{
    VeVU::AVPlayer *avPlayer = player();
    const double speed = avPlayer->speed();
    double next = up ? speed + speedStep(speed) : qMax(0.0, speed - speedStep(speed));
    // Lands on normal speed when a step comes close to it: 0.985 plus 0.02 is 1.005 and becomes
    // 1.0. A step away from 1.0 gives 0.98 or 1.02, outside this range, so the speed does not
    // stick there.
    if (std::fabs(next - 1.0) <= 0.01)
        next = 1.0;
    avPlayer->setSpeed(next);
}

void EventFilter::changeVolume(bool up)
{
    VeVU::AudioOutput *audio = player()->audio();
    if (!audio || !audio->isAvailable())
        return;
    const double volume = audio->volume();
    // The step is chosen from the old volume, so up and down need not cancel out: 0.5 rises to
    // 0.55, and from there one step down gives 0.45.
    audio->setVolume(up ? volume + volumeStep(volume) : volume - volumeStep(volume));
    qDebug("vol = %.3f", audio->volume());
}

void EventFilter::showMenu(const QPoint &position)
{
    // Built at the first request and kept for the later ones.
    if (!m_menu) {
        m_menu = new QMenu();
        m_menu->addAction(tr("Open"), this, &EventFilter::openLocalFile);
        m_menu->addSeparator();
        m_menu->addAction(tr("About"), this, &EventFilter::about);
        m_menu->addAction(tr("Help"), this, &EventFilter::help);
        m_menu->addSeparator();
    }
    m_menu->exec(position);
}
