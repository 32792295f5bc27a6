#include "engine/palette_entry_search.h"

#include <algorithm>
#include <limits>

namespace pixolo {

namespace {

// Scaled weights stay below this, so that in every 32-bit lane of the savings
// sweep 32 steps of two products of a gain (at most kNoColour) and a weight
// add up within 31 bits.
constexpr int32_t kScaledWeightLimit = 4096;

// The cube colours of one of the three mixes (kEntryMixes) of every trial
// colour with a colour of levels `other`.
MixMap MixMapOf(const EntryMix& mix, const Levels& other) {
  auto level = [&](int32_t t, int32_t o) { return (mix.weightA * t + mix.weightB * o) >> mix.shift; };
  MixMap map{};
  for (int32_t t = 0; t < 8; ++t) {
    map.red[t] = level(t, other[0]) * 64;
    map.green[t] = level(t, other[1]) * 8;
    map.blue[t] = level(t, other[2]);
  }
  return map;
}

}  // namespace

BoundedEntrySearch::BoundedEntrySearch(const Histogram& histogram, const DistanceTable& distanceTable,
                                       PaletteSearchSpace& space, const PaletteSearchKernels& kernels)
    : space_(space), kernels_(kernels) {
  weightShift_ = PrepareBins(histogram);
  // The terms are read from the distance table itself: between colours that
  // differ in one channel only, the other two terms are 0.
  constexpr int32_t kShift[3] = {6, 3, 0};
  for (int32_t ch = 0; ch < 3; ++ch) {
    for (int32_t t = 0; t < 8; ++t) {
      for (int32_t l = 0; l < 8; ++l) {
        liveBins_.terms[ch][t][l] = static_cast<int16_t>(distanceTable[t << kShift[ch]][l << kShift[ch]]);
      }
    }
    for (int32_t i = 0; i < space.binCount; ++i) {
      const int32_t l = (binColours_[i] >> kShift[ch]) & 7;
      binPicks_[ch][i] = static_cast<uint16_t>(2 * l | (2 * l + 1) << 8);
    }
  }
  // The weights in 15-bit halves, when the heaviest (the first) has at most
  // 30 bits.
  splitWeights_ = kernels_.trialCostSplit != nullptr &&
                  (space.binCount == 0 || space.weights[0] < (int32_t{1} << 30));
  lowWeights_ = splitWeights_ && (space.binCount == 0 || space.weights[0] < (int32_t{1} << 15));
}

int32_t BoundedEntrySearch::PrepareBins(const Histogram& histogram) {
  int32_t count = 0;
  for (int32_t bin = 0; bin < kCubeColours; ++bin) {
    if (histogram[bin] != 0) binColours_[count++] = bin;
  }
  // Heaviest first, so that a losing trial's cost passes the best soon.
  std::sort(binColours_, binColours_ + count, [&](int32_t a, int32_t b) {
    return histogram[a] != histogram[b] ? histogram[a] > histogram[b] : a < b;
  });
  const int32_t heaviest = count > 0 ? histogram[binColours_[0]] : 0;
  for (int32_t i = 0; i < count; ++i) space_.weights[i] = histogram[binColours_[i]];
  space_.binCount = count;

  int32_t shift = 0;
  while ((static_cast<int64_t>(heaviest) + (int64_t{1} << shift) - 1) >> shift >= kScaledWeightLimit) {
    ++shift;
  }
  for (int32_t i = 0; i < count; ++i) {
    const int64_t w = space_.weights[i];
    space_.scaledWeights[i] = static_cast<int16_t>((w + (int64_t{1} << shift) - 1) >> shift);
  }
  return shift;
}

// Whether entry k was searched before with the same active entries at the
// same levels; its winner then is the same.
bool BoundedEntrySearch::SameAsLastSearch(int32_t k, const Palette& palette,
                                          const ActiveEntries& active) const {
  if (!searched_[k] || lastActive_[k] != active) return false;
  for (int32_t i = 0; i < kPaletteEntries; ++i) {
    if (i != k && active[i] && lastLevels_[k][i] != palette[i].levels) return false;
  }
  return true;
}

// Tries every cube colour for entry k, the others fixed, and keeps the first
// one of least cost.
int32_t BoundedEntrySearch::BestColour(int32_t k, const Palette& palette,
                                       const ActiveEntries& active) {
  if (SameAsLastSearch(k, palette, active)) return lastWinner_[k];
  searched_[k] = true;
  lastActive_[k] = active;
  for (int32_t i = 0; i < kPaletteEntries; ++i) lastLevels_[k][i] = palette[i].levels;

  // The fixed colours: every other active entry and the mixes of every two
  // of them.
  UpdateMixes(palette);
  Levels others[kPaletteEntries];
  int32_t otherCount = 0;
  for (int32_t i = 0; i < kPaletteEntries; ++i) {
    if (active[i] && i != k) others[otherCount++] = palette[i].levels;
  }
  std::fill(fixed_, fixed_ + kCubeColours, false);
  for (int32_t i = 0; i < kPaletteEntries; ++i) {
    if (active[i] && i != k) fixed_[CubeIndexOf(palette[i].levels)] = true;
  }
  for (int32_t i = 0; i < kPaletteEntries; ++i) {
    if (!active[i] || i == k) continue;
    for (int32_t j = i + 1; j < kPaletteEntries; ++j) {
      if (!active[j] || j == k) continue;
      for (int32_t mix = 0; mix < 3; ++mix) fixed_[mixes_[i][j][mix]] = true;
    }
  }

  // The fixed colours in a list, and the others (for the savings sweep).
  int32_t sweep[kCubeColours + 3];
  int32_t sweepCount = 0;
  fixedCount_ = 0;
  for (int32_t c = 0; c < kCubeColours; ++c) {
    fixedColours_[fixedCount_] = c;
    sweep[sweepCount] = c;
    fixedCount_ += fixed_[c];
    sweepCount += !fixed_[c];
  }

  // The bins that count, and the table for them.
  int32_t live[kCubeColours];
  int32_t liveCount = 0;
  bool missing = false;
  for (int32_t i = 0; i < space_.binCount; ++i) {
    const bool counts = !fixed_[binColours_[i]];
    live[liveCount] = i;
    liveCount += counts;
    missing |= counts & !inTable_[i];
  }
  if (!tableBuilt_ || missing || padded_ > Padded(liveCount) + 16 * kSpareBlocks) {
    BuildTable(live, liveCount);
    tableBuilt_ = true;
  }
  // The table's other bins have a fixed colour and a fixed minimum of 0.
  kernels_.leastOf(space_, fixedColours_, fixedCount_, padded_, fixedMin_);
  for (int32_t j = tableCount_; j < padded_; ++j) fixedMin_[j] = 0;

  // The cost of the fixed minimum: in all, and of the bins after each
  // block of 16.
  int64_t base = 0;
  const int32_t blocks = padded_ / 16;
  for (int32_t j = blocks - 1; j >= 0; --j) {
    baseAfter_[j] = base;
    for (int32_t i = 16 * j; i < 16 * j + 16; ++i) {
      base += static_cast<int64_t>(fixedMin_[i]) * static_cast<int64_t>(weights_[i]);
    }
  }
  // A trial's own colours: itself and its three mixes with every other entry.
  SetOwnMaps(others, otherCount);

  // Lower bounds of all trials: base - 2^shift * (sum of own savings). A
  // fixed colour saves nothing.
  std::fill(saving_, saving_ + kCubeColours, 0u);
  if (sweepCount > 0) {
    while (sweepCount % 4 != 0) {
      sweep[sweepCount] = sweep[sweepCount - 1];
      ++sweepCount;
    }
    kernels_.savings(space_, scaledWeights_, fixedMin_, padded_, sweep, sweepCount, saving_);
  }
  kernels_.trialSavings(saving_, maps_, mapCount_, trialSaving_);
  const int32_t shift = weightShift_ + kSavingShift;
  auto boundOf = [&](int32_t c) {
    return base - (static_cast<int64_t>(trialSaving_[c]) << shift);
  };
  const int32_t mostPromising = kernels_.mostSaving(trialSaving_);

  // First the entry's present colour (often the winner again) and the trial
  // of least bound, then every trial that may still win in increasing
  // colour order. Among equal costs the least colour wins, as in a plain
  // scan; a trial whose bound is above the best cost cannot win.
  int64_t bestCost = std::numeric_limits<int64_t>::max();
  int32_t winner = 0;
  auto tryColour = [&](int32_t c) {
    const int64_t cost = TrialCost(c, bestCost);
    if (cost < bestCost || (cost == bestCost && c < winner)) {
      bestCost = cost;
      winner = c;
    }
  };
  const int32_t present = CubeIndexOf(palette[k].levels);
  tryColour(present);
  if (mostPromising != present) tryColour(mostPromising);
  // The trials that may still win: bound <= bestCost, that is a summed
  // saving of at least (base - bestCost) / 2^shift rounded up (the best
  // cost is at most base, the cost of the fixed minimum alone). The best
  // cost only falls from here on, so each is checked again before it is
  // costed.
  const uint64_t least =
      (static_cast<uint64_t>(base - bestCost) + (uint64_t{1} << shift) - 1) >> shift;
  int32_t candidates[kCubeColours];
  const int32_t candidateCount =
      least > std::numeric_limits<uint32_t>::max()
          ? 0
          : kernels_.listAtLeast(trialSaving_, static_cast<uint32_t>(least), candidates);
  for (int32_t n = 0; n < candidateCount; ++n) {
    const int32_t c = candidates[n];
    if (c == present || c == mostPromising) continue;
    const int64_t bound = boundOf(c);
    if (bound < bestCost || (bound == bestCost && c < winner)) tryColour(c);
  }
  lastWinner_[k] = winner;
  return winner;
}

// Sets the maps of a trial's own colours for the other entries' levels:
// slot n (maps 3n to 3n + 2) holds the three mixes with the n-th other
// entry. Rewrites only the slots whose levels changed.
void BoundedEntrySearch::SetOwnMaps(const Levels* others, int32_t otherCount) {
  for (int32_t n = 0; n < otherCount; ++n) {
    if (slotKnown_[n] && slotLevels_[n] == others[n]) continue;
    slotKnown_[n] = true;
    slotLevels_[n] = others[n];
    for (int32_t mix = 0; mix < 3; ++mix) {
      const int32_t m = 3 * n + mix;
      maps_[m] = MixMapOf(kEntryMixes[mix], others[n]);
      for (int32_t t = 0; t < 8; ++t) {
        ownMaps_.red[t][1 + m] = maps_[m].red[t];
        ownMaps_.green[t][1 + m] = maps_[m].green[t];
        ownMaps_.blue[t][1 + m] = maps_[m].blue[t];
      }
    }
  }
  mapCount_ = 3 * otherCount;
  if (ownMaps_.count != 1 + mapCount_) {
    // Itself first; past the own colours, colour 0.
    ownMaps_.count = 1 + mapCount_;
    for (int32_t t = 0; t < 8; ++t) {
      ownMaps_.red[t][0] = t * 64;
      ownMaps_.green[t][0] = t * 8;
      ownMaps_.blue[t][0] = t;
      for (int32_t m = ownMaps_.count; m < kOwnStride; ++m) {
        ownMaps_.red[t][m] = ownMaps_.green[t][m] = ownMaps_.blue[t][m] = 0;
      }
    }
  }
}

// Brings the three mixes of every two entries up to date with the
// entries' levels.
void BoundedEntrySearch::UpdateMixes(const Palette& palette) {
  for (int32_t i = 0; i < kPaletteEntries; ++i) {
    const Levels& a = palette[i].levels;
    if (mixesKnown_ && mixLevels_[i] == a) continue;
    mixLevels_[i] = a;
    for (int32_t j = 0; j < kPaletteEntries; ++j) {
      if (j == i) continue;
      const Levels& b = palette[j].levels;
      // The pair in entry order: first the lower entry.
      const int32_t lo = std::min(i, j), hi = std::max(i, j);
      const Levels& first = i < j ? a : b;
      const Levels& second = i < j ? b : a;
      for (int32_t mix = 0; mix < 3; ++mix) mixes_[lo][hi][mix] = MixIndexOf(first, second, kEntryMixes[mix]);
    }
  }
  mixesKnown_ = true;
}

// Makes the table hold the listed bins (indices in weight order), with
// their weights in the forms the kernels take.
void BoundedEntrySearch::BuildTable(const int32_t* list, int32_t count) {
  std::fill(inTable_, inTable_ + space_.binCount, false);
  tableCount_ = count;
  padded_ = Padded(count);
  for (int32_t j = 0; j < padded_; ++j) {
    const bool real = j < count;
    const int32_t i = real ? list[j] : 0;
    if (real) inTable_[i] = true;
    const int32_t weight = real ? space_.weights[i] : 0;
    weights_[j] = weight;
    scaledWeights_[j] = real ? space_.scaledWeights[i] : int16_t{0};
    weightLow_[j] = static_cast<int16_t>(weight & 0x7fff);
    weightHigh_[j] = static_cast<int16_t>(weight >> 15);
    for (int32_t ch = 0; ch < 3; ++ch) liveBins_.pick[ch][j] = real ? binPicks_[ch][i] : 0x8080;
  }
  kernels_.buildDistances(liveBins_, count, padded_, space_);
}

// The cost of trial colour c: the fixed minimum lowered by the distances
// of c and of its mixes with the other active entries. A result above
// `bestCost` may be a partial sum.
int64_t BoundedEntrySearch::TrialCost(int32_t c, int64_t bestCost) {
  // A colour that saves nothing is nowhere below the fixed minimum (every
  // bin's scaled weight is at least 1), so it changes no trial's cost.
  const int16_t* rows[kOwnStride];
  const int32_t rowCount =
      ownMaps_.count <= kFewOwnColours
          ? SavingRowsScalar(ownMaps_, saving_, c, space_.binDistances, padded_, rows)
          : kernels_.savingRows(ownMaps_, saving_, c, space_.binDistances, padded_, rows);
  const int64_t saving = static_cast<int64_t>(trialSaving_[c]) << (weightShift_ + kSavingShift);
  if (lowWeights_) {
    return kernels_.trialCostLow(fixedMin_, rows, rowCount, weightLow_, weightHigh_, padded_,
                                 baseAfter_, saving, bestCost);
  }
  if (splitWeights_) {
    return kernels_.trialCostSplit(fixedMin_, rows, rowCount, weightLow_, weightHigh_, padded_,
                                   baseAfter_, saving, bestCost);
  }
  return kernels_.trialCost(fixedMin_, rows, rowCount, weights_, padded_, baseAfter_, saving,
                            bestCost);
}

}  // namespace pixolo
