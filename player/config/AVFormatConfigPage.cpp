/*
 * Loads, checks and stores the demuxer options that live in the shared Config. applyToUi() copies
 * the stored values into the controls and applyFromUi() writes them all back in one chain of
 * setters. The free text of extra options is the only input that can be malformed, so
 * inputProblem() parses it; the dialog asks that of its pages before it applies any of them.
 */
#include "AVFormatConfigPage.h"

#include <VeVU/FormatOptions.h>

#include "Config.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <limits>

namespace {

// The explicit range matters: a QSpinBox stops at 99 by default and would cut larger sizes down to
// that.
QSpinBox *createSizeBox(const QString &toolTip)
{
    auto *box = new QSpinBox;
    box->setRange(0, std::numeric_limits<int>::max());
    box->setToolTip(toolTip);
    return box;
}

} // namespace

AVFormatConfigPage::AVFormatConfigPage(QWidget *parent)
    : ConfigPageBase(parent),
      m_enable(new QCheckBox(QStringLiteral("%1 avformat %2").arg(tr("Enable"), tr("options")))),
      m_reduceBuffering(new QCheckBox(tr("Reduce buffering"))),
      m_probeSize(createSizeBox(tr("0: auto"))),
      m_analyzeDuration(
          createSizeBox(tr("0: auto. how many microseconds are analyzed to probe the input"))),
      m_extra(new QLineEdit)
{
    setObjectName(QStringLiteral("avformat"));
    auto *grid = new QGridLayout(this);
    // Keeps the page at the size its layout asks for, so the rows do not spread when the tab is
    // larger.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->addWidget(m_enable, 0, 0);
    grid->addWidget(m_reduceBuffering, 1, 0);
    grid->addWidget(new QLabel(tr("Probe size")), 2, 0, Qt::AlignRight);
    grid->addWidget(m_probeSize, 2, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(tr("Max analyze duration")), 3, 0, Qt::AlignRight);
    grid->addWidget(m_analyzeDuration, 3, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(tr("Extra")), 4, 0, Qt::AlignRight);
    m_extra->setToolTip(QStringLiteral("key1=value1 key2=value2 ..."));
    grid->addWidget(m_extra, 4, 1, Qt::AlignLeft);
}

QString AVFormatConfigPage::name() const
{
    return tr("AVFormat");
}

void AVFormatConfigPage::applyToUi()
{
    const Config &config = Config::instance();
    m_enable->setChecked(config.avformatOptionsEnabled());
    // A stored probe size beyond the box's range shows as its maximum.
    m_probeSize->setValue(int(qMin<unsigned int>(config.probeSize(), m_probeSize->maximum())));
    m_analyzeDuration->setValue(config.analyzeDuration());
    m_reduceBuffering->setChecked(config.reduceBuffering());
    m_extra->setText(config.avformatExtra());
}

// The extra text is stored as typed, not as parsed pairs, and also while the options are switched
// off.
void AVFormatConfigPage::applyFromUi()
{
    Config::instance()
        .setAvformatOptionsEnabled(m_enable->isChecked())
        .probeSize(unsigned(m_probeSize->value()))
        .analyzeDuration(m_analyzeDuration->value())
        .reduceBuffering(m_reduceBuffering->isChecked())
        .avformatExtra(m_extra->text());
}

QString AVFormatConfigPage::inputProblem() const
{
    // Options that are switched off are not checked, so unfinished text does not block Apply.
    if (!m_enable->isChecked())
        return QString();
    QVariantHash options;
    QStringList problems;
    // Spaces separate the pairs, so a value cannot contain one. With "a=1 =2 b c=x=y", a gets "1"
    // and c gets "x=y", since the first equals sign splits; "=2" has no key and "b" no sign, so
    // both are reported. A repeated key keeps its last value.
    for (const QString &part : m_extra->text().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int equals = part.indexOf(QLatin1Char('='));
        if (equals <= 0)
            problems.append(tr("'%1' is not key=value").arg(part));
        else
            options.insert(part.left(equals), part.mid(equals + 1));
    }
    problems += VeVU::formatOptionProblems(options);
    return problems.join(QLatin1Char('\n'));
}
