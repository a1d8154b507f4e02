#pragma once

#include <VeVU/AVError.h>
#include <VeVU/Statistics.h>

#include <QString>

namespace VeVU {

class MpvSession;

// A kyr stream played as raw video decoded by libkyr: checks that the library and the stream
// are usable, tells the engine how to load the decoded pictures, and what the statistics of
// the stream are (libavformat knows no kyr streams, so nothing else can say).
class KyrPlayback
{
public:
    // Whether a local file is a kyr stream that this class plays.
    static bool handles(const QString &path);

    // Prepares the playback of the kyr stream at path (file names it in messages); the engine
    // then reads it at frame rate forcedFps, or the default rate when that is 0.
    AVError prepare(const QString &file, const QString &path, double forcedFps,
                    MpvSession *session);

    bool isActive() const { return m_active; }
    // What the engine loads, and the per-file options of its raw video demuxer.
    QString url() const { return m_url; }
    QString fileOptions() const { return m_fileOptions; }

    void addStatistics(Statistics &s) const;

private:
    bool m_active = false;
    QString m_url;
    QString m_fileOptions;
    QString m_version;
    QString m_pixelFormat;
    QString m_library;
    int m_width = 0;
    int m_height = 0;
    int m_frames = 0;
    double m_fps = 0;
};

} // namespace VeVU
