// Plays one file to its end in a renderer window, for CPU measurements, and prints how many
// pictures reached the window.
// Usage: renderer_cpu_player FILE WIDTHxHEIGHT [RENDERER_ID]
// (the renderer id as in VeVU/VideoRenderer.h; the default is VideoRendererId_GLWidget2)

#include <VeVU/AVPlayer.h>
#include <VeVU/AudioOutput.h>
#include <VeVU/VideoRenderer.h>

#include <QApplication>
#include <QWidget>

#include <clocale>
#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: renderer_cpu_player FILE WIDTHxHEIGHT [RENDERER_ID]\n");
        return 2;
    }
    const QStringList size = args.at(2).split(QLatin1Char('x'));
    const VeVU::VideoRendererId id =
        args.size() > 3 ? args.at(3).toInt() : VeVU::VideoRendererId_GLWidget2;
    std::unique_ptr<VeVU::VideoRenderer> renderer(VeVU::VideoRenderer::create(id));
    if (!renderer || !renderer->isAvailable()) {
        std::fprintf(stderr, "renderer %d is not available here\n", id);
        return 2;
    }
    renderer->widget()->resize(size.value(0).toInt(), size.value(1).toInt());
    renderer->widget()->show();

    VeVU::AVPlayer player;
    player.audio()->setBackends({QStringLiteral("null")});
    player.setRenderer(renderer.get());
    int shown = 0;
    QObject::connect(&player, &VeVU::AVPlayer::frameShown, &app, [&] { ++shown; });
    int status = 1;
    QObject::connect(&player, &VeVU::AVPlayer::mediaStatusChanged, &app, [&](VeVU::MediaStatus s) {
        if (s == VeVU::EndOfMedia || s == VeVU::InvalidMedia) {
            status = s == VeVU::EndOfMedia ? 0 : 1;
            app.quit();
        }
    });
    // As the player does: the file is loaded once the renderer can take the engine's video.
    const QString file = args.at(1);
    if (renderer->isReadyForVideo())
        player.play(file);
    else
        renderer->onReadyForVideo(&player, [&] {
            if (!player.isPlaying())
                player.play(file);
        });
    app.exec();
    player.setRenderer(nullptr);
    std::printf("frames shown: %d\n", shown);
    return status;
}
