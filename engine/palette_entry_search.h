// The engine's entry search: the exact search for one palette entry's
// colour, which costs in full only the trials that bounds cannot rule out.
//
// The cost of a trial colour is the weighted sum, over the bins, of the least
// distance to any colour the palette shows. Most of those colours do not
// involve the entry being searched, so their per-bin minimum ("fixed
// minimum") is the same for all 512 trials and is found once. A trial then
// only adds its own colours: itself and its three mixes with every other
// active entry. What one colour alone can save against the fixed minimum is
// known for every cube colour after one sweep over the bins; a trial can save
// at most the sum of what its own colours save, which gives a lower bound on
// its cost. Only trials whose bound does not rule them out are costed
// exactly, so the winner is the same as when every trial is costed in full.
//
// A bin whose own colour is one of the fixed colours has a fixed minimum of
// 0: it costs nothing in any trial, and nothing can save there. Each entry
// search therefore looks only at the other bins; with many entries most bins
// drop out. Their distances to every cube colour are rebuilt from per-channel
// terms when the bins change. In a trial's exact cost only its own colours
// that save something take part.
//
// The rows of the bins looked at are kept in PaletteSearchSpace::binDistances
// ("the table"), built anew when a search needs a bin the table lacks or
// when the table has grown well past the bins needed. An entry searched
// again with the same active entries at the same levels gets its last
// winner without a search. The inner loops are the kernels of
// engine/palette_search_kernels.h.
#pragma once

#include <cstdint>

#include "engine/palette_search.h"
#include "engine/palette_search_kernels.h"

namespace pixolo {

class BoundedEntrySearch final : public PaletteEntrySearch {
 public:
  // The search of one run of the palette search over `histogram`, with the
  // distances of `distanceTable`, working in `space` with `kernels`.
  BoundedEntrySearch(const Histogram& histogram, const DistanceTable& distanceTable,
                     PaletteSearchSpace& space, const PaletteSearchKernels& kernels);

  int32_t BestColour(int32_t entry, const Palette& palette, const ActiveEntries& active) override;

 private:
  // Table rebuilds are put off while the table has at most this many blocks
  // of 16 bins more than the search needs.
  static constexpr int32_t kSpareBlocks = 1;

  // Up to this many own colours, a trial's rows are listed by the plain loop;
  // beyond it by the kernel.
  static constexpr int32_t kFewOwnColours = 16;

  static int32_t Padded(int32_t count) { return (count + 15) & ~15; }

  // Gathers the non-empty bins, heaviest first, with their weights and the
  // weights scaled for the savings sweep. Returns the shift by which the
  // scaled weights were divided.
  int32_t PrepareBins(const Histogram& histogram);
  bool SameAsLastSearch(int32_t k, const Palette& palette, const ActiveEntries& active) const;
  void SetOwnMaps(const Levels* others, int32_t otherCount);
  void UpdateMixes(const Palette& palette);
  void BuildTable(const int32_t* list, int32_t count);
  int64_t TrialCost(int32_t c, int64_t bestCost);

  PaletteSearchSpace& space_;
  const PaletteSearchKernels& kernels_;
  int32_t weightShift_ = 0;  // the scaled weights are the weights divided by 2^weightShift_
  bool splitWeights_ = false;
  bool lowWeights_ = false;  // and all below 2^15

  // The last search of each entry: the active flags, every entry's levels and
  // the winner.
  bool searched_[kPaletteEntries]{};
  ActiveEntries lastActive_[kPaletteEntries]{};
  Levels lastLevels_[kPaletteEntries][kPaletteEntries]{};
  int32_t lastWinner_[kPaletteEntries]{};

  // Every bin's cube colour and levels (as LiveBins::pick), in weight order.
  int32_t binColours_[kCubeColours]{};
  uint16_t binPicks_[3][kCubeColours]{};

  // The table: its bins' levels, whether each bin is in it, its bin count
  // and that count padded to 16, and its bins' weights.
  LiveBins liveBins_{};
  bool tableBuilt_ = false;
  bool inTable_[kCubeColours]{};
  int32_t tableCount_ = 0;
  int32_t padded_ = 0;
  alignas(32) int32_t weights_[kCubeColours]{};
  alignas(32) int16_t scaledWeights_[kCubeColours]{};
  alignas(32) int16_t weightLow_[kCubeColours]{};
  alignas(32) int16_t weightHigh_[kCubeColours]{};

  // The three mixes of every two entries i < j (as kEntryMixes, i first) for
  // the entries' levels in mixLevels_.
  bool mixesKnown_ = false;
  Levels mixLevels_[kPaletteEntries]{};
  int32_t mixes_[kPaletteEntries][kPaletteEntries][3]{};

  // The maps of a trial's own colours, as MixMaps (for the trial savings)
  // and as OwnMaps (for listing a trial's rows), with the levels each slot
  // was set for.
  MixMap maps_[3 * (kPaletteEntries - 1)]{};
  int32_t mapCount_ = 0;
  OwnMaps ownMaps_{};
  bool slotKnown_[kPaletteEntries - 1]{};
  Levels slotLevels_[kPaletteEntries - 1]{};

  // The present entry search: its fixed colours, their least distance to
  // each of the table's bins, what each cube colour saves against that alone
  // and what each trial's own colours save together, and the cost of the
  // fixed minimum over the bins after each block of 16.
  bool fixed_[kCubeColours]{};
  int32_t fixedColours_[kCubeColours]{};
  int32_t fixedCount_ = 0;
  alignas(32) int16_t fixedMin_[kCubeColours]{};
  alignas(32) uint32_t saving_[kCubeColours]{};
  int64_t baseAfter_[kCubeColours / 16 + 1]{};
  alignas(32) uint32_t trialSaving_[kCubeColours]{};
};

}  // namespace pixolo
