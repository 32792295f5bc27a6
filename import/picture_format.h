// What a picture file is, told from its bytes, whether it is whole, and
// the sizes its headers declare where its decoder does not say them before
// decoding. Only the formats listed here are ever handed to a decoder; the
// file's name plays no part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace pixolo {

enum class PictureFormat { kUnknown, kPng, kJpeg, kGif, kWebp, kTiff, kBmp };

// The format whose signature begins `bytes`, or kUnknown.
PictureFormat SniffPictureFormat(const uint8_t* bytes, std::size_t length);

// The format's name as people know it: "PNG", "JPEG", "GIF", "WebP",
// "TIFF", "BMP"; "" for kUnknown.
const char* PictureFormatName(PictureFormat format);

// Where the header readers below read a file: puts up to `length` bytes
// from `offset` into `into` and returns how many, fewer only at the end of
// the file (or when it cannot be read).
using ReadFile = std::function<std::size_t(uint64_t offset, uint8_t* into, std::size_t length)>;

// The file of `length` bytes held in `bytes`.
ReadFile ReadFromMemory(const uint8_t* bytes, std::size_t length);

// The frame of a JPEG file and what decoding it takes.
struct JpegLayout {
  bool complete = false;     // the markers run on to the end-of-image marker
  bool frameFound = false;   // a start-of-frame header was read
  bool scanFound = false;    // and the first scan's header after it
  // Progressive, or the first scan holds fewer components than the frame:
  // the decoder then holds every coefficient of the frame.
  bool wholeFrameHeld = false;
  int32_t width = 0;
  int32_t height = 0;
  // Bytes of coefficients a decoder holds for the whole frame; 0 unless
  // wholeFrameHeld.
  uint64_t coefficientBytes = 0;
  // The blocks the decoder goes through, each counted once for every scan
  // that holds its component: its time, which a picture of many scans
  // multiplies.
  uint64_t scanBlocks = 0;
};

// Reads the segments of a JPEG file of `length` bytes up to the header of
// its first scan: its frame and whether the decoder holds it whole.
// complete and scanBlocks stay unset.
JpegLayout ReadJpegHeader(const ReadFile& read, uint64_t length);

// Walks the markers of a whole JPEG file (which begins with its
// start-of-image marker) through the entropy-coded data up to its
// end-of-image marker.
JpegLayout ReadJpegLayout(const uint8_t* bytes, std::size_t length);
JpegLayout ReadJpegLayout(const ReadFile& read, uint64_t length);

// A picture's size in pixels; 0 x 0 when the header does not give one.
struct DeclaredSize {
  int64_t width = 0;
  int64_t height = 0;
};

// The picture a GIF decoder composes, on which every frame is drawn: the
// logical screen, or the first image when the screen is empty.
DeclaredSize ReadGifCanvas(const ReadFile& read, uint64_t length);

// The canvas of a WebP file: that of an extended file (which an animation
// is), else the frame's own size.
DeclaredSize ReadWebpCanvas(const ReadFile& read, uint64_t length);

// Whether the file holds all the data of its (first) picture: a JPEG runs on
// to its end-of-image marker, a bitmap's pixel rows or run-length codes are
// all there, a GIF's first image has all its data blocks, a PNG's chunks
// run to its end chunk with correct checksums. The decoders of these
// formats would otherwise fill a cut-off picture with grey or black, or
// report the damage on the terminal themselves. WebP and TIFF decoders
// refuse a cut-off picture themselves: true.
bool IsPictureComplete(PictureFormat format, const uint8_t* bytes, std::size_t length);

}  // namespace pixolo
