#pragma once

#include <QHash>
#include <QString>
#include <QTime>

#include <atomic>
#include <memory>

namespace VeVU {

// A value snapshot of what is known about the open media: container, then each stream.
class Statistics
{
public:
    class Common
    {
    public:
        bool available = false;
        QString codec;      // short name
        QString codec_long; // long name
        QString decoder;
        QString decoder_detail;
        QTime current_time;
        QTime total_time;
        QTime start_time;
        qint64 bit_rate = 0; // bits per second
        qint64 frames = 0;
        double frame_rate = 0;
        QHash<QString, QString> metadata;
    };

    class AudioOnly
    {
    public:
        int sample_rate = 0;
        int channels = 0;
        QString channel_layout;
        QString sample_format;
        int frame_size = 0; // samples per coded frame
        int block_align = 0;
    };

    class VideoOnly
    {
    public:
        VideoOnly();
        // The frame rate actually shown at the time of the call, also on an older copy.
        double currentDisplayFPS() const;
        void setCurrentDisplayFPSSource(std::shared_ptr<std::atomic<double>> source);

        int width = 0;
        int height = 0;
        int coded_width = 0;
        int coded_height = 0;
        int gop_size = 0;
        int rotate = 0;
        QString pixel_format;

    private:
        std::shared_ptr<std::atomic<double>> m_displayFps;
    };

    QString url;
    QString format;
    qint64 bit_rate = 0;
    QTime start_time;
    QTime duration;
    QHash<QString, QString> metadata;
    Common audio;
    Common video;
    AudioOnly audio_only;
    VideoOnly video_only;
};

} // namespace VeVU
