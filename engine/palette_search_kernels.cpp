// The palette entry search's kernels in plain C++.
#include <algorithm>
#include <cstring>

#include "engine/palette_search_kernels.h"

namespace pixolo {

// Every bin starts at kNoColour, so with no listed colour each bin keeps 8191, above any distance;
// otherwise each bin ends at the least of its listed rows, and a padding column of 0 ends at 0.
void LeastOfScalar(const PaletteSearchSpace& space, const int32_t* colours, int32_t count,
                   int32_t padded, int16_t* least) {
  std::fill(least, least + padded, kNoColour);
  for (int32_t n = 0; n < count; ++n) {
    const int16_t* row = RowOf(space, colours[n], padded);
    for (int32_t i = 0; i < padded; ++i) least[i] = std::min(least[i], row[i]);
  }
}

// Sums block by block. After each block of 16, PastBest adds the least the later bins can cost
// (baseAfter less the trial's whole saving, never below 0). Once that passes bestCost, it returns
// the bound instead of the full cost, which is enough for a caller that only compares against
// bestCost.
int64_t TrialCostScalar(const int16_t* fixedMin, const int16_t* const* rows, int32_t rowCount,
                        const int32_t* weights, int32_t padded, const int64_t* baseAfter,
                        int64_t saving, int64_t bestCost) {
  int64_t total = 0, bound = 0;
  for (int32_t i0 = 0; i0 < padded; i0 += 16) {
    for (int32_t i = i0; i < i0 + 16; ++i) {
      int16_t least = fixedMin[i];
      for (int32_t r = 0; r < rowCount; ++r) least = std::min(least, rows[r][i]);
      // For example, a least distance of 100 in a bin of weight 3 adds 300.
      total += static_cast<int64_t>(least) * weights[i];
    }
    if (PastBest(total, baseAfter, i0 >> 4, saving, bestCost, bound)) return bound;
  }
  return total;
}

void SavingsScalar(const PaletteSearchSpace& space, const int16_t* scaledWeights,
                   const int16_t* fixedMin, int32_t padded, const int32_t* colours, int32_t count,
                   uint32_t* saving) {
  for (int32_t n = 0; n < count; ++n) {
    const int16_t* row = RowOf(space, colours[n], padded);
    uint64_t sum = 0;
    for (int32_t i = 0; i < padded; ++i) {
      // Only bins where this colour is nearer than the fixed minimum gain. Example: fixedMin 500,
      // row 300, scaled weight 4 gives a gain of 200 and adds 800.
      const int32_t gain = fixedMin[i] - row[i];
      if (gain > 0) sum += static_cast<uint64_t>(gain * scaledWeights[i]);
    }
    // Rounded up, so 800 becomes (800 + 255) >> 8 = 4. A saving rounded up can only lower a
    // trial's bound.
    saving[colours[n]] = ScaledSaving(sum);
  }
}

void TrialSavingsScalar(const uint32_t* saving, const MixMap* maps, int32_t mapCount,
                        uint32_t* trialSaving) {
  // Map entry 0, the trial itself, comes from this copy; each map then adds one mix's saving, and
  // a repeated colour counts again.
  std::memcpy(trialSaving, saving, sizeof(uint32_t) * kCubeColours);
  for (int32_t m = 0; m < mapCount; ++m) {
    const MixMap& map = maps[m];
    for (int32_t c = 0; c < kCubeColours; ++c) {
      // For c = 83 the parts are red[1], green[2] and blue[3] (83 = 1*64 + 2*8 + 3), which sum to
      // the mix's cube index.
      trialSaving[c] += saving[map.red[c >> 6] + map.green[(c >> 3) & 7] + map.blue[c & 7]];
    }
  }
}

namespace {

// The distance of two cube colours is a sum of one term per channel that
// depends only on the two levels of that channel, so the distances of a cube
// colour to the bins are the sum of three rows: the red term of its red level
// to every bin, the green term and the blue term.
void BuildRowsFromTerms(const int16_t (&term)[3][8][kCubeColours], int32_t padded,
                        PaletteSearchSpace& space) {
  alignas(32) int16_t redGreen[kCubeColours];
  // Red plus green is summed once per pair and reused for all 8 blue levels; row rg * 8 + b is
  // cube colour r*64 + g*8 + b.
  for (int32_t rg = 0; rg < 64; ++rg) {
    const int16_t* red = term[0][rg >> 3];
    const int16_t* green = term[1][rg & 7];
    for (int32_t i = 0; i < padded; ++i) redGreen[i] = static_cast<int16_t>(red[i] + green[i]);
    for (int32_t b = 0; b < 8; ++b) {
      const int16_t* blue = term[2][b];
      int16_t* out = RowOf(space, rg * 8 + b, padded);
      for (int32_t i = 0; i < padded; ++i) out[i] = static_cast<int16_t>(redGreen[i] + blue[i]);
    }
  }
}

}  // namespace

void BuildDistancesScalar(const LiveBins& bins, int32_t count, int32_t padded,
                          PaletteSearchSpace& space) {
  alignas(32) int16_t term[3][8][kCubeColours];
  for (int32_t ch = 0; ch < 3; ++ch) {
    for (int32_t level = 0; level < 8; ++level) {
      for (int32_t i = 0; i < padded; ++i) {
        // The low byte of a pick is 2 * level, so >> 1 gives the level (0x0A gives 5). Columns
        // past count are 0, so every row's padding is 0.
        term[ch][level][i] = i < count ? bins.terms[ch][level][(bins.pick[ch][i] & 0xff) >> 1] : 0;
      }
    }
  }
  BuildRowsFromTerms(term, padded, space);
}

int32_t MostSavingScalar(const uint32_t* trialSaving) {
  int32_t most = 0;
  for (int32_t c = 1; c < kCubeColours; ++c) {
    // The strict > keeps the first colour among equal savings.
    if (trialSaving[c] > trialSaving[most]) most = c;
  }
  return most;
}

int32_t ListAtLeastScalar(const uint32_t* trialSaving, uint32_t least, int32_t* out) {
  int32_t count = 0;
  for (int32_t c = 0; c < kCubeColours; ++c) {
    // Each colour is written, but the count advances only for a qualifying one, so `out` needs
    // room for all 512.
    out[count] = c;
    count += trialSaving[c] >= least;
  }
  return count;
}

// With both split kernels null, the entry search leaves splitWeights_ and lowWeights_ false and
// always calls trialCost.
const PaletteSearchKernels kScalarPaletteSearchKernels = {
    .leastOf = LeastOfScalar,
    .trialCost = TrialCostScalar,
    .trialCostSplit = nullptr,
    .trialCostLow = nullptr,
    .savings = SavingsScalar,
    .trialSavings = TrialSavingsScalar,
    .buildDistances = BuildDistancesScalar,
    .mostSaving = MostSavingScalar,
    .listAtLeast = ListAtLeastScalar,
    .savingRows = SavingRowsScalar,
};

}  // namespace pixolo
