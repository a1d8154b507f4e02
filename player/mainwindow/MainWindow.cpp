#include "MainWindow.h"

#include "ClickableMenu.h"
#include "Config.h"
#include "ConfigDialog.h"
#include "DecoderConfigPage.h"
#include "OSDFilter.h"
#include "PlayList.h"
#include "Slider.h"
#include "StatisticsView.h"
#include "TVView.h"
#include "VideoEQConfigPage.h"
#include "WindowEventFilter.h"

#include <VeVU/AVPlayer.h>
#include <VeVU/AboutBoxes.h>
#include <VeVU/SubtitleFilter.h>
#include <VeVU/VideoPreviewWidget.h>
#include <VeVU/VideoRenderer.h>

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDesktopWidget>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTextCodec>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

// At most one seek per this many milliseconds while the time slider's handle is dragged.
constexpr int kDragSeekIntervalMs = 250;

QToolButton *iconButton(const QString &icon, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(QIcon(icon));
    return button;
}

QLabel *timeLabel(const QString &text, const QString &toolTip, int margin, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setToolTip(toolTip);
    label->setContentsMargins(margin, margin, margin, margin);
    return label;
}

// Adds a checkable entry with a data value to a menu and, when given, an exclusive group.
QAction *addChoice(QMenu *menu, const QString &text, const QVariant &data,
                   QActionGroup *group = nullptr)
{
    QAction *action = menu->addAction(text);
    action->setData(data);
    action->setCheckable(true);
    if (group)
        group->addAction(action);
    return action;
}

// A menu entry that shows a widget.
void addWidgetEntry(QMenu *menu, QWidget *widget)
{
    auto *action = new QWidgetAction(menu);
    action->setDefaultWidget(widget);
    menu->addAction(action);
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : QWidget(parent)
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    setWindowIcon(QIcon(QStringLiteral(":/VeVU.svg")));
    m_osdFilter = new OSDFilter(this);
    m_subtitleFilter = new VeVU::SubtitleFilter(this);
    setMouseTracking(true);
    // Files and URLs dropped anywhere on the window play (the picture passes drops on).
    setAcceptDrops(true);
    connect(this, &MainWindow::ready, this, &MainWindow::processPendingActions);
    setupUi();
    auto *windowFilter = new WindowEventFilter(this);
    installEventFilter(windowFilter);
    connect(windowFilter, &WindowEventFilter::fullscreenChanged, this,
            &MainWindow::handleFullscreenChange);
}

MainWindow::~MainWindow()
{
    if (m_preview) {
        m_preview->close();
        delete m_preview;
    }
    if (m_player && m_player->isPlaying())
        recordResumePosition();
    m_history->save();
    m_playList->save();
    if (!m_volumeSlider->parent())
        delete m_volumeSlider;
    delete m_statisticsView;
}

void MainWindow::setupUi()
{
    auto *mainLayout = new QVBoxLayout(this);
    mainLayout->setSpacing(0);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    m_playerLayout = new QVBoxLayout();
    mainLayout->addLayout(m_playerLayout);

    m_timeSlider = new Slider(this);
    m_timeSlider->setObjectName(QStringLiteral("timeSlider"));
    m_timeSlider->setOrientation(Qt::Horizontal);
    m_timeSlider->setEnabled(false);
    m_timeSlider->setTracking(true);
    m_timeSlider->setMinimum(0);
    mainLayout->addWidget(m_timeSlider);

    m_controlBar = new QWidget(this);
    m_controlBar->setObjectName(QStringLiteral("controlBar"));
    m_controlBar->setMaximumHeight(30);
    mainLayout->addWidget(m_controlBar);

    m_currentLabel = timeLabel(QStringLiteral("00:00:00"), tr("Current time"), 2, m_controlBar);
    m_durationLabel = timeLabel(QStringLiteral("00:00:00"), tr("Duration"), 2, m_controlBar);
    m_currentLabel->setObjectName(QStringLiteral("currentTimeLabel"));
    m_durationLabel->setObjectName(QStringLiteral("durationLabel"));
    m_speedLabel = timeLabel(QStringLiteral("1.00"), tr("Speed. Ctrl+Up/Down"), 1, m_controlBar);

    m_volumeSlider = new Slider(m_controlBar);
    m_volumeSlider->setObjectName(QStringLiteral("volumeSlider"));
    m_volumeSlider->setOrientation(Qt::Horizontal);
    m_volumeSlider->hide();
    m_volumeSlider->setRange(0, 100);
    m_volumeSlider->setMaximumWidth(88);
    m_volumeSlider->setValue(25);

    m_volumeButton = iconButton(QStringLiteral(":/theme/dark/sound.svg"), m_controlBar);
    m_playPauseButton = iconButton(QStringLiteral(":/theme/dark/play.svg"), m_controlBar);
    m_stopButton = iconButton(QStringLiteral(":/theme/dark/stop.svg"), m_controlBar);
    m_backwardButton = iconButton(QStringLiteral(":/theme/dark/backward.svg"), m_controlBar);
    m_forwardButton = iconButton(QStringLiteral(":/theme/dark/forward.svg"), m_controlBar);
    m_previousButton = iconButton(QStringLiteral(":/theme/dark/previous.svg"), m_controlBar);
    m_previousButton->setObjectName(QStringLiteral("previousButton"));
    m_previousButton->setToolTip(tr("Previous in the play list (P)"));
    m_nextButton = iconButton(QStringLiteral(":/theme/dark/next.svg"), m_controlBar);
    m_nextButton->setObjectName(QStringLiteral("nextButton"));
    m_nextButton->setToolTip(tr("Next in the play list (N)"));
    m_openButton = iconButton(QStringLiteral(":/theme/dark/open.svg"), m_controlBar);
    m_openButton->setToolTip(tr("Open"));
    m_infoButton = iconButton(QStringLiteral(":/theme/dark/info.svg"), m_controlBar);
    m_infoButton->setToolTip(QStringLiteral("Media information"));
    m_menuButton = iconButton(QStringLiteral(":/theme/dark/menu.svg"), m_controlBar);
    m_menuButton->setAutoRaise(true);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none;}"));

    auto *barLayout = new QHBoxLayout(m_controlBar);
    barLayout->setSpacing(0);
    barLayout->setContentsMargins(1, 1, 1, 1);
    barLayout->addWidget(m_currentLabel);
    const QSize spacerSize = m_playPauseButton->sizeHint();
    barLayout->addSpacerItem(new QSpacerItem(spacerSize.width(), spacerSize.height(),
                                             QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    for (QWidget *w :
         {static_cast<QWidget *>(m_volumeSlider), static_cast<QWidget *>(m_volumeButton),
          static_cast<QWidget *>(m_playPauseButton), static_cast<QWidget *>(m_stopButton),
          static_cast<QWidget *>(m_previousButton), static_cast<QWidget *>(m_backwardButton),
          static_cast<QWidget *>(m_forwardButton), static_cast<QWidget *>(m_nextButton),
          static_cast<QWidget *>(m_openButton), static_cast<QWidget *>(m_infoButton),
          static_cast<QWidget *>(m_speedLabel), static_cast<QWidget *>(m_menuButton),
          static_cast<QWidget *>(m_durationLabel)})
        barLayout->addWidget(w);

    m_speedLabel->setObjectName(QStringLiteral("speedLabel"));
    m_volumeButton->setObjectName(QStringLiteral("volumeButton"));
    m_playPauseButton->setObjectName(QStringLiteral("playPauseButton"));
    m_stopButton->setObjectName(QStringLiteral("stopButton"));
    m_backwardButton->setObjectName(QStringLiteral("backwardButton"));
    m_forwardButton->setObjectName(QStringLiteral("forwardButton"));
    m_openButton->setObjectName(QStringLiteral("openButton"));
    m_infoButton->setObjectName(QStringLiteral("infoButton"));
    m_menuButton->setObjectName(QStringLiteral("menuButton"));
    m_menu = new QMenu(m_menuButton);
    m_menu->setObjectName(QStringLiteral("optionsMenu"));
    m_menuButton->setMenu(m_menu);
    setupMenu();

    connect(m_speedBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &MainWindow::onSpinBoxChanged);
    connect(m_openButton, &QToolButton::clicked, this, &MainWindow::openFile);
    connect(m_playPauseButton, &QToolButton::clicked, this, &MainWindow::togglePlayPause);
    connect(m_infoButton, &QToolButton::clicked, this, &MainWindow::showInfo);
    connect(m_timeSlider, &Slider::sliderMoved, this, QOverload<int>::of(&MainWindow::seek));
    connect(m_timeSlider, &Slider::sliderPressed, this, QOverload<>::of(&MainWindow::seek));
    connect(m_timeSlider, &Slider::sliderReleased, this, &MainWindow::onTimeSliderReleased);
    m_dragSeekTimer = new QTimer(this);
    m_dragSeekTimer->setSingleShot(true);
    m_dragSeekTimer->setInterval(kDragSeekIntervalMs);
    connect(m_dragSeekTimer, &QTimer::timeout, this, &MainWindow::sendDragSeek);
    connect(m_timeSlider, &Slider::onLeave, this, &MainWindow::onTimeSliderLeave);
    connect(m_timeSlider, &Slider::onHover, this, &MainWindow::onTimeSliderHover);
    Config &config = Config::instance();
    for (auto signal :
         {&Config::userShaderEnabledChanged, &Config::intermediateFBOChanged,
          &Config::fragHeaderChanged, &Config::fragSampleChanged, &Config::fragPostProcessChanged})
        connect(&config, signal, this, &MainWindow::onUserShaderChanged);

    QTimer::singleShot(0, this, &MainWindow::initPlayer);
}

void MainWindow::setupMenu()
{
    m_playList = new PlayList(this);
    m_playList->setObjectName(QStringLiteral("playList"));
    m_playList->setSaveFile(Config::defaultDir() + QStringLiteral("/playlist.qds"));
    // A long list must not hold the window back: it arrives while the window shows.
    m_playList->loadInBackground();
    connect(m_playList, &PlayList::aboutToPlay, this,
            QOverload<const QString &>::of(&MainWindow::play));
    connect(m_playList, &PlayList::loaded, this, [this] {
        if (m_mpris)
            updateNeighbours();
    });
    QMenu *playListMenu = m_menu->addMenu(tr("Play list"));
    m_repeatAllAction = playListMenu->addAction(tr("Repeat all"));
    m_repeatAllAction->setObjectName(QStringLiteral("repeatAll"));
    m_repeatAllAction->setCheckable(true);
    connect(m_repeatAllAction, &QAction::toggled, this, [this] {
        if (m_mpris)
            updateNeighbours();
    });
    addWidgetEntry(playListMenu, m_playList);

    m_history = new PlayList(this);
    m_history->setObjectName(QStringLiteral("history"));
    m_history->setMaxRows(20);
    m_history->setSaveFile(Config::defaultDir() + QStringLiteral("/history.qds"));
    m_history->load();
    connect(m_history, &PlayList::aboutToPlay, this,
            QOverload<const QString &>::of(&MainWindow::play));
    QMenu *historyMenu = m_menu->addMenu(tr("History"));
    addWidgetEntry(historyMenu, m_history);

    m_menu->addSeparator();
    m_menu->addAction(tr("About"), this, &MainWindow::about);
    m_menu->addAction(tr("Help"), this, &MainWindow::help);
    QAction *donate = m_menu->addAction(tr("Donate"), this, &MainWindow::donate);
    // Shown only where a donation address is set.
    const auto showDonate = [donate] {
        donate->setVisible(!Config::instance().donationUrl().isEmpty());
    };
    showDonate();
    connect(&Config::instance(), &Config::donationUrlChanged, donate, showDonate);
    m_menu->addAction(tr("Setup"), this, &MainWindow::setup);
    m_menu->addSeparator();
    m_menu->addSeparator();

    m_menu->addMenu(addSpeedMenu());
    m_menu->addMenu(addRepeatMenu());
    m_menu->addSeparator();
    m_menu->addMenu(addClockMenu());
    m_menu->addMenu(addSubtitleMenu());

    m_audioTrackMenu = new ClickableMenu(tr("Audio track"), m_menu);
    m_menu->addMenu(m_audioTrackMenu);
    connect(m_audioTrackMenu, &QMenu::triggered, this, &MainWindow::changeAudioTrack);
    initAudioTrackMenu();

    m_menu->addMenu(addChannelMenu());
    m_menu->addMenu(addAspectRatioMenu());

    auto *colorMenu = new ClickableMenu(tr("Color space"), m_menu);
    m_menu->addMenu(colorMenu);
    m_videoEQ = new VideoEQConfigPage(colorMenu);
    connect(m_videoEQ, &VideoEQConfigPage::engineChanged, this,
            &MainWindow::onVideoEQEngineChanged);
    addWidgetEntry(colorMenu, m_videoEQ);

    auto *decoderMenu = new ClickableMenu(tr("Decoder"), m_menu);
    m_menu->addMenu(decoderMenu);
    m_decoderPage = new DecoderConfigPage(decoderMenu);
    addWidgetEntry(decoderMenu, m_decoderPage);

    m_menu->addMenu(addRendererMenu());
}

QMenu *MainWindow::addSpeedMenu()
{
    auto *menu = new QMenu(tr("Speed"), m_menu);
    m_speedBox = new QDoubleSpinBox(menu);
    m_speedBox->setRange(0.01, 20);
    m_speedBox->setSingleStep(0.01);
    m_speedBox->setValue(1.0);
    m_speedBox->setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    addWidgetEntry(menu, m_speedBox);
    return menu;
}

ClickableMenu *MainWindow::addRepeatMenu()
{
    auto *menu = new ClickableMenu(tr("Repeat"), m_menu);
    m_repeatEnableAction = menu->addAction(tr("Enable"));
    m_repeatEnableAction->setCheckable(true);
    connect(m_repeatEnableAction, &QAction::toggled, this, &MainWindow::toggleRepeat);

    auto *panel = new QWidget(menu);
    auto *form = new QFormLayout(panel);
    m_repeatBox = new QSpinBox(panel);
    m_repeatBox->setObjectName(QStringLiteral("repeatCount"));
    m_repeatBox->setMinimum(-1);
    m_repeatBox->setValue(-1);
    m_repeatBox->setToolTip(QStringLiteral("-1: ") + tr("infinity"));
    connect(m_repeatBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &MainWindow::setRepeateMax);
    form->addRow(tr("Times"), m_repeatBox);
    m_repeatA = new QTimeEdit(panel);
    m_repeatB = new QTimeEdit(panel);
    m_repeatA->setObjectName(QStringLiteral("repeatFrom"));
    m_repeatB->setObjectName(QStringLiteral("repeatTo"));
    for (QTimeEdit *edit : {m_repeatA, m_repeatB}) {
        edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        edit->setToolTip(tr("negative value means from the end"));
    }
    for (QTimeEdit *edit : {m_repeatA, m_repeatB})
        edit->installEventFilter(this);
    connect(m_repeatA, &QTimeEdit::timeChanged, this, &MainWindow::repeatAChanged);
    connect(m_repeatB, &QTimeEdit::timeChanged, this, &MainWindow::repeatBChanged);
    form->addRow(tr("From"), m_repeatA);
    form->addRow(tr("To"), m_repeatB);
    panel->setEnabled(false);

    m_repeatAction = new QWidgetAction(menu);
    m_repeatAction->setDefaultWidget(panel);
    menu->addAction(m_repeatAction);
    return menu;
}

ClickableMenu *MainWindow::addClockMenu()
{
    auto *menu = new ClickableMenu(tr("Clock"), m_menu);
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    QAction *autoClock = addChoice(menu, tr("Auto"), -1, group);
    autoClock->setChecked(true);
    autoClock->setToolTip(tr("Take effect in next playback"));
    addChoice(menu, tr("Audio"), 0, group);
    addChoice(menu, tr("Video"), 2, group);
    connect(menu, &QMenu::triggered, this, &MainWindow::changeClockType);
    return menu;
}

ClickableMenu *MainWindow::addSubtitleMenu()
{
    auto *menu = new ClickableMenu(tr("Subtitle"), m_menu);
    QAction *enable = menu->addAction(tr("Enable"));
    enable->setCheckable(true);
    enable->setChecked(m_subtitleFilter->isEnabled());
    connect(enable, &QAction::toggled, this, &MainWindow::toggoleSubtitleEnabled);
    QAction *autoLoad = menu->addAction(tr("Auto load"));
    autoLoad->setCheckable(true);
    autoLoad->setChecked(m_subtitleFilter->autoLoad());
    connect(autoLoad, &QAction::toggled, this, &MainWindow::toggleSubtitleAutoLoad);
    menu->addAction(tr("Open"), this, &MainWindow::openSubtitle);

    auto *panel = new QWidget(menu);
    auto *form = new QFormLayout(panel);
    m_subtitleEngineBox = new QComboBox(panel);
    for (const QString &engine : {QStringLiteral("FFmpeg"), QStringLiteral("LibASS")})
        m_subtitleEngineBox->addItem(engine, engine);
    m_subtitleEngineBox->setToolTip(tr("FFmpeg supports more subtitles but only render plain text")
                                    + QLatin1Char('\n') + tr("LibASS supports ass styles"));
    connect(m_subtitleEngineBox, &QComboBox::textActivated, this, &MainWindow::setSubtitleEngine);
    form->addRow(tr("Engine"), m_subtitleEngineBox);

    m_subtitleCharsetBox = new QComboBox(panel);
    m_subtitleCharsetBox->addItem(tr("Auto detect"), QStringLiteral("AutoDetect"));
    m_subtitleCharsetBox->addItem(tr("System"), QStringLiteral("System"));
    for (const QByteArray &codec : QTextCodec::availableCodecs())
        m_subtitleCharsetBox->addItem(QString::fromLatin1(codec), QString::fromLatin1(codec));
    m_subtitleCharsetBox->setToolTip(tr("Auto detect requires libchardet"));
    connect(m_subtitleCharsetBox, &QComboBox::textActivated, this, &MainWindow::setSubtitleCharset);
    form->addRow(tr("Charset"), m_subtitleCharsetBox);
    addWidgetEntry(menu, panel);

    m_subtitleFilter->setEngines({m_subtitleEngineBox->currentData().toString()});
    m_subtitleFilter->setCodec(m_subtitleCharsetBox->currentData().toByteArray());
    return menu;
}

ClickableMenu *MainWindow::addChannelMenu()
{
    m_channelMenu = new ClickableMenu(tr("Channel"), m_menu);
    auto *group = new QActionGroup(m_channelMenu);
    group->setExclusive(true);
    addChoice(m_channelMenu, tr("As input"), 4, group);
    addChoice(m_channelMenu, tr("Stereo"), 3, group);
    addChoice(m_channelMenu, tr("Mono (center)"), 2, group);
    addChoice(m_channelMenu, tr("Left"), 0, group);
    addChoice(m_channelMenu, tr("Right"), 1, group);
    connect(m_channelMenu, &QMenu::triggered, this, &MainWindow::changeChannel);
    return m_channelMenu;
}

QMenu *MainWindow::addAspectRatioMenu()
{
    m_aspectRatioMenu = new QMenu(tr("Aspect ratio"), m_menu);
    m_aspectRatioAction = addChoice(m_aspectRatioMenu, tr("Video"), 0);
    m_aspectRatioAction->setChecked(true);
    addChoice(m_aspectRatioMenu, tr("Window"), -1);
    addChoice(m_aspectRatioMenu, QStringLiteral("4:3"), 4.0 / 3.0);
    addChoice(m_aspectRatioMenu, QStringLiteral("16:9"), 16.0 / 9.0);
    addChoice(m_aspectRatioMenu, tr("Custom"), -2);
    connect(m_aspectRatioMenu, &QMenu::triggered, this, &MainWindow::switchAspectRatio);
    return m_aspectRatioMenu;
}

bool MainWindow::canSwitchTo(VeVU::VideoRendererId id)
{
    // Started for a renderer without OpenGL, the window has no OpenGL to compose with.
    return !QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets)
           || !VeVU::VideoRenderer::composesIntoOpenGLWindow(id);
}

void MainWindow::markNeedsRestart(QAction *action)
{
    action->setText(tr("%1 (needs a restart)").arg(action->text()));
    action->setToolTip(
        tr("The window was made without OpenGL for the renderer chosen at start. "
           "Start the player with an OpenGL renderer (-vo opengl) to use this one."));
    action->setEnabled(false);
}

ClickableMenu *MainWindow::addRendererMenu()
{
    m_rendererMenu = new ClickableMenu(tr("Renderer"), m_menu);
    for (VeVU::VideoRendererId *id = VeVU::VideoRenderer::next(); id;
         id = VeVU::VideoRenderer::next(id)) {
        if (*id == VeVU::VideoRendererId_OpenGLWindow || *id == VeVU::VideoRendererId_GraphicsItem)
            continue;
        const char *name = VeVU::VideoRenderer::name(*id);
        QAction *action = addChoice(m_rendererMenu, QString::fromLatin1(name), *id);
        // What this platform can never draw with is shown, but not offered.
        action->setEnabled(VeVU::VideoRenderer::isSupported(*id));
        if (action->isEnabled() && !canSwitchTo(*id))
            markNeedsRestart(action);
        m_rendererActions.append(action);
    }
    if (!m_rendererActions.isEmpty()) {
        m_rendererAction = m_rendererActions.first();
        m_rendererAction->setChecked(true);
    }
    connect(m_rendererMenu, &QMenu::triggered, this, &MainWindow::changeVO);
    return m_rendererMenu;
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A time box focused inside a menu has no section selected, and then takes no digits:
    // select the section the click chose once the focus has settled.
    if (event->type() == QEvent::FocusIn && (watched == m_repeatA || watched == m_repeatB)) {
        auto *edit = static_cast<QTimeEdit *>(watched);
        QTimer::singleShot(0, edit, [edit] {
            if (edit->hasFocus())
                edit->setSelectedSection(edit->currentSection());
        });
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::about()
{
    VeVU::about();
}

void MainWindow::help()
{
    const QString name = QStringLiteral("help-%1.html").arg(QLocale::system().name());
    const QString appDir = QCoreApplication::applicationDirPath();
    const QStringList candidates = {appDir + QLatin1Char('/') + name, QStringLiteral(":/") + name,
                                    appDir + QStringLiteral("/help.html"),
                                    QStringLiteral(":/help.html")};
    QString path = candidates.last();
    for (const QString &candidate : candidates) {
        if (QFile::exists(candidate)) {
            path = candidate;
            break;
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Failed to open help-%s.html and help.html: %s",
                 qPrintable(QLocale::system().name()), qPrintable(file.errorString()));
        return;
    }
    QString page = QString::fromUtf8(file.readAll());
    page.replace(QLatin1String("@DOCUMENTATION_URL@"),
                 Config::instance().documentationUrl().toHtmlEscaped());
    QMessageBox::information(nullptr, tr("Help"), page, QMessageBox::Ok);
}

void MainWindow::donate()
{
    QDesktopServices::openUrl(QUrl(Config::instance().donationUrl()));
}

void MainWindow::setup()
{
    ConfigDialog::display(this);
}

void MainWindow::showInfo()
{
    if (!m_statisticsView)
        m_statisticsView = new StatisticsView();
    if (m_player)
        m_statisticsView->setStatistics(m_player->statistics());
    m_statisticsView->show();
}

void MainWindow::onTVMenuClick()
{
    if (!m_tvView) {
        auto *view = new TVView(this);
        view->setWindowFlags(Qt::Window);
        connect(view, &TVView::clicked, this, &MainWindow::onPlayListClick);
        m_tvView = view;
    }
    m_tvView->show();
    m_tvView->setMaximumHeight(QApplication::desktop()->height());
    m_tvView->setMinimumHeight(m_tvView->width() * 2);
}

void MainWindow::onPlayListClick(const QString &key, const QString &value)
{
    m_title = key;
    setWindowTitle(key);
    play(value);
}

void MainWindow::playOnlineVideo(QAction *action)
{
    m_title = action->text();
    setWindowTitle(m_title);
    play(action->data().toString());
}
