#pragma once

#include <QString>

// The writable per-user directory of the current application: settings, history database, play
// lists and the fallback log file live here.
QString appDataDir();
