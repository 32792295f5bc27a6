// The stage's fast form: the nearest entry is looked for outward from the
// entry nearest in lightness, and the search stops where the lightness
// difference alone is too far; ties still go to the lowest entry, so the
// result is the plain form's (engine/reference/error_diffusion.cpp).
#include "engine/error_diffusion.h"

#include <algorithm>
#include <limits>

namespace pixolo {

namespace {

struct SortedPalette {
  int32_t count = 0;
  OklabColour colour[kPaletteEntries];  // by lightness, then by entry
  int32_t entry[kPaletteEntries];
  int32_t linear[kPaletteEntries][3];   // by entry
};

SortedPalette SortPalette(const PerceptualTables& tables, const Palette& palette, int32_t count) {
  SortedPalette sorted;
  sorted.count = count;
  for (int32_t e = 0; e < count; ++e) {
    const auto& rgb = palette[static_cast<std::size_t>(e)].rgb8;
    sorted.entry[e] = e;
    for (int32_t c = 0; c < 3; ++c) sorted.linear[e][c] = tables.linearOf[static_cast<std::size_t>(rgb[static_cast<std::size_t>(c)])];
  }
  OklabColour byEntry[kPaletteEntries];
  for (int32_t e = 0; e < count; ++e) {
    const auto& rgb = palette[static_cast<std::size_t>(e)].rgb8;
    byEntry[e] = OklabOfRgb8(tables, rgb[0], rgb[1], rgb[2]);
  }
  std::sort(sorted.entry, sorted.entry + count, [&](int32_t x, int32_t y) {
    return byEntry[x].l != byEntry[y].l ? byEntry[x].l < byEntry[y].l : x < y;
  });
  for (int32_t i = 0; i < count; ++i) sorted.colour[i] = byEntry[sorted.entry[i]];
  return sorted;
}

int32_t Nearest(const SortedPalette& p, const OklabColour& lab) {
  // The first entry at least as light as the target, then outward.
  int32_t up = 0;
  while (up < p.count && p.colour[up].l < lab.l) ++up;
  int32_t down = up - 1;
  int32_t best = -1;
  int32_t bestDistance = std::numeric_limits<int32_t>::max();
  auto consider = [&](int32_t i) {
    const int32_t d = OklabDistance(lab, p.colour[i]);
    if (d < bestDistance || (d == bestDistance && p.entry[i] < best)) {
      bestDistance = d;
      best = p.entry[i];
    }
  };
  for (;;) {
    const int32_t dlUp = up < p.count ? p.colour[up].l - lab.l : -1;
    const int32_t dlDown = down >= 0 ? lab.l - p.colour[down].l : -1;
    // Entries farther in lightness alone than the best cannot win (an equal
    // distance can still win by a lower entry).
    const bool upOpen = dlUp >= 0 && dlUp * dlUp <= bestDistance;
    const bool downOpen = dlDown >= 0 && dlDown * dlDown <= bestDistance;
    if (!upOpen && !downOpen) break;
    if (upOpen && (!downOpen || dlUp <= dlDown)) {
      consider(up++);
    } else {
      consider(down--);
    }
  }
  return best;
}

}  // namespace

void DiffuseErrors(const ErrorDiffusionInput& input, ErrorDiffusionSpace& space, IndexPlane& indexPlane) {
  const PerceptualTables& tables = ThePerceptualTables();
  const SortedPalette palette = SortPalette(tables, input.palette, std::clamp(input.colourCount, 1, kPaletteEntries));
  const int32_t width = input.size.width;
  for (auto& cell : space.errors[0]) cell[0] = cell[1] = cell[2] = 0;
  for (int32_t y = 0; y < input.size.height; ++y) {
    auto& here = space.errors[y & 1];
    auto& below = space.errors[(y + 1) & 1];
    for (int32_t x = 0; x < width + 2 * kDiffusionReach; ++x) below[x][0] = below[x][1] = below[x][2] = 0;
    const bool leftToRight = (y & 1) == 0;
    const int32_t step = leftToRight ? 1 : -1;
    uint8_t* out = indexPlane[input.interlace ? y : 2 * y];
    for (int32_t i = 0; i < width; ++i) {
      const int32_t x = leftToRight ? i : width - 1 - i;
      const int32_t* dot = input.workGrid[y][x];
      int32_t* carried = here[x + kDiffusionReach];
      int32_t target[3];
      for (int32_t c = 0; c < 3; ++c) {
        const int32_t error = input.diffuse ? carried[c] / kDiffusionDivisor : 0;
        target[c] = std::clamp(tables.linearOf[static_cast<std::size_t>(dot[c])] + error, 0, kLinearMax);
      }
      const int32_t best = Nearest(palette, OklabOfLinear(tables, target[0], target[1], target[2]));
      out[x] = static_cast<uint8_t>(best);
      if (!input.diffuse) continue;
      for (int32_t c = 0; c < 3; ++c) {
        const int32_t error = target[c] - palette.linear[best][c];
        // The kernel's taps, unrolled: on in the row, then the row below.
        if (i + 1 < width) here[x + step + kDiffusionReach][c] += error * 7;
        if (i > 0) below[x - step + kDiffusionReach][c] += error * 3;
        below[x + kDiffusionReach][c] += error * 5;
        if (i + 1 < width) below[x + step + kDiffusionReach][c] += error;
      }
    }
    if (!input.interlace) std::copy(out, out + width, indexPlane[2 * y + 1]);
  }
}

}  // namespace pixolo
