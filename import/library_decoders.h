// WebP and TIFF decoded by their own libraries (libwebp, libtiff) rather
// than through Qt's readers, where that takes less: Qt's WebP reader always
// decodes the whole picture, while libwebp scales while it decodes to any
// size asked; Qt's TIFF reader makes the whole picture, while libtiff gives
// a row at a time, reading each strip's data as the rows ask for it, and
// the rows go to the resampler as they come.
// Animated WebPs, and TIFFs that are not plain 8-bit RGB or grey strips
// (tiles, 16-bit samples, alpha, profiles, other orientations, JPEG
// compression), are left to Qt's readers, which handle every kind.
#pragma once

#include <QSize>
#include <cstdint>

#include "import/area_resampler.h"
#include "import/fitted_geometry.h"
#include "import/picture_format.h"

namespace pixolo {

// The smallest size of a `stored` picture, its shape kept, whose shown
// part (with `mode`) still has at least one pixel for every dot of
// `fitted` both ways; `stored` itself when that is not smaller.
QSize SmallestDecodedSize(QSize stored, ResizeMode mode, const FittedSize& fitted);

// Whether the WebP file holds a still picture (not an animation), which
// DecodeWebp takes.
bool IsStillWebp(const ReadFile& read, uint64_t length);

// What DecodeWebp holds besides the file's bytes, decoding a picture
// `stored` wide at the size `decoded`.
int64_t WebpDecodeBytes(QSize stored, QSize decoded);

// Decodes the still WebP file of `length` bytes, held whole, at the size
// `decoded`, and hands the shown part to the resampler, turned to sRGB from
// its colour profile if it has one. False when the file is damaged.
bool DecodeWebp(const ReadFile& read, uint64_t length, QSize decoded, const PixelRect& shown,
                AreaResampler& resampler);

// A TIFF's first picture as libtiff reads it a row at a time: whether it
// is one that DecodeTiffRows takes, and the bytes of a row.
struct TiffStrips {
  bool streamed = false;
  int64_t rowBytes = 0;
};
TiffStrips ReadTiffStrips(const ReadFile& read, uint64_t length);

// What DecodeTiffRows holds for a picture whose rows are `rowBytes` long
// and of which `shownWidth` pixels of a row are shown.
int64_t TiffRowDecodeBytes(int64_t rowBytes, int64_t shownWidth);

// Decodes the TIFF's first picture, which ReadTiffStrips took, a row at a
// time, and hands the shown part of each row to the resampler. False when
// the file is damaged.
bool DecodeTiffRows(const ReadFile& read, uint64_t length, const PixelRect& shown,
                    AreaResampler& resampler);

}  // namespace pixolo
