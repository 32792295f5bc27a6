// The check bitmap "TEST_" + name + ".bmp": the converted picture in true
// colour, written beside the source for a look on the desktop.
#pragma once

#include <string>

namespace pixolo {

class ImageConverter;
class StagedFiles;

// The check bitmap's path for `base` (the source path without its
// extension): "TEST_" goes in front of the name, after the last '/'.
std::string CheckBitmapPath(const std::string& base);

// Writes the check bitmap of the conversion just made: the top-left W x h'
// dots of the preview, h' the picture height, doubled without interlace.
// Its header is the source's with the height, file size, information header
// size (40) and image size of this file. The converter is not changed: the
// same conversion written twice gives the same file.
std::string WriteCheckBitmap(const ImageConverter& converter, const std::string& base);

// The same file staged into `staged` (see StagedFiles), to be put in place by
// its Commit.
std::string StageCheckBitmap(const ImageConverter& converter, const std::string& base,
                             StagedFiles& staged);

}  // namespace pixolo
