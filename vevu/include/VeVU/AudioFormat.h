#pragma once

#include <QMetaType>

namespace VeVU {

// The output format the audio device is opened with. The channel layout decides which
// channels of the decoded audio reach which speaker.
class AudioFormat
{
public:
    enum ChannelLayout {
        ChannelLayout_Left = 0,
        ChannelLayout_Right = 1,
        ChannelLayout_Center = 2,
        ChannelLayout_Stereo = 3,
        ChannelLayout_Unsupported = 4 // as the input has it
    };

    ChannelLayout channelLayout() const { return m_layout; }
    void setChannelLayout(ChannelLayout layout) { m_layout = layout; }
    int sampleRate() const { return m_sampleRate; }
    void setSampleRate(int rate) { m_sampleRate = rate; }
    int channels() const { return m_channels; }
    void setChannels(int channels) { m_channels = channels; }

    bool operator==(const AudioFormat &other) const
    {
        return m_layout == other.m_layout && m_sampleRate == other.m_sampleRate
               && m_channels == other.m_channels;
    }
    bool operator!=(const AudioFormat &other) const { return !(*this == other); }

private:
    ChannelLayout m_layout = ChannelLayout_Unsupported;
    int m_sampleRate = 0; // 0: as the input has it
    int m_channels = 0;   // 0: as the layout decides
};

} // namespace VeVU

Q_DECLARE_METATYPE(VeVU::AudioFormat)
