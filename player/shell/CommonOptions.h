#pragma once

#include "QOptions.h"

// The options every program of the framework understands ("common options").
QOptions get_common_options();
// The player's whole table: the common options plus the group "player options".
QOptions get_player_options();

// Runs before the application object exists; nothing needs doing there yet.
void do_common_options_before_qapp(const QOptions &options);
// Help output (then exit 0), the log file and the framework's log level.
void do_common_options(const QOptions &options, const QString &appName = QString());
