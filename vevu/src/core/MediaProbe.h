#pragma once

#include <VeVU/Statistics.h>

#include <QThread>
#include <QVector>

#include <atomic>

namespace VeVU {

// What the engine does not report about a media, read once with libavformat in a worker
// thread: bit rates, frame counts, coded sizes, key frame distance, sample formats.
class MediaProbe : public QThread
{
    Q_OBJECT
public:
    struct AudioStream {
        Statistics::Common common;
        Statistics::AudioOnly only;
    };
    struct Result {
        bool ok = false;
        Statistics container; // container fields and the video stream
        QVector<AudioStream> audio;
    };

    MediaProbe(const QString &url, qint64 timeoutMs, QObject *parent = nullptr);
    ~MediaProbe() override;

    void cancel() { m_cancelled = true; }
    // Valid once finished() was emitted.
    const Result &result() const { return m_result; }

protected:
    void run() override;

private:
    static int interruptCallback(void *self);

    QString m_url;
    qint64 m_timeoutMs;
    qint64 m_deadlineMs = 0;
    std::atomic_bool m_cancelled{false};
    Result m_result;
};

} // namespace VeVU
