/*
 * Describes how each setting travels between Config and the INI file. Every row made by
 * settingsTable() pairs a key and a default with two functions, one that passes a stored value to
 * a Config setter and one that fetches the getter's value in stored form. StoredSetting::read()
 * and write() handle only the file side, and the row's functions only the Config side, so loading
 * is a read followed by the setter and saving is the getter followed by a write.
 * storedOpenGLTypeIn() goes round the table and needs no Config object.
 */
#include "SettingsTable.h"

#include <QMetaEnum>
#include <QSettings>
#include <QStandardPaths>

#include <type_traits>

namespace {

// The start-up reads the OpenGL flavour apart from the table, before the application exists.
const char kOpenGLGroup[] = "opengl";
// Shared by the table row and storedOpenGLTypeIn(), so both use the path "opengl/type" and cannot
// drift apart.
const char kOpenGLTypeKey[] = "type";

// Keeps T out of deduction where a default literal of a neighbouring type (0.0 for qreal, 5000000u
// for unsigned int) would clash with the getter's type.
template <typename T>
using Exactly = std::common_type_t<T>;

// Fixing the signature lets the compiler pick the getter where a name is overloaded, as with
// probeSize, and deduce T from it.
template <typename T>
using Getter = T (Config::*)() const;

// Arg is deduced apart from T because setters differ: a qreal is taken by value, a QString by
// const reference.
template <typename Arg>
using Setter = Config &(Config::*)(Arg);

// An empty group gives the bare key: "" and "log" make "log", while "capture" and "dir" make
// "capture/dir". Without the test, top-level keys would start with a slash.
QString pathOf(const char *group, const char *key)
{
    const QString name = QString::fromLatin1(key);
    return *group ? QString::fromLatin1(group) + QLatin1Char('/') + name : name;
}

template <typename T>
QVariant asStored(const T &value)
{
    return QVariant::fromValue(value);
}

// A value stored as the settings class writes its type.
template <typename T, typename Arg>
StoredSetting setting(const char *group, const char *key, Getter<T> get, Setter<Arg> set,
                      const Exactly<T> &defaultValue)
{
    // The lambdas copy the member pointers, so a row stays valid after this call returns. INI
    // values may arrive as text, which value<T>() converts: "30" becomes 30.0 for a qreal. Text
    // that cannot be converted to an int gives 0, not the row's default.
    return {pathOf(group, key), asStored(defaultValue), false,
            [set](Config &config, const QVariant &stored) { (config.*set)(stored.value<T>()); },
            [get](const Config &config) { return asStored((config.*get)()); }};
}

// A value stored in a form of its own.
template <typename T, typename Arg>
StoredSetting setting(const char *group, const char *key, Getter<T> get, Setter<Arg> set,
                      const QVariant &storedDefault, T (*decode)(const QVariant &),
                      QVariant (*encode)(const T &))
{
    // The default is given in stored form and passes through decode like a value from the file.
    // The encode function must produce what decode accepts, or a setting would change with each
    // save and load.
    return {
        pathOf(group, key), storedDefault, false,
        [set, decode](Config &config, const QVariant &stored) { (config.*set)(decode(stored)); },
        [get, encode](const Config &config) { return encode((config.*get)()); }};
}

// The key names a group of entries here, not a single value. The true flag makes read() and
// write() take the subtree path, where the empty default is not consulted.
StoredSetting subtree(const char *group, const char *key, Getter<QVariantHash> get,
                      Setter<const QVariantHash &> set)
{
    return {pathOf(group, key), QVariantHash(), true,
            [set](Config &config, const QVariant &stored) { (config.*set)(stored.toHash()); },
            [get](const Config &config) { return QVariant((config.*get)()); }};
}

// Linux drivers give desktop OpenGL; OpenGL ES is what the other platforms' zero copy needs.
Config::OpenGLType defaultOpenGLType()
{
#ifdef Q_OS_LINUX
    return Config::Desktop;
#else
    return Config::OpenGLES;
#endif
}

QVariant openGLTypeName(const Config::OpenGLType &type)
{
    return QString::fromLatin1(QMetaEnum::fromType<Config::OpenGLType>().valueToKey(type));
}

Config::OpenGLType openGLTypeNamed(const QVariant &stored, bool *known)
{
    // The bytes are kept in a local because constData() points into them. An unknown name gives -1
    // and sets known to false; known may be null when the caller does not need it.
    const QByteArray name = stored.toString().toLatin1();
    return Config::OpenGLType(
        QMetaEnum::fromType<Config::OpenGLType>().keyToValue(name.constData(), known));
}

// -1 for a name the enumeration does not know: the store keeps what it read.
Config::OpenGLType openGLTypeOfName(const QVariant &stored)
{
    return openGLTypeNamed(stored, nullptr);
}

QVariant joinedNames(const QStringList &names)
{
    return names.join(QLatin1Char(' '));
}

QStringList splitNames(const QVariant &stored)
{
    // Skipping empty parts makes repeated spaces harmless, and an empty string gives an empty list
    // instead of a list with one empty name.
    return stored.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QVariant avioFlagsOf(const bool &reduceBuffering)
{
    return reduceBuffering ? QStringLiteral("direct") : QStringLiteral("0");
}

bool reducesBuffering(const QVariant &stored)
{
    // Anything but the exact text "direct" means false, including the row's default, the number 0,
    // which reads as "0".
    return stored.toString() == QLatin1String("direct");
}

// No capture folder stored means the pictures folder.
QString captureDirOrPictures(const QVariant &stored)
{
    const QString dir = stored.toString();
    return dir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) : dir;
}

QFont defaultSubtitleFont()
{
    // QFont() starts from the application's default font, so settingsTable() belongs after the
    // application object has been created. Only size and weight are set here.
    QFont font;
    font.setPointSize(20);
    font.setWeight(QFont::Bold);
    return font;
}

// Mirrors by reading from 1.0-pos.x: the output at x = 0.2 shows the texture at 0.8.
const QString kDefaultFragSample =
    QStringLiteral("// horizontal mirror effect\n"
                   "vec4 sample2d(sampler2D tex, vec2 pos, int p) {\n"
                   "    return texture(tex, vec2(1.0-pos.x, pos.y));\n"
                   "}");
// Inverts each colour channel, so 0.25 becomes 0.75; alpha is left alone because only rgb is
// assigned.
const QString kDefaultFragPostProcess =
    QStringLiteral("//negate color effect\n"
                   "gl_FragColor.rgb = vec3(1.0-gl_FragColor.r, 1.0-gl_FragColor.g, "
                   "1.0-gl_FragColor.b);");

// Reads exactly two levels, key/group/name, into a hash of hashes. Values lying directly under
// key, or deeper than the second level, are not picked up. Each beginGroup() needs its endGroup(),
// or later reads would look under the wrong prefix.
QVariantHash readSubtree(QSettings &settings, const QString &key)
{
    QVariantHash groups;
    settings.beginGroup(key);
    // The list of groups is fetched once, before the loop body enters a group, so changing the
    // current group inside does not disturb the iteration.
    for (const QString &group : settings.childGroups()) {
        settings.beginGroup(group);
        QVariantHash values;
        for (const QString &name : settings.childKeys())
            values.insert(name, settings.value(name));
        settings.endGroup();
        groups.insert(group, values);
    }
    settings.endGroup();
    return groups;
}

// Replaces the whole subtree, so that a group the store no longer has leaves the file.
void writeSubtree(QSettings &settings, const QString &key, const QVariantHash &groups)
{
    // Has to come before the loop, since removing the key afterwards would delete the values just
    // written.
    settings.remove(key);
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        // A group with no values writes no key, so it will be absent from the next readSubtree().
        const QVariantHash values = group.value().toHash();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            settings.setValue(key + QLatin1Char('/') + group.key() + QLatin1Char('/') + it.key(),
                              it.value());
    }
}

} // namespace

QVariant StoredSetting::read(QSettings &settings) const
{
    if (isSubtree)
        return readSubtree(settings, key);
    // The default applies only when the key is absent. A key present with an empty value is
    // returned as it is, which is why captureDirOrPictures() tests for emptiness itself.
    return settings.value(key, defaultValue);
}

void StoredSetting::write(QSettings &settings, const QVariant &stored) const
{
    if (isSubtree)
        writeSubtree(settings, key, stored.toHash());
    else
        settings.setValue(key, stored);
}

std::vector<StoredSetting> settingsTable()
{
    using C = Config;
    // The key strings are the file format: after a rename, the value under the old key is no
    // longer found and the default takes its place. Rows with two extra functions use the decoding
    // overload, and their default is in stored form, such as the single string "HW FFmpeg" for a
    // list. A plain default is converted to the getter's type, so its literal need not match
    // exactly.
    return {
        setting("", "log", &C::logLevel, &C::setLogLevel, QString()),
        setting("", "language", &C::language, &C::setLanguage, QStringLiteral("system")),
        setting("", "last_file", &C::lastFile, &C::setLastFile, QString()),
        setting("", "timeout", &C::timeout, &C::setTimeout, 30.0),
        setting("", "abort_timeout", &C::abortOnTimeout, &C::setAbortOnTimeout, true),
        setting("", "force_fps", &C::forceFrameRate, &C::setForceFrameRate, 0.0),
        setting("", "resume", &C::resumePlayback, &C::setResumePlayback, false),
        setting("", "documentation_url", &C::documentationUrl, &C::setDocumentationUrl,
                QStringLiteral("https://kyrplayer.org/documentation")),
        setting("", "donation_url", &C::donationUrl, &C::setDonationUrl, QString()),

        setting("decoder/video", "priority", &C::decoderPriorityNames, &C::setDecoderPriorityNames,
                QStringLiteral("HW FFmpeg"), splitNames, joinedNames),
        setting("decoder/video", "zeroCopy", &C::zeroCopy, &C::setZeroCopy, true),
        subtree("decoder/video", "options", &C::videoDecoderOptions, &C::setVideoDecoderOptions),

        setting("capture", "dir", &C::captureDir, &C::setCaptureDir, QString(),
                captureDirOrPictures, asStored<QString>),
        setting("capture", "format", &C::captureFormat, &C::setCaptureFormat,
                QStringLiteral("png")),
        setting("capture", "quality", &C::captureQuality, &C::setCaptureQuality, 100),

        setting("subtitle", "autoLoad", &C::subtitleAutoLoad, &C::setSubtitleAutoLoad, true),
        setting("subtitle", "enabled", &C::subtitleEnabled, &C::setSubtitleEnabled, true),
        setting("subtitle", "engines", &C::subtitleEngines, &C::setSubtitleEngines,
                QStringList{QStringLiteral("FFmpeg"), QStringLiteral("LibASS")}),
        setting("subtitle", "delay", &C::subtitleDelay, &C::setSubtitleDelay, 0.0),
        setting("subtitle", "font", &C::subtitleFont, &C::setSubtitleFont, defaultSubtitleFont()),
        setting("subtitle", "color", &C::subtitleColor, &C::setSubtitleColor, QColor(Qt::white)),
        setting("subtitle", "outline_color", &C::subtitleOutlineColor, &C::setSubtitleOutlineColor,
                QColor(Qt::blue)),
        setting("subtitle", "outline", &C::subtitleOutline, &C::setSubtitleOutline, true),
        setting("subtitle", "bottom margin", &C::subtitleBottomMargin, &C::setSubtitleBottomMargin,
                8),
        setting("subtitle/ass", "font_file", &C::assFontFile, &C::setAssFontFile, QString()),
        setting("subtitle/ass", "force_font_file", &C::isAssFontFileForced,
                &C::setAssFontFileForced, false),
        setting("subtitle/ass", "fonts_dir", &C::assFontsDir, &C::setAssFontsDir, QString()),

        setting("preview", "enabled", &C::previewEnabled, &C::setPreviewEnabled, true),
        setting("preview", "width", &C::previewWidth, &C::setPreviewWidth, 160),
        setting("preview", "height", &C::previewHeight, &C::setPreviewHeight, 90),

        setting("avformat", "enable", &C::avformatOptionsEnabled, &C::setAvformatOptionsEnabled,
                false),
        setting("avformat", "avioflags", &C::reduceBuffering, &C::reduceBuffering, 0,
                reducesBuffering, avioFlagsOf),
        setting("avformat", "probesize", &C::probeSize, &C::probeSize, 5000000u),
        setting("avformat", "analyzeduration", &C::analyzeDuration, &C::analyzeDuration, 5000000),
        setting("avformat", "extra", &C::avformatExtra, &C::avformatExtra, QString()),

        setting("avfilterVideo", "enable", &C::avfilterVideoEnable, &C::avfilterVideoEnable, true),
        setting("avfilterVideo", "options", &C::avfilterVideoOptions, &C::avfilterVideoOptions,
                QString()),
        setting("avfilterAudio", "enable", &C::avfilterAudioEnable, &C::avfilterAudioEnable, true),
        setting("avfilterAudio", "options", &C::avfilterAudioOptions, &C::avfilterAudioOptions,
                QString()),

        setting("opengl", "egl", &C::isEGL, &C::setEGL, false),
        setting(kOpenGLGroup, kOpenGLTypeKey, &C::openGLType, &C::setOpenGLType,
                openGLTypeName(defaultOpenGLType()), openGLTypeOfName, openGLTypeName),
        setting("opengl", "angle_platform", &C::getANGLEPlatform, &C::setANGLEPlatform,
                QStringLiteral("d3d9")),

        setting("shader", "enable", &C::userShaderEnabled, &C::setUserShaderEnabled, false),
        setting("shader", "fbo", &C::intermediateFBO, &C::setIntermediateFBO, false),
        setting("shader", "fragHeader", &C::fragHeader, &C::setFragHeader, QString()),
        setting("shader", "fragSample", &C::fragSample, &C::setFragSample, kDefaultFragSample),
        setting("shader", "fragPostProcess", &C::fragPostProcess, &C::setFragPostProcess,
                kDefaultFragPostProcess),

        setting("buffer", "value", &C::bufferValue, &C::setBufferValue, -1),
    };
}

Config::OpenGLType storedOpenGLTypeIn(const QString &path)
{
    // With an explicit path and format, QSettings needs no application or organisation name, so
    // this works before the application object exists.
    const QSettings settings(path, QSettings::IniFormat);
    bool known = false;
    const Config::OpenGLType type = openGLTypeNamed(
        settings.value(pathOf(kOpenGLGroup, kOpenGLTypeKey), openGLTypeName(defaultOpenGLType())),
        &known);
    // A missing file or key yields the default's name, which is known. Only an unrecognised name
    // comes back as -1 with known false, and it is replaced here so that the caller gets a real
    // enumerator.
    return known ? type : defaultOpenGLType();
}
