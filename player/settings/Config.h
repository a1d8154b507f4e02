/*
 * Gives the player one shared object that holds its settings and its play history. Setters return
 * Config &, so calls can be chained, and settingsTable() uses the same getters and setters as
 * member pointers to move values between this object and its stored form. A new setting therefore
 * needs its accessors here and a row in that table, or the table does not carry it. A change made
 * through update() goes out first as the setting's own signal and then as the general changed().
 * Some settings, such as the avfilter ones, have accessors but no Q_PROPERTY.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QStringList>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

// A forward declaration is enough because writeTo() takes the object by reference, so includers of
// this header do not pull in QSettings.
class QSettings;

// The player's process-wide settings: one property per setting, loaded from an INI file in the
// application data directory, written back on save() and at application quit. settingsTable()
// says where each setting is stored and its default. The play history (PlayHistory) lives in an
// SQLite database beside the INI file.
class Config : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString logLevel READ logLevel WRITE setLogLevel NOTIFY logLevelChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(QString lastFile READ lastFile WRITE setLastFile NOTIFY lastFileChanged)
    Q_PROPERTY(qreal timeout READ timeout WRITE setTimeout NOTIFY timeoutChanged)
    Q_PROPERTY(bool abortOnTimeout READ abortOnTimeout WRITE setAbortOnTimeout NOTIFY
                   abortOnTimeoutChanged)
    Q_PROPERTY(qreal forceFrameRate READ forceFrameRate WRITE setForceFrameRate NOTIFY
                   forceFrameRateChanged)
    Q_PROPERTY(bool resumePlayback READ resumePlayback WRITE setResumePlayback NOTIFY
                   resumePlaybackChanged)
    Q_PROPERTY(QString documentationUrl READ documentationUrl WRITE setDocumentationUrl NOTIFY
                   documentationUrlChanged)
    Q_PROPERTY(QString donationUrl READ donationUrl WRITE setDonationUrl NOTIFY donationUrlChanged)
    Q_PROPERTY(QStringList decoderPriorityNames READ decoderPriorityNames WRITE
                   setDecoderPriorityNames NOTIFY decoderPriorityNamesChanged)
    Q_PROPERTY(bool zeroCopy READ zeroCopy WRITE setZeroCopy NOTIFY zeroCopyChanged)
    Q_PROPERTY(QString captureDir READ captureDir WRITE setCaptureDir NOTIFY captureDirChanged)
    Q_PROPERTY(
        QString captureFormat READ captureFormat WRITE setCaptureFormat NOTIFY captureFormatChanged)
    Q_PROPERTY(
        int captureQuality READ captureQuality WRITE setCaptureQuality NOTIFY captureQualityChanged)
    Q_PROPERTY(bool subtitleAutoLoad READ subtitleAutoLoad WRITE setSubtitleAutoLoad NOTIFY
                   subtitleAutoLoadChanged)
    Q_PROPERTY(bool subtitleEnabled READ subtitleEnabled WRITE setSubtitleEnabled NOTIFY
                   subtitleEnabledChanged)
    Q_PROPERTY(QStringList subtitleEngines READ subtitleEngines WRITE setSubtitleEngines NOTIFY
                   subtitleEnginesChanged)
    Q_PROPERTY(
        qreal subtitleDelay READ subtitleDelay WRITE setSubtitleDelay NOTIFY subtitleDelayChanged)
    Q_PROPERTY(
        QFont subtitleFont READ subtitleFont WRITE setSubtitleFont NOTIFY subtitleFontChanged)
    Q_PROPERTY(
        QColor subtitleColor READ subtitleColor WRITE setSubtitleColor NOTIFY subtitleColorChanged)
    Q_PROPERTY(QColor subtitleOutlineColor READ subtitleOutlineColor WRITE setSubtitleOutlineColor
                   NOTIFY subtitleOutlineColorChanged)
    Q_PROPERTY(bool subtitleOutline READ subtitleOutline WRITE setSubtitleOutline NOTIFY
                   subtitleOutlineChanged)
    Q_PROPERTY(int subtitleBottomMargin READ subtitleBottomMargin WRITE setSubtitleBottomMargin
                   NOTIFY subtitleBottomMarginChanged)
    Q_PROPERTY(QString assFontFile READ assFontFile WRITE setAssFontFile NOTIFY assFontFileChanged)
    Q_PROPERTY(bool assFontFileForced READ isAssFontFileForced WRITE setAssFontFileForced NOTIFY
                   assFontFileForcedChanged)
    Q_PROPERTY(QString assFontsDir READ assFontsDir WRITE setAssFontsDir NOTIFY assFontsDirChanged)
    Q_PROPERTY(bool previewEnabled READ previewEnabled WRITE setPreviewEnabled NOTIFY
                   previewEnabledChanged)
    Q_PROPERTY(int previewWidth READ previewWidth WRITE setPreviewWidth NOTIFY previewWidthChanged)
    Q_PROPERTY(
        int previewHeight READ previewHeight WRITE setPreviewHeight NOTIFY previewHeightChanged)
    Q_PROPERTY(bool avformatOptionsEnabled READ avformatOptionsEnabled WRITE
                   setAvformatOptionsEnabled NOTIFY avformatOptionsEnabledChanged)
    Q_PROPERTY(bool EGL READ isEGL WRITE setEGL NOTIFY EGLChanged)
    Q_PROPERTY(OpenGLType openGLType READ openGLType WRITE setOpenGLType NOTIFY openGLTypeChanged)
    Q_PROPERTY(QString ANGLEPlatform READ getANGLEPlatform WRITE setANGLEPlatform NOTIFY
                   ANGLEPlatformChanged)
    Q_PROPERTY(bool userShaderEnabled READ userShaderEnabled WRITE setUserShaderEnabled NOTIFY
                   userShaderEnabledChanged)
    Q_PROPERTY(bool intermediateFBO READ intermediateFBO WRITE setIntermediateFBO NOTIFY
                   intermediateFBOChanged)
    Q_PROPERTY(QString fragHeader READ fragHeader WRITE setFragHeader NOTIFY fragHeaderChanged)
    Q_PROPERTY(QString fragSample READ fragSample WRITE setFragSample NOTIFY fragSampleChanged)
    Q_PROPERTY(QString fragPostProcess READ fragPostProcess WRITE setFragPostProcess NOTIFY
                   fragPostProcessChanged)
    Q_PROPERTY(int bufferValue READ bufferValue WRITE setBufferValue NOTIFY bufferValueChanged)
    Q_PROPERTY(QVariantList history READ history NOTIFY historyChanged)

public:
    // A fixed underlying type: a stored name that is none of these reads as -1.
    enum OpenGLType : int { Auto = 0, Desktop = 1, OpenGLES = 2, Software = 3 };
    // Registers the enumerators with the meta-object system, which the settings table uses to
    // store the type by name, for instance "Desktop" rather than 1. Renaming an enumerator
    // therefore changes the file format: a file with the old name would read as unknown.
    Q_ENUM(OpenGLType)

    static Config &instance();
    // The name of the INI file and the history database; set it before the first instance().
    static void setName(const QString &name);
    // The OpenGL flavour of the settings file, read without creating the store (and so before
    // the application object exists); the platform's default when none or an unknown one is set.
    static OpenGLType storedOpenGLType();
    static QString getName();
    static QString defaultConfigFile();
    static QString defaultDir();

    ~Config() override;

    QString logLevel() const;
    Config &setLogLevel(const QString &level);
    // Defaults to the word "system" when the INI file names no language.
    QString language() const;
    Config &setLanguage(const QString &language);
    QString lastFile() const;
    Config &setLastFile(const QString &file);
    // In seconds, 30.0 unless the file says otherwise. Whether playback is to abort is a separate
    // setting, abortOnTimeout, which defaults to true.
    qreal timeout() const;
    Config &setTimeout(qreal seconds);
    bool abortOnTimeout() const;
    Config &setAbortOnTimeout(bool abort);
    qreal forceFrameRate() const;
    Config &setForceFrameRate(qreal fps);
    // Off by default: a played history entry then starts where the last playback stopped.
    bool resumePlayback() const;
    Config &setResumePlayback(bool resume);
    // The address the help page links to for the full documentation.
    QString documentationUrl() const;
    Config &setDocumentationUrl(const QString &url);
    // Where the Donate entry leads; the entry is hidden while this is empty.
    QString donationUrl() const;
    Config &setDonationUrl(const QString &url);

    // The options edited per decoder: decoder name to a hash of its property values.
    QVariantHash videoDecoderOptions() const;
    // The outer hash is saved as a whole: the table clears the stored subtree before writing it.
    // Pass the options of every decoder, not just the edited one, since a decoder left out of the
    // hash also leaves the file on the next write.
    Config &setVideoDecoderOptions(const QVariantHash &options);

    // The order of the names is kept. They are stored as one string joined by spaces, so the
    // default "HW FFmpeg" loads as the two names HW and FFmpeg, and a name that itself contains a
    // space would come back as two.
    QStringList decoderPriorityNames() const;
    Config &setDecoderPriorityNames(const QStringList &names);
    bool zeroCopy() const;
    Config &setZeroCopy(bool enabled);

    // An empty stored value is turned into the pictures folder while loading, before it reaches
    // the setter. The table writes back whatever this getter returns, so the resolved path can end
    // up in the file.
    QString captureDir() const;
    Config &setCaptureDir(const QString &dir);
    QString captureFormat() const;
    Config &setCaptureFormat(const QString &format);
    int captureQuality() const;
    Config &setCaptureQuality(int quality);

    bool subtitleAutoLoad() const;
    Config &setSubtitleAutoLoad(bool autoLoad);
    bool subtitleEnabled() const;
    Config &setSubtitleEnabled(bool enabled);
    // Unlike decoderPriorityNames, this list is stored as a list and not as a joined string, so
    // names with spaces survive. The default is FFmpeg followed by LibASS.
    QStringList subtitleEngines() const;
    Config &setSubtitleEngines(const QStringList &engines);
    // In seconds and fractional, so 0.5 is half a second; the default is 0.0.
    qreal subtitleDelay() const;
    Config &setSubtitleDelay(qreal seconds);
    QFont subtitleFont() const;
    Config &setSubtitleFont(const QFont &font);
    QColor subtitleColor() const;
    Config &setSubtitleColor(const QColor &color);
    QColor subtitleOutlineColor() const;
    Config &setSubtitleOutlineColor(const QColor &color);
    bool subtitleOutline() const;
    Config &setSubtitleOutline(bool outline);
    // Stored under the key "bottom margin", with a space in it, and 8 by default.
    int subtitleBottomMargin() const;
    Config &setSubtitleBottomMargin(int margin);
    QString assFontFile() const;
    Config &setAssFontFile(const QString &file);
    bool isAssFontFileForced() const;
    Config &setAssFontFileForced(bool forced);
    QString assFontsDir() const;
    Config &setAssFontsDir(const QString &dir);

    bool previewEnabled() const;
    Config &setPreviewEnabled(bool enabled);
    // Width and height are stored as independent values, 160 and 90 by default, and the table does
    // not tie them to a fixed ratio.
    int previewWidth() const;
    Config &setPreviewWidth(int width);
    int previewHeight() const;
    Config &setPreviewHeight(int height);

    bool avformatOptionsEnabled() const;
    Config &setAvformatOptionsEnabled(bool enabled);
    // The demuxer settings below store only; nothing is emitted or saved.
    bool reduceBuffering() const;
    // Getter and setter share one name from here to analyzeDuration and avformatExtra, and again
    // for the avfilter settings. The table tells them apart by signature, so a further overload
    // taking one argument would make its setter pointer ambiguous. This flag is stored as the text
    // "direct" or "0" under avioflags.
    Config &reduceBuffering(bool reduce);
    unsigned int probeSize() const;
    Config &probeSize(unsigned int bytes);
    int analyzeDuration() const;
    // In microseconds, so the default of 5000000 is five seconds.
    Config &analyzeDuration(int microseconds);
    QString avformatExtra() const;
    Config &avformatExtra(const QString &text);
    // Demuxer options for the playback engine, from the settings above.
    QVariantHash avformatOptions() const;

    bool avfilterVideoEnable() const;
    Config &avfilterVideoEnable(bool enabled);
    QString avfilterVideoOptions() const;
    Config &avfilterVideoOptions(const QString &options);
    bool avfilterAudioEnable() const;
    Config &avfilterAudioEnable(bool enabled);
    QString avfilterAudioOptions() const;
    Config &avfilterAudioOptions(const QString &options);

    bool isEGL() const;
    Config &setEGL(bool egl);
    // Can be a value outside the enumerators: loading an unknown name passes -1 to the setter.
    // Code that switches on the result needs a branch for that case, whereas storedOpenGLType()
    // replaces it with the platform's default.
    OpenGLType openGLType() const;
    Config &setOpenGLType(OpenGLType type);
    QString getANGLEPlatform() const;
    Config &setANGLEPlatform(const QString &platform);

    bool userShaderEnabled() const;
    Config &setUserShaderEnabled(bool enabled);
    bool intermediateFBO() const;
    Config &setIntermediateFBO(bool enabled);
    QString fragHeader() const;
    Config &setFragHeader(const QString &text);
    // Starts out as a working sample that mirrors the picture, not as empty text; fragPostProcess
    // likewise starts with a colour negation. userShaderEnabled is false by default.
    QString fragSample() const;
    Config &setFragSample(const QString &text);
    QString fragPostProcess() const;
    Config &setFragPostProcess(const QString &text);

    // Defaults to -1, so callers must be ready for a negative value and not use it directly as a
    // count.
    int bufferValue() const;
    Config &setBufferValue(int frames);

    // The matching property has no WRITE accessor, so QML changes the list through addHistory(),
    // removeHistory() and clearHistory(). Each element is a map with url, start and duration.
    QVariantList history() const;

    // Re-reads the history database and the INI file; settings missing from the file get their
    // defaults.
    void reload();
    // Removes the INI file and writes the defaults to a new one.
    Q_INVOKABLE bool reset();
    // PlayHistory looks up the keys "url", "start" and "duration" in the map; a missing one is
    // written to the database as an empty string or 0.
    Q_INVOKABLE void addHistory(const QVariantMap &entry);
    // PlayHistory compares the url as exact text, so another spelling of the same location does
    // not match.
    Q_INVOKABLE void removeHistory(const QString &url);
    Q_INVOKABLE void clearHistory();

public Q_SLOTS:
    void save();

Q_SIGNALS:
    // Carries no hint of which setting changed. Connect here to react to any change made through
    // update(), and to the specific signal when only one setting matters.
    void changed();
    void logLevelChanged();
    void languageChanged();
    void lastFileChanged();
    void timeoutChanged();
    void abortOnTimeoutChanged();
    void forceFrameRateChanged();
    void resumePlaybackChanged();
    void documentationUrlChanged();
    void donationUrlChanged();
    void decoderPriorityNamesChanged();
    void zeroCopyChanged();
    void videoDecoderOptionsChanged();
    // The three capture signals carry a value, while the other change signals have no argument and
    // leave the receiver to call the getter.
    void captureDirChanged(const QString &dir);
    void captureFormatChanged(const QString &fmt);
    void captureQualityChanged(int quality);
    void subtitleAutoLoadChanged();
    void subtitleEnabledChanged();
    void subtitleEnginesChanged();
    void subtitleDelayChanged();
    void subtitleFontChanged();
    void subtitleColorChanged();
    void subtitleOutlineColorChanged();
    void subtitleOutlineChanged();
    void subtitleBottomMarginChanged();
    void assFontFileChanged();
    void assFontFileForcedChanged();
    void assFontsDirChanged();
    void previewEnabledChanged();
    void previewWidthChanged();
    void previewHeightChanged();
    void avformatOptionsEnabledChanged();
    // One signal stands for both the enable flag and the option text of the video filter, since
    // neither has a signal of its own; avfilterAudioChanged does the same for audio.
    void avfilterVideoChanged();
    void avfilterAudioChanged();
    void EGLChanged();
    void openGLTypeChanged();
    void ANGLEPlatformChanged();
    void userShaderEnabledChanged();
    void intermediateFBOChanged();
    void fragHeaderChanged();
    void fragSampleChanged();
    void fragPostProcessChanged();
    void bufferValueChanged();
    void historyChanged();

private:
    // The caller chooses the target, and the method is const, so writing cannot alter the object's
    // own members.
    void writeTo(QSettings &settings) const;
    // Only declared here, so the stored fields can change without recompiling the users of this
    // header. Code that touches them must sit where Data is defined.
    class Data;

    // Private, so other code has to go through instance() and cannot create a second store.
    Config();
    void loadDefaults();
    void readSettings();
    // Stores value and emits notify() then changed(), unless the value is unchanged.
    template <typename T, typename Notify>
    bool update(T &member, const T &value, Notify notify);

    Data *d;
};
