#pragma once

#include <VeVU/Filter.h>

namespace VeVU {

class AVPlayer;

// A filter on the decoded audio of a player.
class AudioFilter : public Filter
{
    Q_OBJECT
public:
    bool installTo(AVPlayer *player, int index = 0x7fffffff);

protected:
    explicit AudioFilter(QObject *parent = nullptr);
};

} // namespace VeVU
