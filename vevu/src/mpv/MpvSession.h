#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>

struct mpv_handle;
struct mpv_event;

namespace VeVU {

// The one owner of the libmpv handle. Every request is asynchronous; replies, property
// changes and playback events arrive on the thread that owns this object (the GUI thread),
// so callers never wait on the engine.
class MpvSession : public QObject
{
    Q_OBJECT
public:
    // error is 0 on success, else a negative engine error code (see errorText()).
    using Reply = std::function<void(int error, const QVariant &result)>;

    MpvSession(const QVariantMap &initialOptions, const QByteArray &requestedLogLevel,
               QObject *parent = nullptr);
    ~MpvSession() override;

    bool isValid() const { return m_handle != nullptr; }
    static QString errorText(int error);
    // The choices of an engine option (such as "ao"), asked once from a private engine.
    static QStringList optionChoices(const QString &option);
    // The same, read from this session: no probe handle (whose set-up and teardown take tens
    // of ms) when one is live.
    QStringList choicesOf(const QString &option) const;
    // Sets LC_NUMERIC to "C" where it is not yet (the engine needs it).
    static void useEngineNumericLocale();

    void setProperty(const QString &name, const QVariant &value, Reply reply = {});
    void getProperty(const QString &name, Reply reply);
    void command(const QVariantList &args, Reply reply = {});
    void observe(const QString &name);

    // Opaque access for the video output bindings living beside this class.
    mpv_handle *handle() const { return m_handle; }
    // Called by a new video output (a render context, or a native window for the engine's own
    // outputs): it switches the playback to `vo` and selects the video track again, which
    // opens the output anew.
    void videoOutputGained(const QString &vo);
    // Called before a video output goes (a render context freed, a native window destroyed):
    // the engine closes its output at once, so that losing it is no failure of the playback.
    // Blocks until the engine did so; only for the rare moments an output goes.
    void releaseVideoOutput();
    // Drops the playback's video track and selects it again: the engine starts its video
    // anew with the current options, from the current picture.
    void reselectVideo();

signals:
    void propertyChanged(const QString &name, const QVariant &value);
    // entry: the playlist entry id that loadfile answered with.
    void fileStarted(qint64 entry);
    void fileLoaded();
    // reason: 0 end of file, 2 stopped, 4 error (error then holds the engine code).
    void fileEnded(qint64 entry, int reason, int error);
    void seekStarted();
    void playbackRestarted();
    void videoReconfigured();
    // A new video output took over the playback's video track.
    void videoOutputChanged();
    void logMessage(const QString &prefix, const QString &level, const QString &text);

private:
    static void wakeup(void *self);
    Q_INVOKABLE void drainEvents();
    void dispatch(const mpv_event &event);
    quint64 registerReply(Reply reply);
    void finishReply(quint64 id, int error, const QVariant &result);

    mpv_handle *m_handle = nullptr;
    std::atomic_bool m_drainQueued{false};
    quint64 m_nextReplyId = 1;
    QHash<quint64, Reply> m_replies;
    QHash<quint64, QString> m_observed;
    qint64 m_videoTrack = 0; // the playback's video track, 0 when none was selected
};

} // namespace VeVU
