#include "Config.h"

#include "OldDataMigration.h"
#include "PlayHistory.h"
#include "appDataDir.h"
#include "writeSettingsAtomically.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaEnum>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString kDefaultFragSample =
    QStringLiteral("// horizontal mirror effect\n"
                   "vec4 sample2d(sampler2D tex, vec2 pos, int p) {\n"
                   "    return texture(tex, vec2(1.0-pos.x, pos.y));\n"
                   "}");
const QString kDefaultFragPostProcess =
    QStringLiteral("//negate color effect\n"
                   "gl_FragColor.rgb = vec3(1.0-gl_FragColor.r, 1.0-gl_FragColor.g, "
                   "1.0-gl_FragColor.b);");

// Linux drivers give desktop OpenGL; OpenGL ES is what the other platforms' zero copy needs.
Config::OpenGLType defaultOpenGLType()
{
#ifdef Q_OS_LINUX
    return Config::Desktop;
#else
    return Config::OpenGLES;
#endif
}

QByteArray openGLTypeName(Config::OpenGLType type)
{
    return QMetaEnum::fromType<Config::OpenGLType>().valueToKey(type);
}

// decoder/video/options/<decoder>/<property>: the options edited per decoder.
QVariantHash readDecoderOptions(QSettings &settings)
{
    QVariantHash options;
    settings.beginGroup(QStringLiteral("options"));
    for (const QString &decoder : settings.childGroups()) {
        settings.beginGroup(decoder);
        QVariantHash values;
        for (const QString &key : settings.childKeys())
            values.insert(key, settings.value(key));
        settings.endGroup();
        options.insert(decoder, values);
    }
    settings.endGroup();
    return options;
}

void writeDecoderOptions(QSettings &settings, const QVariantHash &options)
{
    settings.remove(QStringLiteral("options"));
    settings.beginGroup(QStringLiteral("options"));
    for (auto decoder = options.cbegin(); decoder != options.cend(); ++decoder) {
        const QVariantHash values = decoder.value().toHash();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            settings.setValue(decoder.key() + QLatin1Char('/') + it.key(), it.value());
    }
    settings.endGroup();
}

QString defaultDocumentationUrl()
{
    return QStringLiteral("https://kyrplayer.org/documentation");
}

QFont defaultSubtitleFont()
{
    QFont font;
    font.setPointSize(20);
    font.setWeight(QFont::Bold);
    return font;
}

// The configuration name, or the application name when none was set.
QString fileBaseName(const QString &name)
{
    return name.isEmpty() ? QCoreApplication::applicationName() : name;
}

QString historyDatabasePath(const QString &name)
{
    return appDataDir() + QStringLiteral("/%1.db").arg(fileBaseName(name));
}

} // namespace

class Config::Data
{
public:
    static QString name;

    QString iniPath;
    bool loading = false;

    QString logLevel;
    QString language = QStringLiteral("system");
    QString lastFile;
    qreal timeout = 30.0;
    bool abortOnTimeout = true;
    qreal forceFrameRate = 0.0;
    bool resumePlayback = false;
    QString documentationUrl = defaultDocumentationUrl();
    QString donationUrl;
    QStringList decoderPriorityNames{QStringLiteral("HW"), QStringLiteral("FFmpeg")};
    bool zeroCopy = true;
    QVariantHash videoDecoderOptions;
    QString captureDir;
    QString captureFormat = QStringLiteral("png");
    int captureQuality = 100;
    bool subtitleAutoLoad = true;
    bool subtitleEnabled = true;
    QStringList subtitleEngines{QStringLiteral("FFmpeg"), QStringLiteral("LibASS")};
    qreal subtitleDelay = 0.0;
    QFont subtitleFont = defaultSubtitleFont();
    QColor subtitleColor = QColor(Qt::white);
    QColor subtitleOutlineColor = QColor(Qt::blue);
    bool subtitleOutline = true;
    int subtitleBottomMargin = 8;
    QString assFontFile;
    bool assFontFileForced = false;
    QString assFontsDir;
    bool previewEnabled = true;
    int previewWidth = 160;
    int previewHeight = 90;
    bool avformatOptionsEnabled = false;
    bool reduceBuffering = false;
    unsigned int probeSize = 5000000;
    int analyzeDuration = 5000000;
    QString avformatExtra;
    bool avfilterVideoEnable = true;
    QString avfilterVideoOptions;
    bool avfilterAudioEnable = true;
    QString avfilterAudioOptions;
    bool egl = false;
    OpenGLType openGLType = defaultOpenGLType();
    QString anglePlatform = QStringLiteral("d3d9");
    bool userShaderEnabled = false;
    bool intermediateFBO = false;
    QString fragHeader;
    QString fragSample = kDefaultFragSample;
    QString fragPostProcess = kDefaultFragPostProcess;
    int bufferValue = -1;

    PlayHistory history;
};

QString Config::Data::name;

Config &Config::instance()
{
    static Config config;
    return config;
}

void Config::setName(const QString &name)
{
    Data::name = name;
}

QString Config::getName()
{
    return Data::name;
}

QString Config::defaultConfigFile()
{
    return appDataDir() + QLatin1Char('/') + fileBaseName(Data::name) + QLatin1String(".ini");
}

QString Config::defaultDir()
{
    return appDataDir();
}

Config::Config() : d(new Data)
{
    d->iniPath = defaultConfigFile();
    const QString dir = appDataDir();
    if (!QDir(dir).exists() && !QDir().mkpath(dir))
        qWarning("Failed to create appDataDir: %s", qUtf8Printable(dir));

    const QString oldDir = OldDataMigration::findOldDir();
    if (!oldDir.isEmpty()) {
        OldDataMigration(oldDir, dir)
            .run(QCoreApplication::applicationName() + QLatin1String(".ini"), d->iniPath);
    }

    connect(&d->history, &PlayHistory::changed, this, &Config::historyChanged);
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &Config::save);
    reload();
}

Config::~Config()
{
    delete d;
}

template <typename T, typename Notify>
bool Config::update(T &member, const T &value, Notify notify)
{
    if (member == value)
        return false;
    member = value;
    notify();
    Q_EMIT changed();
    return true;
}

// Getter and comparing setter of a setting with its own change signal.
#define CONFIG_SETTING(Type, Param, getter, setter, member, signal)                                \
    Type Config::getter() const                                                                    \
    {                                                                                              \
        return d->member;                                                                          \
    }                                                                                              \
    Config &Config::setter(Param value)                                                            \
    {                                                                                              \
        update(d->member, value, [this] { Q_EMIT signal(); });                                     \
        return *this;                                                                              \
    }
#define CONFIG_VALUE_SETTING(Type, ...) CONFIG_SETTING(Type, Type, __VA_ARGS__)
#define CONFIG_SHARED_SETTING(Type, ...) CONFIG_SETTING(Type, const Type &, __VA_ARGS__)

CONFIG_SHARED_SETTING(QString, language, setLanguage, language, languageChanged)
CONFIG_SHARED_SETTING(QString, lastFile, setLastFile, lastFile, lastFileChanged)
CONFIG_VALUE_SETTING(qreal, timeout, setTimeout, timeout, timeoutChanged)
CONFIG_VALUE_SETTING(bool, abortOnTimeout, setAbortOnTimeout, abortOnTimeout, abortOnTimeoutChanged)
CONFIG_VALUE_SETTING(qreal, forceFrameRate, setForceFrameRate, forceFrameRate,
                     forceFrameRateChanged)
CONFIG_VALUE_SETTING(bool, resumePlayback, setResumePlayback, resumePlayback, resumePlaybackChanged)
CONFIG_SHARED_SETTING(QString, documentationUrl, setDocumentationUrl, documentationUrl,
                      documentationUrlChanged)
CONFIG_SHARED_SETTING(QString, donationUrl, setDonationUrl, donationUrl, donationUrlChanged)
CONFIG_VALUE_SETTING(bool, subtitleAutoLoad, setSubtitleAutoLoad, subtitleAutoLoad,
                     subtitleAutoLoadChanged)
CONFIG_VALUE_SETTING(bool, subtitleEnabled, setSubtitleEnabled, subtitleEnabled,
                     subtitleEnabledChanged)
CONFIG_SHARED_SETTING(QStringList, subtitleEngines, setSubtitleEngines, subtitleEngines,
                      subtitleEnginesChanged)
CONFIG_VALUE_SETTING(qreal, subtitleDelay, setSubtitleDelay, subtitleDelay, subtitleDelayChanged)
CONFIG_SHARED_SETTING(QFont, subtitleFont, setSubtitleFont, subtitleFont, subtitleFontChanged)
CONFIG_SHARED_SETTING(QColor, subtitleColor, setSubtitleColor, subtitleColor, subtitleColorChanged)
CONFIG_SHARED_SETTING(QColor, subtitleOutlineColor, setSubtitleOutlineColor, subtitleOutlineColor,
                      subtitleOutlineColorChanged)
CONFIG_VALUE_SETTING(bool, subtitleOutline, setSubtitleOutline, subtitleOutline,
                     subtitleOutlineChanged)
CONFIG_VALUE_SETTING(int, subtitleBottomMargin, setSubtitleBottomMargin, subtitleBottomMargin,
                     subtitleBottomMarginChanged)
CONFIG_SHARED_SETTING(QString, assFontFile, setAssFontFile, assFontFile, assFontFileChanged)
CONFIG_VALUE_SETTING(bool, isAssFontFileForced, setAssFontFileForced, assFontFileForced,
                     assFontFileForcedChanged)
CONFIG_SHARED_SETTING(QString, assFontsDir, setAssFontsDir, assFontsDir, assFontsDirChanged)
CONFIG_VALUE_SETTING(bool, previewEnabled, setPreviewEnabled, previewEnabled, previewEnabledChanged)
CONFIG_VALUE_SETTING(int, previewWidth, setPreviewWidth, previewWidth, previewWidthChanged)
CONFIG_VALUE_SETTING(int, previewHeight, setPreviewHeight, previewHeight, previewHeightChanged)
CONFIG_VALUE_SETTING(bool, avformatOptionsEnabled, setAvformatOptionsEnabled,
                     avformatOptionsEnabled, avformatOptionsEnabledChanged)
CONFIG_VALUE_SETTING(bool, avfilterVideoEnable, avfilterVideoEnable, avfilterVideoEnable,
                     avfilterVideoChanged)
CONFIG_SHARED_SETTING(QString, avfilterVideoOptions, avfilterVideoOptions, avfilterVideoOptions,
                      avfilterVideoChanged)
CONFIG_VALUE_SETTING(bool, avfilterAudioEnable, avfilterAudioEnable, avfilterAudioEnable,
                     avfilterAudioChanged)
CONFIG_SHARED_SETTING(QString, avfilterAudioOptions, avfilterAudioOptions, avfilterAudioOptions,
                      avfilterAudioChanged)
CONFIG_VALUE_SETTING(bool, isEGL, setEGL, egl, EGLChanged)
CONFIG_VALUE_SETTING(Config::OpenGLType, openGLType, setOpenGLType, openGLType, openGLTypeChanged)
CONFIG_SHARED_SETTING(QString, getANGLEPlatform, setANGLEPlatform, anglePlatform,
                      ANGLEPlatformChanged)
CONFIG_VALUE_SETTING(bool, userShaderEnabled, setUserShaderEnabled, userShaderEnabled,
                     userShaderEnabledChanged)
CONFIG_VALUE_SETTING(bool, intermediateFBO, setIntermediateFBO, intermediateFBO,
                     intermediateFBOChanged)
CONFIG_SHARED_SETTING(QString, fragHeader, setFragHeader, fragHeader, fragHeaderChanged)
CONFIG_SHARED_SETTING(QString, fragSample, setFragSample, fragSample, fragSampleChanged)
CONFIG_SHARED_SETTING(QString, fragPostProcess, setFragPostProcess, fragPostProcess,
                      fragPostProcessChanged)
CONFIG_VALUE_SETTING(int, bufferValue, setBufferValue, bufferValue, bufferValueChanged)

#undef CONFIG_SHARED_SETTING
#undef CONFIG_VALUE_SETTING
#undef CONFIG_SETTING

QString Config::logLevel() const
{
    return d->logLevel;
}

Config &Config::setLogLevel(const QString &level)
{
    update(d->logLevel, level.toLower(), [this] { Q_EMIT logLevelChanged(); });
    return *this;
}

QStringList Config::decoderPriorityNames() const
{
    return d->decoderPriorityNames;
}

Config &Config::setDecoderPriorityNames(const QStringList &names)
{
    if (!update(d->decoderPriorityNames, names, [this] { Q_EMIT decoderPriorityNamesChanged(); }))
        qDebug("decoderPriority not changed");
    else
        save();
    return *this;
}

bool Config::zeroCopy() const
{
    return d->zeroCopy;
}

Config &Config::setZeroCopy(bool enabled)
{
    if (update(d->zeroCopy, enabled, [this] { Q_EMIT zeroCopyChanged(); }))
        save();
    return *this;
}

QString Config::captureDir() const
{
    return d->captureDir;
}

Config &Config::setCaptureDir(const QString &dir)
{
    update(d->captureDir, dir, [this] { Q_EMIT captureDirChanged(d->captureDir); });
    return *this;
}

QString Config::captureFormat() const
{
    return d->captureFormat;
}

Config &Config::setCaptureFormat(const QString &format)
{
    update(d->captureFormat, format, [this] { Q_EMIT captureFormatChanged(d->captureFormat); });
    return *this;
}

int Config::captureQuality() const
{
    return d->captureQuality;
}

Config &Config::setCaptureQuality(int quality)
{
    update(d->captureQuality, quality, [this] { Q_EMIT captureQualityChanged(d->captureQuality); });
    return *this;
}

bool Config::reduceBuffering() const
{
    return d->reduceBuffering;
}

Config &Config::reduceBuffering(bool reduce)
{
    d->reduceBuffering = reduce;
    return *this;
}

unsigned int Config::probeSize() const
{
    return d->probeSize;
}

Config &Config::probeSize(unsigned int bytes)
{
    d->probeSize = bytes;
    return *this;
}

int Config::analyzeDuration() const
{
    return d->analyzeDuration;
}

Config &Config::analyzeDuration(int microseconds)
{
    d->analyzeDuration = microseconds;
    return *this;
}

QString Config::avformatExtra() const
{
    return d->avformatExtra;
}

Config &Config::avformatExtra(const QString &text)
{
    d->avformatExtra = text;
    return *this;
}

QVariantHash Config::avformatOptions() const
{
    QVariantHash options;
    if (!d->avformatExtra.isEmpty()) {
        const QStringList parts = d->avformatExtra.split(QLatin1Char(' '));
        for (const QString &part : parts) {
            const int equals = part.indexOf(QLatin1Char('='));
            if (equals >= 0)
                options[part.left(equals)] = part.mid(equals + 1);
        }
    }
    if (d->probeSize != 0)
        options[QStringLiteral("probesize")] = d->probeSize;
    if (d->analyzeDuration != 0)
        options[QStringLiteral("analyzeduration")] = d->analyzeDuration;
    if (d->reduceBuffering)
        options[QStringLiteral("avioflags")] = QStringLiteral("direct");
    return options;
}

QVariantList Config::history() const
{
    return d->history.entries();
}

void Config::reload()
{
    d->history.reload(historyDatabasePath(Data::name));
    d->loading = true;
    readSettings();
    d->loading = false;
}

void Config::readSettings()
{
    QSettings settings(d->iniPath, QSettings::IniFormat);
    setLogLevel(settings.value(QStringLiteral("log"), QString()).toString());
    setLanguage(settings.value(QStringLiteral("language"), QStringLiteral("system")).toString());
    setLastFile(settings.value(QStringLiteral("last_file"), QString()).toString());
    setTimeout(settings.value(QStringLiteral("timeout"), 30.0).toReal());
    setAbortOnTimeout(settings.value(QStringLiteral("abort_timeout"), true).toBool());
    setForceFrameRate(settings.value(QStringLiteral("force_fps"), 0.0).toReal());
    setResumePlayback(settings.value(QStringLiteral("resume"), false).toBool());
    setDocumentationUrl(
        settings.value(QStringLiteral("documentation_url"), defaultDocumentationUrl()).toString());
    setDonationUrl(settings.value(QStringLiteral("donation_url"), QString()).toString());

    settings.beginGroup(QStringLiteral("decoder/video"));
    setDecoderPriorityNames(settings.value(QStringLiteral("priority"), QStringLiteral("HW FFmpeg"))
                                .toString()
                                .split(QLatin1Char(' '), Qt::SkipEmptyParts));
    setZeroCopy(settings.value(QStringLiteral("zeroCopy"), true).toBool());
    setVideoDecoderOptions(readDecoderOptions(settings));
    settings.endGroup();

    settings.beginGroup(QStringLiteral("capture"));
    QString dir = settings.value(QStringLiteral("dir"), QString()).toString();
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    setCaptureDir(dir);
    setCaptureFormat(settings.value(QStringLiteral("format"), QStringLiteral("png")).toString());
    setCaptureQuality(settings.value(QStringLiteral("quality"), 100).toInt());
    settings.endGroup();

    settings.beginGroup(QStringLiteral("subtitle"));
    setSubtitleAutoLoad(settings.value(QStringLiteral("autoLoad"), true).toBool());
    setSubtitleEnabled(settings.value(QStringLiteral("enabled"), true).toBool());
    setSubtitleEngines(settings
                           .value(QStringLiteral("engines"),
                                  QStringList{QStringLiteral("FFmpeg"), QStringLiteral("LibASS")})
                           .toStringList());
    setSubtitleDelay(settings.value(QStringLiteral("delay"), 0.0).toReal());
    setSubtitleFont(settings.value(QStringLiteral("font"), defaultSubtitleFont()).value<QFont>());
    setSubtitleColor(settings.value(QStringLiteral("color"), QColor(Qt::white)).value<QColor>());
    setSubtitleOutlineColor(
        settings.value(QStringLiteral("outline_color"), QColor(Qt::blue)).value<QColor>());
    setSubtitleOutline(settings.value(QStringLiteral("outline"), true).toBool());
    setSubtitleBottomMargin(settings.value(QStringLiteral("bottom margin"), 8).toInt());
    settings.beginGroup(QStringLiteral("ass"));
    setAssFontFile(settings.value(QStringLiteral("font_file"), QString()).toString());
    setAssFontFileForced(settings.value(QStringLiteral("force_font_file"), false).toBool());
    setAssFontsDir(settings.value(QStringLiteral("fonts_dir"), QString()).toString());
    settings.endGroup();
    settings.endGroup();

    settings.beginGroup(QStringLiteral("preview"));
    setPreviewEnabled(settings.value(QStringLiteral("enabled"), true).toBool());
    setPreviewWidth(settings.value(QStringLiteral("width"), 160).toInt());
    setPreviewHeight(settings.value(QStringLiteral("height"), 90).toInt());
    settings.endGroup();

    settings.beginGroup(QStringLiteral("avformat"));
    setAvformatOptionsEnabled(settings.value(QStringLiteral("enable"), false).toBool());
    d->reduceBuffering =
        settings.value(QStringLiteral("avioflags"), 0).toString() == QLatin1String("direct");
    d->probeSize = settings.value(QStringLiteral("probesize"), 5000000u).toUInt();
    d->analyzeDuration = settings.value(QStringLiteral("analyzeduration"), 5000000).toInt();
    d->avformatExtra = settings.value(QStringLiteral("extra"), QString()).toString();
    settings.endGroup();

    settings.beginGroup(QStringLiteral("avfilterVideo"));
    avfilterVideoEnable(settings.value(QStringLiteral("enable"), true).toBool());
    avfilterVideoOptions(settings.value(QStringLiteral("options"), QString()).toString());
    settings.endGroup();
    settings.beginGroup(QStringLiteral("avfilterAudio"));
    avfilterAudioEnable(settings.value(QStringLiteral("enable"), true).toBool());
    avfilterAudioOptions(settings.value(QStringLiteral("options"), QString()).toString());
    settings.endGroup();

    settings.beginGroup(QStringLiteral("opengl"));
    setEGL(settings.value(QStringLiteral("egl"), false).toBool());
    const QByteArray type =
        settings
            .value(QStringLiteral("type"), QString::fromLatin1(openGLTypeName(defaultOpenGLType())))
            .toString()
            .toLatin1();
    setOpenGLType(OpenGLType(QMetaEnum::fromType<OpenGLType>().keyToValue(type.constData())));
    setANGLEPlatform(
        settings.value(QStringLiteral("angle_platform"), QStringLiteral("d3d9")).toString());
    settings.endGroup();

    settings.beginGroup(QStringLiteral("shader"));
    setUserShaderEnabled(settings.value(QStringLiteral("enable"), false).toBool());
    setIntermediateFBO(settings.value(QStringLiteral("fbo"), false).toBool());
    setFragHeader(settings.value(QStringLiteral("fragHeader"), QString()).toString());
    setFragSample(settings.value(QStringLiteral("fragSample"), kDefaultFragSample).toString());
    setFragPostProcess(
        settings.value(QStringLiteral("fragPostProcess"), kDefaultFragPostProcess).toString());
    settings.endGroup();

    setBufferValue(settings.value(QStringLiteral("buffer/value"), -1).toInt());
}

void Config::save()
{
    if (d->loading)
        return;
    qDebug("sync config to %s", qUtf8Printable(d->iniPath));
    QString error;
    if (!writeSettingsAtomically(
            d->iniPath, [this](QSettings &settings) { writeTo(settings); }, &error))
        qWarning("failed to write config file %s: %s", qUtf8Printable(d->iniPath),
                 qUtf8Printable(error));
    qDebug("sync end");
}

void Config::writeTo(QSettings &settings) const
{
    settings.setValue(QStringLiteral("log"), d->logLevel);
    settings.setValue(QStringLiteral("language"), d->language);
    settings.setValue(QStringLiteral("last_file"), d->lastFile);
    settings.setValue(QStringLiteral("timeout"), d->timeout);
    settings.setValue(QStringLiteral("abort_timeout"), d->abortOnTimeout);
    settings.setValue(QStringLiteral("force_fps"), d->forceFrameRate);
    settings.setValue(QStringLiteral("resume"), d->resumePlayback);
    settings.setValue(QStringLiteral("documentation_url"), d->documentationUrl);
    settings.setValue(QStringLiteral("donation_url"), d->donationUrl);

    settings.beginGroup(QStringLiteral("decoder/video"));
    settings.setValue(QStringLiteral("priority"), d->decoderPriorityNames.join(QLatin1Char(' ')));
    settings.setValue(QStringLiteral("zeroCopy"), d->zeroCopy);
    writeDecoderOptions(settings, d->videoDecoderOptions);
    settings.endGroup();

    settings.beginGroup(QStringLiteral("capture"));
    settings.setValue(QStringLiteral("dir"), d->captureDir);
    settings.setValue(QStringLiteral("format"), d->captureFormat);
    settings.setValue(QStringLiteral("quality"), d->captureQuality);
    settings.endGroup();

    settings.beginGroup(QStringLiteral("subtitle"));
    settings.setValue(QStringLiteral("enabled"), d->subtitleEnabled);
    settings.setValue(QStringLiteral("autoLoad"), d->subtitleAutoLoad);
    settings.setValue(QStringLiteral("engines"), d->subtitleEngines);
    settings.setValue(QStringLiteral("delay"), d->subtitleDelay);
    settings.setValue(QStringLiteral("font"), d->subtitleFont);
    settings.setValue(QStringLiteral("color"), d->subtitleColor);
    settings.setValue(QStringLiteral("outline_color"), d->subtitleOutlineColor);
    settings.setValue(QStringLiteral("outline"), d->subtitleOutline);
    settings.setValue(QStringLiteral("bottom margin"), d->subtitleBottomMargin);
    settings.beginGroup(QStringLiteral("ass"));
    settings.setValue(QStringLiteral("font_file"), d->assFontFile);
    settings.setValue(QStringLiteral("force_font_file"), d->assFontFileForced);
    settings.setValue(QStringLiteral("fonts_dir"), d->assFontsDir);
    settings.endGroup();
    settings.endGroup();

    settings.beginGroup(QStringLiteral("preview"));
    settings.setValue(QStringLiteral("enabled"), d->previewEnabled);
    settings.setValue(QStringLiteral("width"), d->previewWidth);
    settings.setValue(QStringLiteral("height"), d->previewHeight);
    settings.endGroup();

    settings.beginGroup(QStringLiteral("avformat"));
    settings.setValue(QStringLiteral("enable"), d->avformatOptionsEnabled);
    settings.setValue(QStringLiteral("avioflags"),
                      d->reduceBuffering ? QStringLiteral("direct") : QStringLiteral("0"));
    settings.setValue(QStringLiteral("probesize"), d->probeSize);
    settings.setValue(QStringLiteral("analyzeduration"), d->analyzeDuration);
    settings.setValue(QStringLiteral("extra"), d->avformatExtra);
    settings.endGroup();

    settings.beginGroup(QStringLiteral("avfilterVideo"));
    settings.setValue(QStringLiteral("enable"), d->avfilterVideoEnable);
    settings.setValue(QStringLiteral("options"), d->avfilterVideoOptions);
    settings.endGroup();
    settings.beginGroup(QStringLiteral("avfilterAudio"));
    settings.setValue(QStringLiteral("enable"), d->avfilterAudioEnable);
    settings.setValue(QStringLiteral("options"), d->avfilterAudioOptions);
    settings.endGroup();

    settings.beginGroup(QStringLiteral("opengl"));
    settings.setValue(QStringLiteral("egl"), d->egl);
    settings.setValue(
        QStringLiteral("type"),
        QString::fromLatin1(QMetaEnum::fromType<OpenGLType>().valueToKey(d->openGLType)));
    settings.setValue(QStringLiteral("angle_platform"), d->anglePlatform);
    settings.endGroup();

    settings.beginGroup(QStringLiteral("shader"));
    settings.setValue(QStringLiteral("enable"), d->userShaderEnabled);
    settings.setValue(QStringLiteral("fbo"), d->intermediateFBO);
    settings.setValue(QStringLiteral("fragHeader"), d->fragHeader);
    settings.setValue(QStringLiteral("fragSample"), d->fragSample);
    settings.setValue(QStringLiteral("fragPostProcess"), d->fragPostProcess);
    settings.endGroup();

    settings.setValue(QStringLiteral("buffer/value"), d->bufferValue);
}

bool Config::reset()
{
    QFile file(d->iniPath);
    if (!file.remove()) {
        qWarning("Failed to remove config file: %s", qUtf8Printable(file.errorString()));
        return false;
    }
    reload();
    save();
    return true;
}

void Config::addHistory(const QVariantMap &entry)
{
    d->history.add(entry);
}

void Config::removeHistory(const QString &url)
{
    d->history.remove(url);
}

void Config::clearHistory()
{
    d->history.clear();
}

Config::OpenGLType Config::storedOpenGLType()
{
    // Read without the store: Qt takes the flavour when the application object is created,
    // and the store itself wants that object.
    const QSettings settings(defaultConfigFile(), QSettings::IniFormat);
    const QByteArray name = settings
                                .value(QStringLiteral("opengl/type"),
                                       QString::fromLatin1(openGLTypeName(defaultOpenGLType())))
                                .toString()
                                .toLatin1();
    bool known = false;
    const int type = QMetaEnum::fromType<OpenGLType>().keyToValue(name.constData(), &known);
    return known ? OpenGLType(type) : defaultOpenGLType();
}

QVariantHash Config::videoDecoderOptions() const
{
    return d->videoDecoderOptions;
}

Config &Config::setVideoDecoderOptions(const QVariantHash &options)
{
    if (d->videoDecoderOptions == options)
        return *this;
    d->videoDecoderOptions = options;
    Q_EMIT videoDecoderOptionsChanged();
    Q_EMIT changed();
    return *this;
}
