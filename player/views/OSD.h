#pragma once

#include <QString>

#include <atomic>

namespace VeVU {

class Statistics;

// The playback time as shown over the video: which parts to show, and the text for a snapshot.
// The show type is written on the GUI thread and read once per frame by the video output path.
class OSD
{
public:
    // Bits, tested one by one by text(); ShowNone is the one value that draws nothing.
    enum ShowType : int {
        ShowCurrentTime = 1,
        ShowCurrentAndTotalTime = 2,
        ShowRemainTime = 4,
        ShowPercent = 8,
        ShowNone = 9
    };

    OSD() = default;
    virtual ~OSD();
    OSD(const OSD &) = delete;
    OSD &operator=(const OSD &) = delete;

    void setShowType(ShowType type) { m_showType.store(type, std::memory_order_relaxed); }
    ShowType showType() const { return ShowType(m_showType.load(std::memory_order_relaxed)); }
    bool hasShowType(ShowType type) const { return (showType() & type) == type; }
    // 9 -> 1 -> 2 -> 4 -> 8 -> 9; any other value doubles.
    ShowType useNextShowType();

    QString text(const Statistics &statistics);

private:
    std::atomic<int> m_showType{ShowNone};
    int m_totalSeconds = -1; // duration in whole seconds, as last computed by text()
};

} // namespace VeVU
