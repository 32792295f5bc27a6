// What a picture file is, told from its bytes, and whether it is whole.
// Only the formats listed here are ever handed to a decoder; the file's name
// plays no part.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pixolo {

enum class PictureFormat { kUnknown, kPng, kJpeg, kGif, kWebp, kTiff, kBmp };

// The format whose signature begins `bytes`, or kUnknown.
PictureFormat SniffPictureFormat(const uint8_t* bytes, std::size_t length);

// The frame header of a JPEG file and what decoding it takes.
struct JpegLayout {
  bool complete = false;      // the markers run on to the end-of-image marker
  bool frameFound = false;    // a start-of-frame header was read
  bool wholeFrameHeld = false;  // progressive or several scans: the decoder holds every coefficient
  int32_t width = 0;
  int32_t height = 0;
  // Bytes of coefficients a decoder holds for the whole frame; 0 unless
  // wholeFrameHeld.
  uint64_t coefficientBytes = 0;
};

// Walks the markers of a JPEG file (which begins with its start-of-image
// marker) through the entropy-coded data up to its end-of-image marker.
JpegLayout ReadJpegLayout(const uint8_t* bytes, std::size_t length);

// Whether the file holds all the data of its (first) picture: a JPEG runs on
// to its end-of-image marker, a bitmap's pixel rows or run-length codes are
// all there, a GIF's first image has all its data blocks, a PNG's chunks
// run to its end chunk with correct checksums. The decoders of these
// formats would otherwise fill a cut-off picture with grey or black, or
// report the damage on the terminal themselves. WebP and TIFF decoders
// refuse a cut-off picture themselves: true.
bool IsPictureComplete(PictureFormat format, const uint8_t* bytes, std::size_t length);

}  // namespace pixolo
