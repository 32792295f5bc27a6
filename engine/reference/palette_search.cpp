#include "engine/reference/palette_search.h"

#include <array>
#include <limits>

namespace pixolo::reference {

namespace {

// Sixteen active entries show 16 colours of their own and three mixes for each
// of their 120 pairs.
constexpr int32_t kMaxCandidates = kPaletteEntries + 3 * kPaletteEntries * (kPaletteEntries - 1) / 2;
using CandidateList = std::array<int32_t, kMaxCandidates>;

// The colours the palette can show with the active entries: the entries,
// then the midpoints of all pairs, then the mixes of three parts of the lower
// entry to one of the higher, then one part to three. Duplicates are kept.
// Returns the number of values written.
int32_t BuildCandidateList(const Palette& palette, const ActiveEntries& active, CandidateList& list) {
  std::array<int32_t, kPaletteEntries> entries{};
  int32_t activeCount = 0;
  for (int32_t i = 0; i < kPaletteEntries; ++i) {
    if (active[i]) entries[activeCount++] = i;
  }

  int32_t count = 0;
  for (int32_t n = 0; n < activeCount; ++n) list[count++] = CubeIndexOf(palette[entries[n]].levels);
  for (const EntryMix& mix : kEntryMixes) {
    for (int32_t n = 0; n < activeCount; ++n) {
      for (int32_t m = n + 1; m < activeCount; ++m) {
        list[count++] = MixIndexOf(palette[entries[n]].levels, palette[entries[m]].levels, mix);
      }
    }
  }
  return count;
}

// The weighted distance from the histogram to the nearest candidate colours,
// summed over the bins in increasing order. As soon as the running total
// exceeds `bestCost` the rest is skipped and that partial total is returned,
// which is still greater than `bestCost`.
int64_t PaletteCost(const Histogram& histogram, const DistanceTable& distanceTable,
                    const CandidateList& list, int32_t count, int64_t bestCost, BinVisit visit) {
  int64_t total = 0;
  for (int32_t bin = 0; bin < kCubeColours; ++bin) {
    const int32_t weight = histogram[bin];
    // An empty bin adds nothing, and the total was already compared.
    if (weight == 0 && visit == BinVisit::kSkipEmpty) continue;
    const int32_t* distances = distanceTable[bin];
    int32_t nearest = std::numeric_limits<int32_t>::max();
    for (int32_t n = 0; n < count; ++n) {
      if (distances[list[n]] < nearest) nearest = distances[list[n]];
    }
    total += static_cast<int64_t>(nearest) * static_cast<int64_t>(weight);
    if (total > bestCost) return total;
  }
  return total;
}

}  // namespace

int32_t PlainEntrySearch::BestColour(int32_t entry, const Palette& palette,
                                     const ActiveEntries& active) {
  Palette trial = palette;
  CandidateList candidates;
  int64_t bestCost = std::numeric_limits<int64_t>::max();
  int32_t winner = 0;
  for (int32_t c = 0; c < kCubeColours; ++c) {
    trial[entry].levels = LevelsOf(c);
    const int32_t count = BuildCandidateList(trial, active, candidates);
    const int64_t cost = PaletteCost(histogram_, distanceTable_, candidates, count, bestCost, visit_);
    if (cost < bestCost) {
      bestCost = cost;
      winner = c;
    }
  }
  return winner;
}

PaletteSearchPasses SearchPalette(const Histogram& histogram, const DistanceTable& distanceTable,
                                  const PaletteSearchOptions& options, Palette& palette,
                                  BinVisit visit) {
  PlainEntrySearch search(histogram, distanceTable, visit);
  return RunPaletteSearch(options, search, palette);
}

}  // namespace pixolo::reference
