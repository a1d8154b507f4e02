#include <VeVU/AudioOutput.h>

#include "mpv/EngineProperties.h"
#include "mpv/MpvSession.h"

#include <cmath>

namespace VeVU {
namespace {

// The engine's volume is a percentage on a cubic curve; the framework's volume is linear gain.
double engineVolume(qreal gain)
{
    return 100.0 * std::cbrt(qMax<qreal>(0, gain));
}

qreal linearGain(double engine)
{
    const double fraction = engine / 100.0;
    return fraction * fraction * fraction;
}

} // namespace

AudioOutput::AudioOutput(QObject *parent) : QObject(parent) {}

QStringList AudioOutput::backendsAvailable()
{
    return MpvSession::optionChoices(EngineProperty::audioOutput);
}

void AudioOutput::attach(MpvSession *session)
{
    m_session = session;
    session->observe(EngineProperty::volume);
    session->observe(EngineProperty::mute);
    connect(session, &MpvSession::propertyChanged, this, &AudioOutput::onEngineProperty);
    applyAll();
}

void AudioOutput::setBackends(const QStringList &names)
{
    m_backends = names;
    applyBackends();
}

void AudioOutput::applyAll()
{
    applyBackends();
    if (m_session) {
        setVolume(m_volume);
        m_session->setProperty(EngineProperty::mute, m_mute);
    }
}

void AudioOutput::applyBackends()
{
    // Unknown names are dropped so that the engine falls back to the next usable one.
    const QStringList available =
        m_backends.isEmpty()
            ? QStringList()
            : (m_session ? m_session->choicesOf(EngineProperty::audioOutput) : backendsAvailable());
    QStringList usable;
    for (const QString &name : qAsConst(m_backends))
        if (available.contains(name.trimmed()))
            usable << name.trimmed();
    if (m_session)
        m_session->setProperty(EngineProperty::audioOutput, usable.join(QLatin1Char(',')));
}

void AudioOutput::setVolume(qreal volume)
{
    m_volume = qBound<qreal>(0, volume, maxVolume);
    if (!m_session)
        return;
    ++m_volumeSetsInFlight;
    m_session->setProperty(EngineProperty::volume, engineVolume(m_volume),
                           [this](int error, const QVariant &) {
                               // Its own change notice may have come first and been skipped.
                               if (--m_volumeSetsInFlight == 0 && error >= 0)
                                   emit volumeReported(m_volume);
                           });
}

void AudioOutput::setMute(bool mute)
{
    m_mute = mute;
    if (m_session)
        m_session->setProperty(EngineProperty::mute, mute);
}

bool AudioOutput::isAvailable() const
{
    return m_session && m_session->isValid();
}

bool AudioOutput::open()
{
    if (!isAvailable())
        return false;
    if (!m_open) {
        m_open = true;
        emit openStateChanged(true);
    }
    return true;
}

bool AudioOutput::close()
{
    if (!isAvailable())
        return false;
    if (m_open) {
        m_open = false;
        emit openStateChanged(false);
    }
    return true;
}

void AudioOutput::setAudioFormat(const AudioFormat &format)
{
    if (format == m_format)
        return;
    m_format = format;
    emit audioFormatChanged();
}

void AudioOutput::onEngineProperty(const QString &name, const QVariant &value)
{
    if (!value.isValid())
        return;
    if (name == EngineProperty::volume) {
        // A report older than a change still on its way would undo that change.
        if (m_volumeSetsInFlight > 0)
            return;
        const qreal gain = linearGain(value.toDouble());
        // Keep the exact value asked for; report what the device really does.
        if (qAbs(gain - m_volume) > 1e-3)
            m_volume = gain;
        emit volumeReported(m_volume);
    } else if (name == EngineProperty::mute) {
        m_mute = value.toBool();
        emit muteReported(m_mute);
    }
}

} // namespace VeVU
