// Plays one file to its end in an OpenGL renderer window, for CPU measurements, and prints
// how many pictures reached the window.
// Usage: renderer_cpu_player FILE WIDTHxHEIGHT

#include <VeVU/AVPlayer.h>
#include <VeVU/AudioOutput.h>
#include <VeVU/VideoRenderer.h>

#include <QApplication>
#include <QOpenGLWidget>

#include <clocale>
#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: renderer_cpu_player FILE WIDTHxHEIGHT\n");
        return 2;
    }
    const QStringList size = args.at(2).split(QLatin1Char('x'));
    std::unique_ptr<VeVU::VideoRenderer> renderer(
        VeVU::VideoRenderer::create(VeVU::VideoRendererId_OpenGLWidget));
    renderer->widget()->resize(size.value(0).toInt(), size.value(1).toInt());
    renderer->widget()->show();

    VeVU::AVPlayer player;
    player.audio()->setBackends({QStringLiteral("null")});
    player.setRenderer(renderer.get());
    int shown = 0;
    if (auto *gl = qobject_cast<QOpenGLWidget *>(renderer->widget()))
        QObject::connect(gl, &QOpenGLWidget::frameSwapped, &app, [&] { ++shown; });
    int status = 1;
    QObject::connect(&player, &VeVU::AVPlayer::mediaStatusChanged, &app, [&](VeVU::MediaStatus s) {
        if (s == VeVU::EndOfMedia || s == VeVU::InvalidMedia) {
            status = s == VeVU::EndOfMedia ? 0 : 1;
            app.quit();
        }
    });
    player.play(args.at(1));
    app.exec();
    player.setRenderer(nullptr);
    std::printf("frames shown: %d\n", shown);
    return status;
}
