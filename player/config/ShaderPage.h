/*
 * Declares a settings page that, besides copying its values to and from the configuration,
 * overrides inputProblem to report shader code that does not compile.
 */
#pragma once

#include "ConfigPageBase.h"

class QCheckBox;
class QTextEdit;
class QVBoxLayout;

// The user fragment shader code of the OpenGL renderer.
class ShaderPage : public ConfigPageBase
{
    Q_OBJECT

public:
    explicit ShaderPage(QWidget *parent = nullptr);

    QString name() const override;
    void applyFromUi() override;
    QString inputProblem() const override;

public Q_SLOTS:
    void applyToUi() override;

private:
    QTextEdit *addCodeEdit(QVBoxLayout *layout, const QString &label, const QString &toolTip);

    QCheckBox *m_enable;
    QCheckBox *m_intermediateFBO;
    QTextEdit *m_header;
    QTextEdit *m_sample;
    QTextEdit *m_postProcess;
};
