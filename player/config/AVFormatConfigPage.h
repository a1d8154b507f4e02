/*
 * Declares a settings page whose controls hold the edits until applyFromUi() stores them;
 * applyToUi() reloads them, and inputProblem() lets the caller refuse malformed extra options
 * beforehand.
 */
#pragma once

#include "ConfigPageBase.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

// The demuxer options the player hands to FFmpeg's format layer.
class AVFormatConfigPage : public ConfigPageBase
{
    Q_OBJECT

public:
    explicit AVFormatConfigPage(QWidget *parent = nullptr);

    QString name() const override;
    void applyFromUi() override;
    QString inputProblem() const override;

public Q_SLOTS:
    void applyToUi() override;

private:
    QCheckBox *m_enable;
    QCheckBox *m_reduceBuffering;
    QSpinBox *m_probeSize;
    QSpinBox *m_analyzeDuration;
    QLineEdit *m_extra;
};
