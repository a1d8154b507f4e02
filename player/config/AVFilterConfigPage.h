#pragma once

#include "ConfigPageBase.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QTextEdit;

// The FFmpeg filter graphs applied to video and to audio. The filter lists only inform: picking
// a filter shows its description and leaves the graph text alone.
class AVFilterConfigPage : public ConfigPageBase
{
    Q_OBJECT

public:
    explicit AVFilterConfigPage(QWidget *parent = nullptr);

    QString name() const override;
    void applyFromUi() override;
    QString inputProblem() const override;

public Q_SLOTS:
    void applyToUi() override;
    void videoFilterChanged(const QString &name);
    void audioFilterChanged(const QString &name);

private:
    struct Group {
        QCheckBox *enable = nullptr;
        QComboBox *filters = nullptr;
        QLabel *description = nullptr;
        QTextEdit *graph = nullptr;
    };

    Group addGroup(QGridLayout *grid, int firstRow, const QString &title,
                   const QStringList &filters, const QString &example);

    Group m_video;
    Group m_audio;
};
