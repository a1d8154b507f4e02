#pragma once

#include "ConfigPageBase.h"

class QComboBox;
class QLineEdit;
class Slider;

// Where frame captures go, in which image format and at which quality.
class CaptureConfigPage : public ConfigPageBase
{
    Q_OBJECT

public:
    explicit CaptureConfigPage(QWidget *parent = nullptr);

    QString name() const override;
    void applyFromUi() override;

public Q_SLOTS:
    void applyToUi() override;
    void selectSaveDir();
    void browseCaptureDir();

private:
    QLineEdit *m_dir;
    QComboBox *m_format;
    Slider *m_quality;
};
