// RGB to and from 4:2:0 through the library's conversion entry points.
#ifndef KYR_TOOLS_COLOUR_CONVERSION_H
#define KYR_TOOLS_COLOUR_CONVERSION_H

#include "picture.h"

namespace kyr_tool {

// RGB or RGBA in, 4:2:0 out (alpha is dropped).
Picture rgb_to_yuv420(const Picture &rgb);
// 4:2:0 in, RGB out; 4:2:2 is refused, as the library has no conversion for it.
Picture yuv_to_rgb(const Picture &yuv);

} // namespace kyr_tool

#endif
