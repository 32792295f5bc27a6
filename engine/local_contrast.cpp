// The local contrast of one dot, and the stage's choice of kernel.
#include "engine/local_contrast.h"

#include <algorithm>
#include <cmath>

namespace pixolo {
namespace {

// The largest k with k * k <= n, for n >= 0.
int32_t IntegerSquareRoot(int32_t n) {
  int32_t k = static_cast<int32_t>(std::sqrt(static_cast<double>(n)));
  while (k > 0 && k * k > n) --k;
  while ((k + 1) * (k + 1) <= n) ++k;
  return k;
}

}  // namespace

std::array<int32_t, 3> ContrastChannelValues(const WorkGrid& grid, int32_t width, int32_t height,
                                             int32_t row, int32_t column) {
  const int32_t up = std::max(row - 1, 0);
  const int32_t down = std::min(row + 1, height - 1);
  const int32_t left = std::max(column - 1, 0);
  const int32_t right = std::min(column + 1, width - 1);

  std::array<int32_t, 3> values{};
  for (int32_t c = 0; c < 3; ++c) {
    const int32_t v = grid[row][column][c];
    auto square = [&](int32_t r, int32_t x) {
      const int32_t d = v - grid[r][x][c];
      return d * d;
    };
    int32_t sum = square(up, column) + square(down, column) + square(row, left) +
                  square(row, right);
    // Each diagonal counts a quarter, its remainder dropped on its own.
    sum += square(up, left) / 4 + square(up, right) / 4 + square(down, left) / 4 +
           square(down, right) / 4;
    const int32_t m = sum * kContrastChannelWeights[c] / 5 + 1;
    // floor(3 * sqrt(m)) in exact integer form.
    values[c] = std::min(IntegerSquareRoot(9 * m), kChannelValueLimit);
  }
  return values;
}

int32_t LocalContrastOf(const std::array<int32_t, 3>& channelValues) {
  const int32_t mean = (channelValues[0] + channelValues[1] + channelValues[2]) / 3;
  return std::min(mean, kChannelValueLimit) / 2;
}

void MeasureContrast(PictureSize size, bool intermediateColours, WorkGrid& workGrid,
                     DotPlane& carryWeightPlane, VectorLevel level) {
  KernelsFor(level).measureContrast(size, intermediateColours, workGrid, carryWeightPlane);
}

}  // namespace pixolo
