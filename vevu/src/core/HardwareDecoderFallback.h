#pragma once

#include <QStringList>

namespace VeVU {

// Hardware decoding in priority order: the method the engine tries now, those after it, and
// the decoders that did not work for this playback. The engine takes one method at a time and
// falls back to software by itself; this moves on to the next method when one fails here.
class HardwareDecoderFallback
{
public:
    // A new priority list of engine methods; the first is the one tried now.
    void reset(const QStringList &methods);
    // The method being tried, empty when none is (software, or one that works).
    QString trying() const { return m_trying; }
    // Names of the decoders that fell back to software in this playback.
    const QStringList &unusable() const { return m_unusable; }

    // The engine decodes with `current` ("no": software) after trying trying(). Returns the
    // method to try next, empty when the tried one works or none is left.
    QString report(const QString &current);

private:
    QString m_trying;
    QStringList m_queue;
    QStringList m_unusable;
};

} // namespace VeVU
