// A PNG file read through libpng with this program's own error handling,
// before Qt's reader reads it. Qt's PNG reader leaves libpng its default
// error handler, which writes every error on standard error ("libpng
// error: ..."); a file that libpng reads here without an error it reads
// there without one too.
#pragma once

#include <cstdint>

#include "import/picture_format.h"

namespace pixolo {

// Whether libpng reads the PNG file of `length` bytes through `read`
// without an error: its chunks up to the picture data, and with
// `wholePicture` every row (each pass of an interlaced picture) and the
// chunks after them. Nothing is kept but one row at a time.
bool PngReadsCleanly(const ReadFile& read, uint64_t length, bool wholePicture);

}  // namespace pixolo
