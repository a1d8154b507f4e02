#pragma once

#include <QString>

// Where the playback engine may listen for JSON IPC commands given the socket name `name`: a
// plain file name inside the user's runtime folder ($XDG_RUNTIME_DIR), which must be a folder of
// this user that nobody else can enter. Never a network address. Returns an empty path and says
// why in `problem` when the name or the folder is refused; a name already used by anything but
// a socket is refused too, as the engine would remove it.
QString engineIpcPath(const QString &name, QString *problem);
