/*
 * Owns one libmpv handle and makes its asynchronous interface usable from Qt. Requests go out with
 * a number under which their reply is stored; the engine's wake-up queues drainEvents() on the
 * owner's thread, and dispatch() turns each event into a stored reply or a signal. The session
 * also remembers the last selected video track, so that the video output can be taken down and
 * rebuilt during playback. Without a handle, requests answer with an error instead of reaching the
 * engine.
 */
#include "MpvSession.h"

#include "EngineProperties.h"
#include "MpvNode.h"

#include <QDebug>
#include <QMetaObject>
#include <QMutex>

#include <clocale>
#include <cstring>

namespace VeVU {

MpvSession::MpvSession(const QVariantMap &initialOptions, const QByteArray &requestedLogLevel,
                       QObject *parent)
    : QObject(parent)
{
    useEngineNumericLocale();
    m_handle = mpv_create();
    if (!m_handle) {
        qWarning("VeVU: the playback engine could not be created");
        return;
    }
    for (auto it = initialOptions.cbegin(); it != initialOptions.cend(); ++it) {
        // Set between creation and initialisation, since some options are read only while the
        // engine starts. A refused option is logged and the rest still apply.
        const int error = mpv_set_option_string(m_handle, it.key().toUtf8().constData(),
                                                it.value().toString().toUtf8().constData());
        if (error < 0)
            qWarning() << "VeVU: engine option" << it.key() << "refused:" << errorText(error);
    }
    if (mpv_initialize(m_handle) < 0) {
        qWarning("VeVU: the playback engine could not be initialised");
        mpv_terminate_destroy(m_handle);
        // Cleared so that the destructor and the requests see a session without an engine.
        m_handle = nullptr;
        return;
    }
    mpv_request_log_messages(m_handle, requestedLogLevel.constData());
    mpv_set_wakeup_callback(m_handle, &MpvSession::wakeup, this);
    // Keeps m_videoTrack up to date for the methods that drop and reselect the track.
    observe(EngineProperty::videoTrack);
}

MpvSession::~MpvSession()
{
    if (!m_handle)
        return;
    // The callback goes first, so that the engine's shutdown cannot queue work on an object being
    // destroyed.
    mpv_set_wakeup_callback(m_handle, nullptr, nullptr);
    mpv_terminate_destroy(m_handle);
}

void MpvSession::useEngineNumericLocale()
{
    // The engine parses and prints numbers with the C locale only. Changing the locale is not
    // safe while other threads read it (the engine's own, the toolkit's, the media probe's):
    // only when it is not "C" already, which the program ensures at its start.
    const char *numeric = std::setlocale(LC_NUMERIC, nullptr);
    if (!numeric || std::strcmp(numeric, "C") != 0)
        std::setlocale(LC_NUMERIC, "C");
}

QString MpvSession::errorText(int error)
{
    return QString::fromUtf8(mpv_error_string(error));
}

QStringList MpvSession::optionChoices(const QString &option)
{
    static QMutex mutex;
    static QHash<QString, QStringList> cache;
    // Held during the whole probe: a second caller waits and then finds the answer in the cache,
    // and no two probes run at once.
    QMutexLocker lock(&mutex);
    if (cache.contains(option))
        return cache.value(option);
    useEngineNumericLocale();
    QStringList choices;
    if (mpv_handle *probe = mpv_create()) {
        // Nothing of the engine but its option table: no scripts, no configuration, no devices.
        namespace P = EngineProperty;
        // With null outputs the probe opens neither a window nor a sound device.
        for (QLatin1String option : {P::videoOutput, P::audioOutput})
            mpv_set_option_string(probe, option.data(), "null");
        for (QLatin1String option : {P::config, P::loadScripts, P::ytdl, P::loadStatsOverlay,
                                     P::loadOsdConsole, P::loadAutoProfiles, P::terminal, P::osc})
            mpv_set_option_string(probe, option.data(), "no");
        if (mpv_initialize(probe) >= 0) {
            const QByteArray name = EngineProperty::choicesOf(option);
            if (char *text = mpv_get_property_string(probe, name.constData())) {
                // Skipping empty parts turns an empty answer into an empty list instead of a list
                // with one empty name.
                choices = QString::fromUtf8(text).split(QLatin1Char(','), Qt::SkipEmptyParts);
                mpv_free(text);
            }
        }
        mpv_terminate_destroy(probe);
    }
    // An empty result is stored as well, so each option is probed once per process.
    cache.insert(option, choices);
    return choices;
}

QStringList MpvSession::choicesOf(const QString &option) const
{
    if (!m_handle)
        return optionChoices(option);
    const QByteArray name = EngineProperty::choicesOf(option);
    QStringList choices;
    if (char *text = mpv_get_property_string(m_handle, name.constData())) {
        choices = QString::fromUtf8(text).split(QLatin1Char(','), Qt::SkipEmptyParts);
        mpv_free(text);
    }
    return choices;
}

void MpvSession::wakeup(void *self)
{
    // Called on an engine thread: only queue a drain on the owner's thread, once.
    auto *session = static_cast<MpvSession *>(self);
    // The flag stays set until the drain begins, so a burst of wake-ups posts a single call.
    if (!session->m_drainQueued.exchange(true))
        QMetaObject::invokeMethod(session, "drainEvents", Qt::QueuedConnection);
}

void MpvSession::drainEvents()
{
    // Cleared before the loop: an event that arrives after the last poll then queues a new drain
    // and is not left waiting.
    m_drainQueued = false;
    while (m_handle) {
        // A timeout of 0 polls without blocking. The event is valid only until the next call, so
        // dispatch() has to copy what it passes on.
        mpv_event *event = mpv_wait_event(m_handle, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        dispatch(*event);
    }
}

quint64 MpvSession::registerReply(Reply reply)
{
    // Requests and observed properties draw from the same counter, so their numbers never
    // coincide. A request without a reply gets a number but no entry.
    const quint64 id = m_nextReplyId++;
    if (reply)
        m_replies.insert(id, reply); // QHash takes a const reference: no move to make
    return id;
}

void MpvSession::finishReply(quint64 id, int error, const QVariant &result)
{
    // Taken out before it is called: it runs once, and it may start new requests itself. An
    // unknown number gives an empty function and is ignored.
    const Reply reply = m_replies.take(id);
    if (reply)
        reply(error, result);
}

void MpvSession::setProperty(const QString &name, const QVariant &value, Reply reply)
{
    if (!m_handle) {
        if (reply)
            reply(MPV_ERROR_UNINITIALIZED, {});
        return;
    }
    // The builder may go at the end of this method because the engine copies the value before the
    // call returns.
    MpvNodeBuilder node(value);
    if (!reply) {
        // Nobody waits for the answer: a refusal is still worth a line in the log.
        reply = [name](int error, const QVariant &) {
            if (error < 0)
                qWarning().noquote() << "VeVU: engine refused" << name << ":" << errorText(error);
        };
    }
    const quint64 id = registerReply(std::move(reply));
    const int error = mpv_set_property_async(m_handle, id, name.toUtf8().constData(),
                                             MPV_FORMAT_NODE, node.node());
    // A request refused at once produces no event, so its reply is run here, before this method
    // returns to its caller.
    if (error < 0)
        finishReply(id, error, {});
}

void MpvSession::getProperty(const QString &name, Reply reply)
{
    if (!m_handle) {
        reply(MPV_ERROR_UNINITIALIZED, {});
        return;
    }
    const quint64 id = registerReply(std::move(reply));
    const int error =
        mpv_get_property_async(m_handle, id, name.toUtf8().constData(), MPV_FORMAT_NODE);
    if (error < 0)
        finishReply(id, error, {});
}

void MpvSession::command(const QVariantList &args, Reply reply)
{
    if (!m_handle) {
        if (reply)
            reply(MPV_ERROR_UNINITIALIZED, {});
        return;
    }
    MpvNodeBuilder node(args);
    const quint64 id = registerReply(std::move(reply));
    // Without a reply a refused command leaves no trace, unlike a refused property in
    // setProperty().
    const int error = mpv_command_node_async(m_handle, id, node.node());
    if (error < 0)
        finishReply(id, error, {});
}

void MpvSession::observe(const QString &name)
{
    if (!m_handle)
        return;
    const quint64 id = m_nextReplyId++;
    m_observed.insert(id, name);
    // The engine reports the current value first and then each change. A property that is
    // unavailable arrives without a node and becomes an invalid variant.
    mpv_observe_property(m_handle, id, name.toUtf8().constData(), MPV_FORMAT_NODE);
}

void MpvSession::videoOutputGained(const QString &vo)
{
    // Requests run in order after the teardown of the previous video output. A change of "vo"
    // alone is lost while the engine rebuilds its video chain for the new output, so the track
    // is dropped and selected again: that always opens the output anew.
    setProperty(EngineProperty::videoOutput, vo);
    // Nothing is selected, so there is no track to open again; the next playback opens its output
    // by itself.
    if (m_videoTrack <= 0)
        return;
    setProperty(EngineProperty::videoTrack, false);
    // The number is copied into the request now. The signal waits for the engine's answer, so its
    // receivers run after the track was accepted again.
    setProperty(EngineProperty::videoTrack, m_videoTrack, [this](int error, const QVariant &) {
        if (error >= 0)
            emit videoOutputChanged();
    });
}

void MpvSession::reselectVideo()
{
    if (m_videoTrack <= 0)
        return;
    setProperty(EngineProperty::videoTrack, false);
    setProperty(EngineProperty::videoTrack, m_videoTrack);
}

void MpvSession::releaseVideoOutput()
{
    // Without this the engine finds its output gone while it draws, calls that a failed
    // initialisation of the output and ends the playback.
    if (!m_handle || m_videoTrack <= 0)
        return;
    int off = 0;
    // Blocking, unlike setProperty(): the caller frees its render context right after this and
    // must not do so while the track is still active.
    mpv_set_property(m_handle, EngineProperty::videoTrack.data(), MPV_FORMAT_FLAG, &off);
}

void MpvSession::dispatch(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto *property = static_cast<const mpv_event_property *>(event.data);
        const QVariant value = property->format == MPV_FORMAT_NODE
                                   ? variantFromNode(*static_cast<mpv_node *>(property->data))
                                   : QVariant();
        const QString name = QString::fromUtf8(property->name);
        // Only a number is remembered. With track 2 selected, switching the video off reports
        // false and leaves 2 stored, so reselectVideo() can bring back the same track.
        if (name == EngineProperty::videoTrack && value.type() == QVariant::LongLong)
            m_videoTrack = value.toLongLong();
        emit propertyChanged(name, value);
        break;
    }
    case MPV_EVENT_GET_PROPERTY_REPLY: {
        const auto *property = static_cast<const mpv_event_property *>(event.data);
        // On an error the data is not looked at, and the reply gets an invalid variant with the
        // error code.
        const QVariant value = event.error >= 0 && property->format == MPV_FORMAT_NODE
                                   ? variantFromNode(*static_cast<mpv_node *>(property->data))
                                   : QVariant();
        finishReply(event.reply_userdata, event.error, value);
        break;
    }
    case MPV_EVENT_SET_PROPERTY_REPLY:
        finishReply(event.reply_userdata, event.error, {});
        break;
    case MPV_EVENT_COMMAND_REPLY: {
        const auto *command = static_cast<const mpv_event_command *>(event.data);
        finishReply(event.reply_userdata, event.error,
                    event.error >= 0 ? variantFromNode(command->result) : QVariant());
        break;
    }
    case MPV_EVENT_START_FILE:
        m_videoTrack = 0; // a new playback selects its own track
        // This is the number that the "loadfile" answer carries, so a listener can match the start
        // and the end of a file to its own request.
        emit fileStarted(static_cast<const mpv_event_start_file *>(event.data)->playlist_entry_id);
        break;
    case MPV_EVENT_FILE_LOADED:
        emit fileLoaded();
        break;
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(event.data);
        // The error code has a meaning only when the reason is an error.
        emit fileEnded(end->playlist_entry_id, static_cast<int>(end->reason), end->error);
        break;
    }
    case MPV_EVENT_SEEK:
        emit seekStarted();
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        emit playbackRestarted();
        break;
    case MPV_EVENT_VIDEO_RECONFIG:
        emit videoReconfigured();
        break;
    case MPV_EVENT_LOG_MESSAGE: {
        const auto *message = static_cast<const mpv_event_log_message *>(event.data);
        // The engine's messages end with a line break, which trimming removes.
        emit logMessage(QString::fromUtf8(message->prefix), QString::fromUtf8(message->level),
                        QString::fromUtf8(message->text).trimmed());
        break;
    }
    default:
        break;
    }
}

} // namespace VeVU
