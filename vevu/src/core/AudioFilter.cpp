/*
 * Passes the filter on to the player for installation; a null player gives false.
 */
#include <VeVU/AudioFilter.h>

#include <VeVU/AVPlayer.h>

namespace VeVU {

AudioFilter::AudioFilter(QObject *parent) : Filter(parent) {}

bool AudioFilter::installTo(AVPlayer *player, int index)
{
    return player && player->installFilter(this, index);
}

} // namespace VeVU
