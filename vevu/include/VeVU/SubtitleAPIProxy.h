#pragma once

#include <QByteArray>
#include <QStringList>

namespace VeVU {

// Subtitle engine and text encoding choice. Engines: "FFmpeg" renders plain text in the
// configured style, "LibASS" keeps the subtitle's own styles.
class SubtitleAPIProxy
{
public:
    virtual ~SubtitleAPIProxy();

    virtual void setEngines(const QStringList &engines);
    QStringList engines() const { return m_engines; }
    // "AutoDetect", "System" or a codec name such as "UTF-8" or "GBK".
    virtual void setCodec(const QByteArray &codec);
    QByteArray codec() const { return m_codec; }

protected:
    QStringList m_engines{QStringLiteral("FFmpeg")};
    QByteArray m_codec{"AutoDetect"};
};

} // namespace VeVU
