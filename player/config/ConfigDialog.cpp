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
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

ConfigDialog *s_instance = nullptr;

// The dialog has no parent and lives until the program ends; it goes with the application object.
void destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

} // namespace

void ConfigDialog::display()
{
    if (!s_instance) {
        s_instance = new ConfigDialog;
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
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_tabs->setTabPosition(QTabWidget::West);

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
        onApply();
        break;
    case QDialogButtonBox::RejectRole:
    case QDialogButtonBox::DestructiveRole:
        onCancel();
        break;
    case QDialogButtonBox::ResetRole:
        qDebug("QDialogButtonBox ResetRole clicked");
        onReset();
        break;
    default:
        break;
    }
}

void ConfigDialog::onApply()
{
    for (ConfigPageBase *page : qAsConst(m_pages))
        page->apply();
    Config::instance().save();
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
