#pragma once

#include <VeVU/VideoOutput.h>

#include <QString>
#include <QStringList>

// The renderer id for a -vo name (any case); unknown names give the default OpenGL renderer.
VeVU::VideoRendererId rendererId_from_opt_name(const QString &name);

// Every -vo name, in the order of the lookup.
QStringList rendererOptionNames();

// The renderer name a program path asks for: "player-qt" or "player-qt.exe" asks for "qt".
// Empty when the path carries no such suffix.
QString rendererNameFromExecutable(const QString &executablePath);
