/*
 * Holds three pieces of shader text that can be replaced at run time. Each setter stores a
 * differing text before it emits changed(), so listeners read the new one, and an equal text emits
 * nothing.
 */
#include <VeVU/DynamicShaderObject.h>

namespace VeVU {

DynamicShaderObject::DynamicShaderObject(QObject *parent) : VideoShader(parent) {}

DynamicShaderObject::~DynamicShaderObject() = default;

void DynamicShaderObject::setHeader(const QString &text)
{
    if (text == m_header)
        return;
    m_header = text;
    emit changed();
}

void DynamicShaderObject::setSample(const QString &text)
{
    if (text == m_sample)
        return;
    m_sample = text;
    emit changed();
}

void DynamicShaderObject::setPostProcess(const QString &text)
{
    if (text == m_postProcess)
        return;
    m_postProcess = text;
    emit changed();
}

} // namespace VeVU
