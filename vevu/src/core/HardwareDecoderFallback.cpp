/*
 * Steps through hardware decoding methods until one works or the list is used up. reset() starts a
 * playback's list, and report() then judges the method under trial by what the engine really uses.
 * With two methods, a first "no" returns the second and another "no" returns an empty string.
 */
#include "HardwareDecoderFallback.h"

#include "EngineOptions.h"

#include <QDebug>

namespace VeVU {

namespace {

QString decoderName(const QString &method)
{
    return QString::fromLatin1(VideoDecoder::name(EngineOptions::decoderForHwdec(method)));
}

} // namespace

void HardwareDecoderFallback::reset(const QStringList &methods)
{
    m_queue = methods;
    m_trying = m_queue.isEmpty() ? QString() : m_queue.takeFirst();
    m_unusable.clear();
}

QString HardwareDecoderFallback::report(const QString &current)
{
    // Once a method works or none is left, reports are ignored until the next reset().
    if (m_trying.isEmpty())
        return QString();
    if (!current.isEmpty() && current != QLatin1String("no")) {
        m_trying.clear(); // it works
        return QString();
    }
    const QString name = decoderName(m_trying);
    m_unusable.append(name);
    m_trying = m_queue.isEmpty() ? QString() : m_queue.takeFirst();
    if (m_trying.isEmpty()) {
        qDebug().noquote() << "VeVU:" << name
                           << "decoding does not work here: decoding in software";
        return QString();
    }
    qDebug().noquote() << "VeVU:" << name << "decoding does not work here: trying"
                       << decoderName(m_trying);
    return m_trying;
}

} // namespace VeVU
