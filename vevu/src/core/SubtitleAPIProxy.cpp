/*
 * Keeps the chosen engines and codec; SubtitleFilter's overrides call these setters before passing
 * the choice on to the engine.
 */
#include <VeVU/SubtitleAPIProxy.h>

namespace VeVU {

SubtitleAPIProxy::~SubtitleAPIProxy() = default;

void SubtitleAPIProxy::setEngines(const QStringList &engines)
{
    m_engines = engines;
}

void SubtitleAPIProxy::setCodec(const QByteArray &codec)
{
    m_codec = codec;
}

} // namespace VeVU
