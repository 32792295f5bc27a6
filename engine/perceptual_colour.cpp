#include "engine/perceptual_colour.h"

#include <algorithm>
#include <cmath>

#include "engine/palette_search.h"

namespace pixolo {

namespace {

// The whole number nearest to cbrt(step / kRootSteps) * 32768, checked
// with exact integer arithmetic so that the table does not depend on the
// library's cube root: y is right when (2y - 1)^3 <= 8 x < (2y + 1)^3,
// with x the value scaled to y's units cubed.
int32_t RootOf(int32_t step) {
  constexpr int64_t kSteps = PerceptualTables::kRootSteps;
  // (y / 32768)^3 = step / kSteps  <=>  y^3 * kSteps = step * 2^45.
  const auto target = static_cast<__int128>(step) << 48;  // 8 * step * 2^45
  auto above = [&](int64_t y) {  // (2y + 1)^3 * kSteps > 8 x
    const __int128 odd = 2 * y + 1;
    return odd * odd * odd * kSteps > target;
  };
  auto y = static_cast<int64_t>(std::llround(std::cbrt(static_cast<double>(step) / kSteps) * 32768.0));
  while (y > 0 && above(y - 1)) --y;
  while (!above(y)) ++y;
  return static_cast<int32_t>(y);
}

PerceptualTables MakePerceptualTables() {
  PerceptualTables t;
  for (int32_t v = 0; v < 256; ++v) {
    const double c = v / 255.0;
    const double linear = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    t.linearOf[static_cast<std::size_t>(v)] = static_cast<int32_t>(std::lround(linear * kLinearMax));
  }
  // The table must be monotonic and end exactly at the ends of the range.
  t.linearOf[0] = 0;
  t.linearOf[255] = kLinearMax;
  for (int32_t s = 0; s <= PerceptualTables::kRootSteps; ++s) t.rootOf[static_cast<std::size_t>(s)] = RootOf(s);
  for (int32_t c = 0; c < kCubeColours; ++c) {
    const Levels levels = LevelsOf(c);
    t.cubeOklab[static_cast<std::size_t>(c)] =
        OklabOfRgb8(t, levels[0] * 255 / 7, levels[1] * 255 / 7, levels[2] * 255 / 7);
  }
  return t;
}

}  // namespace

const PerceptualTables& ThePerceptualTables() {
  // Made once, then only read: a function-local constant, not shared state.
  static const PerceptualTables tables = MakePerceptualTables();
  return tables;
}

}  // namespace pixolo
