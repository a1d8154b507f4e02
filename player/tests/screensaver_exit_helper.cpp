// Uses the screen saver controller as the player does, then quits at once:
//   screensaver_exit_helper disable    keeps the screen saver away, quits while playing
//   screensaver_exit_helper untouched  creates the controller only
#include "ScreenSaver.h"

#include <QCoreApplication>
#include <QTimer>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Player"));
    const QString mode = QCoreApplication::arguments().value(1);
    if (mode == QLatin1String("disable"))
        ScreenSaver::instance().disable();
    else if (mode == QLatin1String("untouched"))
        ScreenSaver::instance();
    else
        return 2;
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return QCoreApplication::exec();
}
