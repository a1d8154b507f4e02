#pragma once

#include <QObject>

namespace VeVU {

class FilterHost;

class Filter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)
public:
    ~Filter() override;

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool isInstalled() const { return m_host != nullptr; }
    // Removes the filter from wherever it is installed; false when it was not installed.
    bool uninstall();

signals:
    void enabledChanged(bool enabled);
    // Whatever the filter does changed (options, enabled state).
    void changed();

protected:
    explicit Filter(QObject *parent = nullptr);

private:
    friend class AVPlayer;
    friend class VideoOutput;
    void setHost(FilterHost *host) { m_host = host; }

    FilterHost *m_host = nullptr;
    bool m_enabled = true;
};

} // namespace VeVU
