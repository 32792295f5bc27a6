// The palette search as plain loops: for every entry every trial colour
// builds its whole candidate list and sums the weighted least distances over
// the bins, stopping only when the running total passes the best cost.
#include "bench/reference_palette_search.h"

#include <array>
#include <cstdint>
#include <limits>

namespace pixolo::reference {

namespace {

constexpr int32_t kMaxPasses = 32;
// Sixteen active entries show 16 colours of their own and three mixes for each
// of their 120 pairs.
constexpr int32_t kMaxCandidates = kPaletteEntries + 3 * kPaletteEntries * (kPaletteEntries - 1) / 2;
constexpr int32_t kWhiteLevelSum = 21;  // (7, 7, 7)

using Levels = std::array<int32_t, 3>;
using CandidateList = std::array<int32_t, kMaxCandidates>;
using MidpointTable = std::array<int32_t, kPaletteEntries * kPaletteEntries>;
using Histogram = int32_t[kCubeColours];
using DistanceTable = int32_t[kCubeColours][kCubeColours];

int32_t CubeIndexOf(const Levels& levels) { return levels[0] * 64 + levels[1] * 8 + levels[2]; }

Levels LevelsOf(int32_t cubeIndex) { return {cubeIndex >> 6, (cubeIndex >> 3) & 7, cubeIndex & 7}; }

// The cube colour (weightA * a + weightB * b) >> shift, channel by channel.
int32_t MixIndex(const Levels& a, const Levels& b, int32_t weightA, int32_t weightB, int32_t shift) {
  Levels mix{};
  for (int32_t ch = 0; ch < 3; ++ch) mix[ch] = (weightA * a[ch] + weightB * b[ch]) >> shift;
  return CubeIndexOf(mix);
}

// The colours the palette can show with the entries flagged active: the
// entries, then the midpoints of all pairs, then the mixes of three parts of
// the lower entry to one of the higher, then one part to three. Duplicates are
// kept. Returns the number of values written.
int32_t BuildCandidateList(const Palette& palette, const std::array<bool, kPaletteEntries>& active,
                           CandidateList& list) {
  std::array<int32_t, kPaletteEntries> entries{};
  int32_t activeCount = 0;
  for (int32_t i = 0; i < kPaletteEntries; ++i) {
    if (active[i]) entries[activeCount++] = i;
  }

  int32_t count = 0;
  for (int32_t n = 0; n < activeCount; ++n) list[count++] = CubeIndexOf(palette[entries[n]].levels);

  struct Mix {
    int32_t weightLow, weightHigh, shift;
  };
  constexpr Mix kMixes[3] = {{1, 1, 1}, {3, 1, 2}, {1, 3, 2}};
  for (const Mix& mix : kMixes) {
    for (int32_t n = 0; n < activeCount; ++n) {
      for (int32_t m = n + 1; m < activeCount; ++m) {
        list[count++] = MixIndex(palette[entries[n]].levels, palette[entries[m]].levels,
                                 mix.weightLow, mix.weightHigh, mix.shift);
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
                    const CandidateList& list, int32_t count, int64_t bestCost) {
  int64_t total = 0;
  for (int32_t bin = 0; bin < kCubeColours; ++bin) {
    const int32_t weight = histogram[bin];
    if (weight == 0) continue;  // adds nothing, and the total was already compared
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

// One run of the stage: the active flags, the stored midpoint table and the
// candidate list, all on the stack.
class PaletteSearch {
 public:
  PaletteSearch(Palette& palette, const Histogram& histogram, const DistanceTable& distanceTable,
                int32_t colourCount)
      : palette_(palette),
        histogram_(histogram),
        distanceTable_(distanceTable),
        colourCount_(colourCount) {
    active_[0] = true;
  }

  // Runs passes over the entries firstEntry..colourCount-1 until a pass leaves
  // the midpoint table as the stored copy or the pass limit is reached.
  // Returns the number of passes run.
  int32_t RunPasses(int32_t firstEntry, bool firstSearch) {
    int32_t passes = 0;
    while (true) {
      for (int32_t k = firstEntry; k < colourCount_; ++k) SearchEntry(k, firstSearch);
      ++passes;
      if (!ReplaceStoredMidpoints()) break;
      if (passes == kMaxPasses) break;
    }
    return passes;
  }

  // Moves the highest white entry below colourCount to the last place. Returns
  // whether any entry is white.
  bool PlaceWhite() {
    int32_t white = -1;
    for (int32_t i = 0; i < colourCount_; ++i) {
      const Levels& l = palette_[i].levels;
      if (l[0] + l[1] + l[2] == kWhiteLevelSum) white = i;
    }
    if (white > 0) {
      const Levels moved = palette_[white].levels;
      palette_[white].levels = palette_[colourCount_ - 1].levels;
      palette_[colourCount_ - 1].levels = moved;
    }
    return white >= 0;
  }

 private:
  // Tries every cube colour for entry k, the others fixed, and keeps the first
  // one of least cost.
  void SearchEntry(int32_t k, bool firstSearch) {
    if (firstSearch) active_[k] = true;
    int64_t bestCost = std::numeric_limits<int64_t>::max();
    int32_t winner = 0;
    for (int32_t c = 0; c < kCubeColours; ++c) {
      palette_[k].levels = LevelsOf(c);
      const int32_t count = BuildCandidateList(palette_, active_, candidates_);
      const int64_t cost = PaletteCost(histogram_, distanceTable_, candidates_, count, bestCost);
      if (cost < bestCost) {
        bestCost = cost;
        winner = c;
      }
    }
    palette_[k].levels = LevelsOf(winner);
  }

  // Builds the midpoint table of the current palette. Returns false when it
  // equals the stored copy; otherwise stores it and returns true.
  bool ReplaceStoredMidpoints() {
    MidpointTable current{};
    for (int32_t i = 0; i < colourCount_; ++i) {
      for (int32_t j = 0; j < colourCount_; ++j) {
        current[i * colourCount_ + j] = MixIndex(palette_[i].levels, palette_[j].levels, 1, 1, 1);
      }
    }
    bool changed = false;
    for (int32_t n = 0; n < colourCount_ * colourCount_; ++n) {
      if (current[n] != storedMidpoints_[n]) changed = true;
    }
    if (changed) storedMidpoints_ = current;
    return changed;
  }

  Palette& palette_;
  const Histogram& histogram_;
  const DistanceTable& distanceTable_;
  const int32_t colourCount_;
  std::array<bool, kPaletteEntries> active_{};
  MidpointTable storedMidpoints_{};  // starts as the table of the all-black palette
  CandidateList candidates_{};
};

}  // namespace

PaletteSearchResult SearchPalette(const int32_t (&histogram)[kCubeColours],
                                  const int32_t (&distanceTable)[kCubeColours][kCubeColours],
                                  const ConversionSettings& settings) {
  const int32_t colourCount = settings.colourCount;
  Palette palette{};
  PaletteSearch search(palette, histogram, distanceTable, colourCount);

  PaletteSearchResult result;
  int32_t firstEntry = settings.colourZeroBlack ? 1 : 0;
  result.firstSearchPasses = search.RunPasses(firstEntry, true);

  const bool foundWhite = search.PlaceWhite();
  if (settings.forceWhite && !foundWhite) {
    palette[firstEntry].levels = {7, 7, 7};
    ++firstEntry;
    result.secondSearchPasses = search.RunPasses(firstEntry, false);
  }
  search.PlaceWhite();

  for (int32_t i = 0; i < kPaletteEntries; ++i) result.levels[i] = palette[i].levels;
  return result;
}

}  // namespace pixolo::reference
