#pragma once

#include <QString>

namespace VeVU {

class VideoShader;

// Compiles `shader` as the engine will run it, in an OpenGL context of its own: the compiler's
// log when it does not compile, empty when it does or when no OpenGL context can be made here
// (then the engine's own check at playback is all there is). Needs the application object.
QString userShaderCompileError(const VideoShader &shader);

} // namespace VeVU
