#include "engine/perceptual_palette.h"

#include <algorithm>
#include <limits>

#include "engine/palette_search.h"

namespace pixolo {

namespace {

constexpr int32_t kWhite = kCubeColours - 1;
// Palettes of up to this many entries are refined for their mixes.
constexpr int32_t kMixedEntries = 4;
constexpr int32_t kMixPasses = 8;
// A mix's grain: its entries' squared distance divided by this.
constexpr int32_t kGrainDivisor = 64;

// Counts the picture's dots into the bins and lists the bins that hold dots.
void CollectBins(const WorkGrid& workGrid, PictureSize size, const PerceptualTables& tables,
                 PerceptualPaletteSpace& space) {
  for (auto& bin : space.bins) bin = {};
  for (int32_t y = 0; y < size.height; ++y) {
    for (int32_t x = 0; x < size.width; ++x) {
      const int32_t* dot = workGrid[y][x];
      const int32_t index = (dot[kRed] >> 3) << 10 | (dot[kGreen] >> 3) << 5 | dot[kBlue] >> 3;
      auto& bin = space.bins[static_cast<std::size_t>(index)];
      bin[0] += 1;
      bin[1] += dot[kRed];
      bin[2] += dot[kGreen];
      bin[3] += dot[kBlue];
    }
  }
  int32_t n = 0;
  for (const auto& bin : space.bins) {
    if (bin[0] == 0) continue;
    const int32_t count = bin[0];
    const int32_t half = count / 2;  // means rounded to the nearest
    space.binColour[static_cast<std::size_t>(n)] =
        OklabOfRgb8(tables, (bin[1] + half) / count, (bin[2] + half) / count, (bin[3] + half) / count);
    space.binWeight[static_cast<std::size_t>(n)] = count;
    ++n;
  }
  space.binCount = n;
}

struct Entries {
  int32_t count = 0;
  std::array<int32_t, kPaletteEntries> cube{};
  std::array<bool, kPaletteEntries> fixed{};
};

// The entries' colours, for finding the nearest entry of many colours.
OklabSet EntrySet(const PerceptualTables& tables, const Entries& entries) {
  OklabSet set;
  set.count = entries.count;
  for (int32_t e = 0; e < entries.count; ++e) {
    set.Set(e, tables.cubeOklab[static_cast<std::size_t>(entries.cube[static_cast<std::size_t>(e)])]);
  }
  return set;
}

// The cube colour nearest to `colour` that no other entry has.
int32_t SnapUnused(const PerceptualTables& tables, const Entries& entries, int32_t entry,
                   const OklabColour& colour) {
  int32_t best = 0;
  int32_t bestDistance = std::numeric_limits<int32_t>::max();
  for (int32_t c = 0; c < kCubeColours; ++c) {
    const int32_t d = OklabDistance(colour, tables.cubeOklab[static_cast<std::size_t>(c)]);
    if (d >= bestDistance) continue;
    bool used = false;
    for (int32_t e = 0; e < entries.count; ++e) used = used || (e != entry && entries.cube[static_cast<std::size_t>(e)] == c);
    if (!used) {
      bestDistance = d;
      best = c;
    }
  }
  return best;
}

// Adds entries until there are `target`: each time the bin farthest from
// the entries so far, weighted.
void SeedEntries(const PerceptualTables& tables, const PerceptualPaletteSpace& space, int32_t target,
                 Entries& entries) {
  if (entries.count == 0) {
    // The weighted mean of the picture.
    int64_t sum[3] = {0, 0, 0};
    int64_t total = 0;
    for (int32_t i = 0; i < space.binCount; ++i) {
      const auto& c = space.binColour[static_cast<std::size_t>(i)];
      const int64_t w = space.binWeight[static_cast<std::size_t>(i)];
      sum[0] += w * c.l;
      sum[1] += w * c.a;
      sum[2] += w * c.b;
      total += w;
    }
    OklabColour mean;
    if (total > 0) {
      mean = {static_cast<int32_t>(sum[0] / total), static_cast<int32_t>(sum[1] / total),
              static_cast<int32_t>(sum[2] / total)};
    }
    entries.cube[0] = NearestCubeColour(tables, mean);
    entries.count = 1;
  }
  // The seeds are the bins' own colours; they are snapped once all are chosen.
  std::array<OklabColour, kPaletteEntries> seeds{};
  for (int32_t e = 0; e < entries.count; ++e) {
    seeds[static_cast<std::size_t>(e)] = tables.cubeOklab[static_cast<std::size_t>(entries.cube[static_cast<std::size_t>(e)])];
  }
  const int32_t seeded = entries.count;
  while (entries.count < target) {
    int64_t farthest = -1;
    int32_t chosen = 0;
    for (int32_t i = 0; i < space.binCount; ++i) {
      const OklabColour& colour = space.binColour[static_cast<std::size_t>(i)];
      int32_t distance = std::numeric_limits<int32_t>::max();
      for (int32_t e = 0; e < entries.count; ++e) {
        distance = std::min(distance, OklabDistance(colour, seeds[static_cast<std::size_t>(e)]));
      }
      const int64_t score = static_cast<int64_t>(space.binWeight[static_cast<std::size_t>(i)]) * distance;
      if (score > farthest) {
        farthest = score;
        chosen = i;
      }
    }
    seeds[static_cast<std::size_t>(entries.count)] =
        space.binCount > 0 ? space.binColour[static_cast<std::size_t>(chosen)] : OklabColour{};
    ++entries.count;
  }
  for (int32_t e = seeded; e < target; ++e) {
    entries.count = e;  // the entries snapped so far
    entries.cube[static_cast<std::size_t>(e)] = SnapUnused(tables, entries, e, seeds[static_cast<std::size_t>(e)]);
  }
  entries.count = target;
}

// The k-means updates; returns the passes run.
int32_t Refine(const PerceptualTables& tables, PerceptualPaletteSpace& space, Entries& entries) {
  int32_t passes = 0;
  while (passes < kPerceptualPasses) {
    ++passes;
    std::array<std::array<int64_t, 4>, kPaletteEntries> sums{};
    const OklabSet set = EntrySet(tables, entries);
    for (int32_t i = 0; i < space.binCount; ++i) {
      int32_t distance = 0;
      const auto& c = space.binColour[static_cast<std::size_t>(i)];
      const int32_t e = NearestInSet(set, c, distance);
      space.binEntry[static_cast<std::size_t>(i)] = static_cast<uint8_t>(e);
      const int64_t w = space.binWeight[static_cast<std::size_t>(i)];
      auto& s = sums[static_cast<std::size_t>(e)];
      s[0] += w;
      s[1] += w * c.l;
      s[2] += w * c.a;
      s[3] += w * c.b;
    }
    bool moved = false;
    for (int32_t e = 0; e < entries.count; ++e) {
      const auto& s = sums[static_cast<std::size_t>(e)];
      if (entries.fixed[static_cast<std::size_t>(e)] || s[0] == 0) continue;
      const OklabColour mean{static_cast<int32_t>(s[1] / s[0]), static_cast<int32_t>(s[2] / s[0]),
                             static_cast<int32_t>(s[3] / s[0])};
      const int32_t cube = SnapUnused(tables, entries, e, mean);
      if (cube != entries.cube[static_cast<std::size_t>(e)]) {
        entries.cube[static_cast<std::size_t>(e)] = cube;
        moved = true;
      }
    }
    if (!moved) break;
  }
  return passes;
}

// The colours a palette shows with few colours: each entry, and the mixes
// that neighbouring dots of two entries make (half and half, and a quarter
// of one), in linear light; a mix counts a part of the squared distance of
// its two entries as the grain it shows.
int32_t ShownColours(const PerceptualTables& tables, const Entries& entries,
                     std::array<OklabColour, kMixedEntries * kMixedEntries * 3>& colours,
                     std::array<int32_t, kMixedEntries * kMixedEntries * 3>& grain,
                     std::array<uint32_t, kMixedEntries * kMixedEntries * 3>& involved) {
  int32_t n = 0;
  for (int32_t e = 0; e < entries.count; ++e) {
    colours[static_cast<std::size_t>(n)] = tables.cubeOklab[static_cast<std::size_t>(entries.cube[static_cast<std::size_t>(e)])];
    involved[static_cast<std::size_t>(n)] = 1u << e;
    grain[static_cast<std::size_t>(n++)] = 0;
  }
  for (int32_t a = 0; a < entries.count; ++a) {
    for (int32_t b = a + 1; b < entries.count; ++b) {
      const Levels la = LevelsOf(entries.cube[static_cast<std::size_t>(a)]);
      const Levels lb = LevelsOf(entries.cube[static_cast<std::size_t>(b)]);
      int32_t linearA[3], linearB[3];
      for (int32_t c = 0; c < 3; ++c) {
        linearA[c] = tables.linearOf[static_cast<std::size_t>(la[static_cast<std::size_t>(c)] * 255 / 7)];
        linearB[c] = tables.linearOf[static_cast<std::size_t>(lb[static_cast<std::size_t>(c)] * 255 / 7)];
      }
      const int32_t distance = OklabDistance(colours[static_cast<std::size_t>(a)], colours[static_cast<std::size_t>(b)]);
      for (int32_t quarters = 1; quarters <= 3; ++quarters) {
        int32_t mix[3];
        for (int32_t c = 0; c < 3; ++c) mix[c] = (linearA[c] * quarters + linearB[c] * (4 - quarters) + 2) / 4;
        colours[static_cast<std::size_t>(n)] = OklabOfLinear(tables, mix[0], mix[1], mix[2]);
        involved[static_cast<std::size_t>(n)] = 1u << a | 1u << b;
        grain[static_cast<std::size_t>(n++)] = distance / kGrainDivisor;
      }
    }
  }
  return n;
}

using ShownArray = std::array<OklabColour, kMixedEntries * kMixedEntries * 3>;

// The cost of the colours the palette shows: every bin at its nearest shown
// colour (with grain), weighted. Only the shown colours that involve entry
// `tried` are measured; the others are in space.binRest. Stops with a value
// at least `limit` once the cost reaches it.
int64_t MixedCost(const PerceptualTables& tables, const PerceptualPaletteSpace& space, const Entries& entries,
                  int32_t tried, int64_t limit) {
  ShownArray colours;
  std::array<int32_t, kMixedEntries * kMixedEntries * 3> grain;
  std::array<uint32_t, kMixedEntries * kMixedEntries * 3> involved;
  const int32_t all = ShownColours(tables, entries, colours, grain, involved);
  int32_t n = 0;
  for (int32_t j = 0; j < all; ++j) {
    if ((involved[static_cast<std::size_t>(j)] >> tried & 1u) == 0) continue;
    colours[static_cast<std::size_t>(n)] = colours[static_cast<std::size_t>(j)];
    grain[static_cast<std::size_t>(n++)] = grain[static_cast<std::size_t>(j)];
  }
  int64_t cost = 0;
  for (int32_t i = 0; i < space.binCount; ++i) {
    int32_t best = space.binRest[static_cast<std::size_t>(i)];
    for (int32_t j = 0; j < n; ++j) {
      best = std::min(best, OklabDistance(space.binColour[static_cast<std::size_t>(i)], colours[static_cast<std::size_t>(j)]) +
                                grain[static_cast<std::size_t>(j)]);
    }
    cost += static_cast<int64_t>(space.binWeight[static_cast<std::size_t>(i)]) * best;
    if (cost >= limit) break;  // a trial is only taken when it costs less
  }
  return cost;
}

// Fills space.binRest for entry `tried` (kPaletteEntries: no entry, all
// shown colours count).
void MeasureRest(const PerceptualTables& tables, PerceptualPaletteSpace& space, const Entries& entries,
                 int32_t tried) {
  ShownArray colours;
  std::array<int32_t, kMixedEntries * kMixedEntries * 3> grain;
  std::array<uint32_t, kMixedEntries * kMixedEntries * 3> involved;
  const int32_t n = ShownColours(tables, entries, colours, grain, involved);
  for (int32_t i = 0; i < space.binCount; ++i) {
    int32_t best = std::numeric_limits<int32_t>::max();
    for (int32_t j = 0; j < n; ++j) {
      if (involved[static_cast<std::size_t>(j)] >> tried & 1u) continue;
      best = std::min(best, OklabDistance(space.binColour[static_cast<std::size_t>(i)], colours[static_cast<std::size_t>(j)]) +
                                grain[static_cast<std::size_t>(j)]);
    }
    space.binRest[static_cast<std::size_t>(i)] = best;
  }
}

// With few entries, moves each free entry to a neighbouring cube colour
// while that lowers the cost of the colours the palette shows with mixes.
void RefineForMixes(const PerceptualTables& tables, PerceptualPaletteSpace& space, Entries& entries) {
  // The colours without entry 0, then those with it: the whole cost.
  MeasureRest(tables, space, entries, 0);
  int64_t cost = MixedCost(tables, space, entries, 0, std::numeric_limits<int64_t>::max());
  for (int32_t pass = 0; pass < kMixPasses; ++pass) {
    bool moved = false;
    for (int32_t e = 0; e < entries.count; ++e) {
      if (entries.fixed[static_cast<std::size_t>(e)]) continue;
      // Moving entry e changes only the shown colours that involve it.
      MeasureRest(tables, space, entries, e);
      const Levels at = LevelsOf(entries.cube[static_cast<std::size_t>(e)]);
      for (int32_t step = 0; step < 27; ++step) {
        const Levels to{at[0] + step / 9 - 1, at[1] + step / 3 % 3 - 1, at[2] + step % 3 - 1};
        if (step == 13 || std::any_of(to.begin(), to.end(), [](int32_t v) { return v < 0 || v > 7; })) continue;
        const int32_t cube = CubeIndexOf(to);
        if (std::find(entries.cube.begin(), entries.cube.begin() + entries.count, cube) !=
            entries.cube.begin() + entries.count) {
          continue;
        }
        Entries trial = entries;
        trial.cube[static_cast<std::size_t>(e)] = cube;
        const int64_t trialCost = MixedCost(tables, space, trial, e, cost);
        if (trialCost < cost) {
          cost = trialCost;
          entries = trial;
          moved = true;
        }
      }
    }
    if (!moved) break;
  }
}

}  // namespace

int32_t NearestCubeColour(const PerceptualTables& tables, const OklabColour& colour) {
  int32_t best = 0;
  int32_t bestDistance = std::numeric_limits<int32_t>::max();
  for (int32_t c = 0; c < kCubeColours; ++c) {
    const int32_t d = OklabDistance(colour, tables.cubeOklab[static_cast<std::size_t>(c)]);
    if (d < bestDistance) {
      bestDistance = d;
      best = c;
    }
  }
  return best;
}

int32_t SearchPerceptualPalette(const WorkGrid& workGrid, PictureSize size,
                                const PerceptualPaletteOptions& options,
                                PerceptualPaletteSpace& space, Palette& palette) {
  const PerceptualTables& tables = ThePerceptualTables();
  const int32_t count = std::clamp(options.colourCount, 1, kPaletteEntries);
  CollectBins(workGrid, size, tables, space);

  Entries entries;
  if (options.colourZeroBlack) {
    entries.cube[0] = 0;
    entries.fixed[0] = true;
    entries.count = 1;
  }
  SeedEntries(tables, space, count, entries);
  int32_t passes = Refine(tables, space, entries);
  if (count <= kMixedEntries) RefineForMixes(tables, space, entries);

  if (options.forceWhite &&
      std::find(entries.cube.begin(), entries.cube.begin() + count, kWhite) == entries.cube.begin() + count) {
    int32_t nearest = -1;
    int32_t nearestDistance = std::numeric_limits<int32_t>::max();
    for (int32_t e = 0; e < count; ++e) {
      if (entries.fixed[static_cast<std::size_t>(e)]) continue;
      const int32_t d = OklabDistance(tables.cubeOklab[static_cast<std::size_t>(entries.cube[static_cast<std::size_t>(e)])],
                                      tables.cubeOklab[kWhite]);
      if (d < nearestDistance) {
        nearestDistance = d;
        nearest = e;
      }
    }
    if (nearest >= 0) {
      entries.cube[static_cast<std::size_t>(nearest)] = kWhite;
      entries.fixed[static_cast<std::size_t>(nearest)] = true;
      passes += Refine(tables, space, entries);
    }
  }

  // Dark to light, the fixed black entry first.
  const int32_t first = options.colourZeroBlack ? 1 : 0;
  std::sort(entries.cube.begin() + first, entries.cube.begin() + count, [&](int32_t x, int32_t y) {
    const int32_t lx = tables.cubeOklab[static_cast<std::size_t>(x)].l;
    const int32_t ly = tables.cubeOklab[static_cast<std::size_t>(y)].l;
    return lx != ly ? lx < ly : x < y;
  });

  for (int32_t e = 0; e < kPaletteEntries; ++e) {
    PaletteEntry& entry = palette[static_cast<std::size_t>(e)];
    const Levels levels = e < count ? LevelsOf(entries.cube[static_cast<std::size_t>(e)]) : Levels{};
    for (int32_t ch = 0; ch < 3; ++ch) {
      entry.levels[static_cast<std::size_t>(ch)] = levels[static_cast<std::size_t>(ch)];
      entry.rgb8[static_cast<std::size_t>(ch)] = levels[static_cast<std::size_t>(ch)] * 255 / 7;
    }
  }
  return passes;
}

}  // namespace pixolo
