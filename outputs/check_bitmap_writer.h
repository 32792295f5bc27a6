// The check bitmap "TEST_" + name + ".bmp": the converted picture in true
// colour, written beside the source for a look on the desktop.
#pragma once

#include <string>

#include "outputs/output_writer.h"

namespace pixolo {

// The check bitmap's path for `base` (the source path without its
// extension): "TEST_" goes in front of the name, after the last '/'.
std::string CheckBitmapPath(const std::string& base);

// CheckBitmapPath(base): the top-left W x h' dots of the preview, h' the
// picture height, doubled without interlace. Its header is the source's (the
// converter's CheckBitmap header) with the height, file size, information
// header size (40) and image size of this file. The file is built apart from
// the converter, which stays as it was.
extern const OutputWriter kCheckBitmapWriter;

}  // namespace pixolo
