/*
 * Gives the settings pages their common actions: apply() stores the controls, while cancel() and
 * reset() both just reload them, so defaults must be restored in the configuration before reset().
 */
#include "ConfigPageBase.h"

ConfigPageBase::ConfigPageBase(QWidget *parent) : QWidget(parent) {}

void ConfigPageBase::applyOnUiChange(bool enabled)
{
    m_applyOnUiChange = enabled;
}

bool ConfigPageBase::applyOnUiChange() const
{
    return m_applyOnUiChange;
}

void ConfigPageBase::apply()
{
    applyFromUi();
}

void ConfigPageBase::cancel()
{
    applyToUi();
}

void ConfigPageBase::reset()
{
    applyToUi();
}

QString ConfigPageBase::inputProblem() const
{
    return QString();
}
