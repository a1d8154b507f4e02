/*
 * Keeps a filter's enabled state and takes it off its host, on request or on destruction.
 */
#include <VeVU/Filter.h>

#include <VeVU/FilterHost.h>

namespace VeVU {

FilterHost::~FilterHost() = default;

Filter::Filter(QObject *parent) : QObject(parent) {}

Filter::~Filter()
{
    uninstall();
}

void Filter::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged(enabled);
    emit changed();
}

bool Filter::uninstall()
{
    FilterHost *host = m_host;
    if (!host)
        return false;
    // Cleared first, so a nested uninstall() during the host's call returns false.
    m_host = nullptr;
    return host->uninstallFilter(this);
}

} // namespace VeVU
