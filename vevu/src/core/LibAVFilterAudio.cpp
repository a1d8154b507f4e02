/*
 * Stores the audio filter graph text and emits changed() only when the text differs.
 */
#include <VeVU/LibAVFilterAudio.h>

namespace VeVU {

LibAVFilterAudio::LibAVFilterAudio(QObject *parent) : AudioFilter(parent) {}

void LibAVFilterAudio::setOptions(const QString &graph)
{
    if (graph == m_options)
        return;
    LibAVFilter::setOptions(graph);
    emit changed();
}

} // namespace VeVU
