/*
 * Declares a settings page that copies values between its widgets and the configuration, in one
 * direction with applyToUi and in the other with applyFromUi.
 */
#pragma once

#include "ConfigPageBase.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

// Preview size, timing, buffering, graphics back end, log level, language and resuming.
class MiscPage : public ConfigPageBase
{
    Q_OBJECT

public:
    MiscPage();

    QString name() const override;
    void applyFromUi() override;

public Q_SLOTS:
    void applyToUi() override;

private:
    void selectLanguage(const QString &language);

    QCheckBox *m_preview;
    QSpinBox *m_previewWidth;
    QSpinBox *m_previewHeight;
    QDoubleSpinBox *m_fps;
    // Created and laid out but hidden; neither applyToUi nor applyFromUi touches it.
    QSpinBox *m_notifyInterval;
    QSpinBox *m_bufferFrames;
    QDoubleSpinBox *m_timeout;
    QCheckBox *m_abortOnTimeout;
    QComboBox *m_openGLType;
    QComboBox *m_angle;
    QCheckBox *m_egl;
    QComboBox *m_logLevel;
    QComboBox *m_language;
    QCheckBox *m_resume;
};
