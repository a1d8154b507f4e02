/*
 * Assembles the player window: a layout for the picture, the time slider and the control bar, with
 * the play list, the history and the options menu wired to the window's slots. The constructor
 * builds all of this first, and initPlayer() runs later from the event loop, so code that can run
 * earlier tests m_player or m_mpris before use. Requests to play from the lists, the TV view and
 * online videos all end in play(), the last two setting the title first. The destructor saves both
 * lists.
 */
#include "MainWindow.h"

#include "ClickableMenu.h"
#include "Config.h"
#include "ConfigDialog.h"
#include "ControlBar.h"
#include "OSDFilter.h"
#include "OptionsMenu.h"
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
#include <QDesktopServices>
#include <QDesktopWidget>
#include <QFile>
#include <QLocale>
#include <QMessageBox>
#include <QStyleFactory>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// At most one seek per this many milliseconds while the time slider's handle is dragged.
constexpr int kDragSeekIntervalMs = 250;

} // namespace

MainWindow::MainWindow(QWidget *parent) : QWidget(parent)
{
    // The style is set before any child is built, because sizes are taken from it during
    // construction, such as the button size ControlBar uses for its spacer.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    setWindowIcon(QIcon(QStringLiteral(":/VeVU.svg")));
    m_osdFilter = new OSDFilter(this);
    m_subtitleFilter = new VeVU::SubtitleFilter(this);
    // Mouse moves are then delivered with no button pressed too.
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
    // A playback still running has its position recorded while the player exists.
    if (m_player && m_player->isPlaying())
        recordResumePosition();
    // The lists are children of the window and are deleted only after this body ends, so they can
    // still be saved here.
    m_history->save();
    m_playList->save();
    // The statistics view was created without a parent, so nothing else in the object tree deletes
    // it.
    delete m_statisticsView;
}

// The order matters: the options menu takes both play lists and the control bar's menu button as
// arguments, so those come first, and setupMenu() needs the finished menu.
void MainWindow::setupUi()
{
    auto *mainLayout = new QVBoxLayout(this);
    mainLayout->setSpacing(0);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    // Left empty here; it holds the place above the time slider.
    m_playerLayout = new QVBoxLayout();
    mainLayout->addLayout(m_playerLayout);

    m_timeSlider = new Slider(this);
    m_timeSlider->setObjectName(QStringLiteral("timeSlider"));
    m_timeSlider->setOrientation(Qt::Horizontal);
    // There is nothing to seek in yet.
    m_timeSlider->setEnabled(false);
    m_timeSlider->setTracking(true);
    m_timeSlider->setMinimum(0);
    mainLayout->addWidget(m_timeSlider);

    m_controlBar = new ControlBar(this);
    mainLayout->addWidget(m_controlBar);
    setupPlayLists();
    m_menu = new OptionsMenu(m_playList, m_history, m_controlBar->menuButton());
    m_controlBar->setMenu(m_menu);
    setupMenu();

    connect(m_controlBar, &ControlBar::openClicked, this, &MainWindow::openFile);
    connect(m_controlBar, &ControlBar::playPauseClicked, this, &MainWindow::togglePlayPause);
    connect(m_controlBar, &ControlBar::infoClicked, this, &MainWindow::showInfo);
    // sliderMoved comes from dragging and not from setValue(), so moving the handle to show the
    // playback position does not cause a seek. seek() is overloaded, so each connection names the
    // version it wants.
    connect(m_timeSlider, &Slider::sliderMoved, this, QOverload<int>::of(&MainWindow::seek));
    connect(m_timeSlider, &Slider::sliderPressed, this, QOverload<>::of(&MainWindow::seek));
    connect(m_timeSlider, &Slider::sliderReleased, this, &MainWindow::onTimeSliderReleased);
    m_dragSeekTimer = new QTimer(this);
    // Fires once per start, so it has to be started again for each further drag seek.
    m_dragSeekTimer->setSingleShot(true);
    m_dragSeekTimer->setInterval(kDragSeekIntervalMs);
    connect(m_dragSeekTimer, &QTimer::timeout, this, &MainWindow::sendDragSeek);
    connect(m_timeSlider, &Slider::onLeave, this, &MainWindow::onTimeSliderLeave);
    connect(m_timeSlider, &Slider::onHover, this, &MainWindow::onTimeSliderHover);
    Config &config = Config::instance();
    // The five signals share one signature, which lets them stand in one list; a change to any of
    // them leads to the same slot.
    for (auto signal :
         {&Config::userShaderEnabledChanged, &Config::intermediateFBOChanged,
          &Config::fragHeaderChanged, &Config::fragSampleChanged, &Config::fragPostProcessChanged})
        connect(&config, signal, this, &MainWindow::onUserShaderChanged);

    // Queued with no delay: it runs once control is back in the event loop, after the constructor
    // has also installed the window's event filter.
    QTimer::singleShot(0, this, &MainWindow::initPlayer);
}

void MainWindow::setupPlayLists()
{
    m_playList = new PlayList(this);
    m_playList->setObjectName(QStringLiteral("playList"));
    // The file has to be named before loading starts.
    m_playList->setSaveFile(Config::defaultDir() + QStringLiteral("/playlist.qds"));
    // A long list must not hold the window back: it arrives while the window shows.
    m_playList->loadInBackground();
    connect(m_playList, &PlayList::aboutToPlay, this,
            QOverload<const QString &>::of(&MainWindow::play));
    connect(m_playList, &PlayList::loaded, this, [this] {
        // The list can arrive before m_mpris exists; there is nothing to update then.
        if (m_mpris)
            updateNeighbours();
    });

    m_history = new PlayList(this);
    m_history->setObjectName(QStringLiteral("history"));
    // With at most 20 rows the history is short enough to load directly, unlike the play list.
    m_history->setMaxRows(20);
    m_history->setSaveFile(Config::defaultDir() + QStringLiteral("/history.qds"));
    m_history->load();
    connect(m_history, &PlayList::aboutToPlay, this,
            QOverload<const QString &>::of(&MainWindow::play));
}

void MainWindow::setupMenu()
{
    connect(m_menu, &OptionsMenu::repeatAllToggled, this, [this] {
        if (m_mpris)
            updateNeighbours();
    });
    connect(m_menu, &OptionsMenu::aboutRequested, this, &MainWindow::about);
    connect(m_menu, &OptionsMenu::helpRequested, this, &MainWindow::help);
    connect(m_menu, &OptionsMenu::donateRequested, this, &MainWindow::donate);
    connect(m_menu, &OptionsMenu::setupRequested, this, &MainWindow::setup);
    // Shown only where a donation address is set.
    const auto showDonate = [this] {
        m_menu->setDonateVisible(!Config::instance().donationUrl().isEmpty());
    };
    // The signal connected next reports changes only, so the present value is applied once by
    // hand. With m_menu as the context, the connection ends when the menu is deleted.
    showDonate();
    connect(&Config::instance(), &Config::donationUrlChanged, m_menu, showDonate);

    connect(m_menu, &OptionsMenu::speedChanged, this, &MainWindow::onSpinBoxChanged);
    connect(m_menu, &OptionsMenu::repeatToggled, this, &MainWindow::toggleRepeat);
    connect(m_menu, &OptionsMenu::repeatCountChanged, this, &MainWindow::setRepeateMax);
    connect(m_menu, &OptionsMenu::repeatFromChanged, this, &MainWindow::repeatAChanged);
    connect(m_menu, &OptionsMenu::repeatToChanged, this, &MainWindow::repeatBChanged);
    connect(m_menu, &OptionsMenu::clockChosen, this, &MainWindow::changeClockType);

    // The check marks take the filter's state before the toggles are connected, so setting them
    // does not call the slots back.
    m_menu->setSubtitleChecks(m_subtitleFilter->isEnabled(), m_subtitleFilter->autoLoad());
    connect(m_menu, &OptionsMenu::subtitleEnabledToggled, this,
            &MainWindow::toggoleSubtitleEnabled);
    connect(m_menu, &OptionsMenu::subtitleAutoLoadToggled, this,
            &MainWindow::toggleSubtitleAutoLoad);
    connect(m_menu, &OptionsMenu::subtitleOpenRequested, this, &MainWindow::openSubtitle);
    connect(m_menu, &OptionsMenu::subtitleEngineChosen, this, &MainWindow::setSubtitleEngine);
    connect(m_menu, &OptionsMenu::subtitleCharsetChosen, this, &MainWindow::setSubtitleCharset);
    // Here the direction is reversed: the engine and the character set chosen in the menu are
    // given to the filter.
    m_subtitleFilter->setEngines({m_menu->subtitleEngine()});
    m_subtitleFilter->setCodec(m_menu->subtitleCharset());

    // Connected to the menu and not to its actions, so tracks added to it later are covered
    // without a connection of their own.
    connect(m_menu->audioTrackMenu(), &QMenu::triggered, this, &MainWindow::changeAudioTrack);
    initAudioTrackMenu();
    connect(m_menu->channelMenu(), &QMenu::triggered, this, &MainWindow::changeChannel);
    connect(m_menu->aspectRatioMenu(), &QMenu::triggered, this, &MainWindow::switchAspectRatio);

    // The page belongs to the menu; the window keeps a pointer to it.
    m_videoEQ = m_menu->videoEQ();
    connect(m_videoEQ, &VideoEQConfigPage::engineChanged, this,
            &MainWindow::onVideoEQEngineChanged);
    m_decoderPage = m_menu->decoderPage();
    connect(m_menu->rendererMenu(), &QMenu::triggered, this, &MainWindow::changeVO);
}

void MainWindow::about()
{
    VeVU::about();
}

// Shows the first help page found. The page for the system's language wins over the general one,
// and for each of the two a file beside the program wins over the built-in resource. With the
// locale de_DE the first name tried is help-de_DE.html.
void MainWindow::help()
{
    const QString name = QStringLiteral("help-%1.html").arg(QLocale::system().name());
    const QString appDir = QCoreApplication::applicationDirPath();
    const QStringList candidates = {appDir + QLatin1Char('/') + name, QStringLiteral(":/") + name,
                                    appDir + QStringLiteral("/help.html"),
                                    QStringLiteral(":/help.html")};
    // If no candidate exists the general resource stays selected, and opening it fails with the
    // warning below.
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
    // The address is put into HTML, so it is escaped: an & in it becomes &amp;.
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
    // Created at the first request and reused. Without a parent it is a window of its own, which
    // the destructor deletes.
    if (!m_statisticsView)
        m_statisticsView = new StatisticsView();
    // Before the player exists the view opens without new statistics.
    if (m_player)
        m_statisticsView->setStatistics(m_player->statistics());
    m_statisticsView->show();
}

void MainWindow::onTVMenuClick()
{
    if (!m_tvView) {
        auto *view = new TVView(this);
        // The view is a child of this window, which deletes it, but the flag makes it a separate
        // window. It is set before the view is shown because changing flags hides a widget.
        view->setWindowFlags(Qt::Window);
        connect(view, &TVView::clicked, this, &MainWindow::onPlayListClick);
        m_tvView = view;
    }
    m_tvView->show();
    m_tvView->setMaximumHeight(QApplication::desktop()->height());
    // At least twice as tall as wide, a width of 300 giving 600. The width is read after show(),
    // when the layout has settled the size.
    m_tvView->setMinimumHeight(m_tvView->width() * 2);
}

// The key is the title and the value is what gets played. play() receives the value alone, so the
// title is stored beforehand.
void MainWindow::onPlayListClick(const QString &key, const QString &value)
{
    m_title = key;
    setWindowTitle(key);
    play(value);
}

// The same for a menu action: its text is the title and its data the address to play.
void MainWindow::playOnlineVideo(QAction *action)
{
    m_title = action->text();
    setWindowTitle(m_title);
    play(action->data().toString());
}
