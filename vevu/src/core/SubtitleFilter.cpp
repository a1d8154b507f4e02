/*
 * Turns subtitle settings into engine properties and chooses which subtitle track is shown; the
 * engine does the drawing. Setters store their value and send it through set(), which drops it
 * while there is no player, so setPlayer() sends the stored auto-load, engine, codec, style and
 * visibility choices again. When the player starts a new media, loadSubtitles() adds the file set
 * by the user or picks a track, and its answer arrives later in a callback. The text on screen
 * comes back as an observed property and is passed on by textChanged().
 */
#include <VeVU/SubtitleFilter.h>

#include <VeVU/AVPlayer.h>

#include "mpv/EngineProperties.h"
#include "mpv/MpvSession.h"

#include <QFileInfo>
#include <QTextCodec>

namespace VeVU {

SubtitleFilter::SubtitleFilter(QObject *parent) : VideoFilter(parent)
{
    m_font.setPixelSize(40);
    // Enabling or disabling the filter has to reach the engine, because process() draws nothing
    // that could simply be left out.
    connect(this, &Filter::enabledChanged, this, &SubtitleFilter::applyVisibility);
}

void SubtitleFilter::set(QLatin1String name, const QVariant &value)
{
    if (m_player)
        m_player->session()->setProperty(name, value);
}

void SubtitleFilter::setPlayer(AVPlayer *player)
{
    // Setting the same player again must not connect the signals a second time, or each start
    // would load the subtitles twice.
    if (player == m_player)
        return;
    for (const QMetaObject::Connection &c : qAsConst(m_connections))
        disconnect(c);
    // The old handles are dropped after disconnecting, so the list holds just the connections to
    // the present player.
    m_connections.clear();
    m_player = player;
    if (!player)
        return;
    MpvSession *session = player->session();
    // The session reports a property's changes once it is observed; onEngineProperty() depends on
    // this.
    session->observe(EngineProperty::subtitleText);
    m_connections << connect(session, &MpvSession::propertyChanged, this,
                             &SubtitleFilter::onEngineProperty);
    m_connections << connect(player, &AVPlayer::started, this, &SubtitleFilter::onStarted);
    m_connections << connect(player, &AVPlayer::stopped, this, [this] {
        // The source is kept if the player already reports playing again when this runs, so a new
        // load is not wiped out.
        if (m_player && !m_player->isPlaying())
            m_loadedSource.clear();
    });
    applyAutoLoad();
    // Passing the stored value through its own setter leaves it unchanged and sends it to the new
    // session.
    setEngines(m_engines);
    setCodec(m_codec);
    applyStyle();
    applyVisibility();
}

void SubtitleFilter::setFile(const QString &path)
{
    if (path == m_file)
        return;
    m_file = path;
    emit fileChanged();
    // While nothing plays the path is just stored, and onStarted() loads it with the next media.
    if (m_player && m_player->isPlaying())
        loadSubtitles();
}

void SubtitleFilter::setAutoLoad(bool enabled)
{
    if (enabled == m_autoLoad)
        return;
    m_autoLoad = enabled;
    applyAutoLoad();
    emit autoLoadChanged(enabled);
}

void SubtitleFilter::applyAutoLoad()
{
    // Files beside the media whose names contain the media's name; used from the next load.
    set(EngineProperty::subtitleAutoLoad,
        m_autoLoad ? QStringLiteral("fuzzy") : QStringLiteral("no"));
}

void SubtitleFilter::setEngines(const QStringList &engines)
{
    SubtitleAPIProxy::setEngines(engines);
    // Only the first engine counts, whatever its letter case: "libass" first gives "no" and keeps
    // the subtitle's styling, while an empty list or another name in first place gives "strip".
    const bool styled =
        !engines.isEmpty()
        && engines.first().compare(QLatin1String("LibASS"), Qt::CaseInsensitive) == 0;
    // Plain text drops the subtitle's own styling and draws it in ours.
    set(EngineProperty::subtitleAssOverride,
        styled ? QStringLiteral("no") : QStringLiteral("strip"));
}

void SubtitleFilter::setCodec(const QByteArray &codec)
{
    SubtitleAPIProxy::setCodec(codec);
    // Any name other than the two special ones goes to the engine as it is. Those two are compared
    // with their exact letter case.
    QString engineCodec = QString::fromLatin1(codec);
    if (codec.isEmpty() || codec == "AutoDetect")
        engineCodec = QStringLiteral("auto");
    else if (codec == "System")
        engineCodec = QString::fromLatin1(QTextCodec::codecForLocale()->name());
    set(EngineProperty::subtitleCodepage, engineCodec);
}

void SubtitleFilter::setFont(const QFont &font)
{
    m_font = font;
    applyStyle();
}

void SubtitleFilter::setColor(const QColor &color)
{
    m_color = color;
    applyStyle();
}

void SubtitleFilter::setOutlineColor(const QColor &color)
{
    m_outlineColor = color;
    applyStyle();
}

void SubtitleFilter::setOutline(bool enabled)
{
    m_outline = enabled;
    applyStyle();
}

void SubtitleFilter::setBottomMargin(int pixels)
{
    // A negative margin becomes 0.
    m_bottomMargin = qMax(0, pixels);
    applyStyle();
}

void SubtitleFilter::setDelay(double seconds)
{
    m_delay = seconds;
    set(EngineProperty::subtitleDelay, seconds);
}

void SubtitleFilter::setFontsDir(const QString &dir)
{
    m_fontsDir = dir;
    // An empty directory is stored but not sent, so the engine keeps the one it had.
    if (!dir.isEmpty())
        set(EngineProperty::subtitleFontsDir, dir);
}

void SubtitleFilter::applyStyle()
{
    // QFont gives -1 as pixel size when the font was set in points, so points are converted at 96
    // dots per inch: 12 points become 12 * 96 / 72 = 16 pixels. The size sent is at least 1.
    // Colours go out as "#AARRGGBB", and a border size of 0 is how the outline is switched off.
    const double size =
        m_font.pixelSize() > 0 ? m_font.pixelSize() : m_font.pointSizeF() * 96.0 / 72.0;
    set(EngineProperty::subtitleFont, m_font.family());
    set(EngineProperty::subtitleFontSize, qMax(1.0, size));
    set(EngineProperty::subtitleBold, m_font.bold());
    set(EngineProperty::subtitleItalic, m_font.italic());
    set(EngineProperty::subtitleColor, m_color.name(QColor::HexArgb));
    set(EngineProperty::subtitleBorderColor, m_outlineColor.name(QColor::HexArgb));
    set(EngineProperty::subtitleBorderSize, m_outline ? 3.0 : 0.0);
    set(EngineProperty::subtitleMarginY, m_bottomMargin);
    set(EngineProperty::subtitleDelay, m_delay);
}

void SubtitleFilter::applyVisibility()
{
    set(EngineProperty::subtitleVisibility, isEnabled());
}

void SubtitleFilter::onStarted()
{
    // Each repetition starts again with the same tracks; only a new media needs a choice.
    if (!m_player || m_player->currentRepeat() > 0)
        return;
    loadSubtitles();
}

void SubtitleFilter::loadSubtitles()
{
    if (!m_player)
        return;
    MpvSession *session = m_player->session();
    // A file set by the user wins over automatic choice. This branch returns even if adding the
    // file fails later, so there is no fall back to another track.
    if (!m_file.isEmpty()) {
        // The copy makes the callback report the path that was asked for, even if m_file has
        // changed by then.
        const QString file = m_file;
        // The answer may come after this filter is destroyed, so the callback tests this guarded
        // pointer before it touches any member.
        QPointer<SubtitleFilter> self(this);
        session->command({EngineCommand::subAdd, file, QStringLiteral("select")},
                         [self, this, file](int error, const QVariant &) {
                             if (!self)
                                 return;
                             if (error < 0) {
                                 emit loadFailed(file);
                                 return;
                             }
                             m_loadedSource = file;
                             emit loaded(file);
                         });
        return;
    }
    if (!m_autoLoad)
        return;
    QPointer<SubtitleFilter> self(this);
    // The player is tested again in the callback because it can be removed while the request is
    // under way.
    session->getProperty(EngineProperty::trackList, [self, this](int error, const QVariant &list) {
        if (!self || error < 0 || !m_player)
            return;
        // Files found beside the media first, then the media's own subtitle tracks.
        QVariantMap chosen;
        for (const QVariant &t : list.toList()) {
            const QVariantMap track = t.toMap();
            if (track.value(EngineField::type).toString() != QLatin1String("sub"))
                continue;
            const bool external = track.value(EngineField::external).toBool();
            // The first subtitle track is taken, then replaced once by the first external one.
            // With embedded track 1 and external tracks 2 and 3, the choice goes from 1 to 2 and
            // stays there.
            if (chosen.isEmpty() || (external && !chosen.value(EngineField::external).toBool()))
                chosen = track;
        }
        if (chosen.isEmpty())
            return;
        m_player->session()->setProperty(EngineProperty::subtitleTrack,
                                         chosen.value(EngineField::id));
        // An embedded track has no file name, so it is reported by its id: track 1 becomes "#1".
        m_loadedSource = chosen.value(EngineField::external).toBool()
                             ? chosen.value(EngineField::externalFilename).toString()
                             : QStringLiteral("#%1").arg(chosen.value(EngineField::id).toInt());
        emit loaded(m_loadedSource);
    });
}

void SubtitleFilter::onEngineProperty(const QString &name, const QVariant &value)
{
    // The session's signal carries a name because it serves more than one property, so others are
    // passed over here.
    if (name != EngineProperty::subtitleText)
        return;
    const QString text = value.toString();
    // An unchanged text is not announced again.
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged(text);
}

void SubtitleFilter::process(Statistics *, VideoFrame *)
{
    // The engine draws subtitles into the frame before any output sees it.
}

} // namespace VeVU
