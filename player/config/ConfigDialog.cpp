#include "ConfigDialog.h"

#include "AVFilterConfigPage.h"
#include "AVFormatConfigPage.h"
#include "CaptureConfigPage.h"
#include "Config.h"
#include "ConfigPageBase.h"
#include "DecoderConfigPage.h"
#include "MiscPage.h"
#include "ShaderPage.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

QPointer<ConfigDialog> s_instance;

// A dialog without a parent lives until the program ends; it goes with the application object.
void destroyInstance()
{
    delete s_instance.data();
}

} // namespace

void ConfigDialog::display(QWidget *parent)
{
    if (!s_instance) {
        // A child of the main window: no task-bar entry of its own, never behind the window.
        s_instance = new ConfigDialog(parent);
        qAddPostRoutine(destroyInstance);
    }
    s_instance->show();
    s_instance->raise();
    s_instance->activateWindow();
}

ConfigDialog::ConfigDialog(QWidget *parent)
    : QDialog(parent), m_tabs(new QTabWidget), m_buttons(new QDialogButtonBox(Qt::Horizontal))
{
    auto *layout = new QVBoxLayout(this);
    m_tabs->setTabPosition(QTabWidget::West);
    // Every tab label stays in view: no scroll arrows hiding the last ones.
    m_tabs->setUsesScrollButtons(false);

    m_buttons->addButton(tr("Reset"), QDialogButtonBox::ResetRole);
    m_buttons->addButton(tr("Ok"), QDialogButtonBox::AcceptRole);
    m_buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    m_buttons->addButton(tr("Apply"), QDialogButtonBox::ApplyRole);
    // The box reports a click before accepted() or rejected(), so Ok and Cancel act on the pages
    // before the dialog closes.
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_buttons, &QDialogButtonBox::clicked, this, &ConfigDialog::onButtonClicked);

    layout->addWidget(m_tabs);
    layout->addWidget(m_buttons);
    // The tabs from the top, in this order.
    addPage(new MiscPage);
    addPage(new CaptureConfigPage);
    addPage(new DecoderConfigPage);
    addPage(new AVFormatConfigPage);
    addPage(new AVFilterConfigPage);
    addPage(new ShaderPage);
    fixSize();
}

void ConfigDialog::fixSize()
{
    // One size for every tab: the largest page beside the whole tab bar.
    QSize pages;
    for (const ConfigPageBase *page : qAsConst(m_pages))
        pages = pages.expandedTo(page->sizeHint()).expandedTo(page->minimumSizeHint());
    const QSize bar = m_tabs->tabBar()->sizeHint();
    const int frame =
        2 * m_tabs->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_tabs);
    m_tabs->setMinimumSize(pages.width() + bar.width() + 2 * frame,
                           qMax(pages.height(), bar.height()) + 2 * frame);
    setFixedSize(sizeHint());
}

void ConfigDialog::addPage(ConfigPageBase *page)
{
    page->applyToUi();
    page->applyOnUiChange(false);
    m_tabs->addTab(page, page->name());
    m_pages.append(page);
}

QList<ConfigPageBase *> ConfigDialog::pages() const
{
    return m_pages;
}

void ConfigDialog::onButtonClicked(QAbstractButton *button)
{
    const QDialogButtonBox::ButtonRole role = m_buttons->buttonRole(button);
    qDebug("QDialogButtonBox clicked role=%d", role);
    switch (role) {
    case QDialogButtonBox::AcceptRole:
    case QDialogButtonBox::ApplyRole:
        qDebug("QDialogButtonBox ApplyRole clicked");
        // Ok closes only what could be applied.
        m_keepOpen = !onApply();
        break;
    case QDialogButtonBox::RejectRole:
        break; // rejected() follows: reject() reloads the pages
    case QDialogButtonBox::DestructiveRole:
        onCancel();
        break;
    case QDialogButtonBox::ResetRole:
        qDebug("QDialogButtonBox ResetRole clicked");
        confirmReset();
        break;
    default:
        break;
    }
}

void ConfigDialog::reject()
{
    // Escape, the title bar's close and Cancel all drop the unsaved edits.
    onCancel();
    QDialog::reject();
}

void ConfigDialog::confirmReset()
{
    const QMessageBox::StandardButton answer =
        QMessageBox::question(this, tr("Reset"), tr("Restore every setting to its default value?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes)
        onReset();
}

bool ConfigDialog::onApply()
{
    // Nothing is stored while a page holds what cannot be used: the reason is shown instead.
    for (ConfigPageBase *page : qAsConst(m_pages)) {
        const QString problem = page->inputProblem();
        if (!problem.isEmpty()) {
            m_tabs->setCurrentWidget(page);
            QMessageBox::warning(this, page->name(), problem);
            return false;
        }
    }
    for (ConfigPageBase *page : qAsConst(m_pages))
        page->apply();
    Config::instance().save();
    return true;
}

void ConfigDialog::accept()
{
    if (std::exchange(m_keepOpen, false))
        return;
    QDialog::accept();
}

void ConfigDialog::onCancel()
{
    for (ConfigPageBase *page : qAsConst(m_pages))
        page->cancel();
}

void ConfigDialog::onReset()
{
    Config::instance().reset();
    for (ConfigPageBase *page : qAsConst(m_pages))
        page->reset();
}
