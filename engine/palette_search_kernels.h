// The inner loops of the engine's palette entry search
// (engine/palette_entry_search.h), in plain C++, SSE2 and AVX2, and the data
// they work on. Every kernel of a level gives the same results as the plain
// one.
//
// The distances of the bins an entry search looks at are kept as rows of
// 16-bit values, one row per cube colour, each padded to a multiple of 16
// values with zeros (PaletteSearchSpace::binDistances).
#pragma once

#include <cstdint>

#include "engine/palette_search.h"

namespace pixolo {

// Above every distance of the table (at most 7203): the fixed minimum of a
// bin when no colour is fixed.
inline constexpr int16_t kNoColour = 8191;
// A colour's saving over at most 512 bins stays below 2^34; it is stored
// divided by 2^kSavingShift (rounded up), so that the savings of a trial's up
// to 46 colours add up within 32 bits.
inline constexpr int32_t kSavingShift = 8;

[[gnu::always_inline]] inline uint32_t ScaledSaving(uint64_t total) {
  return static_cast<uint32_t>((total + (uint64_t{1} << kSavingShift) - 1) >> kSavingShift);
}

// The distances of cube colour e to the bins: a row of `padded` values.
[[gnu::always_inline]] inline const int16_t* RowOf(const PaletteSearchSpace& space, int32_t e,
                                                    int32_t padded) {
  return space.binDistances + e * padded;
}
[[gnu::always_inline]] inline int16_t* RowOf(PaletteSearchSpace& space, int32_t e, int32_t padded) {
  return space.binDistances + e * padded;
}

// Whether the cost so far and the least cost of the bins after `block` pass
// `bestCost`; `bound` receives their sum.
[[gnu::always_inline]] inline bool PastBest(int64_t total, const int64_t* baseAfter, int32_t block,
                                            int64_t saving, int64_t bestCost, int64_t& bound) {
  const int64_t rest = baseAfter[block] - saving;
  bound = total + (rest > 0 ? rest : 0);
  return bound > bestCost;
}

// The cube colours of one mix of every trial colour with another colour, as
// three tables over the channel levels of the trial: red part, green part,
// blue part.
struct MixMap {
  int32_t red[8], green[8], blue[8];
};

// A trial's own colours for every trial colour: entry m of red[t], green[t]
// and blue[t] gives the red, green and blue parts of the m-th own colour of a
// trial whose level in that channel is t. Entry 0 is the trial itself.
inline constexpr int32_t kMaxOwnColours = 1 + 3 * (kPaletteEntries - 1);
inline constexpr int32_t kOwnStride = (kMaxOwnColours + 7) & ~7;
struct OwnMaps {
  alignas(32) int32_t red[8][kOwnStride];
  alignas(32) int32_t green[8][kOwnStride];
  alignas(32) int32_t blue[8][kOwnStride];
  int32_t count;
};

// The bins an entry search looks at, in weight order: each one's level per
// channel, as the byte pair (2 * level, 2 * level + 1) that picks a 16-bit
// value out of an 8-value table; 0x8080 (picks 0) past the count. With the
// distance terms: terms[ch][t][l] is the part of channel ch in the distance
// between a colour of level t and a bin of level l in that channel.
struct LiveBins {
  alignas(32) uint16_t pick[3][kCubeColours];
  alignas(32) int16_t terms[3][8][8];
};

// The kernels of one vector level.
struct PaletteSearchKernels {
  // least[i] = the least of kNoColour and row[i] of the listed colours'
  // rows, for i below `padded`.
  void (*leastOf)(const PaletteSearchSpace& space, const int32_t* colours, int32_t count,
                  int32_t padded, int16_t* least);
  // The cost of a trial: over the bins, in blocks of 16, the least of the
  // fixed minimum and the `rows`, times the bin's weight. The bins after
  // block j cost at least baseAfter[j] - saving (the fixed minimum's cost
  // there less all that the trial's colours can save); once that and the
  // total so far pass `bestCost`, the sum stops and the lower bound is
  // returned, which is then above `bestCost`.
  int64_t (*trialCost)(const int16_t* fixedMin, const int16_t* const* rows, int32_t rowCount,
                       const int32_t* weights, int32_t padded, const int64_t* baseAfter,
                       int64_t saving, int64_t bestCost);
  // The same with each weight given as two 15-bit halves, low and high
  // (weight = low + high * 2^15), for weights below 2^30; and for weights
  // all below 2^15, the high halves 0 and not read. Null where there are no
  // such kernels.
  int64_t (*trialCostSplit)(const int16_t* fixedMin, const int16_t* const* rows, int32_t rowCount,
                            const int16_t* weightLow, const int16_t* weightHigh, int32_t padded,
                            const int64_t* baseAfter, int64_t saving, int64_t bestCost);
  int64_t (*trialCostLow)(const int16_t* fixedMin, const int16_t* const* rows, int32_t rowCount,
                          const int16_t* weightLow, const int16_t* weightHigh, int32_t padded,
                          const int64_t* baseAfter, int64_t saving, int64_t bestCost);
  // For every listed colour e (the list padded to a multiple of 4 by
  // repeating its last colour): saving[e] = the sum over the bins of
  // scaledWeights[i] * max(0, fixedMin[i] - distance of e to bin i), divided
  // by 2^kSavingShift and rounded up. Other colours are left as they are.
  void (*savings)(const PaletteSearchSpace& space, const int16_t* scaledWeights,
                  const int16_t* fixedMin, int32_t padded, const int32_t* colours, int32_t count,
                  uint32_t* saving);
  // For every trial colour c: saving[c] plus the savings of the colours that
  // the `maps` give for c.
  void (*trialSavings)(const uint32_t* saving, const MixMap* maps, int32_t mapCount,
                       uint32_t* trialSaving);
  // Fills binDistances for `count` bins given by their levels (see
  // LiveBins); columns from count up to `padded` get 0.
  void (*buildDistances)(const LiveBins& bins, int32_t count, int32_t padded,
                         PaletteSearchSpace& space);
  // The first trial colour of the greatest trialSaving.
  int32_t (*mostSaving)(const uint32_t* trialSaving);
  // Lists the trial colours c with trialSaving[c] >= least in increasing
  // order; returns their number.
  int32_t (*listAtLeast)(const uint32_t* trialSaving, uint32_t least, int32_t* out);
  // Lists the rows of the own colours of trial c whose saving is not 0, in
  // the order of the maps, repeats included; returns their number.
  int32_t (*savingRows)(const OwnMaps& maps, const uint32_t* saving, int32_t c,
                        const int16_t* table, int32_t padded, const int16_t** rows);
};

// The kernels of each level (palette_search_kernels.cpp, _sse2.cpp, _avx2.cpp).
// Only the vector dispatch picks among them.
extern const PaletteSearchKernels kScalarPaletteSearchKernels;
extern const PaletteSearchKernels kSse2PaletteSearchKernels;
extern const PaletteSearchKernels kAvx2PaletteSearchKernels;

// The plain kernels, which the SSE2 and AVX2 sets share where they have no
// kernel of their own.
void LeastOfScalar(const PaletteSearchSpace& space, const int32_t* colours, int32_t count,
                   int32_t padded, int16_t* least);
int64_t TrialCostScalar(const int16_t* fixedMin, const int16_t* const* rows, int32_t rowCount,
                        const int32_t* weights, int32_t padded, const int64_t* baseAfter,
                        int64_t saving, int64_t bestCost);
void SavingsScalar(const PaletteSearchSpace& space, const int16_t* scaledWeights,
                   const int16_t* fixedMin, int32_t padded, const int32_t* colours, int32_t count,
                   uint32_t* saving);
void TrialSavingsScalar(const uint32_t* saving, const MixMap* maps, int32_t mapCount,
                        uint32_t* trialSaving);
void BuildDistancesScalar(const LiveBins& bins, int32_t count, int32_t padded,
                          PaletteSearchSpace& space);
int32_t MostSavingScalar(const uint32_t* trialSaving);
int32_t ListAtLeastScalar(const uint32_t* trialSaving, uint32_t least, int32_t* out);
// The AVX2 set uses the SSE2 cost for weights of 2^30 and more, which no
// picture gives.
int64_t TrialCostSse2(const int16_t* fixedMin, const int16_t* const* rows, int32_t rowCount,
                      const int32_t* weights, int32_t padded, const int64_t* baseAfter,
                      int64_t saving, int64_t bestCost);

// The plain listing of a trial's saving rows, which the entry search also
// calls directly for trials of few own colours.
inline int32_t SavingRowsScalar(const OwnMaps& maps, const uint32_t* saving, int32_t c,
                                const int16_t* table, int32_t padded, const int16_t** rows) {
  const int32_t* red = maps.red[c >> 6];
  const int32_t* green = maps.green[(c >> 3) & 7];
  const int32_t* blue = maps.blue[c & 7];
  int32_t count = 0;
  for (int32_t m = 0; m < maps.count; ++m) {
    const int32_t colour = red[m] + green[m] + blue[m];
    rows[count] = table + colour * padded;
    count += saving[colour] != 0;
  }
  return count;
}

}  // namespace pixolo
