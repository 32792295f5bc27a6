// The palette search with the plain entry search: every trial colour of
// every entry search builds the whole list of colours its palette shows and
// is costed bin by bin, stopping only when the running total passes the best
// cost so far. The driver (the passes, the active entries, the white
// placement) is the engine's own, RunPaletteSearch.
#pragma once

#include <cstdint>

#include "engine/palette_search.h"

namespace pixolo::reference {

// Which bins a trial's cost visits.
enum class BinVisit {
  kEvery,      // all 512 bins in order, empty ones included
  kSkipEmpty,  // only the bins of non-zero weight (they add nothing else)
};

// The plain entry search over `histogram` with `distanceTable`. Both kinds
// of visit give the same colours; skipping empty bins is only faster.
class PlainEntrySearch final : public PaletteEntrySearch {
 public:
  PlainEntrySearch(const Histogram& histogram, const DistanceTable& distanceTable, BinVisit visit)
      : histogram_(histogram), distanceTable_(distanceTable), visit_(visit) {}

  int32_t BestColour(int32_t entry, const Palette& palette, const ActiveEntries& active) override;

 private:
  const Histogram& histogram_;
  const DistanceTable& distanceTable_;
  const BinVisit visit_;
};

// As pixolo::SearchPalette, with the plain entry search.
PaletteSearchPasses SearchPalette(const Histogram& histogram, const DistanceTable& distanceTable,
                                  const PaletteSearchOptions& options, Palette& palette,
                                  BinVisit visit = BinVisit::kEvery);

}  // namespace pixolo::reference
