#include "import/fitted_geometry.h"

#include <algorithm>

namespace pixolo {

namespace {

constexpr int64_t kScreenWidth = 512;   // units
constexpr int64_t kScreenHeight = 424;  // units
constexpr int64_t kMinSide = 8;

// a / b rounded to the nearest whole number (halves up), for a >= 0, b > 0.
int64_t RoundedQuotient(int64_t a, int64_t b) { return (2 * a + b) / (2 * b); }

}  // namespace

FittedSize FitToScreen(int64_t width, int64_t height, ResizeMode mode, bool interlace) {
  const int64_t unitsPerLine = interlace ? 1 : 2;
  const int64_t maxLines = kScreenHeight / unitsPerLine;
  if (mode == ResizeMode::kFill || width <= 0 || height <= 0) {
    return {static_cast<int32_t>(kScreenWidth), static_cast<int32_t>(maxLines)};
  }
  // Wider than the screen's shape: the width fills the screen. Otherwise the
  // height does, and the width follows it, rounded down to a multiple of 4.
  int64_t fittedWidth = kScreenWidth;
  if (kScreenWidth * height > kScreenHeight * width) {
    fittedWidth = kScreenHeight * width / height / 4 * 4;
  }
  fittedWidth = std::max(fittedWidth, kMinSide);
  // The lines follow the width that was kept, so that the shape holds.
  int64_t lines = RoundedQuotient(fittedWidth * height, width * unitsPerLine);
  lines = std::clamp(lines, kMinSide, maxLines);
  return {static_cast<int32_t>(fittedWidth), static_cast<int32_t>(lines)};
}

PixelRect ShownPart(int64_t width, int64_t height, ResizeMode mode) {
  PixelRect part{0, 0, width, height};
  if (mode != ResizeMode::kFill || width <= 0 || height <= 0) return part;
  if (width * kScreenHeight > height * kScreenWidth) {
    part.width = std::clamp<int64_t>(RoundedQuotient(height * kScreenWidth, kScreenHeight), 1, width);
    part.x = (width - part.width) / 2;
  } else {
    part.height = std::clamp<int64_t>(RoundedQuotient(width * kScreenHeight, kScreenWidth), 1, height);
    part.y = (height - part.height) / 2;
  }
  return part;
}

}  // namespace pixolo
