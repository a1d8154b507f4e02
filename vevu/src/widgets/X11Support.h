#pragma once

#include <QString>

namespace VeVU {

// What the X server of this session offers the engine's own X11 outputs.
namespace X11Support {

// Empty when the toolkit runs on an X server, else why the X11 outputs cannot work.
QString x11Problem();
// Empty when the X server has an XVideo adaptor that takes images, else why not.
QString xvideoProblem();

} // namespace X11Support
} // namespace VeVU
