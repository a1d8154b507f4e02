/*
 * Looks up the per-user data folder through Qt, caching nothing between calls.
 */
#include "appDataDir.h"

#include <QStandardPaths>

QString appDataDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}
