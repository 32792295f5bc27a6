// PNG files read through libpng with this program's own error handling:
// checked before Qt's reader reads them (Qt's PNG reader leaves libpng its
// default error handler, which writes every error on standard error,
// "libpng error: ..."; a file that libpng reads here without an error it
// reads there without one too), and decoded here a row at a time straight
// into the resampler, so that a picture of any size takes the memory of a
// few of its rows.
#pragma once

#include <QColorSpace>
#include <cstdint>

#include "import/area_resampler.h"
#include "import/fitted_geometry.h"
#include "import/picture_format.h"

namespace pixolo {

// Whether libpng reads the PNG file of `length` bytes through `read`
// without an error: its chunks up to the picture data, and with
// `wholePicture` every row (each pass of an interlaced picture) and the
// chunks after them. Nothing is kept but one row at a time.
bool PngReadsCleanly(const ReadFile& read, uint64_t length, bool wholePicture);

// Whether the PNG's picture is interlaced, from its header chunk.
bool IsInterlacedPng(const ReadFile& read, uint64_t length);

// What Qt's reader makes of a PNG's colour chunks (iCCP, sRGB, gAMA, cHRM,
// with its palette and transparency): the colour space it gives the
// picture. Found by reading a picture of one pixel that carries those same
// chunks, so that it is Qt's own judgement. False when that picture is not
// read.
struct PngColours {
  QColorSpace space;
};
bool ReadPngColours(const ReadFile& read, uint64_t length, PngColours& colours);

// Decodes the non-interlaced PNG of `length` bytes read through `read` a
// row at a time and hands the shown part of each row, in `space`, to the
// resampler; the rows, with the chunks up to the end chunk, are read with
// every checksum checked. False on any error of the file, which may come
// after some rows were handed over.
bool StreamPngRows(const ReadFile& read, uint64_t length, const PixelRect& shown,
                   const QColorSpace& space, AreaResampler& resampler);

// What StreamPngRows holds besides the resampler's output for a picture
// `width` pixels wide of which `shownWidth` are shown.
int64_t PngStreamBytes(int64_t width, int64_t shownWidth);

}  // namespace pixolo
