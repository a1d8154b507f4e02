#pragma once

#include <VeVU/VideoOutput.h>

// With a renderer that draws without OpenGL, the program's widgets are made raster only before
// the application object exists: Qt's xcb integration then leaves the OpenGL libraries
// (Mesa with its LLVM compiler, tens of MB) unloaded instead of loading them for the first
// window. A native OpenGL window chosen later still loads them; an OpenGL widget inside the
// raster window cannot work until the program starts again. Returns whether it did so.
bool startWithoutOpenGLFor(VeVU::VideoRendererId renderer);
