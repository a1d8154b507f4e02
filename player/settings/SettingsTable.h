#pragma once

#include "Config.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class QSettings;

// One setting as the INI file keeps it. The value goes through the store's own getter and
// setter, so a load emits the same change signals as a caller's set.
struct StoredSetting {
    // The path in the INI file: group and key.
    QString key;
    // Read when the file has no value; in stored form, like what save() returns.
    QVariant defaultValue;
    // A group of groups of values (decoder, property, value) instead of one value.
    bool isSubtree = false;
    // Applies a stored value to the store.
    std::function<void(Config &, const QVariant &stored)> load;
    // The store's value in stored form.
    std::function<QVariant(const Config &)> save;

    // The stored value, or the default when the file has none.
    QVariant read(QSettings &settings) const;
    void write(QSettings &settings, const QVariant &stored) const;
};

// Every setting of the INI file, in the order a load applies them. A new setting is a property
// (or getter and setter) of Config and a row here, which alone says where the file keeps it, in
// which form and with which default. Made anew on each call: the subtitle font's default follows
// the application font of the moment.
std::vector<StoredSetting> settingsTable();

// The stored OpenGL flavour of the INI file at `path`; the platform's default when none or an
// unknown one is set. Needs no application object.
Config::OpenGLType storedOpenGLTypeIn(const QString &path);
