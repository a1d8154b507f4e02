#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace VeVU {

class KyrFrameIndex;

// Decodes single frames with FFmpeg (kyr streams with libkyr) on its own thread. Only the newest
// request waits: a new one replaces any not yet started, so a burst of requests costs one decode at
// most.
class PreviewDecoder
{
public:
    // Called on the decoder's thread; error is empty on success.
    using Done = std::function<void(quint64 request, const QImage &image, const QString &error)>;

    explicit PreviewDecoder(Done done);
    ~PreviewDecoder();
    PreviewDecoder(const PreviewDecoder &) = delete;
    PreviewDecoder &operator=(const PreviewDecoder &) = delete;

    // The frame shown at `ms` scaled to fit `size` (the frame's size when empty).
    quint64 request(const QString &file, qint64 ms, const QSize &size);

private:
    struct Request {
        quint64 id;
        QString file;
        qint64 ms;
        QSize size;
    };
    class Source;

    void run();

    Done m_done;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Request> m_pending;
    quint64 m_lastId = 0;
    std::atomic_bool m_quit{false};            // also breaks off a decode in progress
    std::unique_ptr<Source> m_source;          // used by the thread only
    std::unique_ptr<KyrFrameIndex> m_kyrIndex; // the kyr stream previewed last (thread only)
    std::thread m_thread;
};

} // namespace VeVU
