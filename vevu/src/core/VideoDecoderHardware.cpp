/*
 * Gives the engine's name for a hardware method and its options, from a table entry copied at
 * construction and the two settings. The same class serves every hardware decoder; they differ
 * just in that entry.
 */
#include "VideoDecoderHardware.h"

#include "mpv/EngineProperties.h"

namespace VeVU {

VideoDecoderHardware::VideoDecoderHardware(const Kind &kind, QObject *parent)
    : VideoDecoder(parent), m_kind(kind)
{
    setDetail("copyMode", tr("ZeroCopy: frames stay on the device (needs an OpenGL renderer). "
                             "CopyToSystemMemory: frames are copied back, works everywhere"));
    setDetail("extraFrames", tr("Extra device frames to allocate for smooth playback"));
}

QString VideoDecoderHardware::description() const
{
    // The text is looked up at run time under this class's context, where the table marked it.
    return tr(m_kind.description);
}

QString VideoDecoderHardware::hwdecName() const
{
    const QString method = QString::fromLatin1(m_kind.method);
    // The copying variant is the method's name with a suffix: "vaapi" becomes "vaapi-copy".
    return m_copyMode == ZeroCopy ? method : method + QLatin1String("-copy");
}

QVariantMap VideoDecoderHardware::engineOptions() const
{
    return QVariantMap{{EngineProperty::hwdecExtraFrames, m_extraFrames}};
}

} // namespace VeVU
