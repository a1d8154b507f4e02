/*
 * Keeps the settings in memory, fills them from an ini file and writes them back as a whole.
 * settingsTable() drives defaults, reading and writing alike, while the setters compare, store and
 * signal. The constructor runs in a fixed order: migrate old data, load defaults, then read the
 * file. setName() has to come before the first instance(), because the constructor fixes the ini
 * path. The play history sits beside the settings in its own database and reports through
 * historyChanged().
 */
#include "Config.h"

#include "OldDataMigration.h"
#include "PlayHistory.h"
#include "SettingsTable.h"
#include "appDataDir.h"
#include "writeSettingsAtomically.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>

namespace {

// The configuration name, or the application name when none was set.
QString fileBaseName(const QString &name)
{
    // Worked out at each call, so the application name must be set before a path that falls back
    // on it is built.
    return name.isEmpty() ? QCoreApplication::applicationName() : name;
}

QString historyDatabasePath(const QString &name)
{
    // With the name "music" this is music.db, next to music.ini in the same directory.
    return appDataDir() + QStringLiteral("/%1.db").arg(fileBaseName(name));
}

} // namespace

// The values behind Config's getters. Config creates it in its constructor and deletes it in its
// destructor.
class Config::Data
{
public:
    // Static, so that setName() and the default path work before the store is created.
    static QString name;

    // Set once in the constructor; reading, saving and resetting all use this path.
    QString iniPath;
    // While true, save() does nothing, so a setter that saves at once cannot write out a
    // half-loaded set of values.
    bool loading = false;

    // Set from settingsTable() before the first reload().
    QString logLevel;
    QString language;
    QString lastFile;
    qreal timeout{};
    bool abortOnTimeout{};
    qreal forceFrameRate{};
    bool resumePlayback{};
    QString documentationUrl;
    QString donationUrl;
    QStringList decoderPriorityNames;
    bool zeroCopy{};
    QVariantHash videoDecoderOptions;
    QString captureDir;
    QString captureFormat;
    int captureQuality{};
    bool subtitleAutoLoad{};
    bool subtitleEnabled{};
    QStringList subtitleEngines;
    qreal subtitleDelay{};
    QFont subtitleFont;
    QColor subtitleColor;
    QColor subtitleOutlineColor;
    bool subtitleOutline{};
    int subtitleBottomMargin{};
    QString assFontFile;
    bool assFontFileForced{};
    QString assFontsDir;
    bool previewEnabled{};
    int previewWidth{};
    int previewHeight{};
    bool avformatOptionsEnabled{};
    bool reduceBuffering{};
    // Zero leaves the matching option out of avformatOptions(); the same holds for
    // analyzeDuration.
    unsigned int probeSize{};
    int analyzeDuration{};
    // Pairs of the form key=value, separated by spaces; avformatOptions() takes them apart.
    QString avformatExtra;
    bool avfilterVideoEnable{};
    QString avfilterVideoOptions;
    bool avfilterAudioEnable{};
    QString avfilterAudioOptions;
    bool egl{};
    OpenGLType openGLType{};
    QString anglePlatform;
    bool userShaderEnabled{};
    bool intermediateFBO{};
    QString fragHeader;
    QString fragSample;
    QString fragPostProcess;
    int bufferValue{};

    PlayHistory history;
};

QString Config::Data::name;

Config &Config::instance()
{
    // Created by the first call, which runs the whole constructor, including the migration and the
    // first read.
    static Config config;
    return config;
}

void Config::setName(const QString &name)
{
    // Changes the name only. An existing store keeps its ini path, while its next reload() opens
    // the history under the new name.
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
    // A failure is only logged: the program goes on with the defaults in memory.
    if (!QDir(dir).exists() && !QDir().mkpath(dir))
        qWarning("Failed to create appDataDir: %s", qUtf8Printable(dir));

    // Has to happen before reload() below, so that settings brought over from the old directory
    // are read in this same run.
    const QString oldDir = OldDataMigration::findOldDir();
    if (!oldDir.isEmpty()) {
        // The first name is built from the application name even when setName() chose another; the
        // target follows setName().
        OldDataMigration(oldDir, dir)
            .run(QCoreApplication::applicationName() + QLatin1String(".ini"), d->iniPath);
    }

    // Listeners need to know only Config; the history object stays private.
    connect(&d->history, &PlayHistory::changed, this, &Config::historyChanged);
    // Gives every setting in the table a value before the file is read.
    loadDefaults();
    // Setters that do not save rely on this for their values to reach the file at exit. Without an
    // application object nothing is connected, and save() must be called by hand.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &Config::save);
    reload();
}

Config::~Config()
{
    // Does not save; that is done on aboutToQuit, while the application object still exists.
    delete d;
}

// The common path of the comparing setters. An equal value returns false without a signal, which
// also ends loops between a control and its setting. Otherwise the value is stored first, so that
// slots reading the getter see the new one, then the setting's own signal goes out, then
// changed(). The result tells the caller whether a save is worthwhile.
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
// Takes small types by value; the shared variant below takes strings, lists, fonts and colours by
// const reference.
#define CONFIG_VALUE_SETTING(Type, ...) CONFIG_SETTING(Type, Type, __VA_ARGS__)
#define CONFIG_SHARED_SETTING(Type, ...) CONFIG_SETTING(Type, const Type &, __VA_ARGS__)

// None of the setters generated here saves; their values wait for the next save(). The two video
// filter settings share one signal, and so do the two audio filter settings, so a listener has to
// read both values. Where getter and setter have the same name, the argument tells them apart.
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
    // Lowered before the comparison, so "Debug" after "debug" counts as no change.
    update(d->logLevel, level.toLower(), [this] { Q_EMIT logLevelChanged(); });
    return *this;
}

QStringList Config::decoderPriorityNames() const
{
    return d->decoderPriorityNames;
}

Config &Config::setDecoderPriorityNames(const QStringList &names)
{
    // Written to disk at once when it changed, unlike most settings. During a load save() returns
    // early, so nothing is written then.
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
    // Saved at once on a change, as the decoder order is.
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
    // The signal carries the new directory: update() stores the value before it runs the lambda.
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
    // This setter and those for probeSize, analyzeDuration and avformatExtra store silently,
    // without a comparison, their own signal or changed(). Code that depends on them has to fetch
    // avformatOptions() again.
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

// Builds the option set afresh from the free text and the separate fields. It does not look at
// avformatOptionsEnabled, so the caller decides whether to use the result.
QVariantHash Config::avformatOptions() const
{
    QVariantHash options;
    if (!d->avformatExtra.isEmpty()) {
        // A value cannot contain a space, since every space ends a part. "a=1 b c=2=3" gives a as
        // "1" and c as "2=3": the split is at the first equals sign, and b, having none, is
        // dropped.
        const QStringList parts = d->avformatExtra.split(QLatin1Char(' '));
        for (const QString &part : parts) {
            const int equals = part.indexOf(QLatin1Char('='));
            if (equals >= 0)
                options[part.left(equals)] = part.mid(equals + 1);
        }
    }
    // The fields come after the text and win over it: "probesize=100" with a probeSize of 5000
    // gives 5000, while a probeSize of 0 leaves the text's "100" in place.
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
    // The path is worked out again here, and the history is loaded before the flag is set, as the
    // flag concerns only the settings.
    d->history.reload(historyDatabasePath(Data::name));
    // A plain flag, not a counter: a load started inside another would clear it too early.
    d->loading = true;
    readSettings();
    d->loading = false;
}

// The first load then reports only what the file changes.
void Config::loadDefaults()
{
    d->loading = true;
    // Uses the same load step as reading the file, so defaults and stored values are taken in the
    // same way.
    for (const StoredSetting &setting : settingsTable())
        setting.load(*this, setting.defaultValue);
    d->loading = false;
}

void Config::readSettings()
{
    // Qt treats a missing file as an empty one, so a first run and the reload in reset() need no
    // special case.
    QSettings settings(d->iniPath, QSettings::IniFormat);
    for (const StoredSetting &setting : settingsTable())
        setting.load(*this, setting.read(settings));
}

void Config::save()
{
    // Between the start and end of a load the members are a mix of old and new values, which must
    // not replace the file.
    if (d->loading)
        return;
    qDebug("sync config to %s", qUtf8Printable(d->iniPath));
    QString error;
    // The callback fills the settings object it is handed, not the ini file directly. A failure is
    // logged and the values stay in memory, so a later save() can try again.
    if (!writeSettingsAtomically(
            d->iniPath, [this](QSettings &settings) { writeTo(settings); }, &error))
        qWarning("failed to write config file %s: %s", qUtf8Printable(d->iniPath),
                 qUtf8Printable(error));
    qDebug("sync end");
}

void Config::writeTo(QSettings &settings) const
{
    // The counterpart of readSettings() over the same table: a setting without an entry there is
    // neither loaded nor stored by these loops.
    for (const StoredSetting &setting : settingsTable())
        setting.write(settings, setting.save(*this));
}

bool Config::reset()
{
    QFile file(d->iniPath);
    // Removing a file that does not exist fails too, so a reset before anything was saved returns
    // false and leaves the values in memory alone.
    if (!file.remove()) {
        qWarning("Failed to remove config file: %s", qUtf8Printable(file.errorString()));
        return false;
    }
    // With the file gone the reload finds no stored values, and the save then creates the file
    // anew. The history database is not removed, only loaded again.
    reload();
    save();
    return true;
}

void Config::addHistory(const QVariantMap &entry)
{
    // Goes straight to the history without a save() of the settings; its change signal reaches
    // listeners through the connection made in the constructor.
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

// The path depends on the name at the time of the call, so setName() has to come before this too.
Config::OpenGLType Config::storedOpenGLType()
{
    // Read without the store: Qt takes the flavour when the application object is created,
    // and the store itself wants that object.
    return storedOpenGLTypeIn(defaultConfigFile());
}

QVariantHash Config::videoDecoderOptions() const
{
    return d->videoDecoderOptions;
}

Config &Config::setVideoDecoderOptions(const QVariantHash &options)
{
    // Follows the same steps as update(). The whole hash is compared and replaced, so options
    // missing from the new one are gone: to change one, start from the current hash.
    if (d->videoDecoderOptions == options)
        return *this;
    d->videoDecoderOptions = options;
    Q_EMIT videoDecoderOptionsChanged();
    Q_EMIT changed();
    return *this;
}
