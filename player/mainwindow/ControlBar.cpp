/*
 * Builds the labels, buttons and volume slider in the constructor and forwards the clicks and
 * slider changes as the widget's own signals. The show methods write into the labels and icons,
 * and no copy of a time, speed or playing state is kept here. The volume has no field either: the
 * slider's integer position is the state, and volume(), setVolume() and showsVolume() convert to
 * and from it with kVolumeStep.
 */
#include "ControlBar.h"

#include "Slider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTime>
#include <QToolButton>

namespace {

// One volume slider step; the slider's 0..100 covers volume 0.0 to 4.0.
constexpr qreal kVolumeStep = 0.04;

QToolButton *iconButton(const QString &icon, const char *name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(QIcon(icon));
    button->setObjectName(QLatin1String(name));
    return button;
}

QLabel *timeLabel(const QString &text, const QString &toolTip, int margin, const char *name,
                  QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setToolTip(toolTip);
    label->setContentsMargins(margin, margin, margin, margin);
    label->setObjectName(QLatin1String(name));
    return label;
}

// Formats through a time of day, so 3725000 ms reads 01:02:05. Fractions of a second are dropped
// and the count starts again from zero at 24 hours.
QString hms(qint64 ms)
{
    return QTime(0, 0, 0).addMSecs(int(ms)).toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

ControlBar::ControlBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("controlBar"));
    setMaximumHeight(30);

    m_currentLabel = timeLabel(hms(0), tr("Current time"), 2, "currentTimeLabel", this);
    m_durationLabel = timeLabel(hms(0), tr("Duration"), 2, "durationLabel", this);
    m_speedLabel =
        timeLabel(QStringLiteral("1.00"), tr("Speed. Ctrl+Up/Down"), 1, "speedLabel", this);

    m_volumeSlider = new Slider(this);
    m_volumeSlider->setObjectName(QStringLiteral("volumeSlider"));
    m_volumeSlider->setOrientation(Qt::Horizontal);
    // An explicit hide keeps the slider hidden when the bar itself is shown; toggleVolumeSlider()
    // reverses it.
    m_volumeSlider->hide();
    m_volumeSlider->setRange(0, 100);
    m_volumeSlider->setMaximumWidth(88);
    // Position 25 times the step of 0.04 is volume 1.0. The value is set before the signals are
    // connected below, so this start value is not reported as volumeTouched.
    m_volumeSlider->setValue(25);

    m_volumeButton = iconButton(QStringLiteral(":/theme/dark/sound.svg"), "volumeButton", this);
    m_playPauseButton =
        iconButton(QStringLiteral(":/theme/dark/play.svg"), "playPauseButton", this);
    // Buttons that are not changed after construction stay local; the bar owns them as their
    // parent.
    auto *stop = iconButton(QStringLiteral(":/theme/dark/stop.svg"), "stopButton", this);
    auto *backward =
        iconButton(QStringLiteral(":/theme/dark/backward.svg"), "backwardButton", this);
    auto *forward = iconButton(QStringLiteral(":/theme/dark/forward.svg"), "forwardButton", this);
    auto *previous =
        iconButton(QStringLiteral(":/theme/dark/previous.svg"), "previousButton", this);
    previous->setToolTip(tr("Previous in the play list (P)"));
    auto *next = iconButton(QStringLiteral(":/theme/dark/next.svg"), "nextButton", this);
    next->setToolTip(tr("Next in the play list (N)"));
    auto *open = iconButton(QStringLiteral(":/theme/dark/open.svg"), "openButton", this);
    open->setToolTip(tr("Open"));
    auto *info = iconButton(QStringLiteral(":/theme/dark/info.svg"), "infoButton", this);
    info->setToolTip(QStringLiteral("Media information"));
    m_menuButton = iconButton(QStringLiteral(":/theme/dark/menu.svg"), "menuButton", this);
    m_menuButton->setAutoRaise(true);
    // A press opens the menu at once, so this button needs no clicked connection like the others.
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none;}"));

    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_currentLabel);
    // The expanding spacer keeps the current time at the left edge and pushes everything after it
    // to the right. Its minimum size is that of one button.
    const QSize spacerSize = m_playPauseButton->sizeHint();
    layout->addSpacerItem(new QSpacerItem(spacerSize.width(), spacerSize.height(),
                                          QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    // The order of this list is the order on screen, which differs from the order of creation. The
    // casts give the elements one common type, which the braced list needs.
    for (QWidget *w :
         {static_cast<QWidget *>(m_volumeSlider), static_cast<QWidget *>(m_volumeButton),
          static_cast<QWidget *>(m_playPauseButton), static_cast<QWidget *>(stop),
          static_cast<QWidget *>(previous), static_cast<QWidget *>(backward),
          static_cast<QWidget *>(forward), static_cast<QWidget *>(next),
          static_cast<QWidget *>(open), static_cast<QWidget *>(info),
          static_cast<QWidget *>(m_speedLabel), static_cast<QWidget *>(m_menuButton),
          static_cast<QWidget *>(m_durationLabel)})
        layout->addWidget(w);

    connect(open, &QToolButton::clicked, this, &ControlBar::openClicked);
    connect(m_playPauseButton, &QToolButton::clicked, this, &ControlBar::playPauseClicked);
    connect(stop, &QToolButton::clicked, this, &ControlBar::stopClicked);
    connect(backward, &QToolButton::clicked, this, &ControlBar::backwardClicked);
    connect(forward, &QToolButton::clicked, this, &ControlBar::forwardClicked);
    connect(previous, &QToolButton::clicked, this, &ControlBar::previousClicked);
    connect(next, &QToolButton::clicked, this, &ControlBar::nextClicked);
    connect(info, &QToolButton::clicked, this, &ControlBar::infoClicked);
    connect(m_volumeButton, &QToolButton::clicked, this, &ControlBar::volumeButtonClicked);
    // A press that does not move the handle changes no value, so it is connected separately.
    // valueChanged also fires when setVolume() moves the slider, so volumeTouched does not always
    // mean the user acted.
    connect(m_volumeSlider, &Slider::sliderPressed, this, &ControlBar::volumeTouched);
    connect(m_volumeSlider, &Slider::valueChanged, this, &ControlBar::volumeTouched);
}

void ControlBar::setMenu(QMenu *menu)
{
    // The button does not take ownership of the menu.
    m_menuButton->setMenu(menu);
}

void ControlBar::showPosition(qint64 ms)
{
    m_currentLabel->setText(hms(ms));
}

void ControlBar::showDuration(qint64 ms)
{
    m_durationLabel->setText(hms(ms));
}

void ControlBar::clearTimes()
{
    m_currentLabel->setText(hms(0));
    m_durationLabel->setText(hms(0));
}

void ControlBar::showSpeed(qreal speed)
{
    // Two decimals are fixed, so 0.5 shows as 0.50 and the label keeps its width below 10.
    m_speedLabel->setText(QStringLiteral("%1").arg(speed, 4, 'f', 2, QLatin1Char('0')));
}

void ControlBar::showPlaying(bool playing)
{
    m_playPauseButton->setIcon(QIcon(playing ? QStringLiteral(":/theme/dark/pause.svg")
                                             : QStringLiteral(":/theme/dark/play.svg")));
}

qreal ControlBar::volume() const
{
    return m_volumeSlider->value() * kVolumeStep;
}

bool ControlBar::showsVolume(qreal volume) const
{
    // Both sides are compared as slider positions, and a difference of one is accepted because the
    // division truncates. Volume 0.5 gives 12.5, cut to 12, so positions 11 to 13 match and 14
    // does not.
    return qAbs(int(volume / kVolumeStep) - m_volumeSlider->value()) < 2;
}

void ControlBar::setVolume(qreal volume)
{
    // Truncates to a whole position: 0.5 becomes 12, and volume() then reads 0.48.
    const int value = int(volume / kVolumeStep);
    if (m_volumeSlider->value() != value)
        m_volumeSlider->setValue(value);
}

void ControlBar::showVolumeToolTip()
{
    const QString text = QString::number(volume());
    m_volumeSlider->setToolTip(text);
    m_volumeButton->setToolTip(text);
}

void ControlBar::toggleVolumeSlider()
{
    // isHidden() tells whether the slider itself was hidden. isVisible() would also be false while
    // the window is not shown, and the toggle would then go the wrong way.
    m_volumeSlider->setVisible(m_volumeSlider->isHidden());
}
