/*
 * Builds the player's options menu and reports what the user picks as signals, leaving the work to
 * whoever connects to them. The constructor creates the submenus, and with them the actions and
 * boxes that the getters and setters use later. State comes back in through the show and set
 * methods, which update marks and values to match the player. Audio track, channel, aspect ratio
 * and renderer each keep their checked entry in a MenuChoice, so a choice that fails can be
 * undone; the clock menu uses an exclusive action group.
 */
#include "OptionsMenu.h"

#include "ClickableMenu.h"
#include "DecoderConfigPage.h"
#include "PlayList.h"
#include "VideoEQConfigPage.h"

#include <VeVU/VideoRenderer.h>

#include <QActionGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QSpinBox>
#include <QTextCodec>
#include <QTimeEdit>
#include <QTimer>
#include <QWidgetAction>

namespace {

// Adds a checkable entry with a data value to a menu and, when given, an exclusive group.
QAction *addChoice(QMenu *menu, const QString &text, const QVariant &data,
                   QActionGroup *group = nullptr)
{
    // Without a group nothing here unchecks the other entries; such menus leave that to a
    // MenuChoice or to the receiver of the click.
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
    // The action takes ownership of the widget and is itself a child of the menu, so both go when
    // the menu goes. Callers must not delete the widget afterwards.
    auto *action = new QWidgetAction(menu);
    action->setDefaultWidget(widget);
    menu->addAction(action);
}

} // namespace

// The order of the calls is the order of the entries on screen. Both play lists end up owned by
// widget actions in this menu.
OptionsMenu::OptionsMenu(PlayList *playList, PlayList *history, QWidget *parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("optionsMenu"));
    addPlayListMenus(playList, history);
    addProgramEntries();
    addSeparator();
    addSeparator();

    addMenu(addSpeedMenu());
    addMenu(addRepeatMenu());
    addSeparator();
    addMenu(addClockMenu());
    addMenu(addSubtitleMenu());

    // Starts empty. showNoAudioTracks() or showAudioTracks() adds the entries.
    m_audioTrackMenu = new ClickableMenu(tr("Audio track"), this);
    addMenu(m_audioTrackMenu);

    addMenu(addChannelMenu());
    addMenu(addAspectRatioMenu());

    auto *colorMenu = new ClickableMenu(tr("Color space"), this);
    addMenu(colorMenu);
    m_videoEQ = new VideoEQConfigPage(colorMenu);
    addWidgetEntry(colorMenu, m_videoEQ);

    auto *decoderMenu = new ClickableMenu(tr("Decoder"), this);
    addMenu(decoderMenu);
    m_decoderPage = new DecoderConfigPage(decoderMenu);
    addWidgetEntry(decoderMenu, m_decoderPage);

    addMenu(addRendererMenu());
}

void OptionsMenu::addPlayListMenus(PlayList *playList, PlayList *history)
{
    QMenu *playListMenu = addMenu(tr("Play list"));
    m_repeatAllAction = playListMenu->addAction(tr("Repeat all"));
    m_repeatAllAction->setObjectName(QStringLiteral("repeatAll"));
    m_repeatAllAction->setCheckable(true);
    connect(m_repeatAllAction, &QAction::toggled, this, &OptionsMenu::repeatAllToggled);
    addWidgetEntry(playListMenu, playList);

    QMenu *historyMenu = addMenu(tr("History"));
    addWidgetEntry(historyMenu, history);
}

void OptionsMenu::addProgramEntries()
{
    addSeparator();
    addAction(tr("About"), this, &OptionsMenu::aboutRequested);
    addAction(tr("Help"), this, &OptionsMenu::helpRequested);
    // Kept in a member, unlike its neighbours, because setDonateVisible() can hide it later.
    m_donateAction = addAction(tr("Donate"), this, &OptionsMenu::donateRequested);
    addAction(tr("Setup"), this, &OptionsMenu::setupRequested);
}

bool OptionsMenu::repeatsAll() const
{
    return m_repeatAllAction->isChecked();
}

void OptionsMenu::setDonateVisible(bool visible)
{
    m_donateAction->setVisible(visible);
}

QMenu *OptionsMenu::addSpeedMenu()
{
    auto *menu = new QMenu(tr("Speed"), this);
    auto *speedBox = new QDoubleSpinBox(menu);
    // The step of 0.01 fits the two decimals a double spin box shows by default, and the lower
    // limit keeps the speed above zero.
    speedBox->setRange(0.01, 20);
    speedBox->setSingleStep(0.01);
    speedBox->setValue(1.0);
    // An unfinished or unacceptable entry goes back to the last valid speed instead of jumping to
    // the nearest limit.
    speedBox->setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    // Connected after the start value is set, so building the menu does not announce a speed
    // change.
    connect(speedBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &OptionsMenu::speedChanged);
    addWidgetEntry(menu, speedBox);
    return menu;
}

// Builds the enable entry and a panel with the count and the two time boxes. The panel starts
// disabled, and toggling the entry only emits repeatToggled(); the panel is opened by
// setRepeatEnabled().
ClickableMenu *OptionsMenu::addRepeatMenu()
{
    auto *menu = new ClickableMenu(tr("Repeat"), this);
    m_repeatEnableAction = menu->addAction(tr("Enable"));
    m_repeatEnableAction->setCheckable(true);
    connect(m_repeatEnableAction, &QAction::toggled, this, &OptionsMenu::repeatToggled);

    auto *panel = new QWidget(menu);
    auto *form = new QFormLayout(panel);
    m_repeatBox = new QSpinBox(panel);
    m_repeatBox->setObjectName(QStringLiteral("repeatCount"));
    // The minimum has to be lowered first: a spin box starts with a range of 0 to 99 and would
    // turn the -1 into 0.
    m_repeatBox->setMinimum(-1);
    m_repeatBox->setValue(-1);
    m_repeatBox->setToolTip(QStringLiteral("-1: ") + tr("infinity"));
    connect(m_repeatBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &OptionsMenu::repeatCountChanged);
    form->addRow(tr("Times"), m_repeatBox);
    m_repeatA = new QTimeEdit(panel);
    m_repeatB = new QTimeEdit(panel);
    m_repeatA->setObjectName(QStringLiteral("repeatFrom"));
    m_repeatB->setObjectName(QStringLiteral("repeatTo"));
    for (QTimeEdit *edit : {m_repeatA, m_repeatB}) {
        edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        edit->setToolTip(tr("negative value means from the end"));
        // Lets eventFilter() see the boxes receive the focus.
        edit->installEventFilter(this);
    }
    connect(m_repeatA, &QTimeEdit::timeChanged, this, &OptionsMenu::repeatFromChanged);
    connect(m_repeatB, &QTimeEdit::timeChanged, this, &OptionsMenu::repeatToChanged);
    form->addRow(tr("From"), m_repeatA);
    form->addRow(tr("To"), m_repeatB);
    panel->setEnabled(false);

    m_repeatAction = new QWidgetAction(menu);
    m_repeatAction->setDefaultWidget(panel);
    menu->addAction(m_repeatAction);
    return menu;
}

bool OptionsMenu::isRepeatEnabled() const
{
    return m_repeatEnableAction->isChecked();
}

// The panel is set on each call, not only when the mark changes, so it also follows when the
// user's click has already toggled the entry. If the mark does change here, repeatToggled() is
// emitted.
void OptionsMenu::setRepeatEnabled(bool enabled)
{
    m_repeatEnableAction->setChecked(enabled);
    m_repeatAction->defaultWidget()->setEnabled(enabled);
}

int OptionsMenu::repeatCount() const
{
    return m_repeatBox->value();
}

QTime OptionsMenu::repeatFrom() const
{
    return m_repeatA->time();
}

QTime OptionsMenu::repeatTo() const
{
    return m_repeatB->time();
}

// The boxes keep their times inside this range, so set it before setRepeatPoints(). With a range
// still ending at 00:10:00, a time of 00:20:00 would be cut to 00:10:00. Narrowing the range can
// move a time as well and so emit its change signal.
void OptionsMenu::setRepeatRange(const QTime &start, const QTime &stop)
{
    for (QTimeEdit *edit : {m_repeatA, m_repeatB})
        edit->setTimeRange(start, stop);
}

void OptionsMenu::setRepeatPoints(const QTime &from, const QTime &to)
{
    m_repeatA->setTime(from);
    m_repeatB->setTime(to);
}

bool OptionsMenu::eventFilter(QObject *watched, QEvent *event)
{
    // A time box focused inside a menu has no section selected, and then takes no digits:
    // select the section the click chose once the focus has settled.
    if (event->type() == QEvent::FocusIn && (watched == m_repeatA || watched == m_repeatB)) {
        auto *edit = static_cast<QTimeEdit *>(watched);
        // A delay of zero runs the selection after the pending events, including the click that
        // gave the focus. With the box as context the call is dropped if the box is destroyed
        // first, and the focus is checked again because it may have moved on.
        QTimer::singleShot(0, edit, [edit] {
            if (edit->hasFocus())
                edit->setSelectedSection(edit->currentSection());
        });
    }
    // The event is passed on in each case; the filter only watches it.
    return QMenu::eventFilter(watched, event);
}

ClickableMenu *OptionsMenu::addClockMenu()
{
    auto *menu = new ClickableMenu(tr("Clock"), this);
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    // The number stored with each entry is what clockChosen() carries, so receivers depend on
    // these values and not on the translated texts.
    QAction *autoClock = addChoice(menu, tr("Auto"), -1, group);
    autoClock->setChecked(true);
    autoClock->setToolTip(tr("Take effect in next playback"));
    addChoice(menu, tr("Audio"), 0, group);
    addChoice(menu, tr("Video"), 2, group);
    connect(menu, &QMenu::triggered, this, [this](QAction *action) {
        action->setChecked(true);
        emit clockChosen(action->data().toInt());
    });
    return menu;
}

ClickableMenu *OptionsMenu::addSubtitleMenu()
{
    auto *menu = new ClickableMenu(tr("Subtitle"), this);
    m_subtitleEnableAction = menu->addAction(tr("Enable"));
    m_subtitleEnableAction->setCheckable(true);
    connect(m_subtitleEnableAction, &QAction::toggled, this, &OptionsMenu::subtitleEnabledToggled);
    m_subtitleAutoLoadAction = menu->addAction(tr("Auto load"));
    m_subtitleAutoLoadAction->setCheckable(true);
    connect(m_subtitleAutoLoadAction, &QAction::toggled, this,
            &OptionsMenu::subtitleAutoLoadToggled);
    menu->addAction(tr("Open"), this, &OptionsMenu::subtitleOpenRequested);

    auto *panel = new QWidget(menu);
    auto *form = new QFormLayout(panel);
    m_subtitleEngineBox = new QComboBox(panel);
    // The engine name serves as both text and data, and subtitleEngine() reads the data.
    for (const QString &engine : {QStringLiteral("FFmpeg"), QStringLiteral("LibASS")})
        m_subtitleEngineBox->addItem(engine, engine);
    m_subtitleEngineBox->setToolTip(tr("FFmpeg supports more subtitles but only render plain text")
                                    + QLatin1Char('\n') + tr("LibASS supports ass styles"));
    // textActivated comes only from a choice by the user, so selecting an entry from code does not
    // emit subtitleEngineChosen().
    connect(m_subtitleEngineBox, &QComboBox::textActivated, this,
            [this] { emit subtitleEngineChosen(subtitleEngine()); });
    form->addRow(tr("Engine"), m_subtitleEngineBox);

    m_subtitleCharsetBox = new QComboBox(panel);
    // The first two texts are translated, so the fixed name is stored as data for
    // subtitleCharset() to return. For the codecs after them both are the codec's own name.
    m_subtitleCharsetBox->addItem(tr("Auto detect"), QStringLiteral("AutoDetect"));
    m_subtitleCharsetBox->addItem(tr("System"), QStringLiteral("System"));
    for (const QByteArray &codec : QTextCodec::availableCodecs())
        m_subtitleCharsetBox->addItem(QString::fromLatin1(codec), QString::fromLatin1(codec));
    m_subtitleCharsetBox->setToolTip(tr("Auto detect requires libchardet"));
    connect(m_subtitleCharsetBox, &QComboBox::textActivated, this,
            [this] { emit subtitleCharsetChosen(subtitleCharset()); });
    form->addRow(tr("Charset"), m_subtitleCharsetBox);
    addWidgetEntry(menu, panel);
    return menu;
}

QString OptionsMenu::subtitleEngine() const
{
    return m_subtitleEngineBox->currentData().toString();
}

QByteArray OptionsMenu::subtitleCharset() const
{
    // The data is a string, which the variant converts to UTF-8 bytes.
    return m_subtitleCharsetBox->currentData().toByteArray();
}

// Shows the given state without emitting the toggled signals. Unblocked, the change would be
// reported as if the user had clicked the entries. The blockers lift themselves at the end of the
// method.
void OptionsMenu::setSubtitleChecks(bool enabled, bool autoLoad)
{
    const QSignalBlocker enableBlocker(m_subtitleEnableAction);
    const QSignalBlocker autoLoadBlocker(m_subtitleAutoLoadAction);
    m_subtitleEnableAction->setChecked(enabled);
    m_subtitleAutoLoadAction->setChecked(autoLoad);
}

namespace {

QAction *addTrackEntry(QMenu *menu, const QString &text, int track)
{
    QAction *action = menu->addAction(text);
    action->setData(track);
    action->setCheckable(true);
    return action;
}

} // namespace

void OptionsMenu::showNoAudioTracks()
{
    // The external entry is the first one added to the menu, a position showAudioTracks() relies
    // on.
    if (m_audioTrackMenu->actions().isEmpty())
        addTrackEntry(m_audioTrackMenu, tr("External"), -1);
    // With no current entry, the next showAudioTracks() does not take its shortcut and checks the
    // number of entries.
    m_audioTrack.setCurrent(nullptr);
}

// Fits the menu to the given number of tracks and marks the one playing. The menu holds the
// external entry with data -1 first, then one entry for each track, numbered from 0, which makes
// count + 1 entries.
void OptionsMenu::showAudioTracks(int count, int current, bool external)
{
    const QList<QAction *> actions = m_audioTrackMenu->actions();
    QAction *shown = m_audioTrack.current();
    // The entries are left as they are when their number is right and the current one already
    // stands for the playing track.
    if (!(shown && actions.size() == count + 1 && shown->data().toInt() == current)) {
        while (m_audioTrackMenu->actions().size() > count + 1) {
            // Removing an action from a menu does not delete it, hence the delete. If it was the
            // current entry, the QPointer in MenuChoice becomes null by itself.
            QAction *last = m_audioTrackMenu->actions().last();
            m_audioTrackMenu->removeAction(last);
            delete last;
        }
        if (m_audioTrackMenu->actions().isEmpty())
            addTrackEntry(m_audioTrackMenu, tr("External"), -1);
        while (m_audioTrackMenu->actions().size() <= count) {
            // The external entry takes one place, so the next track number is the size minus one.
            // For two tracks, sizes 1 and 2 add tracks 0 and 1, and the loop ends at size 3.
            const int k = m_audioTrackMenu->actions().size() - 1;
            addTrackEntry(m_audioTrackMenu, QString::number(k), k);
        }
    }
    for (QAction *action : m_audioTrackMenu->actions()) {
        if (current < 0 || action->data().toInt() != current) {
            action->setChecked(false);
        } else if (!external) {
            m_audioTrack.setCurrent(action);
            action->setChecked(true);
        }
    }
    if (external)
        m_audioTrack.setCurrent(m_audioTrackMenu->actions().first());
    // Marked once more at the end, because a click on the entry already in use has toggled its
    // mark off and the loop may not have restored it.
    if (m_audioTrack.current())
        m_audioTrack.current()->setChecked(true);
}

ClickableMenu *OptionsMenu::addChannelMenu()
{
    m_channelMenu = new ClickableMenu(tr("Channel"), this);
    auto *group = new QActionGroup(m_channelMenu);
    group->setExclusive(true);
    // The data is the layout number that showChannelLayout() looks up, so the order on screen is
    // free to differ from the numeric order.
    addChoice(m_channelMenu, tr("As input"), 4, group);
    addChoice(m_channelMenu, tr("Stereo"), 3, group);
    addChoice(m_channelMenu, tr("Mono (center)"), 2, group);
    addChoice(m_channelMenu, tr("Left"), 0, group);
    addChoice(m_channelMenu, tr("Right"), 1, group);
    return m_channelMenu;
}

void OptionsMenu::showChannelLayout(int layout)
{
    // A layout that no entry stands for leaves the whole menu unchecked.
    m_channel.select(m_channelMenu->actions(), layout);
}

QMenu *OptionsMenu::addAspectRatioMenu()
{
    m_aspectRatioMenu = new QMenu(tr("Aspect ratio"), this);
    // There is no action group here: the MenuChoice keeps the single mark, so a refused choice can
    // fall back to the previous entry. The first entry is the starting choice.
    m_aspectRatio.accept(addChoice(m_aspectRatioMenu, tr("Video"), 0));
    addChoice(m_aspectRatioMenu, tr("Window"), -1);
    // Positive data is the ratio itself, about 1.33 here and 1.78 for the next entry. Zero and the
    // negative values stand for the entries that have no fixed ratio.
    addChoice(m_aspectRatioMenu, QStringLiteral("4:3"), 4.0 / 3.0);
    addChoice(m_aspectRatioMenu, QStringLiteral("16:9"), 16.0 / 9.0);
    addChoice(m_aspectRatioMenu, tr("Custom"), -2);
    return m_aspectRatioMenu;
}

// Once the application is forced to raster widgets, a renderer that composes into an OpenGL window
// is ruled out. Without that attribute each renderer passes.
bool OptionsMenu::canSwitchTo(VeVU::VideoRendererId id)
{
    return !QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets)
           || !VeVU::VideoRenderer::composesIntoOpenGLWindow(id);
}

// Call this once for an entry, since it wraps the present text and a second call would add the
// note again.
void OptionsMenu::markNeedsRestart(QAction *action)
{
    action->setText(tr("%1 (needs a restart)").arg(action->text()));
    action->setToolTip(
        tr("The window was made without OpenGL for the renderer chosen at start. "
           "Start the player with an OpenGL renderer (-vo opengl) to use this one."));
    action->setEnabled(false);
}

ClickableMenu *OptionsMenu::addRendererMenu()
{
    m_rendererMenu = new ClickableMenu(tr("Renderer"), this);
    // next() without an argument gives the first registered id, and a null result ends the walk.
    for (VeVU::VideoRendererId *id = VeVU::VideoRenderer::next(); id;
         id = VeVU::VideoRenderer::next(id)) {
        // The window puts the renderer's widget into its layout, and MainWindow::setRenderer()
        // turns down a renderer without one, so the others are not listed.
        if (!VeVU::VideoRenderer::isWidgetRenderer(*id))
            continue;
        const char *name = VeVU::VideoRenderer::name(*id);
        QAction *action = addChoice(m_rendererMenu, QString::fromLatin1(name), *id);
        // What this platform can never draw with is shown, but not offered.
        action->setEnabled(VeVU::VideoRenderer::isSupported(*id));
        // Only an entry that is still enabled gets the restart note. For a renderer the platform
        // does not support, a restart would not help.
        if (action->isEnabled() && !canSwitchTo(*id))
            markNeedsRestart(action);
        m_rendererActions.append(action);
    }
    // A starting choice until showRenderer() reports the renderer in use; the list can be empty,
    // and then nothing is current.
    if (!m_rendererActions.isEmpty())
        m_renderer.accept(m_rendererActions.first());
    return m_rendererMenu;
}

// Only moves the mark and does not switch anything. MainWindow::setRenderer() calls it once the
// new renderer is in place.
void OptionsMenu::showRenderer(VeVU::VideoRendererId id)
{
    m_renderer.select(m_rendererActions, id);
}
