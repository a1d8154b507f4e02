/*
 * Keeps three pieces of shader text and serves them through the virtual functions of VideoShader,
 * so one object can change its shader without a new subclass.
 */
#pragma once

#include <VeVU/VideoShader.h>

namespace VeVU {

// A user shader whose parts are set at run time.
class DynamicShaderObject : public VideoShader
{
    Q_OBJECT
public:
    explicit DynamicShaderObject(QObject *parent = nullptr);
    ~DynamicShaderObject() override;

    void setHeader(const QString &text);
    QString header() const { return m_header; }
    void setSample(const QString &text);
    QString sample() const { return m_sample; }
    void setPostProcess(const QString &text);
    QString postProcess() const { return m_postProcess; }

    // These overrides return the stored text as it stands, the same value as the plain getters.
    QString userShaderHeader() const override { return m_header; }
    QString userSample() const override { return m_sample; }
    QString userPostProcess() const override { return m_postProcess; }

private:
    QString m_header;
    QString m_sample;
    QString m_postProcess;
};

} // namespace VeVU
