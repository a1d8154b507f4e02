/*
 * Shows and stores the directory, image format and quality for captures. applyToUi() and
 * applyFromUi() move the three values between the controls and the shared Config, whose change
 * signals also refresh the directory and the quality. Choosing a directory only changes the field,
 * so it reaches the configuration with the next applyFromUi().
 */
#include "CaptureConfigPage.h"

#include "Config.h"
#include "Slider.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLineEdit>
#include <QToolButton>
#include <QUrl>

CaptureConfigPage::CaptureConfigPage(QWidget *parent)
    : ConfigPageBase(parent), m_dir(new QLineEdit), m_format(new QComboBox), m_quality(new Slider)
{
    auto *form = new QFormLayout(this);

    // Filled only from the configuration or the directory dialog.
    m_dir->setEnabled(false);
    auto *select = new QToolButton;
    select->setText(QStringLiteral("..."));
    connect(select, &QToolButton::clicked, this, &CaptureConfigPage::selectSaveDir);
    auto *browse = new QToolButton;
    browse->setText(tr("Browse"));
    connect(browse, &QToolButton::clicked, this, &CaptureConfigPage::browseCaptureDir);
    auto *dirRow = new QHBoxLayout;
    dirRow->addWidget(m_dir);
    dirRow->addWidget(select);
    dirRow->addWidget(browse);
    form->addRow(tr("Save dir"), dirRow);

    // Not translated, because applyFromUi() stores the item's text itself as the format. The other
    // entries depend on the image plugins Qt finds at run time.
    m_format->addItem(QStringLiteral("Original"));
    for (const QByteArray &format : QImageWriter::supportedImageFormats())
        m_format->addItem(QString::fromLatin1(format));
    form->addRow(tr("Save format"), m_format);

    m_quality->setOrientation(Qt::Horizontal);
    m_quality->setRange(0, 100);
    m_quality->setSingleStep(1);
    m_quality->setTickInterval(10);
    m_quality->setTickPosition(QSlider::TicksBelow);
    form->addRow(tr("Quality"), m_quality);

    Config &config = Config::instance();
    // Changes made elsewhere show up here at once, replacing an edit that was not applied yet.
    connect(&config, &Config::captureDirChanged, m_dir, &QLineEdit::setText);
    connect(&config, &Config::captureQualityChanged, m_quality, &Slider::setValue);
}

QString CaptureConfigPage::name() const
{
    return tr("Capture");
}

void CaptureConfigPage::applyToUi()
{
    const Config &config = Config::instance();
    m_dir->setText(config.captureDir());
    // MatchFixedString alone ignores case; the second flag makes "png" and "PNG" different
    // entries. A stored format that is not in the list leaves the current choice as it is.
    const int format =
        m_format->findText(config.captureFormat(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (format >= 0)
        m_format->setCurrentIndex(format);
    m_quality->setValue(config.captureQuality());
}

void CaptureConfigPage::applyFromUi()
{
    Config::instance()
        .setCaptureDir(m_dir->text())
        .setCaptureFormat(m_format->currentText())
        .setCaptureQuality(m_quality->value());
}

void CaptureConfigPage::selectSaveDir()
{
    const QString dir = QFileDialog::getExistingDirectory(this, tr("Save dir"), m_dir->text(),
                                                          QFileDialog::ShowDirsOnly);
    // A cancelled dialog returns an empty string; the old directory then stays.
    if (!dir.isEmpty())
        m_dir->setText(dir);
}

// Opens the directory the field shows, even one that is chosen but not applied yet.
// fromLocalFile() turns the plain path into a file URL for the desktop's handler.
void CaptureConfigPage::browseCaptureDir()
{
    qDebug("browse capture dir");
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_dir->text()));
}
