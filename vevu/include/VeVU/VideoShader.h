#pragma once

#include <QObject>
#include <QString>

namespace VeVU {

// A user fragment shader applied to the video picture of an OpenGL renderer. The three parts
// are GLSL: declarations, the sample function
//     vec4 sample2d(sampler2D tex, vec2 pos, int p)
// that reads the picture at a position, and post-processing statements that may change
// gl_FragColor, the sampled colour. Empty parts keep the plain picture.
class VideoShader : public QObject
{
    Q_OBJECT
public:
    explicit VideoShader(QObject *parent = nullptr);
    ~VideoShader() override;

    virtual QString userShaderHeader() const { return {}; }
    virtual QString userSample() const { return {}; }
    virtual QString userPostProcess() const { return {}; }

    // The complete shader in the engine's hook syntax, run on the picture after its
    // conversion to RGB and before scaling.
    QString engineShader() const;

signals:
    // A part changed; renderers using the shader rebuild it.
    void changed();
};

} // namespace VeVU
