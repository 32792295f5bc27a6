// The GRAPHIC 5 page images: MSX-BASIC BSAVE files of one display page's
// video memory, ".S60" for the even lines and, interlaced, ".S61" for the odd.
#pragma once

#include <string>

namespace pixolo {

class ImageConverter;
class StagedFiles;

inline constexpr int kPageImageSize = 30351;

// Writes base + ".S60" and, when the conversion was interlaced, base + ".S61"
// from the converter's IndexPlane and palette. Returns "" or the message of
// the write that failed; a ".S60" already written stays when ".S61" fails.
std::string WritePageImages(const ImageConverter& converter, const std::string& base);

// The same files staged into `staged` (see StagedFiles), to be put in place
// by its Commit. Returns "" or the message of the file that could not be
// staged; the ".S60" stays staged when ".S61" fails.
std::string StagePageImages(const ImageConverter& converter, const std::string& base,
                            StagedFiles& staged);

}  // namespace pixolo
