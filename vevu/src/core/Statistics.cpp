/*
 * The display rate is read live through a shared atomic, and reads 0.0 until a source is set.
 */
#include <VeVU/Statistics.h>

namespace VeVU {

Statistics::VideoOnly::VideoOnly() = default;

double Statistics::VideoOnly::currentDisplayFPS() const
{
    return m_displayFps ? m_displayFps->load() : 0.0;
}

void Statistics::VideoOnly::setCurrentDisplayFPSSource(std::shared_ptr<std::atomic<double>> source)
{
    m_displayFps = std::move(source);
}

} // namespace VeVU
