/*
 * Builds a settings page with a video and an audio group, each offering an enable box, the list of
 * registered filters, a description and a text box for the filter graph. Picking a filter only
 * changes the description; it does not touch the graph. The constructor fills in no settings:
 * applyToUi copies them from Config into the widgets and applyFromUi writes them back.
 * inputProblem checks the graphs as they stand in the widgets, independently of what Config holds.
 */
#include "AVFilterConfigPage.h"

#include "Config.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QTextEdit>
#include <VeVU/LibAVFilter.h>

using VeVU::LibAVFilter;

AVFilterConfigPage::AVFilterConfigPage(QWidget *parent) : ConfigPageBase(parent)
{
    setObjectName(QStringLiteral("avfilter"));
    auto *grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    // A group takes five grid rows, so video fills rows 0 to 4 and audio starts at 5. Another row
    // in addGroup means moving the second number.
    m_video = addGroup(grid, 0, tr("Video"), LibAVFilter::videoFilters(),
                       QStringLiteral("example: negate"));
    m_audio = addGroup(grid, 5, tr("Audio"), LibAVFilter::audioFilters(),
                       QStringLiteral("example: volume=volume=2.0"));
    connect(m_video.filters, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { videoFilterChanged(m_video.filters->itemText(index)); });
    connect(m_audio.filters, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { audioFilterChanged(m_audio.filters->itemText(index)); });
    // addItems selected the first filter before the signals were connected, so the first
    // descriptions have to be set by hand.
    videoFilterChanged(m_video.filters->currentText());
    audioFilterChanged(m_audio.filters->currentText());
}

// The widgets are made without a parent; adding them to the page's grid makes the page their
// owner. Group only carries the pointers.
AVFilterConfigPage::Group AVFilterConfigPage::addGroup(QGridLayout *grid, int firstRow,
                                                       const QString &title,
                                                       const QStringList &filters,
                                                       const QString &example)
{
    Group group;
    group.enable = new QCheckBox(tr("Enable") + QStringLiteral(" ") + title);
    group.filters = new QComboBox;
    group.filters->setToolTip(
        QStringLiteral("%1 %2 %3").arg(tr("Registered"), title, tr("filters")));
    group.filters->addItems(filters);
    group.description = new QLabel;
    group.description->setWordWrap(true);
    group.description->setMaximumWidth(300);
    group.graph = new QTextEdit;
    // Pasted text loses its formatting.
    group.graph->setAcceptRichText(false);
    group.graph->setMaximumSize(300, 50);
    group.graph->setToolTip(example);

    grid->addWidget(group.enable, firstRow, 0);
    grid->addWidget(group.filters, firstRow + 1, 0);
    grid->addWidget(group.description, firstRow + 2, 0);
    grid->addWidget(new QLabel(tr("Parameters")), firstRow + 3, 0);
    grid->addWidget(group.graph, firstRow + 4, 0);
    return group;
}

QString AVFilterConfigPage::name() const
{
    return QStringLiteral("AVFilter");
}

void AVFilterConfigPage::applyToUi()
{
    const Config &config = Config::instance();
    m_video.graph->setPlainText(config.avfilterVideoOptions());
    m_video.enable->setChecked(config.avfilterVideoEnable());
    m_audio.graph->setPlainText(config.avfilterAudioOptions());
    m_audio.enable->setChecked(config.avfilterAudioEnable());
}

// The graph is stored as typed, even when its group is disabled, so switching a group off does not
// lose its text.
void AVFilterConfigPage::applyFromUi()
{
    Config::instance()
        .avfilterVideoOptions(m_video.graph->toPlainText())
        .avfilterVideoEnable(m_video.enable->isChecked())
        .avfilterAudioOptions(m_audio.graph->toPlainText())
        .avfilterAudioEnable(m_audio.enable->isChecked());
}

void AVFilterConfigPage::videoFilterChanged(const QString &name)
{
    m_video.description->setText(LibAVFilter::filterDescription(name));
}

void AVFilterConfigPage::audioFilterChanged(const QString &name)
{
    m_audio.description->setText(LibAVFilter::filterDescription(name));
}

// Returns an empty string when nothing is wrong, otherwise the first problem, video before audio.
// A disabled group is skipped, so an unfinished graph may stay in its box.
QString AVFilterConfigPage::inputProblem() const
{
    const struct {
        const Group &group;
        VeVU::LibAVFilter::MediaType type;
    } groups[] = {{m_video, VeVU::LibAVFilter::Video}, {m_audio, VeVU::LibAVFilter::Audio}};
    for (const auto &entry : groups) {
        // Trimmed, so a box holding only spaces or line breaks counts as empty and is not
        // validated.
        const QString graph = entry.group.graph->toPlainText().trimmed();
        if (!entry.group.enable->isChecked() || graph.isEmpty())
            continue;
        const QString problem = VeVU::LibAVFilter::validate(graph, entry.type);
        if (!problem.isEmpty())
            return tr("The filter graph %1").arg(problem);
    }
    return QString();
}
