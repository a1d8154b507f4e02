// The settings store and the history it forwards, in one program on purpose: the store is a
// process-wide instance that migrates the old data folder once, and every case here runs
// against that one instance and its files, in order (hence the length of this file).

#include "Config.h"
#include "FileSizeLimit.h"
#include "MessageLog.h"
#include "SettingsTable.h"
#include "appDataDir.h"

#include <QFile>
#include <QMetaProperty>
#include <QSettings>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Must name the same file that Config::defaultConfigFile() returns, which freshStore checks. The
// cases delete, seed and read this path directly, so a mismatch would leave them working on a file
// the store never touches.
QString iniPath()
{
    return appDataDir() + QStringLiteral("/Player.ini");
}

QString databasePath()
{
    return appDataDir() + QStringLiteral("/Player.db");
}

// A file that cannot be opened reads as empty, the same as an empty one. Comparisons made with it
// therefore need non-empty expected bytes, as the two old play list contents are.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An existing file is truncated and rewritten in place, so it keeps its inode.
// iniIsReplacedWholeOrNotAtAll relies on that when it compares inodes. QVERIFY returns from this
// helper alone: after a failed open the case is marked failed, but its caller runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Back to the defaults without a settings file.
void restoreDefaults()
{
    QFile::remove(iniPath());
    Config::instance().reload();
}

// Makes the next history() come from the file instead of memory. The false argument fetches the
// default connection without opening it, so it is closed here and left to reload() to open again.
// Closing first is what lets a case replace the database file in between.
void reopenDatabase()
{
    QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).close();
    Config::instance().reload();
}

// The qint64 parameters make both numbers LongLong variants. history() checks that this type, not
// just the value, comes back from the database.
QVariantMap historyEntry(const QString &url, qint64 start, qint64 duration)
{
    return {{QStringLiteral("url"), url},
            {QStringLiteral("start"), start},
            {QStringLiteral("duration"), duration}};
}

// Keeps the order of the store's list, which the history cases compare too: entries just added
// stand at the front, while a reload gives them in the order they were added.
QStringList historyUrls()
{
    QStringList urls;
    for (const QVariant &entry : Config::instance().history())
        urls.append(entry.toMap().value(QStringLiteral("url")).toString());
    return urls;
}

// Built afresh on each call with the same family, size and slant, so a font written in one place
// compares equal to the one expected in another.
QFont subtitleTestFont()
{
    QFont font(QStringLiteral("DejaVu Sans"), 14);
    font.setItalic(true);
    return font;
}

// A value of every writable property that differs from its default.
QVariantMap changedSettings()
{
    // The keys are property names, not the keys of the INI file. A value equal to its default
    // would break two cases: setterSignalOrder would see no signal, and settingsTableRoundTrip
    // would see an unchanged stored form. A timeout of 12.5, for example, stands against a default
    // of 30.0. The read-only history property has no place here.
    return {
        {"logLevel", QStringLiteral("debug")},
        {"language", QStringLiteral("zh_CN")},
        {"lastFile", QStringLiteral("/media/clip.mp4")},
        {"timeout", 12.5},
        {"abortOnTimeout", false},
        {"forceFrameRate", 25.0},
        {"resumePlayback", true},
        {"documentationUrl", QStringLiteral("https://example.org/manual")},
        {"donationUrl", QStringLiteral("https://example.org/give")},
        {"decoderPriorityNames", QStringList{"VAAPI", "FFmpeg"}},
        {"zeroCopy", false},
        {"captureDir", QStringLiteral("/media/captures")},
        {"captureFormat", QStringLiteral("jpg")},
        {"captureQuality", 80},
        {"subtitleAutoLoad", false},
        {"subtitleEnabled", false},
        {"subtitleEngines", QStringList{"LibASS"}},
        {"subtitleDelay", -1.5},
        {"subtitleFont", subtitleTestFont()},
        {"subtitleColor", QColor(Qt::yellow)},
        {"subtitleOutlineColor", QColor(10, 20, 30)},
        {"subtitleOutline", false},
        {"subtitleBottomMargin", 12},
        {"assFontFile", QStringLiteral("/fonts/a.ttf")},
        {"assFontFileForced", true},
        {"assFontsDir", QStringLiteral("/fonts")},
        {"previewEnabled", false},
        {"previewWidth", 320},
        {"previewHeight", 180},
        {"avformatOptionsEnabled", true},
        {"EGL", true},
        {"openGLType", QVariant::fromValue(Config::Software)},
        {"ANGLEPlatform", QStringLiteral("d3d11")},
        {"userShaderEnabled", true},
        {"intermediateFBO", true},
        {"fragHeader", QStringLiteral("uniform float u_time;")},
        {"fragSample",
         QStringLiteral("vec4 sample2d(sampler2D t, vec2 p, int i) { return vec4(1.0); }")},
        {"fragPostProcess", QStringLiteral("// nothing")},
        {"bufferValue", 50},
    };
}

// An unknown name gives index -1 and so an invalid property, whose reads and writes do nothing
// useful. defaults() checks isValid() for this reason before it reads.
QMetaProperty configProperty(const char *name)
{
    const QMetaObject *meta = Config::instance().metaObject();
    return meta->property(meta->indexOfProperty(name));
}

// Every setting away from its default: the properties and the settings without one.
void changeEverySetting(Config &config)
{
    // Writing through the meta-object lets one map drive all the property setters. The results are
    // not checked here; setterSignalOrder does that for the same names and values.
    const QVariantMap settings = changedSettings();
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        configProperty(it.key().toLatin1().constData()).write(&config, it.value());
    // These settings are not Qt properties, so the map cannot reach them and they are set through
    // their own chained setters. A new setting of this kind has to be added here, or
    // settingsTableRoundTrip finds its stored form unchanged.
    config.reduceBuffering(true).probeSize(1234).analyzeDuration(5678).avformatExtra(
        QStringLiteral("fflags=nobuffer"));
    config.avfilterVideoEnable(false).avfilterVideoOptions(QStringLiteral("negate"));
    config.avfilterAudioEnable(false).avfilterAudioOptions(QStringLiteral("volume=0.5"));
}

// What the store holds of every stored setting, in the table's order.
QVariantList storedForms(const std::vector<StoredSetting> &table)
{
    // Position i in the result belongs to table[i]. Two lists can be compared by index as long as
    // both were made from the same table.
    QVariantList forms;
    for (const StoredSetting &setting : table)
        forms.append(setting.save(Config::instance()));
    return forms;
}

// Enumerations compare by value; everything else as variants.
bool sameValue(const QVariant &actual, const QVariant &expected)
{
    // The type of the expected side decides. openGLType is the enumeration among the expected
    // values, and comparing its number avoids depending on how variants of a custom enumeration
    // type compare.
    if (QMetaType::typeFlags(expected.userType()) & QMetaType::IsEnumeration)
        return actual.toInt() == expected.toInt();
    return actual == expected;
}

// Records the order of a setting's own change signal and changed().
class SignalOrder : public QObject
{
    Q_OBJECT
public:
    // The signal is known only at run time, so the connection is made with method objects and the
    // slot is looked up by its signature. Store and receiver live in one thread, so the slots run
    // directly during the emission and seen records the true order. Destroying the object drops
    // both connections before the next row.
    SignalOrder(const QMetaProperty &property)
    {
        Config &config = Config::instance();
        const QMetaObject *meta = metaObject();
        connect(&config, property.notifySignal(), this,
                meta->method(meta->indexOfSlot("ownSignal()")));
        connect(&config, &Config::changed, this, &SignalOrder::changedSignal);
    }
    QStringList seen;
public Q_SLOTS:
    // Takes no arguments, so it can be connected to any change signal, including the capture ones
    // that carry the new value.
    void ownSignal() { seen.append(QStringLiteral("own")); }
    void changedSignal() { seen.append(QStringLiteral("changed")); }
};

} // namespace

// Qt Test runs the slots in the order they are declared, and that order matters here. freshStore
// has to come first, because it looks at the store before init() has reset anything. savesAtQuit
// comes last, because it runs and quits the application's event loop. A slot ending in _data
// supplies the rows for the slot it is named after, and init() runs before each row. Settings are
// reset between cases but the history is not, so a case that adds entries must clear them itself.
class TestConfig : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void freshStore();
    void defaults();
    void setterSignalOrder_data();
    void setterSignalOrder();
    void setterVariants();
    void decoderPriorityAndZeroCopySaveAtOnce();
    void iniIsReplacedWholeOrNotAtAll();
    void iniRoundTrip();
    void settingsTableRoundTrip();
    void storedValues_data();
    void storedValues();
    void avformatOptions_data();
    void avformatOptions();
    void history();
    void resetRestoresDefaults();
    void resetWithoutFile();
    void databaseThatCannotOpen();
    void savesAtQuit();

private:
    // The two contents differ so that freshStore can tell whether each file arrived under its own
    // name.
    QByteArray m_oldPlayList = QByteArrayLiteral("old play list");
    QByteArray m_oldHistory = QByteArrayLiteral("old history");
};

// Prepares the disk before the store exists. The order is fixed: check the home directory, choose
// the data directory, empty it, plant the old files, and only then construct the store, which
// migrates them once. If a check fails here, Qt Test runs none of the cases, so the home directory
// check also protects everything that follows.
void TestConfig::initTestCase()
{
    // The store migrates ~/.VeVU: never let it near a real home directory.
    QVERIFY2(QDir::home().dirName() == QLatin1String("tst_config")
                 && QFileInfo(QDir::homePath()).dir().dirName() == QLatin1String("home"),
             "run through ctest, which gives the test a home directory of its own");
    // Test mode and the application name both influence the standard locations, so they are set
    // before appDataDir() is first asked for a path. Setting them later could split the run over
    // two directories.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("Player"));
    // Start as a new user would, whatever an earlier run left behind.
    const QString oldDir = QDir::homePath() + QStringLiteral("/.VeVU");
    // Succeeds too when the directory does not exist, as on a first run.
    QVERIFY(QDir(appDataDir()).removeRecursively());
    QVERIFY(QDir(oldDir).removeRecursively());

    QVERIFY(QDir().mkpath(oldDir));
    writeFile(oldDir + QStringLiteral("/playlist.qds"), m_oldPlayList);
    writeFile(oldDir + QStringLiteral("/history.qds"), m_oldHistory);

    // The name is set before instance() is first called, so that it is already in place when the
    // store is constructed.
    Config::setName(QStringLiteral("Player"));
    QCOMPARE(Config::getName(), QStringLiteral("Player"));
    // Called for its effect: the first call constructs the store, and with it come the migration
    // and the database file that freshStore looks for.
    Config::instance();
}

void TestConfig::init()
{
    // The first test sees the store exactly as its construction left it.
    static bool first = true;
    // Resets the settings and removes the INI file, but leaves the database alone. Cases can
    // therefore rely on the INI file being absent when they start, and several check that before
    // their own first save.
    if (!first)
        restoreDefaults();
    first = false;
}

// Construction alone creates the data directory and the database, but no INI file: that appears
// only when something saves.
void TestConfig::freshStore()
{
    QVERIFY(QFileInfo(appDataDir()).isDir());
    QCOMPARE(Config::defaultDir(), appDataDir());
    QCOMPARE(Config::defaultConfigFile(), iniPath());
    QVERIFY(!QFileInfo::exists(iniPath()));
    QVERIFY(QFileInfo::exists(databasePath()));
    QVERIFY(Config::instance().history().isEmpty());

    // The old play lists moved into the data directory.
    const QString oldDir = QDir::homePath() + QStringLiteral("/.VeVU");
    // Checks both halves of a move: the bytes are in the new place, and below, the old files are
    // gone. A copy would pass the first half and fail the second.
    QCOMPARE(readFile(appDataDir() + QStringLiteral("/playlist.qds")), m_oldPlayList);
    QCOMPARE(readFile(appDataDir() + QStringLiteral("/history.qds")), m_oldHistory);
    QVERIFY(!QFileInfo::exists(oldDir + QStringLiteral("/playlist.qds")));
    QVERIFY(!QFileInfo::exists(oldDir + QStringLiteral("/history.qds")));
}

void TestConfig::defaults()
{
    // The default subtitle font keeps the application's default family and fixes only size and
    // weight, so the expected value is built the same way and does not name a family.
    QFont font;
    font.setPointSize(20);
    font.setWeight(QFont::Bold);
    const QVariantMap expected{
        {"logLevel", QString()},
        {"language", QStringLiteral("system")},
        {"lastFile", QString()},
        {"timeout", 30.0},
        {"abortOnTimeout", true},
        {"forceFrameRate", 0.0},
        {"resumePlayback", false},
        {"documentationUrl", QStringLiteral("https://kyrplayer.org/documentation")},
        {"donationUrl", QString()},
        {"decoderPriorityNames", QStringList{"HW", "FFmpeg"}},
        {"zeroCopy", true},
        {"captureDir", QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)},
        {"captureFormat", QStringLiteral("png")},
        {"captureQuality", 100},
        {"subtitleAutoLoad", true},
        {"subtitleEnabled", true},
        {"subtitleEngines", QStringList{"FFmpeg", "LibASS"}},
        {"subtitleDelay", 0.0},
        {"subtitleFont", font},
        {"subtitleColor", QColor(Qt::white)},
        {"subtitleOutlineColor", QColor(Qt::blue)},
        {"subtitleOutline", true},
        {"subtitleBottomMargin", 8},
        {"assFontFile", QString()},
        {"assFontFileForced", false},
        {"assFontsDir", QString()},
        {"previewEnabled", true},
        {"previewWidth", 160},
        {"previewHeight", 90},
        {"avformatOptionsEnabled", false},
        {"EGL", false},
        {"openGLType", QVariant::fromValue(Config::Desktop)},
        {"ANGLEPlatform", QStringLiteral("d3d9")},
        {"userShaderEnabled", false},
        {"intermediateFBO", false},
        {"fragHeader", QString()},
        {"fragSample", QStringLiteral("// horizontal mirror effect\n"
                                      "vec4 sample2d(sampler2D tex, vec2 pos, int p) {\n"
                                      "    return texture(tex, vec2(1.0-pos.x, pos.y));\n"
                                      "}")},
        {"fragPostProcess", QStringLiteral("//negate color effect\n"
                                           "gl_FragColor.rgb = vec3(1.0-gl_FragColor.r, "
                                           "1.0-gl_FragColor.g, 1.0-gl_FragColor.b);")},
        {"bufferValue", -1},
        {"history", QVariantList()},
    };
    const Config &config = Config::instance();
    const QMetaObject *meta = config.metaObject();
    // Counting from propertyOffset() leaves out inherited properties such as objectName. A
    // property added to Config without a line in the map above makes the counts differ, so it
    // cannot go unnoticed.
    QCOMPARE(meta->propertyCount() - meta->propertyOffset(), expected.size());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QMetaProperty property = configProperty(it.key().toLatin1().constData());
        QVERIFY2(property.isValid(), qPrintable(it.key()));
        QVERIFY2(property.hasNotifySignal(), qPrintable(it.key()));
        // The comparison demands both directions: history must be read-only, and every other
        // property in the map must be writable.
        QVERIFY2(property.isWritable() == (it.key() != QLatin1String("history")),
                 qPrintable(it.key()));
        QVERIFY2(sameValue(property.read(&config), it.value()), qPrintable(it.key()));
    }
    // These have no property, so the loop above does not reach them and they are read through
    // their accessors.
    QCOMPARE(config.reduceBuffering(), false);
    QCOMPARE(config.probeSize(), 5000000u);
    QCOMPARE(config.analyzeDuration(), 5000000);
    QCOMPARE(config.avformatExtra(), QString());
    QCOMPARE(config.avfilterVideoEnable(), true);
    QCOMPARE(config.avfilterVideoOptions(), QString());
    QCOMPARE(config.avfilterAudioEnable(), true);
    QCOMPARE(config.avfilterAudioOptions(), QString());
}

// One row per writable property, tagged with its name so that a failure names the setting. Since
// init() runs before each row, every write starts from the default.
void TestConfig::setterSignalOrder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    const QVariantMap settings = changedSettings();
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key() << it.value();
}

void TestConfig::setterSignalOrder()
{
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    Config &config = Config::instance();
    const QMetaProperty property = configProperty(name.toLatin1().constData());
    // Created before the first write, so it sees everything that write emits.
    SignalOrder order(property);

    QVERIFY(property.write(&config, value));
    // The setting's own signal comes before the general changed(), once each. A listener on
    // changed() can thus count on the specific listeners having run.
    QCOMPARE(order.seen, (QStringList{"own", "changed"}));
    QVERIFY(sameValue(property.read(&config), value));

    // Writing the same value again still succeeds as a property write but must emit nothing;
    // otherwise two objects bound to each other could keep triggering one another.
    order.seen.clear();
    QVERIFY(property.write(&config, value));
    QCOMPARE(order.seen, QStringList());
}

void TestConfig::setterVariants()
{
    Config &config = Config::instance();
    // Stays in place across all the groups below, so its count is the sum over them and is checked
    // once at the end.
    QSignalSpy changed(&config, &Config::changed);

    QSignalSpy logLevel(&config, &Config::logLevelChanged);
    // The level is lower-cased before it is compared and stored. DEBUG becomes debug, so the
    // second call finds no difference and the signal count stays at 1.
    config.setLogLevel(QStringLiteral("DEBUG"));
    QCOMPARE(config.logLevel(), QStringLiteral("debug"));
    config.setLogLevel(QStringLiteral("debug"));
    QCOMPARE(logLevel.count(), 1);

    // The capture signals carry the new value.
    QSignalSpy captureDir(&config, &Config::captureDirChanged);
    QSignalSpy captureFormat(&config, &Config::captureFormatChanged);
    QSignalSpy captureQuality(&config, &Config::captureQualityChanged);
    config.setCaptureDir(QStringLiteral("/shots")).setCaptureFormat(QStringLiteral("jpg"));
    config.setCaptureQuality(70);
    QCOMPARE(captureDir.value(0).value(0), QVariant(QStringLiteral("/shots")));
    QCOMPARE(captureFormat.value(0).value(0), QVariant(QStringLiteral("jpg")));
    QCOMPARE(captureQuality.value(0).value(0), QVariant(70));

    // The filter settings share one signal per kind.
    QSignalSpy video(&config, &Config::avfilterVideoChanged);
    QSignalSpy audio(&config, &Config::avfilterAudioChanged);
    // Enable goes from true to false and the options from empty to hflip, which makes two signals.
    // The repeated hflip on the next line adds none.
    config.avfilterVideoEnable(false).avfilterVideoOptions(QStringLiteral("hflip"));
    config.avfilterVideoOptions(QStringLiteral("hflip"));
    config.avfilterAudioEnable(false).avfilterAudioOptions(QStringLiteral("volume=2"));
    QCOMPARE(video.count(), 2);
    QCOMPARE(audio.count(), 2);
    QCOMPARE(config.avfilterVideoOptions(), QStringLiteral("hflip"));
    QCOMPARE(config.avfilterAudioEnable(), false);
    // One for the log level, three for the capture settings, two for video and two for audio make
    // 8. The two repeated values add nothing.
    QCOMPARE(changed.count(), 8);

    // The demuxer settings only store.
    changed.clear();
    // Unlike the setters above, these emit no changed() even though the values do change, so code
    // that listens for changes does not learn of them.
    config.reduceBuffering(true).probeSize(42).analyzeDuration(7).avformatExtra(
        QStringLiteral("a=1"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(config.probeSize(), 42u);
    QCOMPARE(config.analyzeDuration(), 7);
    QVERIFY(config.reduceBuffering());
    QCOMPARE(config.avformatExtra(), QStringLiteral("a=1"));
    QVERIFY(!QFileInfo::exists(iniPath()));
}

void TestConfig::decoderPriorityAndZeroCopySaveAtOnce()
{
    Config &config = Config::instance();
    // An ordinary setter leaves the file alone. The value waits in memory and is looked for again
    // below, after another setter has saved.
    config.setTimeout(3.0);
    QVERIFY(!QFileInfo::exists(iniPath()));

    MessageLog log;
    // This list equals the default, so the setter logs its message and returns without saving.
    config.setDecoderPriorityNames({QStringLiteral("HW"), QStringLiteral("FFmpeg")});
    QCOMPARE(log.debugs(), QStringList{"decoderPriority not changed"});
    QVERIFY(!QFileInfo::exists(iniPath()));

    config.setDecoderPriorityNames({QStringLiteral("CUDA")});
    QVERIFY(QFileInfo::exists(iniPath()));
    QCOMPARE(QSettings(iniPath(), QSettings::IniFormat).value("decoder/video/priority"),
             QVariant(QStringLiteral("CUDA")));
    // The immediate save writes the whole store, not just the decoder key: the timeout of 3.0 set
    // earlier goes to disk with it.
    QCOMPARE(QSettings(iniPath(), QSettings::IniFormat).value("timeout").toDouble(), 3.0);

    QFile::remove(iniPath());
    config.setZeroCopy(false);
    QCOMPARE(QSettings(iniPath(), QSettings::IniFormat).value("decoder/video/zeroCopy").toBool(),
             false);
}

// The INI file is replaced whole: a new file renamed over the old one (a new inode), keys of
// other versions kept, and on a full disk the old file stays byte for byte, the reason logged.
void TestConfig::iniIsReplacedWholeOrNotAtAll()
{
    Config &config = Config::instance();
    // Plants a key the store does not know, to see that a save carries it over into the new file.
    writeFile(iniPath(), "[other]\nkey=kept\n");
    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(iniPath()).constData(), &before), 0);
    config.setLastFile(QStringLiteral("/media/first.mkv"));
    config.save();
    struct stat after;
    QCOMPARE(::stat(QFile::encodeName(iniPath()).constData(), &after), 0);
    // A file rewritten in place would keep its inode. A different number shows that another file
    // took over the name.
    QVERIFY(after.st_ino != before.st_ino);
    QCOMPARE(QSettings(iniPath(), QSettings::IniFormat).value("other/key").toString(),
             QStringLiteral("kept"));

    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    file.close();
    // The new path has 7 + 4000 + 4 = 4011 characters against 16 for /media/first.mkv, so the file
    // would grow by about 3995 bytes. That is far beyond the 200 bytes of room granted below, and
    // the write must fail partway.
    config.setLastFile(QStringLiteral("/media/") + QString(4000, QLatin1Char('x')) + ".mkv");
    MessageLog log;
    {
        // The inner block confines the limit to this one save, so the checks and the last save of
        // this case run after the limit object is gone.
        FileSizeLimit full(rlim_t(saved.size()) + 200);
        config.save();
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), saved);
    const QStringList warnings = log.warnings();
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().startsWith("failed to write config file " + iniPath()
                                         + ": File too large"),
             qPrintable(warnings.first()));
    // The pattern also matches names that merely begin with Player.ini, so a temporary file left
    // beside the real one by the failed save would show up here.
    const QStringList left =
        QDir(QFileInfo(iniPath()).path()).entryList({"Player.ini*"}, QDir::Files);
    QCOMPARE(left, QStringList{"Player.ini"});
    config.setLastFile(QString());
    config.save();
}

void TestConfig::iniRoundTrip()
{
    Config &config = Config::instance();
    const QVariantMap settings = changedSettings();
    changeEverySetting(config);

    MessageLog log;
    config.save();
    // The log must hold exactly these two messages, so any further debug output during a save
    // fails the case.
    QCOMPARE(log.debugs(),
             (QStringList{"sync config to " + iniPath(), QStringLiteral("sync end")}));

    QSettings raw(iniPath(), QSettings::IniFormat);
    QStringList keys = raw.allKeys();
    // Both lists are sorted, which makes this a comparison of sets: a missing key fails as surely
    // as an unexpected one. A new setting that is stored needs its key in the list below.
    keys.sort();
    QStringList expectedKeys{"log",
                             "language",
                             "last_file",
                             "timeout",
                             "abort_timeout",
                             "force_fps",
                             "resume",
                             "documentation_url",
                             "donation_url",
                             "decoder/video/priority",
                             "decoder/video/zeroCopy",
                             "capture/dir",
                             "capture/format",
                             "capture/quality",
                             "subtitle/enabled",
                             "subtitle/autoLoad",
                             "subtitle/engines",
                             "subtitle/delay",
                             "subtitle/font",
                             "subtitle/color",
                             "subtitle/outline_color",
                             "subtitle/outline",
                             "subtitle/bottom margin",
                             "subtitle/ass/font_file",
                             "subtitle/ass/force_font_file",
                             "subtitle/ass/fonts_dir",
                             "preview/enabled",
                             "preview/width",
                             "preview/height",
                             "avformat/enable",
                             "avformat/avioflags",
                             "avformat/probesize",
                             "avformat/analyzeduration",
                             "avformat/extra",
                             "avfilterVideo/enable",
                             "avfilterVideo/options",
                             "avfilterAudio/enable",
                             "avfilterAudio/options",
                             "opengl/egl",
                             "opengl/type",
                             "opengl/angle_platform",
                             "shader/enable",
                             "shader/fbo",
                             "shader/fragHeader",
                             "shader/fragSample",
                             "shader/fragPostProcess",
                             "buffer/value"};
    expectedKeys.sort();
    QCOMPARE(keys, expectedKeys);
    // Three settings are stored in a form of their own: the decoder list joined with spaces, the
    // OpenGL type by its name rather than its number, and reduced buffering as the word direct
    // instead of a boolean.
    QCOMPARE(raw.value("decoder/video/priority"), QVariant(QStringLiteral("VAAPI FFmpeg")));
    QCOMPARE(raw.value("opengl/type"), QVariant(QStringLiteral("Software")));
    QCOMPARE(raw.value("avformat/avioflags"), QVariant(QStringLiteral("direct")));

    // Load the saved file into a store that went back to its defaults.
    const QByteArray saved = readFile(iniPath());
    // Deletes the file, which is why its bytes were read first. The timeout check that follows
    // shows the store really lost the changed values, so what the loop finds later can only have
    // come from the file written back.
    restoreDefaults();
    QCOMPARE(config.timeout(), 30.0);
    writeFile(iniPath(), saved);
    config.reload();
    for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
        const QVariant actual = configProperty(it.key().toLatin1().constData()).read(&config);
        QVERIFY2(sameValue(actual, it.value()), qPrintable(it.key()));
    }
    QVERIFY(config.reduceBuffering());
    QCOMPARE(config.probeSize(), 1234u);
    QCOMPARE(config.analyzeDuration(), 5678);
    QCOMPARE(config.avformatExtra(), QStringLiteral("fflags=nobuffer"));
    QCOMPARE(config.avfilterVideoEnable(), false);
    QCOMPARE(config.avfilterVideoOptions(), QStringLiteral("negate"));
    QCOMPARE(config.avfilterAudioEnable(), false);
    QCOMPARE(config.avfilterAudioOptions(), QStringLiteral("volume=0.5"));

    // An empty list survives the round trip as empty, not as the default.
    config.setSubtitleEngines({});
    config.save();
    // Puts a third value in memory, neither the saved empty list nor the default of FFmpeg and
    // LibASS. After the reload the result shows which source was used.
    config.setSubtitleEngines({QStringLiteral("FFmpeg")});
    config.reload();
    QCOMPARE(config.subtitleEngines(), QStringList());
}

// Every entry of the settings table, whatever its stored form: the test values above reach it,
// they come back from the file, and a reset brings back its default.
void TestConfig::settingsTableRoundTrip()
{
    Config &config = Config::instance();
    const std::vector<StoredSetting> table = settingsTable();
    QStringList keys;
    for (const StoredSetting &setting : table)
        keys.append(setting.key);
    // removeDuplicates() returns how many strings it removed, so 0 means the keys are unique. Two
    // entries with one key would overwrite each other in the file.
    QCOMPARE(keys.removeDuplicates(), 0);

    // Taken before anything is changed. The list serves as the baseline three times: for the
    // changed values, after the defaults are restored, and after reset().
    const QVariantList defaults = storedForms(table);
    changeEverySetting(config);
    // The decoder options are neither in changedSettings() nor set by changeEverySetting(), so
    // they get their value here. Without it their table entry would fail the loop below.
    config.setVideoDecoderOptions(
        {{QStringLiteral("FFmpeg"), QVariantHash{{"threads", QStringLiteral("4")}}},
         {QStringLiteral("CUDA"), QVariantHash{{"copy", QStringLiteral("yes")}}}});
    const QVariantList changed = storedForms(table);
    for (std::size_t i = 0; i < table.size(); ++i)
        QVERIFY2(changed.at(int(i)) != defaults.at(int(i)), qPrintable(table[i].key));

    config.save();
    const QByteArray saved = readFile(iniPath());
    restoreDefaults();
    QCOMPARE(storedForms(table), defaults);
    writeFile(iniPath(), saved);
    config.reload();
    const QVariantList loaded = storedForms(table);
    for (std::size_t i = 0; i < table.size(); ++i)
        QVERIFY2(loaded.at(int(i)) == changed.at(int(i)), qPrintable(table[i].key));

    // The file written back above still exists, and reset() needs one to remove: resetWithoutFile
    // shows that it returns false otherwise.
    QVERIFY(config.reset());
    const QVariantList reset = storedForms(table);
    // The forms are taken twice, straight after the reset and again after a reload, so the
    // defaults must hold both in memory and in what the reset left on disk.
    config.reload();
    const QVariantList reloaded = storedForms(table);
    for (std::size_t i = 0; i < table.size(); ++i) {
        QVERIFY2(reset.at(int(i)) == defaults.at(int(i)), qPrintable(table[i].key));
        QVERIFY2(reloaded.at(int(i)) == defaults.at(int(i)), qPrintable(table[i].key));
    }
}

// Each row puts one raw text into the INI file and names the property that should result. Most of
// the texts are ones a user might type by hand, so the rows fix how odd input is read.
void TestConfig::storedValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("OpenGL type by name") << "opengl/type"
                                         << "Software"
                                         << "openGLType" << QVariant(int(Config::Software));
    // An unknown name does not fall back to the default type but reads as -1, a value outside the
    // named types.
    QTest::newRow("unknown OpenGL type") << "opengl/type"
                                         << "Vulkan"
                                         << "openGLType" << QVariant(-1);
    QTest::newRow("subtitle delay") << "subtitle/delay"
                                    << "0.5"
                                    << "subtitleDelay" << QVariant(0.5);
    QTest::newRow("no colour") << "subtitle/color"
                               << "no colour"
                               << "subtitleColor" << QVariant(QColor());
    QTest::newRow("log level lower-cased") << "log"
                                           << "WARNING"
                                           << "logLevel" << QVariant(QStringLiteral("warning"));
    // Leading, trailing and repeated spaces must not produce empty decoder names: two names come
    // out of this text.
    QTest::newRow("priority split at spaces")
        << "decoder/video/priority"
        << "  CUDA   FFmpeg "
        << "decoderPriorityNames" << QVariant(QStringList{"CUDA", "FFmpeg"});
    // An empty directory counts as not set and gives the pictures folder, the same as the default.
    QTest::newRow("empty capture dir")
        << "capture/dir"
        << ""
        << "captureDir"
        << QVariant(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    // Text that is no number reads as 0, not as the default of -1.
    QTest::newRow("not a number") << "buffer/value"
                                  << "many"
                                  << "bufferValue" << QVariant(0);
}

void TestConfig::storedValues()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, name);
    QFETCH(QVariant, expected);
    // The temporary QSettings is destroyed at the end of the statement, which writes the value to
    // disk. A named object living on would risk reload() reading the file too early.
    QSettings(iniPath(), QSettings::IniFormat).setValue(key, stored);
    Config &config = Config::instance();
    config.reload();
    const QVariant actual = configProperty(name.toLatin1().constData()).read(&config);
    // The OpenGL rows expect a plain number while the property holds an enumeration, so whole
    // numbers are compared by value and the rest as variants.
    if (expected.userType() == QMetaType::Int)
        QCOMPARE(actual.toInt(), expected.toInt());
    else
        QCOMPARE(actual, expected);
}

void TestConfig::avformatOptions_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<uint>("probeSize");
    QTest::addColumn<int>("analyzeDuration");
    QTest::addColumn<bool>("reduceBuffering");
    QTest::addColumn<QVariantHash>("expected");
    QTest::newRow("defaults") << "" << 5000000u << 5000000 << false
                              << QVariantHash{{"probesize", 5000000u},
                                              {"analyzeduration", 5000000}};
    // A part without an equals sign, here b, is dropped, while c= yields c with an empty text. A
    // probe size and duration of 0 add no entries at all.
    QTest::newRow("parts without =") << "a=1 b c=" << 0u << 0 << false
                                     << QVariantHash{{"a", QStringLiteral("1")}, {"c", QString()}};
    // Only the first equals sign separates name from value, so headers gets a=b. The double space
    // between the parts produces no empty option.
    QTest::newRow("= inside a value")
        << "headers=a=b  x=y" << 0u << 0 << false
        << QVariantHash{{"headers", QStringLiteral("a=b")}, {"x", QStringLiteral("y")}};
    // The probe size 42 replaces the 1 from the text, and reduced buffering replaces avioflags=0
    // with direct. The duration setting is 0 and so adds nothing, which leaves the text's own 2 in
    // place, as a string.
    QTest::newRow("settings override the text")
        << "probesize=1 avioflags=0 analyzeduration=2" << 42u << 0 << true
        << QVariantHash{{"probesize", 42u},
                        {"avioflags", QStringLiteral("direct")},
                        {"analyzeduration", QStringLiteral("2")}};
}

void TestConfig::avformatOptions()
{
    QFETCH(QString, extra);
    QFETCH(uint, probeSize);
    QFETCH(int, analyzeDuration);
    QFETCH(bool, reduceBuffering);
    QFETCH(QVariantHash, expected);
    Config &config = Config::instance();
    config.avformatExtra(extra)
        .probeSize(probeSize)
        .analyzeDuration(analyzeDuration)
        .reduceBuffering(reduceBuffering);
    const QVariantHash options = config.avformatOptions();
    QCOMPARE(options, expected);
    // Variants of different types can compare equal after conversion, such as the number 42 and
    // the text 42. The types are therefore checked separately.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(options.value(it.key()).userType(), it.value().userType());
}

void TestConfig::history()
{
    Config &config = Config::instance();
    QSignalSpy changed(&config, &Config::historyChanged);
    const QString first = QStringLiteral("file:///media/first.mp4");
    // Quotes, a semicolon and SQL words in the url must be stored as plain data. If they became
    // part of a statement, the add would fail or harm the table.
    const QString quoted = QStringLiteral("file:///media/it's \"quoted\"; DROP TABLE history.mp4");

    // Called by name through the meta-object, which works only while the method stays invokable.
    // The signature is matched at run time, so renaming it would show up here and not when
    // compiling.
    QVERIFY(QMetaObject::invokeMethod(&config, "addHistory",
                                      Q_ARG(QVariantMap, historyEntry(first, 10, 100))));
    QVERIFY(QMetaObject::invokeMethod(&config, "addHistory",
                                      Q_ARG(QVariantMap, historyEntry(quoted, 20, 200))));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(historyUrls(), (QStringList{quoted, first}));

    reopenDatabase();
    // The order turns round: in memory the newest entry came first, but loaded from the database
    // the oldest does.
    QCOMPARE(historyUrls(), (QStringList{first, quoted}));
    const QVariantMap stored = config.history().value(1).toMap();
    QCOMPARE(stored, historyEntry(quoted, 20, 200));
    QCOMPARE(stored.value("start").userType(), int(QMetaType::LongLong));

    // A second entry for a stored url stays in memory only.
    {
        MessageLog log;
        config.addHistory(historyEntry(first, 30, 300));
        QCOMPARE(log.warnings(), QStringList{"failed to add history: 1"});
        // After the reload the list was first, quoted. The refused entry still goes to the front
        // in memory, so the url appears twice until the next reload drops it.
        QCOMPARE(historyUrls(), (QStringList{first, first, quoted}));
    }
    reopenDatabase();
    QCOMPARE(historyUrls(), (QStringList{first, quoted}));

    changed.clear();
    QVERIFY(QMetaObject::invokeMethod(&config, "removeHistory", Q_ARG(QString, quoted)));
    // Removing a url that is not in the list emits nothing, so the count stays at the 1 from the
    // removal above.
    config.removeHistory(QStringLiteral("file:///not/there.mp4"));
    QCOMPARE(changed.count(), 1);
    reopenDatabase();
    QCOMPARE(historyUrls(), QStringList{first});

    changed.clear();
    QVERIFY(QMetaObject::invokeMethod(&config, "clearHistory"));
    // A second clear finds the history already empty and emits no further signal.
    config.clearHistory();
    QCOMPARE(changed.count(), 1);
    reopenDatabase();
    QCOMPARE(historyUrls(), QStringList());
}

void TestConfig::resetRestoresDefaults()
{
    Config &config = Config::instance();
    config.setTimeout(5.0).setOpenGLType(Config::Software);
    config.setSubtitleFont(subtitleTestFont());
    config.addHistory(historyEntry(QStringLiteral("file:///media/kept.mp4"), 1, 2));
    // Puts the changed values on disk, so that the reset has a file to remove and the raw values
    // read below cannot be left from an untouched store.
    config.save();

    // The spies are created after the setters, so they count only what the reset emits: one signal
    // for each of these two settings.
    QSignalSpy timeout(&config, &Config::timeoutChanged);
    QSignalSpy font(&config, &Config::subtitleFontChanged);
    bool result = false;
    QVERIFY(QMetaObject::invokeMethod(&config, "reset", Q_RETURN_ARG(bool, result)));
    QVERIFY(result);
    QCOMPARE(timeout.count(), 1);
    QCOMPARE(font.count(), 1);
    QCOMPARE(config.timeout(), 30.0);
    QCOMPARE(config.openGLType(), Config::Desktop);
    // A reset covers the settings only; the history is kept.
    QCOMPARE(historyUrls(), QStringList{"file:///media/kept.mp4"});

    // The defaults are written out as well: after the reset the file exists again and holds them
    // explicitly.
    QSettings raw(iniPath(), QSettings::IniFormat);
    QCOMPARE(raw.value("timeout").toDouble(), 30.0);
    QCOMPARE(raw.value("opengl/type"), QVariant(QStringLiteral("Desktop")));
    // init() does not touch the database, so the entry would otherwise be seen by later cases.
    config.clearHistory();
}

// init() has just removed the file, so there is nothing to delete. The reset reports false with
// one warning, and it must not create a file on the way.
void TestConfig::resetWithoutFile()
{
    QVERIFY(!QFileInfo::exists(iniPath()));
    MessageLog log;
    QVERIFY(!Config::instance().reset());
    QCOMPARE(log.warnings().size(), 1);
    QVERIFY(log.warnings().value(0).startsWith("Failed to remove config file: "));
    QVERIFY(!QFileInfo::exists(iniPath()));
}

void TestConfig::databaseThatCannotOpen()
{
    Config &config = Config::instance();
    // The connection is closed before its file is deleted; an open one could go on using the
    // deleted file.
    QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).close();
    QVERIFY(QFile::remove(databasePath()));
    // A directory under the database's name cannot be opened as a database file. Unlike missing
    // permissions, this also holds when the tests run as root.
    QVERIFY(QDir().mkpath(databasePath()));

    const QString url = QStringLiteral("file:///media/unsaved.mp4");
    {
        MessageLog log;
        config.reload();
        QVERIFY(log.warnings().contains("error open db"));
        QCOMPARE(config.history(), QVariantList());

        log.clear();
        config.addHistory(historyEntry(url, 1, 2));
        QVERIFY(log.warnings().contains("failed to add history: 0"));
        // The entry is kept in memory although storing it failed, so the history of the running
        // program still shows it.
        QCOMPARE(historyUrls(), QStringList{url});
        config.clearHistory();
        QVERIFY(log.warnings().contains("failed to clear history"));
        // Clearing emptied the list in memory, so the entry is added again to give removeHistory
        // something to find.
        config.addHistory(historyEntry(url, 1, 2));
        config.removeHistory(url);
        QVERIFY(log.warnings().contains("failed to remove history"));
    }

    // Everything else keeps working.
    QSignalSpy timeout(&config, &Config::timeoutChanged);
    config.setTimeout(9.0);
    QCOMPARE(timeout.count(), 1);
    config.save();
    QCOMPARE(QSettings(iniPath(), QSettings::IniFormat).value("timeout").toDouble(), 9.0);

    // Once the file can be created the history works again.
    QVERIFY(QDir(databasePath()).removeRecursively());
    // Opens a new, empty database now that the directory is out of the way. Reloading also
    // discards the entries held in memory, so what is found at the end must have been stored.
    reopenDatabase();
    MessageLog log;
    config.addHistory(historyEntry(url, 1, 2));
    QVERIFY(log.warnings().isEmpty());
    reopenDatabase();
    QCOMPARE(historyUrls(), QStringList{url});
    config.clearHistory();
}

void TestConfig::savesAtQuit()
{
    // This setter does not save by itself, as the next line confirms. Any file found at the end
    // was therefore written while quitting.
    Config::instance().setLastFile(QStringLiteral("/media/last.mp4"));
    QVERIFY(!QFileInfo::exists(iniPath()));
    // Calling quit() before the event loop runs would have no effect. The zero timer delays it
    // until exec() has started, which then leaves the loop at once and announces the end of the
    // application.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    QCOMPARE(QSettings(iniPath(), QSettings::IniFormat).value("last_file"),
             QVariant(QStringLiteral("/media/last.mp4")));
}

// Creates the application object that the event loop in savesAtQuit needs, then runs the cases.
// The moc output is included below because SignalOrder and TestConfig declare Q_OBJECT in this
// source file and not in a header.
QTEST_MAIN(TestConfig)
#include "tst_config.moc"
