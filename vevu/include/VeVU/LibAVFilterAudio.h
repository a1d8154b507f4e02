#pragma once

#include <VeVU/AudioFilter.h>
#include <VeVU/LibAVFilter.h>

namespace VeVU {

// A libavfilter graph in the player's audio chain.
class LibAVFilterAudio : public AudioFilter, public LibAVFilter
{
    Q_OBJECT
public:
    explicit LibAVFilterAudio(QObject *parent = nullptr);
    void setOptions(const QString &graph) override;
};

} // namespace VeVU
