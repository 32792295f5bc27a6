// Colours in linear light and in Oklab, in whole numbers, for method E.
//
// Method E measures colours in Oklab (Björn Ottosson's perceptual space)
// and carries dithering errors in linear light. Both are done here in
// integer arithmetic, so a conversion gives the same bytes on every machine
// and at every vector width:
//
// - linear light: 0..65535 for each of red, green and blue, from an 8-bit
//   sRGB value through a table (the sRGB curve, rounded);
// - Oklab: L, a and b scaled by 4096 (L 0..4096 from black to white), from
//   linear light through Oklab's two matrices, rounded to 1/16384 and 1/4096,
//   and the cube root of each cone response from a table of whole numbers.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/planes.h"

namespace pixolo {

inline constexpr int32_t kLinearMax = 65535;
inline constexpr int32_t kOklabScale = 4096;

// L, a, b scaled by kOklabScale.
struct OklabColour {
  int32_t l = 0, a = 0, b = 0;
  bool operator==(const OklabColour&) const = default;
};

// Squared Euclidean distance of two Oklab colours.
inline int32_t OklabDistance(const OklabColour& x, const OklabColour& y) {
  const int32_t dl = x.l - y.l;
  const int32_t da = x.a - y.a;
  const int32_t db = x.b - y.b;
  return dl * dl + da * da + db * db;
}

// Up to 16 Oklab colours laid out for comparing a colour with all of them at
// once; the unused places hold a colour farther from every Oklab colour than
// any real one, so they never win.
struct OklabSet {
  static constexpr int32_t kSize = 16;
  static constexpr int32_t kFar = 30000;  // squared, still within 32 bits
  alignas(64) int32_t l[kSize], a[kSize], b[kSize];
  int32_t count = 0;

  OklabSet() {
    for (int32_t i = 0; i < kSize; ++i) {
      l[i] = kFar;
      a[i] = b[i] = 0;
    }
  }
  void Set(int32_t i, const OklabColour& c) {
    l[i] = c.l;
    a[i] = c.a;
    b[i] = c.b;
  }
};

// The place in `set` nearest to `colour` (the lowest among equals), and its
// squared distance in `distance`.
inline int32_t NearestInSet(const OklabSet& set, const OklabColour& colour, int32_t& distance) {
  int32_t d[OklabSet::kSize];
  for (int32_t i = 0; i < OklabSet::kSize; ++i) {
    const int32_t dl = set.l[i] - colour.l;
    const int32_t da = set.a[i] - colour.a;
    const int32_t db = set.b[i] - colour.b;
    d[i] = dl * dl + da * da + db * db;
  }
  int32_t best = d[0];
  for (int32_t i = 1; i < OklabSet::kSize; ++i) best = d[i] < best ? d[i] : best;
  int32_t at = 0;
  while (d[at] != best) ++at;
  distance = best;
  return at;
}

// The tables the conversions read; built once by MakePerceptualTables and
// never changed.
struct PerceptualTables {
  static constexpr int32_t kRootSteps = 16384;  // cone responses 0..65535 in steps of 4
  std::array<int32_t, 256> linearOf{};          // 8-bit sRGB value -> linear light
  std::array<int32_t, kRootSteps + 1> rootOf{};  // cube root of (step / kRootSteps), by 32768
  // Each cube colour's Oklab colour, from its rgb8 values.
  std::array<OklabColour, kCubeColours> cubeOklab{};
};

// The tables, made on first use (by any thread) and kept unchanged.
const PerceptualTables& ThePerceptualTables();

namespace perceptual_detail {

// Oklab's matrices, scaled by 16384 (linear light to cone responses) and by
// 4096 (cube roots to L, a, b).
inline constexpr int32_t kToCones[3][3] = {
    {6754, 8787, 843},
    {3472, 11153, 1760},
    {1447, 4616, 10322},
};
inline constexpr int32_t kToLab[3][3] = {
    {862, 3251, -17},
    {8102, -9948, 1846},
    {106, 3206, -3312},
};

}  // namespace perceptual_detail

// Oklab of a colour in linear light (each channel clamped to 0..kLinearMax);
// inline, as the diffusion converts every dot.
inline OklabColour OklabOfLinear(const PerceptualTables& tables, int32_t r, int32_t g, int32_t b) {
  r = std::clamp(r, 0, kLinearMax);
  g = std::clamp(g, 0, kLinearMax);
  b = std::clamp(b, 0, kLinearMax);
  int32_t root[3];
  for (int32_t i = 0; i < 3; ++i) {
    // At most 16384 * 65535 + 8192: within 32 bits, not negative.
    const int32_t cone = (perceptual_detail::kToCones[i][0] * r + perceptual_detail::kToCones[i][1] * g + perceptual_detail::kToCones[i][2] * b + 8192) >> 14;
    const int32_t step = std::min(cone, kLinearMax) >> 2;
    root[i] = tables.rootOf[static_cast<std::size_t>(step)];
  }
  OklabColour lab;
  int32_t* out[3] = {&lab.l, &lab.a, &lab.b};
  for (int32_t i = 0; i < 3; ++i) {
    // root is at most 32768: the sum fits in 32 bits; the shift of a
    // negative sum rounds toward minus infinity, the same on every machine.
    const int32_t sum = perceptual_detail::kToLab[i][0] * root[0] + perceptual_detail::kToLab[i][1] * root[1] + perceptual_detail::kToLab[i][2] * root[2];
    *out[i] = (sum + (1 << 14)) >> 15;  // roots by 32768 times the matrix by 4096, to 4096
  }
  return lab;
}

// Oklab of an 8-bit sRGB colour.
inline OklabColour OklabOfRgb8(const PerceptualTables& tables, int32_t r, int32_t g, int32_t b) {
  return OklabOfLinear(tables, tables.linearOf[static_cast<std::size_t>(r)],
                       tables.linearOf[static_cast<std::size_t>(g)],
                       tables.linearOf[static_cast<std::size_t>(b)]);
}

}  // namespace pixolo
