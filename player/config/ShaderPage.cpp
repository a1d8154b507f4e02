/*
 * Edits three pieces of user shader code and two switches, and exchanges them with the Config
 * singleton. applyToUi loads the stored values and applyFromUi stores the shown ones. inputProblem
 * test-compiles the code as it stands in the editors, so a broken shader can be reported before it
 * is stored.
 */
#include "ShaderPage.h"

#include <VeVU/DynamicShaderObject.h>
#include <VeVU/ShaderCheck.h>

#include "Config.h"

#include <QCheckBox>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

ShaderPage::ShaderPage(QWidget *parent)
    : ConfigPageBase(parent),
      m_enable(new QCheckBox(tr("Enable"))),
      m_intermediateFBO(new QCheckBox(tr("Intermediate FBO")))
{
    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetMaximumSize);
    layout->addWidget(m_enable);
    layout->addWidget(m_intermediateFBO);
    // Each call appends a label and an editor to the layout, so the order of these calls is the
    // order on the page.
    m_header = addCodeEdit(layout, tr("Fragment shader header"), tr("Additional header code"));
    m_sample = addCodeEdit(layout, tr("Fragment shader texel sample function"),
                           QStringLiteral("vec4 sample2d(sampler2D tex, vec2 pos, int p)"));
    m_postProcess =
        addCodeEdit(layout, QStringLiteral("Fragment shader RGB post process code"), QString());
    // The editors are limited in height, so the stretch takes up the space left below them.
    layout->addStretch();
}

QTextEdit *ShaderPage::addCodeEdit(QVBoxLayout *layout, const QString &label,
                                   const QString &toolTip)
{
    auto *edit = new QTextEdit;
    // Shader code is plain text; pasted formatting must not reach the stored code.
    edit->setAcceptRichText(false);
    edit->setMaximumHeight(100);
    if (!toolTip.isEmpty())
        edit->setToolTip(toolTip);
    layout->addWidget(new QLabel(label));
    layout->addWidget(edit);
    return edit;
}

QString ShaderPage::name() const
{
    return tr("Shader");
}

void ShaderPage::applyToUi()
{
    const Config &config = Config::instance();
    m_enable->setChecked(config.userShaderEnabled());
    m_intermediateFBO->setChecked(config.intermediateFBO());
    m_header->setPlainText(config.fragHeader());
    m_sample->setPlainText(config.fragSample());
    m_postProcess->setPlainText(config.fragPostProcess());
}

void ShaderPage::applyFromUi()
{
    Config::instance()
        .setUserShaderEnabled(m_enable->isChecked())
        .setIntermediateFBO(m_intermediateFBO->isChecked())
        .setFragHeader(m_header->toPlainText())
        .setFragSample(m_sample->toPlainText())
        .setFragPostProcess(m_postProcess->toPlainText());
}

// Returns an empty string when there is nothing to report, otherwise a message ending in the
// compiler's error text.
QString ShaderPage::inputProblem() const
{
    // Code that is switched off is not compiled, so an unfinished shader raises no problem while
    // the box is unticked.
    if (!m_enable->isChecked())
        return QString();
    VeVU::DynamicShaderObject shader;
    shader.setHeader(m_header->toPlainText());
    shader.setSample(m_sample->toPlainText());
    shader.setPostProcess(m_postProcess->toPlainText());
    const QString error = VeVU::userShaderCompileError(shader);
    return error.isEmpty() ? QString()
                           : tr("The shader does not compile:") + QLatin1Char('\n') + error;
}
