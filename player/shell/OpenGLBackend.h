#pragma once

#include <QString>

// The OpenGL flavour named by the executable ("player-desktop", "player-es2", "player-angle",
// "player-sw"), else the option text, lower-cased; empty when neither names one.
QString openGLBackendName(const QString &optionText, const QString &executablePath);

// Sets the application attribute of a flavour ("desktop", "software", "es..."/"angle"/"opengles");
// other texts set nothing. Effective only before the application object exists.
void applyOpenGLBackend(const QString &backend);

// Chooses the OpenGL flavour from the executable name, the option or the settings file and
// sets the matching application attribute. Qt reads it when the application object is
// created, so this runs before; the settings file is read without the configuration store.
void set_opengl_backend(const QString &optionText, const QString &executablePath);
