#include "engine/reference/error_diffusion.h"

#include <algorithm>
#include <limits>

namespace pixolo::reference {

void DiffuseErrors(const ErrorDiffusionInput& input, ErrorDiffusionSpace& space, IndexPlane& indexPlane) {
  const PerceptualTables& tables = ThePerceptualTables();
  const int32_t count = std::clamp(input.colourCount, 1, kPaletteEntries);
  OklabColour entryOklab[kPaletteEntries];
  int32_t entryLinear[kPaletteEntries][3];
  for (int32_t e = 0; e < count; ++e) {
    const auto& rgb = input.palette[static_cast<std::size_t>(e)].rgb8;
    entryOklab[e] = OklabOfRgb8(tables, rgb[0], rgb[1], rgb[2]);
    for (int32_t c = 0; c < 3; ++c) entryLinear[e][c] = tables.linearOf[static_cast<std::size_t>(rgb[static_cast<std::size_t>(c)])];
  }

  const int32_t width = input.size.width;
  for (auto& row : space.errors) {
    for (auto& cell : row) cell[0] = cell[1] = cell[2] = 0;
  }
  for (int32_t y = 0; y < input.size.height; ++y) {
    auto& here = space.errors[y & 1];
    auto& below = space.errors[(y + 1) & 1];
    for (int32_t x = 0; x < width + 2 * kDiffusionReach; ++x) below[x][0] = below[x][1] = below[x][2] = 0;
    const bool leftToRight = (y & 1) == 0;
    const int32_t step = leftToRight ? 1 : -1;
    for (int32_t i = 0; i < width; ++i) {
      const int32_t x = leftToRight ? i : width - 1 - i;
      const int32_t* dot = input.workGrid[y][x];
      int32_t target[3];
      for (int32_t c = 0; c < 3; ++c) {
        const int32_t carried = input.diffuse ? here[x + kDiffusionReach][c] / kDiffusionDivisor : 0;
        target[c] = std::clamp(tables.linearOf[static_cast<std::size_t>(dot[c])] + carried, 0, kLinearMax);
      }
      const OklabColour lab = OklabOfLinear(tables, target[0], target[1], target[2]);
      int32_t best = 0;
      int32_t bestDistance = std::numeric_limits<int32_t>::max();
      for (int32_t e = 0; e < count; ++e) {
        const int32_t d = OklabDistance(lab, entryOklab[e]);
        if (d < bestDistance) {
          bestDistance = d;
          best = e;
        }
      }
      if (input.diffuse) {
        for (int32_t c = 0; c < 3; ++c) {
          const int32_t error = target[c] - entryLinear[best][c];
          for (const DiffusionTap& tap : kDiffusionKernel) {
            const int32_t tx = x + step * tap.dx;
            if (tx < 0 || tx >= width) continue;
            auto& row = tap.dy == 0 ? here : below;
            row[tx + kDiffusionReach][c] += error * tap.weight;
          }
        }
      }
      if (input.interlace) {
        indexPlane[y][x] = static_cast<uint8_t>(best);
      } else {
        indexPlane[2 * y][x] = static_cast<uint8_t>(best);
        indexPlane[2 * y + 1][x] = static_cast<uint8_t>(best);
      }
    }
  }
}

}  // namespace pixolo::reference
