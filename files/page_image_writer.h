// The GRAPHIC 5 page images: MSX-BASIC BSAVE files of one display page's
// video memory, ".S60" for the even lines and, interlaced, ".S61" for the odd.
#pragma once

#include <string>

namespace pixolo {

class ImageConverter;

inline constexpr int kPageImageSize = 30351;

// Writes base + ".S60" and, when the conversion was interlaced, base + ".S61"
// from the converter's IndexPlane and palette. Returns "" or the message of
// the write that failed; a ".S60" already written stays when ".S61" fails.
std::string WritePageImages(const ImageConverter& converter, const std::string& base);

}  // namespace pixolo
