// The stage's fast form: the target is compared with all entries at once
// (OklabSet, laid out for vector instructions), and a run of equal targets
// reuses the entry found for the first; ties still go to the lowest entry,
// so the result is the plain form's (engine/reference/error_diffusion.cpp).
#include "engine/error_diffusion.h"

#include <algorithm>

namespace pixolo {

namespace {

struct EntryColours {
  OklabSet oklab;
  int32_t linear[kPaletteEntries][3];
};

EntryColours MakeEntryColours(const PerceptualTables& tables, const Palette& palette, int32_t count) {
  EntryColours entries;
  entries.oklab.count = count;
  for (int32_t e = 0; e < count; ++e) {
    const auto& rgb = palette[static_cast<std::size_t>(e)].rgb8;
    entries.oklab.Set(e, OklabOfRgb8(tables, rgb[0], rgb[1], rgb[2]));
    for (int32_t c = 0; c < 3; ++c) entries.linear[e][c] = tables.linearOf[static_cast<std::size_t>(rgb[static_cast<std::size_t>(c)])];
  }
  return entries;
}

}  // namespace

void DiffuseErrors(const ErrorDiffusionInput& input, ErrorDiffusionSpace& space, IndexPlane& indexPlane) {
  const PerceptualTables& tables = ThePerceptualTables();
  const EntryColours palette = MakeEntryColours(tables, input.palette, std::clamp(input.colourCount, 1, kPaletteEntries));
  // The last target and its entry: flat areas repeat the same target.
  int32_t lastTarget[3] = {-1, -1, -1};
  int32_t lastBest = 0;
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
      if (target[0] != lastTarget[0] || target[1] != lastTarget[1] || target[2] != lastTarget[2]) {
        int32_t distance = 0;
        lastBest = NearestInSet(palette.oklab, OklabOfLinear(tables, target[0], target[1], target[2]), distance);
        std::copy(target, target + 3, lastTarget);
      }
      const int32_t best = lastBest;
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
