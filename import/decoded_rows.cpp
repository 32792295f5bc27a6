#include "import/decoded_rows.h"

#include <QRgba64>
#include <algorithm>

namespace pixolo {

namespace {

void WriteLittle32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

ImportedBitmap Refusal(ImportError error, std::string detail) {
  ImportedBitmap refusal;
  refusal.error = error;
  refusal.detail = std::move(detail);
  return refusal;
}

std::vector<uint8_t> EmptyBitmapFile(const FittedSize& size) {
  const uint32_t pixelBytes = static_cast<uint32_t>(size.width) * 3 * static_cast<uint32_t>(size.lines);
  std::vector<uint8_t> file(kBitmapHeaderBytes + pixelBytes);
  uint8_t* header = file.data();
  header[0] = 'B';
  header[1] = 'M';
  WriteLittle32(header + 2, static_cast<uint32_t>(file.size()));
  WriteLittle32(header + 10, kBitmapHeaderBytes);            // data offset
  WriteLittle32(header + 14, 40);                            // information header size
  WriteLittle32(header + 18, static_cast<uint32_t>(size.width));
  WriteLittle32(header + 22, static_cast<uint32_t>(size.lines));  // positive: bottom-up
  header[26] = 1;                                            // planes
  header[28] = 24;                                           // bits per pixel
  WriteLittle32(header + 34, pixelBytes);                    // image size; compression stays 0
  WriteLittle32(header + 38, 2835);                          // 72 dots per inch
  WriteLittle32(header + 42, 2835);
  return file;
}

bool NeedsColourTransform(const QColorSpace& space) {
  return space.isValid() && space != QColorSpace(QColorSpace::SRgb);
}

RgbaRowFeeder::RgbaRowFeeder(int32_t width, const QColorSpace& space, AreaResampler& resampler)
    : width_(width), resampler_(resampler), convert_(NeedsColourTransform(space)),
      rgb_(static_cast<std::size_t>(width) * 3) {
  if (convert_) {
    toSrgb_ = space.transformationToColorSpace(QColorSpace::SRgb);
    strip_ = QImage(width, kStripRows, QImage::Format_RGBA64);
  } else {
    row_.resize(static_cast<std::size_t>(width) * 4);
  }
}

uint16_t* RgbaRowFeeder::NextRow() {
  if (!convert_) return row_.data();
  return reinterpret_cast<uint16_t*>(strip_.scanLine(stripRows_));
}

void RgbaRowFeeder::RowDone() {
  if (!convert_) {
    Emit(row_.data());
    return;
  }
  if (++stripRows_ == kStripRows) FlushStrip(kStripRows);
}

void RgbaRowFeeder::Finish() {
  if (convert_ && stripRows_ > 0) FlushStrip(stripRows_);
}

void RgbaRowFeeder::FlushStrip(int rows) {
  // A full strip is turned where it is; the last, shorter one as a picture
  // of its own rows.
  QImage last;
  QImage& strip = rows == kStripRows ? strip_ : (last = strip_.copy(0, 0, width_, rows));
  strip.applyColorTransform(toSrgb_);
  for (int r = 0; r < rows; ++r) Emit(reinterpret_cast<const uint16_t*>(strip.constScanLine(r)));
  stripRows_ = 0;
}

void RgbaRowFeeder::Emit(const uint16_t* rgba) {
  for (int32_t i = 0; i < width_; ++i) {
    const uint32_t alpha = rgba[4 * i + 3];
    // What most pixels are: opaque, kept as they are (OverBlack's result).
    if (alpha == 65535) {
      rgb_[3 * i] = rgba[4 * i];
      rgb_[3 * i + 1] = rgba[4 * i + 1];
      rgb_[3 * i + 2] = rgba[4 * i + 2];
      continue;
    }
    rgb_[3 * i] = OverBlack(rgba[4 * i], alpha);
    rgb_[3 * i + 1] = OverBlack(rgba[4 * i + 1], alpha);
    rgb_[3 * i + 2] = OverBlack(rgba[4 * i + 2], alpha);
  }
  resampler_.AddRow(rgb_.data());
}

}  // namespace pixolo
