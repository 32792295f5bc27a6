// Picture files of every format and variant the import takes, made in
// memory for the tests, the fuzzer's seeds and the benchmarks. Where Qt
// writes the format it does so; the variants it does not write (GIF, the
// bitmap variants, CMYK JPEG, the orientation tag) are put together here
// byte by byte.
#pragma once

#include <QColorSpace>
#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

namespace pixolo::test {

using Bytes = std::vector<uint8_t>;

// Encodes `image` with Qt's writer for `format` ("png", "jpeg", "webp",
// "tiff", "bmp"); `quality` -1 is the writer's default; `progressive` asks
// for a progressive JPEG; `compression` is the writer's, -1 its default (TIFF: 0 none, 1
// LZW). Empty when Qt cannot write it.
Bytes EncodeWithQt(const QImage& image, const char* format, int quality = -1,
                   bool progressive = false, int compression = -1);

// Four quadrants of the colours given (top left, top right, bottom left,
// bottom right); quadrant boundaries at width / 2 and height / 2.
QImage QuadrantPicture(int width, int height, const QRgb colours[4],
                       QImage::Format format = QImage::Format_ARGB32);

// A GIF of one or more frames of the same size, each given as palette
// indices (row by row, top first); `transparentIndex` -1 for none.
Bytes MakeGif(int width, int height, const std::vector<QRgb>& palette,
              const std::vector<std::vector<uint8_t>>& frames, int transparentIndex = -1);
// The image's colours as palette indices (at most 256 colours).
void ToPaletteIndices(const QImage& image, std::vector<QRgb>& palette, std::vector<uint8_t>& indices);

// The ways a bitmap file can be stored.
enum class BmpVariant {
  kBits1, kBits4, kBits8, kRle4, kRle8,
  kBits16Rgb555, kBits16Bitfields565,
  kBits24, kBits24TopDown, kBits24CoreHeader, kBits24V5Header,
  kBits32, kBits32V4Alpha, kBits32V5Alpha,
};
// Every variant, in the order above.
inline constexpr BmpVariant kBmpVariants[] = {
    BmpVariant::kBits1, BmpVariant::kBits4, BmpVariant::kBits8, BmpVariant::kRle4,
    BmpVariant::kRle8, BmpVariant::kBits16Rgb555, BmpVariant::kBits16Bitfields565,
    BmpVariant::kBits24, BmpVariant::kBits24TopDown, BmpVariant::kBits24CoreHeader,
    BmpVariant::kBits24V5Header, BmpVariant::kBits32, BmpVariant::kBits32V4Alpha,
    BmpVariant::kBits32V5Alpha,
};
const char* BmpVariantName(BmpVariant variant);
// A bitmap file of the picture. Palette variants take its first 2, 16 or
// 256 distinct colours; 16-bit variants keep the top 5 (6 for green) bits.
Bytes MakeBmp(const QImage& image, BmpVariant variant);

// A CMYK JPEG (Adobe-style, inverted values) of one flat colour per
// quadrant, each given as the C, M, Y, K ink amounts 0..255.
Bytes MakeCmykJpeg(int width, int height, const uint8_t inks[4][4]);

// The JPEG with an EXIF block saying how it is to be turned (orientation 1..8).
Bytes WithExifOrientation(const Bytes& jpeg, int orientation);

// The kinds of PNG pixel MakeOneColourPng writes: PNG's colour type and bit
// depth.
struct PngPixel {
  int colourType = 0;  // 0 grey, 2 RGB, 4 grey and alpha, 6 RGB and alpha
  int bitDepth = 8;    // 1, 2, 4, 8 or 16 (below 8 for grey only)
  // Marked interlaced in its header only: its data stays that of a picture
  // that is not, which only a picture refused from its header can have.
  bool interlacedHeader = false;
};

// A one-colour PNG (every sample 0: black, and transparent where the
// pixels have alpha), its data compressed as tightly as deflate goes,
// without the picture ever being held whole: an 8-bit grey one of 30,000 x
// 30,000 takes about 0.9 MB.
Bytes MakeOneColourPng(int width, int height, PngPixel pixel = {});

// A grey JPEG header of the size given (baseline or progressive) followed by
// a few bytes of scan data and the end marker: enough for a reader to take
// its size. A progressive one may have `scans` scans, the ones after the
// first asking for the first AC coefficients again, each without data.
Bytes MakeJpegHeaderOnly(int width, int height, bool progressive, int scans = 1);

// An 8-bit RLE bitmap of one colour (palette entry 0, mid grey), each row
// runs of 255 dots: a 14,000 x 14,000 one takes about 1.6 MB.
Bytes MakeOneColourRle8Bmp(int width, int height);

// A GIF whose logical screen is `screenWidth` x `screenHeight` and whose
// one image is a black `width` x `height` at its top left.
Bytes MakeGifOnScreen(int screenWidth, int screenHeight, int width, int height);

// The WebP file `webp` (a lossy one, as Qt's writer makes for an opaque
// picture) with the size in its frame header set to `width` x `height`
// (at most 16,383 each); the data stays that of the smaller picture.
Bytes WithWebpFrameSize(const Bytes& webp, int width, int height);
// The WebP file `webp` (a lossy one) as the one frame of an animation
// whose canvas is `width` x `height` (each at most 16,777,216, and their
// product below 2^32).
Bytes InWebpCanvas(const Bytes& webp, int width, int height);

// A little-endian TIFF header and directory of an 8-bit grey picture of
// the size given, its one strip of data a few zero bytes: enough for a
// reader to take its size.
Bytes MakeTiffHeaderOnly(uint32_t width, uint32_t height);

// The picture of an imported bitmap file, after checking that the file is
// what the converter's loader takes: 24-bit, uncompressed, bottom-up, a
// 54-byte header whose sizes match the file. Null when it is not.
QImage ImportedPicture(const Bytes& file);

}  // namespace pixolo::test
