#include "engine/palette_search.h"

#include <utility>

#include "engine/palette_entry_search.h"

namespace pixolo {

namespace {

constexpr int32_t kMaxPasses = 32;
constexpr Levels kWhite = {7, 7, 7};
constexpr Levels kBlack = {0, 0, 0};

// The midpoint of every two of the first colourCount entries, entry i with
// entry j at i * colourCount + j; the diagonal holds the entries themselves.
using MidpointTable = std::array<int32_t, kPaletteEntries * kPaletteEntries>;

// One run of the rule: the palette, its active entries and the stored
// midpoint table.
class Descent {
 public:
  Descent(int32_t colourCount, PaletteEntrySearch& search, Palette& palette)
      : colourCount_(colourCount), search_(search), palette_(palette) {
    for (PaletteEntry& entry : palette_) entry.levels = kBlack;
    active_[0] = true;
  }

  // Runs passes over the entries firstEntry..colourCount-1 until a pass leaves
  // the midpoint table as the stored copy or the pass limit is reached. In the
  // first search each entry becomes active when it is first searched.
  // Returns the number of passes run.
  int32_t RunPasses(int32_t firstEntry, bool firstSearch) {
    int32_t passes = 0;
    while (true) {
      for (int32_t k = firstEntry; k < colourCount_; ++k) {
        if (firstSearch) active_[k] = true;
        palette_[k].levels = LevelsOf(search_.BestColour(k, palette_, active_));
      }
      ++passes;
      if (!ReplaceStoredMidpoints()) break;
      if (passes == kMaxPasses) break;
    }
    return passes;
  }

  // Moves the highest white entry below colourCount to the last place (a
  // white entry 0 stays). Returns whether any entry is white.
  bool PlaceWhite() {
    int32_t white = -1;
    for (int32_t i = 0; i < colourCount_; ++i) {
      if (palette_[i].levels == kWhite) white = i;
    }
    if (white > 0) std::swap(palette_[white].levels, palette_[colourCount_ - 1].levels);
    return white >= 0;
  }

 private:
  // Builds the midpoint table of the current palette. Returns false when it
  // equals the stored copy; otherwise stores it and returns true.
  bool ReplaceStoredMidpoints() {
    MidpointTable current{};
    for (int32_t i = 0; i < colourCount_; ++i) {
      for (int32_t j = 0; j < colourCount_; ++j) {
        current[i * colourCount_ + j] = MixIndexOf(palette_[i].levels, palette_[j].levels, kEntryMixes[0]);
      }
    }
    if (current == storedMidpoints_) return false;
    storedMidpoints_ = current;
    return true;
  }

  const int32_t colourCount_;
  PaletteEntrySearch& search_;
  Palette& palette_;
  ActiveEntries active_{};
  MidpointTable storedMidpoints_{};  // starts as the table of the all-black palette
};

}  // namespace

PaletteSearchPasses RunPaletteSearch(const PaletteSearchOptions& options, PaletteEntrySearch& search,
                                     Palette& palette) {
  Descent descent(options.colourCount, search, palette);
  PaletteSearchPasses passes;

  // With colour 0 black, entry 0 is never searched but still shows its black.
  int32_t firstEntry = options.colourZeroBlack ? 1 : 0;
  passes.first = descent.RunPasses(firstEntry, true);

  const bool foundWhite = descent.PlaceWhite();
  if (options.forceWhite && !foundWhite) {
    // The white entry is not searched again; the stored midpoints are those
    // of the palette without it, so the second search runs at least twice.
    palette[firstEntry].levels = kWhite;
    ++firstEntry;
    passes.second = descent.RunPasses(firstEntry, false);
  }
  descent.PlaceWhite();

  for (PaletteEntry& entry : palette) {
    for (int32_t ch = 0; ch < 3; ++ch) entry.rgb8[ch] = entry.levels[ch] * 255 / 7;
  }
  return passes;
}

PaletteSearchPasses SearchPalette(const Histogram& histogram, const DistanceTable& distanceTable,
                                  const PaletteSearchOptions& options, PaletteSearchSpace& space,
                                  Palette& palette, VectorLevel level) {
  BoundedEntrySearch search(histogram, distanceTable, space, *KernelsFor(level).paletteSearch);
  return RunPaletteSearch(options, search, palette);
}

}  // namespace pixolo
