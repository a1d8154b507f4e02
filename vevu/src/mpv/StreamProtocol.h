#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace VeVU {

class MpvSession;

// A byte stream the engine reads through a protocol of ours as it would read a file. The
// engine calls it on its own thread, one call at a time, from open() to close().
class StreamSource
{
public:
    virtual ~StreamSource();

    // Opens what a URL of the protocol names; false, with errorString() saying why, when not.
    virtual bool open(const QString &url) = 0;
    virtual QString errorString() const = 0;
    // Bytes in the whole stream.
    virtual qint64 size() const = 0;
    // Up to count bytes at the current position; 0 at the end, -1 on failure.
    virtual qint64 read(char *dst, qint64 count) = 0;
    virtual bool seek(qint64 position) = 0;
    // The engine is done with the stream; nothing is called after this.
    virtual void close() = 0;
};

// Custom URL schemes of an engine, each served by stream sources (the engine's read-only
// stream callbacks): a demuxer then reads the bytes as from any file.
namespace StreamProtocol {

// Makes a source for each URL the engine opens (called on the engine's thread).
using SourceFactory = std::function<std::unique_ptr<StreamSource>()>;

// Registers scheme:// once per engine; true when it is (or already was) registered.
bool install(MpvSession *session, const QString &scheme, SourceFactory factory);

} // namespace StreamProtocol
} // namespace VeVU
