// What every decoder of the import shares: the bitmap file the fitted
// picture is written into, and the way decoded rows reach the resampler
// (composed over black, turned to sRGB where the picture has a profile).
#pragma once

#include <QColorSpace>
#include <QColorTransform>
#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

#include "import/area_resampler.h"
#include "import/fitted_geometry.h"
#include "import/picture_import.h"

namespace pixolo {

inline constexpr int kBitmapHeaderBytes = 54;
// Source rows turned to 16-bit colour (and to sRGB) at a time.
inline constexpr int kStripRows = 32;

ImportedBitmap Refusal(ImportError error, std::string detail = {});

// A 24-bit, uncompressed, bottom-up bitmap file of the fitted size; its
// pixels are left for the resampler.
std::vector<uint8_t> EmptyBitmapFile(const FittedSize& size);

// One 16-bit channel composed over black: the share `alpha` of it is kept.
inline uint16_t OverBlack(uint32_t channel, uint32_t alpha) {
  return static_cast<uint16_t>((channel * alpha + 32767) / 65535);
}

// Whether pixels in `space` are turned to sRGB before they are scaled.
bool NeedsColourTransform(const QColorSpace& space);

// Takes the rows of the shown part of a picture as a decoder gives them,
// 16-bit red, green, blue and alpha (not premultiplied), and hands them to
// the resampler composed over black; in a colour space other than sRGB
// they are first turned to sRGB a strip of kStripRows rows at a time, as
// Qt turns a picture of 16-bit pixels.
class RgbaRowFeeder {
 public:
  RgbaRowFeeder(int32_t width, const QColorSpace& space, AreaResampler& resampler);
  // Where the next row goes: width * 4 values.
  uint16_t* NextRow();
  // Hands over the row that NextRow gave.
  void RowDone();
  // Hands over what is left of the last strip.
  void Finish();

  // Where an opaque row may go instead, as width * 3 values of red, green
  // and blue, when the picture needs no colour transform; nullptr when it
  // does. Handed over by OpaqueRowDone.
  uint16_t* OpaqueRow() { return convert_ ? nullptr : rgb_.data(); }
  void OpaqueRowDone() { resampler_.AddRow(rgb_.data()); }

 private:
  void Emit(const uint16_t* rgba);
  void FlushStrip(int rows);

  const int32_t width_;
  AreaResampler& resampler_;
  const bool convert_;
  QColorTransform toSrgb_;
  QImage strip_;              // when converting: the strip under way, in RGBA64
  int stripRows_ = 0;
  std::vector<uint16_t> row_;  // when not converting: the one row
  std::vector<uint16_t> rgb_;  // the row for the resampler
};

}  // namespace pixolo
