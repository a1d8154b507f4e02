// MainWindow: the renderer in the window (switching it, the colour adjustment it offers), the
// user shader and the engine's filter chains.
#include "MainWindow.h"

#include "Config.h"
#include "OSDFilter.h"
#include "OptionsMenu.h"
#include "VideoEQConfigPage.h"

#include <VeVU/AVPlayer.h>
#include <VeVU/DynamicShaderObject.h>
#include <VeVU/GLSLFilter.h>
#include <VeVU/LibAVFilterAudio.h>
#include <VeVU/LibAVFilterVideo.h>
#include <VeVU/OpenGLVideo.h>
#include <VeVU/ShaderCheck.h>
#include <VeVU/SubtitleFilter.h>
#include <VeVU/VideoRenderer.h>

#include <QMessageBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The largest value a 32-bit int holds, passed as the position to installFilter() to ask for the
// last place in the chain however many filters are already there.
constexpr int kFilterChainEnd = 0x7fffffff;

// The engines the colour adjustment can run on with a renderer, the first being selected.
QVector<VideoEQConfigPage::Engine> eqEnginesFor(VeVU::VideoRenderer::ColourAdjustment adjustment)
{
    // The returned list is never empty, and setRenderer() relies on that when it takes the first
    // engine. There is no default label, so a compiler that checks enum switches can point out a
    // new adjustment kind, which would get the software scaler until it has its own case.
    switch (adjustment) {
    case VeVU::VideoRenderer::ShaderColourAdjustment:
        return {VideoEQConfigPage::GLSL, VideoEQConfigPage::SWScale};
    case VeVU::VideoRenderer::ScalerColourAdjustment:
        return {VideoEQConfigPage::XV};
    case VeVU::VideoRenderer::SoftwareColourAdjustment:
        break;
    }
    return {VideoEQConfigPage::SWScale};
}

} // namespace

// Tries the renderer whose id is stored in the clicked entry. Until setRenderer() returns true the
// new object belongs to this method, which deletes it on each failure. The entry is then unchecked
// again, because the click has already toggled its mark. On success setRenderer() moves the mark
// itself.
void MainWindow::changeVO(QAction *action)
{
    // Clicking the entry in use toggles its mark off, so the mark is put back and the running
    // renderer is left alone.
    if (m_menu->renderer().isCurrent(action)) {
        action->setChecked(true);
        return;
    }
    VeVU::VideoRenderer *renderer = VeVU::VideoRenderer::create(action->data().toInt());
    if (!renderer || !renderer->isAvailable()) {
        // The text asks the renderer for its name and problem, so it must be built before the
        // delete. A null renderer is fine for both steps.
        const QString problem = unavailableRendererText(renderer);
        delete renderer;
        action->setChecked(false);
        QMessageBox::critical(nullptr, QStringLiteral("VeVU"), problem);
        return;
    }
    if (!setRenderer(renderer)) {
        action->setChecked(false);
        delete renderer;
    }
}

// Accepts null, for a renderer that could not be created. That case and an empty problem give the
// general sentence alone; otherwise a second line names the renderer and the reason. The pattern
// adds the full stop, so the problem text should come without one.
QString MainWindow::unavailableRendererText(const VeVU::VideoRenderer *renderer)
{
    const QString problem = renderer ? renderer->availabilityProblem() : QString();
    if (problem.isEmpty())
        return tr("not availabe on your platform!");
    //: %1 the renderer's name, %2 why it cannot draw here
    return tr("not availabe on your platform!") + QLatin1Char('\n')
           + tr("%1: %2.").arg(QString::fromLatin1(VeVU::VideoRenderer::name(renderer->id())),
                               problem);
}

// Makes the given renderer the window's own. The checks that return false come before anything is
// changed, so after a failure the old renderer still runs and the caller still owns the new one.
// After true, m_renderer holds it and the caller must not delete it.
bool MainWindow::setRenderer(VeVU::VideoRenderer *renderer)
{
    if (!renderer || !m_player)
        return false;
    if (!renderer->widget()) {
        QMessageBox::warning(nullptr, QStringLiteral("VeVU"), tr("Can not use this renderer"));
        return false;
    }
    // Both filters come off before the switch and are installed on the new renderer near the end,
    // once the old one is gone.
    m_osdFilter->uninstall();
    m_subtitleFilter->uninstall();
    renderer->widget()->setMouseTracking(true);
    // The player is moved to the new renderer before the old one is closed and deleted, so it is
    // not left with an output that no longer exists.
    m_player->setRenderer(renderer);
    if (m_renderer) {
        QWidget *old = m_renderer->widget();
        m_playerLayout->removeWidget(old);
        // Read before close(), because a widget with this attribute is deleted as a result of
        // closing. Deleting the renderer here as well would then destroy it twice.
        const bool deletesItself = old->testAttribute(Qt::WA_DeleteOnClose);
        old->close();
        if (!deletesItself)
            delete m_renderer;
    }
    // Set before the handlers called below, which work on m_renderer and would otherwise reach for
    // the old object.
    m_renderer = renderer;
    m_playerLayout->addWidget(renderer->widget());
    // The key shortcuts act on the video widget only: it takes the keyboard focus, and takes it
    // back when clicked.
    renderer->widget()->setFocusPolicy(Qt::StrongFocus);
    renderer->widget()->show(); // a hidden widget does not take the focus
    renderer->widget()->setFocus();

    // Needed for a switch that did not start from a menu click too: the menu follows the renderer
    // that was really installed.
    m_menu->showRenderer(renderer->id());

    // The page gets the engines in enum order, but the one selected is the first of the unsorted
    // list. A shader renderer gives {GLSL, SWScale}, so GLSL is selected wherever sorting puts it.
    const QVector<VideoEQConfigPage::Engine> engines = eqEnginesFor(renderer->colourAdjustment());
    QVector<VideoEQConfigPage::Engine> sorted = engines;
    std::sort(sorted.begin(), sorted.end());
    m_videoEQ->setEngines(sorted);
    m_videoEQ->setEngine(engines.first());
    renderer->forcePreferredPixelFormat(engines.first() != VideoEQConfigPage::SWScale);

    // Called directly because the new renderer needs the pixel format and the four colour values
    // even when the selected engine is the same as before.
    onVideoEQEngineChanged();
    m_osdFilter->installTo(renderer);
    m_subtitleFilter->installTo(renderer);
    // The user shader is set on the renderer's own OpenGL object, so it has to be handed over
    // again after each switch.
    onUserShaderChanged();
    return true;
}

// Prepares the pixel format for the selected engine, then sends all four colour values again. That
// second part moves an adjustment from the old path to the new one: each handler sets one side and
// resets the other.
void MainWindow::onVideoEQEngineChanged()
{
    if (!m_renderer)
        return;
    // The software path adjusts RGB frames; an engine output painting its own window converts
    // whatever it gets for the display.
    if (m_videoEQ->engine() == VideoEQConfigPage::SWScale && !m_renderer->enginePaintsWindow()) {
        m_renderer->forcePreferredPixelFormat(true);
        m_renderer->setPreferredPixelFormat(VeVU::VideoFormat::Format_RGB32);
    } else {
        m_renderer->forcePreferredPixelFormat(false);
    }
    // The handlers take the value in hundredths, so 0.25 on the page is passed as 25.
    onBrightnessChanged(int(m_videoEQ->brightness() * 100.0));
    onContrastChanged(int(m_videoEQ->contrast() * 100.0));
    onHueChanged(int(m_videoEQ->hue() * 100.0));
    onSaturationChanged(int(m_videoEQ->saturation() * 100.0));
}

// Applies one colour value either in the renderer or in the player's software path, never both.
template <typename RendererSet, typename PlayerSet>
static void applyAdjustment(VeVU::VideoRenderer *renderer, VeVU::AVPlayer *player, bool useRenderer,
                            qreal rendererValue, int playerValue, RendererSet setInRenderer,
                            PlayerSet setInPlayer)
{
    // Without a renderer or player nothing is lost: the value stays on the page, and setRenderer()
    // applies it when a renderer is installed.
    if (!renderer || !player)
        return;
    // The setter runs only if the engine is a renderer one, and its result tells whether the
    // renderer took the value. With 0.25 and 25, a renderer that accepts gets 0.25 and the player
    // 0; if it refuses, the renderer is reset to 0.0 and the player gets 25. Leaving out either
    // reset would adjust the picture twice.
    if (useRenderer && (renderer->*setInRenderer)(rendererValue)) {
        (player->*setInPlayer)(0);
        return;
    }
    (renderer->*setInRenderer)(0.0);
    (player->*setInPlayer)(playerValue);
}

// The argument only serves the player's software path. The renderer's value is read from the page,
// so the page must already hold the new value when this is called.
void MainWindow::onBrightnessChanged(int brightness)
{
    applyAdjustment(m_renderer, m_player, m_videoEQ->engine() != VideoEQConfigPage::SWScale,
                    m_videoEQ->brightness(), brightness, &VeVU::VideoOutput::setBrightness,
                    &VeVU::AVPlayer::setBrightness);
}

void MainWindow::onContrastChanged(int contrast)
{
    // Any engine other than SWScale, thus GLSL and XV alike, means the renderer is asked first.
    applyAdjustment(m_renderer, m_player, m_videoEQ->engine() != VideoEQConfigPage::SWScale,
                    m_videoEQ->contrast(), contrast, &VeVU::VideoOutput::setContrast,
                    &VeVU::AVPlayer::setContrast);
}

void MainWindow::onHueChanged(int hue)
{
    applyAdjustment(m_renderer, m_player, m_videoEQ->engine() != VideoEQConfigPage::SWScale,
                    m_videoEQ->hue(), hue, &VeVU::VideoOutput::setHue, &VeVU::AVPlayer::setHue);
}

void MainWindow::onSaturationChanged(int saturation)
{
    applyAdjustment(m_renderer, m_player, m_videoEQ->engine() != VideoEQConfigPage::SWScale,
                    m_videoEQ->saturation(), saturation, &VeVU::VideoOutput::setSaturation,
                    &VeVU::AVPlayer::setSaturation);
}

// Brings the renderer's user shader in line with the configuration. It runs after a renderer
// switch as well as after a change of settings, so it must cope with a shader and filter that
// already exist.
void MainWindow::onUserShaderChanged()
{
    // A renderer that offers no OpenGL object cannot run a user shader, so there is nothing to
    // set.
    VeVU::OpenGLVideo *gl = m_renderer ? m_renderer->opengl() : nullptr;
    if (!gl)
        return;
    const Config &config = Config::instance();
    if (!config.userShaderEnabled()) {
        gl->setUserShader(nullptr);
        return;
    }
    if (config.intermediateFBO()) {
        // Created on first use with the window as parent, then kept, so later calls only install
        // or uninstall it.
        if (!m_glslFilter)
            m_glslFilter = new VeVU::GLSLFilter(this);
        m_glslFilter->installTo(m_renderer);
    } else if (m_glslFilter) {
        m_glslFilter->uninstall();
    }
    if (!m_shader)
        m_shader = new VeVU::DynamicShaderObject(this);
    // The one shader object is reused, so all three parts are refreshed before the compile check,
    // which looks at the object as it stands.
    m_shader->setHeader(config.fragHeader());
    m_shader->setSample(config.fragSample());
    m_shader->setPostProcess(config.fragPostProcess());
    // A shader that does not build would leave the engine a blank picture: play without it.
    const QString error = VeVU::userShaderCompileError(*m_shader);
    if (!error.isEmpty()) {
        qWarning("the user shader does not compile, playing without it: %s", qUtf8Printable(error));
        gl->setUserShader(nullptr);
        showOSDMessage(tr("The shader does not compile; playing without it"));
        return;
    }
    gl->setUserShader(m_shader);
}

// Replaces the filter with a fresh one built from the current configuration. Needs a player to
// install it on.
void MainWindow::onAVFilterVideoConfigChanged()
{
    if (m_avfilterVideo) {
        // Taken out of the player before the delete, so that the chain does not keep a pointer to
        // a destroyed filter.
        m_avfilterVideo->uninstall();
        delete m_avfilterVideo;
    }
    const Config &config = Config::instance();
    m_avfilterVideo = new VeVU::LibAVFilterVideo(this);
    // Set before installing, so a filter that is switched off in the configuration does not enter
    // the chain enabled.
    m_avfilterVideo->setEnabled(config.avfilterVideoEnable());
    m_player->installFilter(m_avfilterVideo, kFilterChainEnd);
    m_avfilterVideo->setOptions(config.avfilterVideoOptions());
}

// The audio counterpart of onAVFilterVideoConfigChanged(), with the same order of uninstall,
// delete and rebuild. Here the filter installs itself on the player and no position is given.
void MainWindow::onAVFilterAudioConfigChanged()
{
    if (m_avfilterAudio) {
        m_avfilterAudio->uninstall();
        delete m_avfilterAudio;
    }
    const Config &config = Config::instance();
    m_avfilterAudio = new VeVU::LibAVFilterAudio(this);
    m_avfilterAudio->setEnabled(config.avfilterAudioEnable());
    m_avfilterAudio->installTo(m_player);
    m_avfilterAudio->setOptions(config.avfilterAudioOptions());
}
